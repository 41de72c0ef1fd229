// The LV2 UI module's entry point: one X11 UI for the plug-in, embedded in the host's ui:parent window, or
// in a window of its own that the host shows and hides (ui:showInterface) when it gives no parent, and
// driven by the host's idle calls (ui:idleInterface). Every call comes on the host's user-interface thread.
#include "ConsoleOutput.hpp"
#include "ExceptionGuard.hpp"
#include "host/lv2/Lv2Ports.hpp"
#include "Lv2UIInstance.hpp"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace DISTRHO;

namespace {

// The plug-in's URI and the UI's, from the plug-in's constants.
struct Uris {
    std::string plugin, mono, ui;
};
const Uris& uris() {
    static const Uris u{lv2PluginUri(), lv2MonoUri(), lv2UiUri()};
    return u;
}

// The host's ui:scaleFactor and param:sampleRate from its options, when it gives them as floats.
struct HostOptions {
    double scaleFactor = 0.0; // 0: none given
    double sampleRate = 48000.0;
};

HostOptions readOptions(const LV2_Options_Option* options, const LV2_URID_Map* map) {
    HostOptions result;
    if (options == nullptr) return result;
    const LV2_URID atomFloat = map->map(map->handle, LV2_ATOM__Float);
    const LV2_URID scaleFactor = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID sampleRate = map->map(map->handle, LV2_PARAMETERS__sampleRate);
    for (; options->key != 0; ++options) {
        if (options->type != atomFloat || options->size != sizeof(float) || options->value == nullptr)
            continue;
        const double value = *static_cast<const float*>(options->value);
        if (options->key == scaleFactor)
            result.scaleFactor = value;
        else if (options->key == sampleRate && value > 0.0)
            result.sampleRate = value;
    }
    return result;
}

LV2UI_Handle openUi(const char* pluginUri, LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
                    LV2UI_Widget* widget, const LV2_Feature* const* features) {
    if (pluginUri == nullptr || (uris().plugin != pluginUri && uris().mono != pluginUri)) {
        d_stderr("this UI is for %s and %s, not %s", uris().plugin.c_str(), uris().mono.c_str(),
                 pluginUri != nullptr ? pluginUri : "(none)");
        return nullptr;
    }
    // Without a parent window (or with a null one) the editor waits for the host's show() (ui:showInterface)
    // and then shows itself in a window of its own.
    const void* const parent = lv2Feature(features, LV2_UI__parent);
    const auto* const map = static_cast<const LV2_URID_Map*>(lv2Feature(features, LV2_URID__map));
    if (map == nullptr || writeFunction == nullptr || widget == nullptr) {
        d_stderr("the host gave no %s", map == nullptr ? "urid:map" : "write function or widget");
        return nullptr;
    }
    Lv2UIInstance::Host host;
    host.write = writeFunction;
    host.controller = controller;
    host.map = map;
    host.touch = static_cast<const LV2UI_Touch*>(lv2Feature(features, LV2_UI__touch));
    host.resize = static_cast<const LV2UI_Resize*>(lv2Feature(features, LV2_UI__resize));
    const HostOptions options =
        readOptions(static_cast<const LV2_Options_Option*>(lv2Feature(features, LV2_OPTIONS__options)), map);
    // The host's ui:scaleFactor, else DPF_SCALE_FACTOR (there is no monitor scale on Linux).
    const double scale = chooseScaleFactor(options.scaleFactor, std::getenv("DPF_SCALE_FACTOR"));

    auto ui = std::make_unique<Lv2UIInstance>(host, scale, options.sampleRate, uris().mono == pluginUri);
    if (parent != nullptr && !ui->open(reinterpret_cast<uintptr_t>(parent))) return nullptr;
    *widget = reinterpret_cast<LV2UI_Widget>(ui->widget());
    return ui.release();
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    return guardedCall("instantiate", LV2UI_Handle(nullptr),
                       [&] { return openUi(pluginUri, writeFunction, controller, widget, features); });
}

void cleanup(LV2UI_Handle handle) {
    delete static_cast<Lv2UIInstance*>(handle);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    guardedCall("port_event",
                [&] { static_cast<Lv2UIInstance*>(handle)->portEvent(port, size, format, buffer); });
}

int idle(LV2UI_Handle handle) {
    return guardedCall("idle", 0, [handle] { return static_cast<Lv2UIInstance*>(handle)->idle(); });
}

const LV2UI_Idle_Interface kIdleInterface = {idle};

int show(LV2UI_Handle handle) {
    return guardedCall("show", 1, [handle] { return static_cast<Lv2UIInstance*>(handle)->show() ? 0 : 1; });
}

int hide(LV2UI_Handle handle) {
    guardedCall("hide", [handle] { static_cast<Lv2UIInstance*>(handle)->hide(); });
    return 0;
}

const LV2UI_Show_Interface kShowInterface = {show, hide};

const void* extensionData(const char* uri) {
    if (uri == nullptr) return nullptr;
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdleInterface;
    if (std::strcmp(uri, LV2_UI__showInterface) == 0) return &kShowInterface;
    return nullptr;
}

} // namespace

// Discovery: any thread.
extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    if (index != 0) return nullptr;
    return guardedCall("lv2ui_descriptor", static_cast<const LV2UI_Descriptor*>(nullptr), [] {
        static const LV2UI_Descriptor descriptor = {uris().ui.c_str(), instantiate, cleanup, portEvent,
                                                    extensionData};
        return &descriptor;
    });
}
