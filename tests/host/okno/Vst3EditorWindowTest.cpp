// The whole path of the editor in a real X11 window under Xvfb: the test host makes the component and the
// controller through the factory and joins them through a proxy of its own, the controller makes the view,
// the view is attached to a top-level window with a frame whose run loop this test's poll loop drives, and
// the X test extension sends real pointer input. What the host's component handler and the processor part
// receive is checked (the handler's edits reach the processor in a block, as a host passes them on), and the
// window's pixels against the headless render of the state reached, also after a style chosen from the
// host's presets. Skipped where Xvfb is not installed.
//
// No check counts on the wall clock: the test waits for what it expects under a generous deadline, and
// counts the editor's idle time in the ticks of the loop it drives (the editor draws and takes its messages
// in those ticks, and waits for the server when it shows a frame), so a loaded machine makes a test slower,
// not wrong. A double click is judged by the editor on the server's time stamps, and checked on them.
#include "TestConnectionPoint.hpp"
#include "TestInstance.hpp"
#include "TestPlugFrame.hpp"
#include "TestRunLoop.hpp"
#include "Vst3Parts.hpp"
#include "host/vst3/Vst3Component.hpp"
#include "host/vst3/Vst3Controller.hpp"
#include "plugin/OpisParametru.hpp"
#include "plugin/Styl.hpp"
#include "tools/RenderOkna.hpp"
#include "ui/OpisPanelu.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// After gtest and the program's headers: Xlib defines plain names such as None and Bool.
#include "PointerStamps.hpp"
#include "TestXvfb.hpp"
#include "WindowPixels.hpp"
#include "XEmbedWatcher.hpp"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <fstream>
#include <map>
#include <sys/stat.h>

extern "C" v3::IPluginFactory* GetPluginFactory();

namespace {

using testhost::controllerPart;
using testhost::processorPart;
using testhost::TestInstance;

// What the processor part was sent by the controller, in order: "key=value" for each state.
std::string stateText(const testhost::ReceivedMessage& m) {
    auto bytes = [](const std::u16string& units) {
        std::string s;
        for (char16_t u : units)
            s += char(u & 0xFF); // one unit per byte
        return s;
    };
    const auto key = m.strings.find("key"), value = m.strings.find("value");
    if (key == m.strings.end() || value == m.strings.end()) return "?";
    return bytes(key->second) + "=" + bytes(value->second);
}

class Vst3EditorWindow : public testing::Test {
  protected:
    static constexpr int kParentX = 50, kParentY = 40;
    static constexpr int32_t kBlock = 256;
    // How long a wait may take before the test gives up: generous, since a loaded machine only makes a wait
    // longer and a test that passes never reaches it.
    static constexpr int kDeadline = 20000;
    // The points of the host's window, outside the editor's, where the pointer goes to read the server's
    // clock (two, since the pointer must move to be stamped).
    static constexpr int kOutsideX = 985, kOutsideY = 480, kOffX = 990, kOffY = 490;

