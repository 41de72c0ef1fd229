// The LV2 UI module in a small host of our own on a virtual X display: Tembrio_ui.so loaded with dlopen,
// given a top-level window as ui:parent (or none, for the editor's own window through ui:showInterface), urid:map, ui:touch, ui:resize and options, driven by its idle
// interface, every port write recorded. The window's pixels are read back from the server and compared
// with the headless render; clicks are sent through the X test extension. Each test program starts an Xvfb
// server of its own (each test runs as a program of its own under CTest) and is skipped, saying so, where
// Xvfb is not installed. The server must not reset when the last client leaves (-noreset), since each test
// closes every connection. No check counts on the wall clock: a test waits for what it expects under a
// generous deadline, and counts the UI's idle time in its ticks.
#include "OpisParametru.hpp"
#include "tools/RenderOkna.hpp"

#include <gtest/gtest.h>

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "tests/host/okno/TestXvfb.hpp"
#include "tests/host/okno/WindowPixels.hpp"
#include "tests/host/okno/XEmbedWatcher.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const kUri = "https://zorvela.example/tembrio";
constexpr uint32_t kWidth = 880, kHeight = 374; // the editor at scale 1
constexpr uint32_t kFirstParameterPort = 4, kEventsIn = 29, kEventsOut = 30;
// How long a wait may take before the test gives up: generous, since a loaded machine only makes a wait
// longer and a test that passes never reaches it.
constexpr int kDeadline = 20000;

uint32_t portOf(const char* symbol) {
    for (uint32_t i = 0; i < liczbaParametrow; ++i)
        if (std::strcmp(opisyParametrow[i].symbol, symbol) == 0) return kFirstParameterPort + i;
    ADD_FAILURE() << "no parameter " << symbol;
    return 0;
}

// One host: the module, one UI instance under a top-level window, and what the UI wrote and asked for.
class UiHost {
  public:
    struct Write {
        uint32_t port, format;
        std::vector<uint8_t> bytes;
    };
    // A patch message written to the control atom port, taken apart.
    struct Patch {
        std::string otype, property, valueType, value;
    };

    // How the host offers ui:parent: its own window, a feature whose data is null (as a host that shows UIs
    // through ui:showInterface may pass it), or no feature at all.
    enum class Parent { Own, Null, Absent };

