// The module's one export, lv2_descriptor, and the C entry points behind it. Every other symbol stays inside
// the module (Tembrio_dsp.map).
#include "ConsoleOutput.hpp"
#include "ExceptionGuard.hpp"
#include "Lv2PluginInstance.hpp"
#include "Lv2Ports.hpp"

#include <lv2/core/lv2.h>

#include <cstring>
#include <string>

using DISTRHO::Lv2PluginInstance;

namespace {

// The stereo plug-in's URI and the mono variant's, from the plug-in's constants.
const char* pluginUri() {
    return DISTRHO::lv2PluginUri();
}
const char* monoUri() {
    static const std::string uri = DISTRHO::lv2MonoUri();
    return uri.c_str();
}

Lv2PluginInstance* instanceOf(LV2_Handle handle) {
    return static_cast<Lv2PluginInstance*>(handle);
}

// Main thread.
LV2_Handle instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char*,
                       const LV2_Feature* const* features) {
    // A host's work:schedule is not taken even when offered: the instance applies its states on a thread of
    // its own, which cleanup() joins (see Lv2OwnWorker.hpp).
    const auto* const map = static_cast<const LV2_URID_Map*>(DISTRHO::lv2Feature(features, LV2_URID__map));
    DISTRHO_SAFE_ASSERT_RETURN(sampleRate > 0.0, nullptr);
    return DISTRHO::guardedCall("instantiate", LV2_Handle(nullptr), [&] {
        const bool mono = descriptor != nullptr && descriptor->URI == monoUri();
        return LV2_Handle(new Lv2PluginInstance(sampleRate, map, mono));
    });
}

// Audio thread, or main thread outside run().
void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    instanceOf(handle)->connectPort(port, data);
}

// Main thread.
void activate(LV2_Handle handle) {
    DISTRHO::guardedCall("activate", [handle] { instanceOf(handle)->activate(); });
}

// Audio thread.
void run(LV2_Handle handle, uint32_t frames) {
    instanceOf(handle)->run(frames);
}

// Main thread.
void deactivate(LV2_Handle handle) {
    instanceOf(handle)->deactivate();
}

// Main thread.
void cleanup(LV2_Handle handle) {
    delete instanceOf(handle);
}

// Any non-audio thread.
LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                           uint32_t, const LV2_Feature* const* features) {
    return DISTRHO::guardedCall("save", LV2_STATE_ERR_UNKNOWN,
                                [&] { return instanceOf(handle)->save(store, state, features); });
}

// Main thread.
LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              uint32_t, const LV2_Feature* const* features) {
    return DISTRHO::guardedCall("restore", LV2_STATE_ERR_UNKNOWN,
                                [&] { return instanceOf(handle)->restore(retrieve, state, features); });
}

// Any thread.
const void* extensionData(const char* uri) {
    static const LV2_State_Interface state = {saveState, restoreState};
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
    return nullptr;
}

} // namespace

// Discovery: any thread.
extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    constexpr uint32_t kDescriptorCount = 2; // 0: the stereo plug-in; 1: its mono variant
    if (index >= kDescriptorCount) return nullptr;
    return DISTRHO::guardedCall("lv2_descriptor", static_cast<const LV2_Descriptor*>(nullptr), [index] {
        static const LV2_Descriptor descriptors[kDescriptorCount] = {
            {pluginUri(), instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
            {monoUri(), instantiate, connectPort, activate, run, deactivate, cleanup, extensionData}};
        return &descriptors[index];
    });
}