    void SetUp() override {
        if (!xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        ASSERT_TRUE(t.ok());
        ASSERT_EQ(t.setup(48000.0, kBlock), v3::kResultOk);
        server_ = std::make_unique<XvfbServer>(true);
        ASSERT_FALSE(server_->display().empty());
        saveEnv("DISPLAY", savedDisplay_);
        saveEnv("PATH", savedPath_);
        saveEnv("DPF_SCALE_FACTOR", savedScale_);
        setenv("DISPLAY", server_->display().c_str(), 1);
        unsetenv("DPF_SCALE_FACTOR");
        x_ = XOpenDisplay(nullptr);
        ASSERT_NE(x_, nullptr);
        ASSERT_TRUE(hasTestExtension(x_));
        parent_ = makeHostWindow(x_, kParentX, kParentY, 1000, 500);

        // The host's proxy between controller and component.
        t.controllerPoint->disconnect(t.componentPoint);
        t.componentPoint->disconnect(t.controllerPoint);
        t.controllerPoint->connect(&toProcessor_);
        toProcessor_.forwardTo = t.componentPoint;
        t.componentPoint->connect(t.controllerPoint);

        openEditor();
    }

    // The controller makes the view; attached to the host's window, driven by the frame's run loop, it shows
    // the first frame with the values delivered at opening.
    void openEditor() {
        view_ = static_cast<v3::IPlugView*>(t.controller->createView("editor"));
        ASSERT_NE(view_, nullptr);
        ASSERT_EQ(view_->isPlatformTypeSupported("X11EmbedWindowID"), v3::kResultTrue);
        ASSERT_EQ(view_->setFrame(&frame_), v3::kResultOk);
        embedder_ = std::make_unique<XEmbedWatcher>(parent_);
        ASSERT_EQ(view_->attached(reinterpret_cast<void*>(uintptr_t(parent_)), "X11EmbedWindowID"),
                  v3::kResultOk);
        v3::ViewRect size{};
        ASSERT_EQ(view_->getSize(&size), v3::kResultOk);
        width_ = uint32_t(size.right - size.left);
        height_ = uint32_t(size.bottom - size.top);
        ASSERT_EQ(width_, 880u);
        ASSERT_EQ(height_, 374u);
        driveFrameFromLoop();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(runUntil([&] { return editorWindow() != 0; }, kDeadline));
        ASSERT_TRUE(runTicks(20)); // the first frame and the values delivered at opening
    }
    // The host removes the view and drops it; the loop stops watching what the view registered.
    void closeEditor() {
        std::vector<int> fds;
        for (const auto& entry : frame_.handlers)
            fds.push_back(entry.first);
        view_->removed();
        view_->setFrame(nullptr);
        view_->release();
        view_ = nullptr;
        for (const int fd : fds)
            loop_.unwatchFd(fd);
        loop_.stopTimer();
        ASSERT_TRUE(frame_.handlers.empty() && frame_.timers.empty());
        ASSERT_TRUE(runUntil([&] { return editorWindow() == 0; }, kDeadline));
    }
    void TearDown() override {
        if (view_ != nullptr) {
            view_->removed();
            view_->setFrame(nullptr);
            view_->release();
        }
        if (t.controllerPoint != nullptr && toProcessor_.forwardTo != nullptr) {
            t.controllerPoint->disconnect(&toProcessor_);
            t.componentPoint->disconnect(t.controllerPoint);
            t.controllerPoint->connect(t.componentPoint);
            t.componentPoint->connect(t.controllerPoint);
        }
        embedder_.reset();
        if (x_ != nullptr) XCloseDisplay(x_);
        server_.reset();
        restoreEnv("DISPLAY", savedDisplay_);
        restoreEnv("PATH", savedPath_);
        restoreEnv("DPF_SCALE_FACTOR", savedScale_);
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    static void saveEnv(const char* name, std::pair<bool, std::string>& saved) {
        const char* value = std::getenv(name);
        saved = {value != nullptr, value != nullptr ? value : ""};
    }
    static void restoreEnv(const char* name, const std::pair<bool, std::string>& saved) {
        if (saved.first)
            setenv(name, saved.second.c_str(), 1);
        else
            unsetenv(name);
    }

    // The host's main loop: the descriptor and the timer the view registered with the frame, driven by the
    // test's poll loop.
    void driveFrameFromLoop() {
        ASSERT_EQ(frame_.handlers.size(), 1u) << "the view watches the X connection";
        ASSERT_EQ(frame_.timers.size(), 1u) << "the view keeps one timer";
        for (const auto& [fd, handler] : frame_.handlers)
            loop_.watchFd(fd, [fd = fd, handler = handler] { handler->onFDIsSet(fd); });
        v3::ITimerHandler* const timer = frame_.timers[0].first;
        loop_.startTimer(uint32_t(frame_.timers[0].second), [timer] { timer->onTimer(); });
    }
    template <typename Condition> bool runUntil(Condition until, int milliseconds) {
        return loop_.runUntil(until, milliseconds);
    }
    void run(int milliseconds) {
        runUntil([] { return false; }, milliseconds);
    }
    // Runs the loop for `count` of the view's timer ticks (its idle calls); false when they did not come
    // within the deadline.
    bool runTicks(int count) { return loop_.runTicks(count, kDeadline); }
    // What the test sent has been taken in: the server has processed it (a round trip on the test's
    // connection) and the editor has had three ticks to read and handle what it got. Used after the
    // expected outcome arrived, to catch anything more that came with it.
    void settle() {
        XSync(x_, False);
        EXPECT_TRUE(runTicks(3));
    }

    // The editor's window: the one child of the host's window.
    ::Window editorWindow() {
        ::Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x_, parent_, &root, &parent, &children, &count) == 0) return 0;
        const ::Window child = count == 1 ? children[0] : 0;
        if (children != nullptr) XFree(children);
        return child;
    }