    // `scale` > 0: offered as the ui:scaleFactor option.
    explicit UiHost(float scale = 0.0f, Parent parentOffer = Parent::Own) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            ADD_FAILURE() << "cannot open the X display";
            return;
        }
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 4 * kWidth, 4 * kHeight, 0,
                                      0, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);

        library_ = dlopen(TEMBRIO_LV2_UI_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) {
            ADD_FAILURE() << dlerror();
            return;
        }
        const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library_, "lv2ui_descriptor"));
        if (entry == nullptr) return;
        descriptor_ = entry(0);
        if (descriptor_ == nullptr) return;
        idle_ = static_cast<const LV2UI_Idle_Interface*>(descriptor_->extension_data(LV2_UI__idleInterface));
        show_ = static_cast<const LV2UI_Show_Interface*>(descriptor_->extension_data(LV2_UI__showInterface));

        map_ = {this, &UiHost::mapUri};
        touch_ = {this, &UiHost::touched};
        resize_ = {this, &UiHost::resized};
        scale_ = scale;
        options_[0] = {LV2_OPTIONS_INSTANCE, 0,      map(LV2_UI__scaleFactor), sizeof(float),
                       map(LV2_ATOM__Float), &scale_};
        options_[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        features_ = {{LV2_UI__parent, parentOffer == Parent::Own ? reinterpret_cast<void*>(parent_) : nullptr},
                     {LV2_URID__map, &map_},
                     {LV2_UI__touch, &touch_},
                     {LV2_UI__resize, &resize_},
                     {LV2_OPTIONS__options, options_}};
        std::vector<const LV2_Feature*> list;
        for (size_t i = 0; i < features_.size(); ++i)
            if ((scale > 0.0f || features_[i].URI != std::string(LV2_OPTIONS__options)) &&
                (parentOffer != Parent::Absent || features_[i].URI != std::string(LV2_UI__parent)))
                list.push_back(&features_[i]);
        list.push_back(nullptr);
        embedder = std::make_unique<XEmbedWatcher>(parent_);
        handle_ = descriptor_->instantiate(descriptor_, kUri, TEMBRIO_LV2_BUNDLE "/", &UiHost::written, this,
                                           &widget_, list.data());
    }
    ~UiHost() {
        embedder.reset();
        if (handle_ != nullptr) descriptor_->cleanup(handle_);
        if (library_ != nullptr) dlclose(library_);
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    bool ready() const { return handle_ != nullptr && idle_ != nullptr; }
    // The window the pixels and clicks go to: the UI's widget, or the one set in `shown`.
    ::Window widget() const { return shown != 0 ? shown : ::Window(reinterpret_cast<uintptr_t>(widget_)); }
    ::Window uiWidget() const { return ::Window(reinterpret_cast<uintptr_t>(widget_)); }
    const LV2UI_Show_Interface* showInterface() const { return show_; }
    int show() { return show_->show(handle_); }
    int hide() { return show_->hide(handle_); }
    int idleOnce() { return idle_->idle(handle_); }

    // The top-level windows titled `title` (WM_NAME), with whether each is mapped.
    std::vector<std::pair<::Window, bool>> topLevels(const char* title) {
        XSync(display_, False);
        std::vector<std::pair<::Window, bool>> found;
        ::Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return found;
        for (unsigned int i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) && name != nullptr) {
                if (std::strcmp(name, title) == 0) {
                    XWindowAttributes attributes{};
                    XGetWindowAttributes(display_, children[i], &attributes);
                    found.push_back({children[i], attributes.map_state == IsViewable});
                }
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
        return found;
    }
    // The window manager's close button: WM_DELETE_WINDOW in a WM_PROTOCOLS message.
    void close(::Window window) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window;
        ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &ev);
        XFlush(display_);
    }
    ::Window parent() const { return parent_; }
    Display* display() const { return display_; }

    // Idle calls every 5 ms for `milliseconds`, as a host's user-interface loop makes them.
    void idleFor(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            EXPECT_EQ(idle_->idle(handle_), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Idle calls every 5 ms until `done` holds, at most `milliseconds`; whether it held.
    template <typename Done> bool idleUntil(Done done, int milliseconds = kDeadline) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            EXPECT_EQ(idle_->idle(handle_), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // `count` of the UI's ticks: idle calls more than the UI's 16 ms tick apart, so that each one runs the
    // tick, however late the machine runs them.
    void idleTicks(int count) {
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(17));
            EXPECT_EQ(idle_->idle(handle_), 0);
        }
    }
    // What the test sent has been taken in: the server has processed it (a round trip on the host's
    // connection) and the UI has had three ticks to read and handle what it got. Used after the expected
    // outcome arrived, to catch anything more that came with it.
    void settle() {
        XSync(display_, False);
        idleTicks(3);
    }

    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        descriptor_->port_event(handle_, port, size, format, buffer);
    }
    void controlEvent(uint32_t port, float value) { portEvent(port, sizeof value, 0, &value); }
    // A patch:Set as the plug-in announces it on its notify port.
    void stateEvent(const std::string& key, const std::string& valueType, const std::string& value) {
        uint8_t buffer[512];
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &map_);
        lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, map(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, map(std::string(kUri) + "#" + key));
        lv2_atom_forge_key(&forge, map(LV2_PATCH__value));
        lv2_atom_forge_atom(&forge, uint32_t(value.size() + 1), map(valueType));
        lv2_atom_forge_write(&forge, value.c_str(), uint32_t(value.size() + 1));
        lv2_atom_forge_pop(&forge, &frame);
        const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer);
        portEvent(kEventsOut, uint32_t(lv2_atom_total_size(atom)), map(LV2_ATOM__eventTransfer), atom);
    }

    // A left click at window pixel (x, y), through the X server.
    void click(int x, int y) {
        int rootX = 0, rootY = 0;
        ::Window child;
        XTranslateCoordinates(display_, widget(), DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, 0);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 20);
        XFlush(display_);
    }

    // Pixels of the UI's window that differ from `expected` (compared as RGB).
    int differingPixels(const DGL::PixelBuffer& expected) {
        return ::differingPixels(display_, widget(), expected.width, expected.height,
                                 [&](uint32_t x, uint32_t y) { return expected.pixel(x, y); });
    }
    // Idles until the window matches `expected`, at most `milliseconds`; the differing pixels at the end.
    int idleUntilShown(const DGL::PixelBuffer& expected, int milliseconds = kDeadline) {
        int differing = -1;
        for (int waited = 0; waited <= milliseconds; waited += 50) {
            idleFor(50);
            differing = differingPixels(expected);
            if (differing == 0) break;
        }
        return differing;
    }

    LV2_URID map(const std::string& uri) {
        const auto found = urids_.find(uri);
        if (found != urids_.end()) return found->second;
        uris_.push_back(uri);
        return urids_[uri] = LV2_URID(uris_.size());
    }
    std::string unmap(LV2_URID urid) const {
        return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1] : "";
    }

    Patch patchOf(const Write& write) {
        Patch patch;
        const auto* atom = reinterpret_cast<const LV2_Atom*>(write.bytes.data());
        if (write.bytes.size() < sizeof(LV2_Atom_Object) || atom->type != map(LV2_ATOM__Object)) return patch;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
        patch.otype = unmap(object->body.otype);
        const LV2_Atom *property = nullptr, *value = nullptr;
        lv2_atom_object_get(object, map(LV2_PATCH__property), &property, map(LV2_PATCH__value), &value, 0);
        if (property != nullptr && property->type == map(LV2_ATOM__URID))
            patch.property = unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
        if (value != nullptr) {
            patch.valueType = unmap(value->type);
            patch.value = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
        }
        return patch;
    }

    // Watched the parent, as an XEmbed host does, from just before the UI was made.
    std::unique_ptr<XEmbedWatcher> embedder;
    ::Window shown = 0; // a top-level window of the UI's own, once the test found it
    std::vector<Write> writes;
    std::vector<std::pair<uint32_t, bool>> touches;
    std::vector<std::pair<int, int>> sizes;

  private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UiHost*>(handle)->map(uri);
    }
    static void written(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                        const void* buffer) {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        static_cast<UiHost*>(controller)->writes.push_back({port, format, {bytes, bytes + size}});
    }
    static void touched(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
        static_cast<UiHost*>(handle)->touches.push_back({port, grabbed});
    }
    static int resized(LV2UI_Feature_Handle handle, int width, int height) {
        static_cast<UiHost*>(handle)->sizes.push_back({width, height});
        return 0;
    }

    Display* display_ = nullptr;
    ::Window parent_ = 0;
    void* library_ = nullptr;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    const LV2UI_Show_Interface* show_ = nullptr;
    LV2UI_Handle handle_ = nullptr;
    LV2UI_Widget widget_ = nullptr;
    std::map<std::string, LV2_URID> urids_;
    std::vector<std::string> uris_;
    LV2_URID_Map map_{};
    LV2UI_Touch touch_{};
    LV2UI_Resize resize_{};
    float scale_ = 0.0f;
    LV2_Options_Option options_[2]{};
    std::vector<LV2_Feature> features_;
};

// The headless render of the editor with the given values and reverb source.
DGL::PixelBuffer render(const std::vector<std::pair<std::string, float>>& values = {},
                        const std::string& source = "") {
    render::OpcjeOkna options;
    options.stan.ustawienia = values;
    options.stan.zrodlo = source;
    DGL::PixelBuffer image;
    render::rysujOkno(options, image);
    return image;
}

class Lv2Ui : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!xvfbInstalled()) GTEST_SKIP() << "needs Xvfb (Debian package xvfb)";
        // One server for the program, stopped when it ends.
        static const XvfbServer server(true);
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", server.display().c_str(), 1);
        unsetenv("DPF_SCALE_FACTOR");
    }
};

TEST_F(Lv2Ui, OpensInsideTheParentAsksForTheStatesAndShowsTheRender) {
    UiHost host;
    ASSERT_TRUE(host.ready());
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(host.display(), host.widget(), &root, &parent, &children, &count));
    if (children != nullptr) XFree(children);
    EXPECT_EQ(parent, host.parent());
    ASSERT_FALSE(host.sizes.empty());
    EXPECT_EQ(host.sizes.back(), std::make_pair(int(kWidth), int(kHeight)));

    // The first message asks the plug-in for every state: patch:Get without a property.
    ASSERT_FALSE(host.writes.empty());
    EXPECT_EQ(host.writes[0].port, kEventsIn);
    EXPECT_EQ(host.writes[0].format, host.map(LV2_ATOM__eventTransfer));
    const UiHost::Patch get = host.patchOf(host.writes[0]);
    EXPECT_EQ(get.otype, LV2_PATCH__Get);
    EXPECT_EQ(get.property, "");

    EXPECT_EQ(host.idleUntilShown(render()), 0);
}