    // Real pointer input at the editor's pixels (the editor's window sits at the host window's origin),
    // each step followed by two of the editor's ticks, as a hand's moves come apart. That pause only paces
    // the input: what a check needs, it waits for.
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(x_, -1, kParentX + x, kParentY + y, 0);
        XFlush(x_);
        runTicks(2);
    }
    void button(unsigned int number, bool press) {
        XTestFakeButtonEvent(x_, number, press ? True : False, 0);
        XFlush(x_);
        runTicks(2);
    }
    void click(int x, int y) {
        moveTo(x, y);
        button(1, true);
        button(1, false);
    }

    // The handler's calls once `done` holds for the raw calls (at most the deadline) and the editor has
    // settled, as handlerCalls() gives them.
    template <typename Done> std::vector<std::string> awaitCallsUntil(Done done) {
        runUntil([&] { return done(t.handler.calls); }, kDeadline);
        settle();
        return handlerCalls();
    }
    std::vector<std::string> awaitCalls(size_t count) {
        return awaitCallsUntil([count](const std::vector<std::string>& calls) { return calls.size() >= count; });
    }

    // The handler's calls since the last look, with the value of each perform.
    std::vector<std::string> handlerCalls() {
        std::vector<std::string> calls;
        size_t value = 0;
        for (const std::string& call : t.handler.calls) {
            if (call.rfind("perform ", 0) == 0) {
                char text[64];
                std::snprintf(text, sizeof(text), "%s %.6g", call.c_str(), t.handler.values[value]);
                calls.push_back(text);
                edits_[v3::ParamID(std::stoul(call.substr(8)))] = t.handler.values[value++];
            } else {
                calls.push_back(call);
            }
        }
        t.handler.calls.clear();
        t.handler.values.clear();
        return calls;
    }
    // As a host does: the edits seen by the handler go to the processor with the next block. Then the
    // plug-in object on the processor's side holds the controller's values.
    void processEdits() {
        testhost::TestParameterChanges changes;
        for (const auto& [id, normalised] : edits_)
            changes.queue(id).points = {{0, normalised}};
        edits_.clear();
        std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f), outL(kBlock), outR(kBlock);
        ASSERT_EQ(t.process(&l, &r, outL, outR, kBlock, &changes), v3::kResultOk);
        for (uint32_t i = 0; i < liczbaParametrow; ++i)
            EXPECT_FLOAT_EQ(processorPart(t).plugin().getParameterValue(i), value(i)) << i;
    }
    static std::string perform(uint32_t index, float value) {
        char text[64];
        std::snprintf(text, sizeof(text), "perform %u %.6g", 2 + index, double(value) / 100.0);
        return text;
    }
    static std::string performSwitch(uint32_t index, float value) {
        char text[64];
        std::snprintf(text, sizeof(text), "perform %u %.6g", 2 + index, double(value));
        return text;
    }
    float value(uint32_t index) { return controllerPart(t).cachedValue(2 + index); }

    // A click on the echo's switch (top right of its panel): the host sees it flipped in one gesture.
    void toggleEchoSwitch() {
        const OpisPanelu& echo = panele[5];
        const uint32_t echoSwitch = uint32_t(echo.przelacznik);
        const float was = value(echoSwitch);
        click(int(echo.x + echo.w - 33.0f), int(echo.y + 19.0f));
        const std::string switchId = std::to_string(2 + echoSwitch);
        EXPECT_EQ(awaitCalls(3),
                  (std::vector<std::string>{"begin " + switchId, performSwitch(echoSwitch, 1.0f - was),
                                            "end " + switchId}));
    }

    // Pixels of the editor's window that differ from the headless render of the controller's values and
    // the processor's states.
    int differingFromRender() {
        render::OpcjeOkna options;
        for (uint32_t i = 0; i < liczbaParametrow; ++i)
            options.stan.ustawienia.emplace_back(opisyParametrow[i].symbol, value(i));
        const auto& states = processorPart(t).stateMap();
        if (states.count("poglos_wav")) options.stan.ir = states.at("poglos_wav");
        if (states.count("poglos_zrodlo")) options.stan.zrodlo = states.at("poglos_zrodlo");
        return differingFrom(options);
    }
    // Pixels of the editor's window that differ from the headless render with these options.
    int differingFrom(const render::OpcjeOkna& options) {
        DGL::PixelBuffer expected;
        render::rysujOkno(options, expected);
        EXPECT_EQ(expected.width, width_);
        EXPECT_EQ(expected.height, height_);
        return differingPixels(x_, editorWindow(), width_, height_,
                               [&](uint32_t x, uint32_t y) { return expected.pixel(x, y); });
    }

    // A stand-in dialog program's process id, once it has written it (at most the deadline); 0 if not.
    pid_t dialogPid() {
        pid_t pid = 0;
        runUntil(
            [&] {
                std::ifstream(dir_ + "/pid") >> pid;
                return pid > 0;
            },
            kDeadline);
        return pid;
    }
    // Runs the loop until the editor has reaped the dialog program `pid` (it then hands on the answer at
    // once) and settled; false when that did not happen within the deadline.
    bool awaitDialogReaped(pid_t pid) {
        const bool reaped = runUntil([&] { return kill(pid, 0) != 0 && errno == ESRCH; }, kDeadline);
        settle();
        return reaped;
    }

    // The server's time of a pointer move to a point of the host's window outside the editor's (one of
    // two in turn, so that the pointer always moves).
    uint32_t stampOutside() {
        if (stamps_ == nullptr) stamps_ = std::make_unique<PointerStamps>(x_, parent_, kParentX, kParentY);
        const bool first = (stamped_++ % 2) == 0;
        uint32_t time = 0;
        EXPECT_TRUE(stamps_->motionTo(first ? kOutsideX : kOffX, first ? kOutsideY : kOffY, time));
        return time;
    }
    // Runs the loop until the server's clock is `milliseconds` past `since`; its time then.
    uint32_t runOnServerClock(uint32_t since, uint32_t milliseconds) {
        for (;;) {
            const uint32_t now = stampOutside();
            if (now - since >= milliseconds) return now;
            run(int(milliseconds - (now - since)));
        }
    }
    // Two clicks at (x, y) of the editor, the second press held back by the server for `apart` ms; the
    // server's times just before the first press and just after the last release, which both presses were
    // stamped between (so at least `apart` ms apart, and at most the difference of the two).
    std::pair<uint32_t, uint32_t> doubleClick(int x, int y, unsigned long apart) {
        const uint32_t before = stampOutside();
        XTestFakeMotionEvent(x_, -1, kParentX + x, kParentY + y, 0);
        for (int i = 0; i < 2; ++i) {
            XTestFakeButtonEvent(x_, 1, True, i == 0 ? 0 : apart);
            XTestFakeButtonEvent(x_, 1, False, 0);
        }
        XFlush(x_);
        return {before, stampOutside()};
    }

    // A stand-in zenity on PATH that answers `answer` (a new line after it, as zenity does), having written
    // its process id to the file "pid".
    void installZenity(const std::string& answer) {
        char folder[] = "/tmp/tembrio-okno-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        std::ofstream(dir_ + "/answer") << answer << "\n";
        const std::string file = dir_ + "/zenity";
        std::ofstream(file) << "#!/bin/sh\necho $$ > '" << dir_ << "/pid'\n/bin/cat '" << dir_ << "/answer'\n";
        chmod(file.c_str(), 0755);
        setenv("PATH", dir_.c_str(), 1);
    }

    testhost::TestPlugFrame frame_; // outlives the instance, which may destroy a view at its end
    TestInstance t{&GetPluginFactory};
    testhost::TestConnectionPoint toProcessor_;
    v3::IPlugView* view_ = nullptr;
    TestRunLoop loop_;
    std::map<v3::ParamID, double> edits_; // the last value per parameter, for the next block
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XEmbedWatcher> embedder_; // the host's watch on its window, from before attached
    std::unique_ptr<PointerStamps> stamps_;   // made when a test first reads the server's clock
    unsigned int stamped_ = 0;
    std::pair<bool, std::string> savedDisplay_, savedPath_, savedScale_;
    Display* x_ = nullptr;
    ::Window parent_ = 0;
    uint32_t width_ = 0, height_ = 0;
    std::string dir_;
};

TEST_F(Vst3EditorWindow, PointerGesturesReachTheHostAndTheProcessorAndTheWindowShowsTheirState) {
    EXPECT_EQ(differingFromRender(), 0) << "as opened";
    handlerCalls();

    // A drag up by 20 pixels on "Dół": 0.6 per pixel, one perform per motion, the last at +12.
    const OpisPanelu& korektor = panele[0];
    const int knobX = int(korektor.srodekX(0)), knobY = int(korektor.srodekY());
    const uint32_t knob = uint32_t(korektor.galki[0]);
    const float start = value(knob);
    moveTo(knobX, knobY);
    button(1, true);
    for (int dy = 5; dy <= 20; dy += 5)
        moveTo(knobX, knobY - dy);
    button(1, false);
    const std::string id = std::to_string(2 + knob);
    std::vector<std::string> calls =
        awaitCallsUntil([&](const std::vector<std::string>& c) { return !c.empty() && c.back() == "end " + id; });
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "begin " + std::to_string(2 + knob));
    EXPECT_EQ(calls.back(), "end " + std::to_string(2 + knob));
    EXPECT_EQ(calls[calls.size() - 2], perform(knob, start + 12.0f));
    for (size_t i = 1; i + 1 < calls.size(); ++i)
        EXPECT_EQ(calls[i].rfind("perform " + std::to_string(2 + knob) + " ", 0), 0u) << calls[i];
    EXPECT_FLOAT_EQ(value(knob), start + 12.0f);

    // A double click on it resets it; its first click, 400 ms after the drag's press, is an empty drag. The
    // editor takes two presses on a knob as a double click when the server stamped them at most 349 ms
    // apart; here they go 200 ms apart, and the gesture is sent again while the loaded machine let the
    // server stamp it over more than 349 ms, in which the editor may have seen two clicks.
    const std::vector<std::string> reset{"begin " + id, "end " + id, "begin " + id,
                                         perform(knob, opisyParametrow[knob].domyslna), "end " + id},
        twoClicks{"begin " + id, "end " + id, "begin " + id, "end " + id};
    uint32_t lastPress = stampOutside(); // after the drag's press
    bool judged = false;
    for (int attempt = 0; attempt < 10 && !judged; ++attempt) {
        SCOPED_TRACE(attempt);
        runOnServerClock(lastPress, 400);
        const auto [before, after] = doubleClick(knobX, knobY, 200);
        lastPress = after;
        calls = awaitCallsUntil([&](const std::vector<std::string>& c) {
            return c.size() >= 4 && c.back() == "end " + id;
        });
        if (after - before <= 349u) {
            EXPECT_EQ(calls, reset) << "presses stamped within " << after - before << " ms";
            judged = true;
        } else {
            EXPECT_TRUE(calls == reset || calls == twoClicks) << testing::PrintToString(calls);
        }
    }
    EXPECT_TRUE(judged) << "ten gestures, none stamped within 349 ms";
    EXPECT_FLOAT_EQ(value(knob), opisyParametrow[knob].domyslna);

    // The wheel on the echo's time: 2 per notch up.
    const OpisPanelu& echo = panele[5];
    const uint32_t echoTime = uint32_t(echo.galki[0]);
    const float echoStart = value(echoTime);
    moveTo(int(echo.srodekX(0)), int(echo.srodekY()));
    button(4, true);
    button(4, false);
    const std::string echoId = std::to_string(2 + echoTime);
    EXPECT_EQ(awaitCalls(3), (std::vector<std::string>{
                                  "begin " + echoId, perform(echoTime, echoStart + 2.0f), "end " + echoId}));

    // The echo's switch (top right of its panel) turns it on.
    toggleEchoSwitch();
    processEdits();
    settle();
    EXPECT_EQ(differingFromRender(), 0) << "after the knobs and the switch";

    // The style list opens under the selector (with no edit: the calls below are the style's alone); its
    // third row applies that style.
    toProcessor_.received.clear();
    click(433, 35);
    const int chosen = 2;
    std::vector<std::string> expected;
    std::vector<float> before(liczbaParametrow);
    for (uint32_t i = 0; i < liczbaParametrow; ++i)
        before[i] = value(i);
    for (uint32_t i = 0; i < liczbaWartosciStylu; ++i) {
        const float v = style[chosen].wartosci[i];
        if (std::fabs(before[i] - v) <= 0.001f) continue;
        const std::string edited = std::to_string(2 + i);
        expected.insert(expected.end(),
                        {"begin " + edited,
                         opisyParametrow[i].czyPrzelacznik ? performSwitch(i, v) : perform(i, v),
                         "end " + edited});
    }
    ASSERT_FALSE(expected.empty());
    click(433, 56 + 28 * chosen + 14);
    EXPECT_EQ(awaitCalls(expected.size()), expected);
    processEdits();
    ASSERT_TRUE(runUntil([&] { return !toProcessor_.received.empty(); }, kDeadline));
    settle();
    ASSERT_EQ(toProcessor_.received.size(), 1u);
    EXPECT_EQ(stateText(toProcessor_.received[0]), std::string("poglos_zrodlo=") + style[chosen].zrodlo);

    // "Wczytaj IR": the dialog program answers a path with spaces and Polish letters; the processor gets
    // that path byte for byte, then the source "plik".
    const std::string path = "/tmp/Nagrania głosu/Pogłos sali — żółć 1.wav";
    installZenity(path);
    toProcessor_.received.clear();
    moveTo(817, 343);
    button(1, true);
    button(1, false);
    ASSERT_TRUE(runUntil([&] { return toProcessor_.received.size() >= 2; }, kDeadline));
    settle();
    ASSERT_EQ(toProcessor_.received.size(), 2u);
    EXPECT_EQ(stateText(toProcessor_.received[0]), "poglos_wav=" + path);
    EXPECT_EQ(stateText(toProcessor_.received[1]), "poglos_zrodlo=plik");
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_wav"), path);
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_zrodlo"), "plik");
    EXPECT_NE(t.chunk().find("poglos_wav" + std::string(1, '\0') + path + '\0'), std::string::npos);
    EXPECT_TRUE(handlerCalls().empty());

    moveTo(990, 490); // off the editor
    settle();
    EXPECT_EQ(differingFromRender(), 0) << "after the style and the file";
}