// The UI's window is the editor's X11 window: a host that embeds by XEmbed finds _XEMBED_INFO (version 0,
// "mapped") on it when it sees it created, and its messages leave the editor as it was.
TEST_F(Lv2Ui, TheWindowIsReadyForAnXEmbedHost) {
    UiHost host;
    ASSERT_TRUE(host.ready());
    ASSERT_TRUE(host.embedder->wait(kDeadline));
    EXPECT_EQ(host.embedder->child, host.widget());
    EXPECT_TRUE(host.embedder->hadInfo);
    EXPECT_EQ(host.embedder->version, 0);
    EXPECT_EQ(host.embedder->flags, 1);
    for (const long message :
         {XEmbedWatcher::kEmbeddedNotify, XEmbedWatcher::kWindowActivate, XEmbedWatcher::kFocusIn,
          XEmbedWatcher::kFocusOut, XEmbedWatcher::kWindowDeactivate})
        XEmbedWatcher::send(host.display(), host.widget(), message, 0,
                            message == XEmbedWatcher::kEmbeddedNotify ? long(host.parent()) : 0);
    EXPECT_EQ(host.idleUntilShown(render()), 0);
}

// The scale comes from the host's option, else from DPF_SCALE_FACTOR, within 1 … 4.
TEST_F(Lv2Ui, ScaleFromTheHostsOptionOrTheEnvironment) {
    const struct {
        float option;
        const char* environment;
        double expected;
    } cases[] = {{2.0f, nullptr, 2.0},   {2.0f, "3", 2.0},     {0.0f, "1.5", 1.5},
                 {100.0f, nullptr, 4.0}, {0.5f, nullptr, 1.0}, {0.0f, nullptr, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << ", environment "
                                        << (c.environment != nullptr ? c.environment : "(unset)"));
        if (c.environment != nullptr)
            setenv("DPF_SCALE_FACTOR", c.environment, 1);
        else
            unsetenv("DPF_SCALE_FACTOR");
        UiHost host(c.option);
        ASSERT_TRUE(host.ready());
        ASSERT_FALSE(host.sizes.empty());
        EXPECT_EQ(host.sizes.back(),
                  std::make_pair(int(double(kWidth) * c.expected), int(double(kHeight) * c.expected)));
    }
    unsetenv("DPF_SCALE_FACTOR");
}

// Control port values and the notify port's patch:Set reach the editor; events of another kind, port or
// type change nothing.
TEST_F(Lv2Ui, PortEventsReachTheEditor) {
    UiHost host;
    ASSERT_TRUE(host.ready());
    host.controlEvent(portOf("echo_wl"), 1.0f);
    host.controlEvent(portOf("ciep_wl"), 1.0f);
    host.controlEvent(portOf("czas_echa"), 20.0f);
    host.controlEvent(portOf("wielkosc"), 50.0f);
    host.stateEvent("poglos_zrodlo", LV2_ATOM__String, "hall");
    // Ignored: a value on the notify port, a value of the wrong size, a string sent as a path, a patch:Set
    // on the control input.
    host.controlEvent(kEventsOut, 1.0f);
    const double wide = 7.0;
    host.portEvent(portOf("wielkosc"), sizeof wide, 0, &wide);
    host.stateEvent("poglos_zrodlo", LV2_ATOM__Path, "serafa");
    host.controlEvent(kFirstParameterPort + liczbaParametrow + 5, 1.0f);

    const DGL::PixelBuffer expected =
        render({{"echo_wl", 1.0f}, {"ciep_wl", 1.0f}, {"czas_echa", 20.0f}, {"wielkosc", 50.0f}}, "hall");
    EXPECT_EQ(host.idleUntilShown(expected), 0);
}