// A style chosen from the host's preset menu (the program change, as Ardour sets it on the controller): an
// open editor shows it within its idle ticks, and an editor opened afterwards shows it at once, pixel for
// pixel as the headless render with --styl: the style's name in the selector, its values and its source.
TEST_F(Vst3EditorWindow, AStyleChosenFromTheHostsPresetsShowsInTheEditor) {
    const auto withStyle = [](int k) {
        render::OpcjeOkna options;
        options.stan.styl = style[k].nazwa;
        return options;
    };
    const int ballada = 4, schola = 6;
    ASSERT_EQ(t.controller->setParamNormalized(27, ballada / 6.0), v3::kResultOk);
    ASSERT_TRUE(runTicks(12));
    EXPECT_EQ(differingFrom(withStyle(ballada)), 0) << "the open editor";
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_zrodlo"), "hall");
    handlerCalls();
    processEdits();

    closeEditor();
    if (HasFatalFailure()) return;
    ASSERT_EQ(t.controller->setParamNormalized(27, schola / 6.0), v3::kResultOk);
    handlerCalls();
    processEdits();
    openEditor();
    if (HasFatalFailure()) return;
    EXPECT_EQ(differingFrom(withStyle(schola)), 0) << "an editor opened afterwards";
}

// A host that embeds by XEmbed, as the SDK's own editor host does on Linux: the view's window carries
// _XEMBED_INFO (version 0, "mapped") when the host sees it created, while attached has not returned yet;
// the embedder's messages leave the editor as it was, and it still takes input.
TEST_F(Vst3EditorWindow, TheViewsWindowIsReadyForAnXEmbedHost) {
    ASSERT_TRUE(embedder_->wait(kDeadline));
    EXPECT_EQ(embedder_->child, editorWindow());
    EXPECT_TRUE(embedder_->hadInfo);
    EXPECT_EQ(embedder_->version, 0);
    EXPECT_EQ(embedder_->flags, 1);
    for (const long message :
         {XEmbedWatcher::kEmbeddedNotify, XEmbedWatcher::kWindowActivate, XEmbedWatcher::kFocusIn,
          XEmbedWatcher::kFocusOut, XEmbedWatcher::kWindowDeactivate})
        XEmbedWatcher::send(x_, editorWindow(), message, 0,
                            message == XEmbedWatcher::kEmbeddedNotify ? long(parent_) : 0);
    settle();
    EXPECT_EQ(differingFromRender(), 0);

    handlerCalls();
    toggleEchoSwitch();
}

// Linux allows any byte but NUL in a file name. A chosen path that the saved state could not give back (a
// 0xFF byte) is refused where it was chosen, with one "[dpf] " line: no state goes to the controller or
// the processor, and the editor goes on showing what the plug-in plays.
TEST_F(Vst3EditorWindow, AChosenPathTheSavedStateCannotHoldIsRefused) {
    installZenity("/tmp/Nagrania/pogłos \xFF.wav");
    toProcessor_.received.clear();
    testing::internal::CaptureStderr();
    moveTo(817, 343);
    button(1, true);
    button(1, false);
    const pid_t dialog = dialogPid();
    EXPECT_GT(dialog, 0) << "the dialog program did not start";
    if (dialog > 0) {
        EXPECT_TRUE(awaitDialogReaped(dialog));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[dpf] state \"poglos_wav\": a value with a 0x00 or 0xFF byte"), std::string::npos)
        << err;
    EXPECT_TRUE(toProcessor_.received.empty());
    EXPECT_EQ(controllerPart(t).stateMap().at("poglos_wav"), "");
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_wav"), "");
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_zrodlo"), "");
    moveTo(990, 490); // off the editor
    settle();
    EXPECT_EQ(differingFromRender(), 0);
}

} // namespace