// A click on a switch is a port write inside a touch gesture; a click on a reverb source or a file chosen
// in the dialog is a patch:Set of its state, a path as atom:Path, a word as atom:String.
TEST_F(Lv2Ui, ClicksBecomePortWritesAndPatchSets) {
    // The dialog program: answers with a path at once.
    char folder[] = "/tmp/tembrio-lv2ui-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string chosen = std::string(folder) + "/odpowiedź.wav";
    const std::string program = std::string(folder) + "/zenity";
    std::ofstream(program) << "#!/bin/sh\necho '" << chosen << "'\n";
    chmod(program.c_str(), 0755);
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", (std::string(folder) + ":" + savedPath).c_str(), 1);

    UiHost host;
    ASSERT_TRUE(host.ready());
    ASSERT_EQ(host.idleUntilShown(render()), 0); // shown, so a click reaches it
    const uint32_t suchy = portOf("suchy");
    const LV2_URID transfer = host.map(LV2_ATOM__eventTransfer);

    host.writes.clear();
    host.click(572, 35); // "Suchy"
    EXPECT_TRUE(host.idleUntil([&] { return host.touches.size() >= 2; })); // the release taken
    host.settle();
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].port, suchy);
    EXPECT_EQ(host.writes[0].format, 0u);
    ASSERT_EQ(host.writes[0].bytes.size(), sizeof(float));
    float value;
    std::memcpy(&value, host.writes[0].bytes.data(), sizeof value);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(host.touches, (std::vector<std::pair<uint32_t, bool>>{{suchy, true}, {suchy, false}}));

    const struct {
        int x, y;
        const char* key;
        const char* type;
        std::string value;
    } cases[] = {{750, 343, "poglos_zrodlo", LV2_ATOM__String, "hall"},
                 {817, 343, "poglos_wav", LV2_ATOM__Path, chosen}};
    const auto setsKey = [&](const char* key) {
        for (const UiHost::Write& write : host.writes)
            if (write.port == kEventsIn && write.format == transfer &&
                host.patchOf(write).property == std::string(kUri) + "#" + key)
                return true;
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        host.writes.clear();
        host.click(c.x, c.y);
        EXPECT_TRUE(host.idleUntil([&] { return setsKey(c.key); }));
        host.settle();
        bool found = false;
        for (const UiHost::Write& write : host.writes) {
            ASSERT_EQ(write.port, kEventsIn);
            ASSERT_EQ(write.format, transfer);
            const UiHost::Patch patch = host.patchOf(write);
            EXPECT_EQ(patch.otype, LV2_PATCH__Set);
            if (patch.property != std::string(kUri) + "#" + c.key) continue;
            EXPECT_EQ(patch.valueType, c.type);
            EXPECT_EQ(patch.value, c.value);
            found = true;
        }
        EXPECT_TRUE(found);
    }
    setenv("PATH", savedPath.c_str(), 1);
    unlink(program.c_str());
    rmdir(folder);
}


// The plug-in cannot write its reverb source port: the editor brings the host's port in step with each
// announced source (the file counts for the default source), once, and not when the host's port already
// says it.
TEST_F(Lv2Ui, AnnouncedSourceWritesTheSourcePort) {
    UiHost host;
    ASSERT_TRUE(host.ready());
    const uint32_t sourcePort = kEventsOut + 2;
    const auto portWrites = [&] {
        std::vector<float> values;
        for (const UiHost::Write& write : host.writes)
            if (write.port == sourcePort && write.format == 0 && write.bytes.size() == sizeof(float)) {
                float value;
                std::memcpy(&value, write.bytes.data(), sizeof value);
                values.push_back(value);
            }
        return values;
    };
    struct Step {
        const char* what;
        std::function<void()> event;
        std::vector<float> written;
    } const steps[] = {
        {"the host's port at Serafa", [&] { host.controlEvent(sourcePort, 0.0f); }, {}},
        {"the default source announced: Serafa already",
         [&] { host.stateEvent("poglos_zrodlo", LV2_ATOM__String, ""); },
         {}},
        {"Hall announced", [&] { host.stateEvent("poglos_zrodlo", LV2_ATOM__String, "hall"); }, {1.0f}},
        {"Hall announced again", [&] { host.stateEvent("poglos_zrodlo", LV2_ATOM__String, "hall"); }, {}},
        {"the default source", [&] { host.stateEvent("poglos_zrodlo", LV2_ATOM__String, ""); }, {0.0f}},
        {"a file with the default source: Plik",
         [&] { host.stateEvent("poglos_wav", LV2_ATOM__Path, "/x.wav"); },
         {2.0f}},
        {"the host sets Hall itself", [&] { host.controlEvent(sourcePort, 1.0f); }, {}},
        {"then Hall is announced", [&] { host.stateEvent("poglos_zrodlo", LV2_ATOM__String, "hall"); }, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        host.writes.clear();
        s.event();
        EXPECT_EQ(portWrites(), s.written);
    }
}

// A host that gives no parent window (no ui:parent, or a null one) shows the editor through ui:showInterface:
// nothing appears before show(); then a top-level window of the UI's own, titled as the plug-in, shows the
// render and takes clicks. The close button hides it and idle() reports the UI closed until show() makes it
// again; hide() takes it away; cleanup after either leaves no window behind.
TEST_F(Lv2Ui, WithoutAParentTheEditorShowsItselfInAWindowOfItsOwn) {
    for (const UiHost::Parent offer : {UiHost::Parent::Absent, UiHost::Parent::Null}) {
        SCOPED_TRACE(offer == UiHost::Parent::Absent ? "no ui:parent" : "ui:parent with null data");
        {
            UiHost host(0.0f, offer);
            ASSERT_TRUE(host.ready());
            ASSERT_NE(host.showInterface(), nullptr);
            EXPECT_EQ(host.uiWidget(), 0u);
            host.idleTicks(6);
            EXPECT_TRUE(host.topLevels("Tembrio").empty());
            EXPECT_TRUE(host.writes.empty());

            ASSERT_EQ(host.show(), 0);
            auto windows = host.topLevels("Tembrio");
            ASSERT_EQ(windows.size(), 1u);
            host.shown = windows[0].first;
            EXPECT_EQ(host.idleUntilShown(render()), 0);
            // The editor asks for the states once, as an embedded one does.
            ASSERT_FALSE(host.writes.empty());
            EXPECT_EQ(host.patchOf(host.writes[0]).otype, LV2_PATCH__Get);
            EXPECT_EQ(host.show(), 0); // shown already: the same window
            EXPECT_EQ(host.topLevels("Tembrio").size(), 1u);

            host.writes.clear();
            host.click(572, 35); // "Suchy"
            EXPECT_TRUE(host.idleUntil([&] { return !host.writes.empty(); }));
            host.settle();
            ASSERT_EQ(host.writes.size(), 1u);
            EXPECT_EQ(host.writes[0].port, portOf("suchy"));

            host.close(host.shown);
            int closed = 0;
            for (int waited = 0; waited < kDeadline && closed == 0; waited += 5) {
                closed = host.idleOnce();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_EQ(closed, 1);
            EXPECT_EQ(host.idleOnce(), 1);
            windows = host.topLevels("Tembrio");
            for (const auto& window : windows) EXPECT_FALSE(window.second);

            // Shown again: the editor as it was left ("Suchy" on), in a new window.
            ASSERT_EQ(host.show(), 0);
            EXPECT_EQ(host.idleOnce(), 0);
            windows = host.topLevels("Tembrio");
            ASSERT_EQ(windows.size(), 1u);
            EXPECT_TRUE(windows[0].second);
            host.shown = windows[0].first;
            EXPECT_EQ(host.idleUntilShown(render({{"suchy", 1.0f}})), 0);

            EXPECT_EQ(host.hide(), 0);
            EXPECT_TRUE(host.topLevels("Tembrio").empty());
            EXPECT_EQ(host.idleOnce(), 0);
            ASSERT_EQ(host.show(), 0);
            EXPECT_EQ(host.topLevels("Tembrio").size(), 1u);
        }
        UiHost observer;
        EXPECT_TRUE(observer.topLevels("Tembrio").empty());
    }
}

// An embedded editor ignores show() and hide(): its window stays the host's child.
TEST_F(Lv2Ui, AnEmbeddedEditorStaysWhereTheHostPutIt) {
    UiHost host;
    ASSERT_TRUE(host.ready());
    EXPECT_EQ(host.show(), 0);
    EXPECT_EQ(host.hide(), 0);
    EXPECT_TRUE(host.topLevels("Tembrio").empty());
    EXPECT_EQ(host.idleUntilShown(render()), 0);
}

} // namespace
