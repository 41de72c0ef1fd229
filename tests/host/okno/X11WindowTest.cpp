// The X11 window under Xvfb: a top-level window stands in for the host's, the test's own run loop drives
// the editor's window, the X test extension sends real pointer events, and the window's pixels are read
// back from the server. Skipped where Xvfb is not installed.
#include "platform/PlatformWindow.hpp"
#include "TestContent.hpp"
#include "TestRunLoop.hpp"
#include "UIExporter.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// After gtest and the program's headers: Xlib defines plain names such as None and Bool.
#include "PointerStamps.hpp"
#include "TestXvfb.hpp"
#include "WindowPixels.hpp"
#include "XEmbedWatcher.hpp"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using DISTRHO::PlatformWindow;

namespace {

// Parameter: whether the server offers MIT-SHM (without it the window falls back to XPutImage).
class X11WindowTest : public ::testing::TestWithParam<bool> {
  protected:
    static constexpr int kParentX = 50, kParentY = 40;
    // How long a wait for the window or the server may take before the test gives up: generous, since a
    // loaded machine only makes a wait longer and a test that passes never reaches it.
    static constexpr int kDeadline = 20000;

    void SetUp() override {
        if (!xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        server_ = std::make_unique<XvfbServer>(GetParam());
        ASSERT_FALSE(server_->display().empty());
        const char* display = std::getenv("DISPLAY");
        savedDisplay_ = display != nullptr ? display : "";
        setenv("DISPLAY", server_->display().c_str(), 1);
        x_ = XOpenDisplay(nullptr);
        ASSERT_NE(x_, nullptr);
        ASSERT_TRUE(hasTestExtension(x_));
        parent_ = makeHostWindow(x_, kParentX, kParentY, 1000, 500);
    }
    void TearDown() override {
        window_.reset();
        if (x_ != nullptr) XCloseDisplay(x_);
        server_.reset();
        if (!savedDisplay_.empty())
            setenv("DISPLAY", savedDisplay_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

    // Opens the editor's window at `w` × `h` and waits for its first frame.
    void open(uint32_t w, uint32_t h) {
        auto content = std::make_unique<TestContent>(w, h);
        content_ = content.get();
        window_ = PlatformWindow::create(parent_, std::move(content), &loop_, [this] { ++ticks_; });
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(loop_.runUntil([&] { return content_->draws > 0; }, kDeadline));
        loop_.runFor(50);
    }

    // Real pointer input, in the editor window's pixels; each step `delay` ms after the previous one.
    void moveTo(int x, int y, unsigned long delay = 0) {
        XTestFakeMotionEvent(x_, -1, kParentX + x, kParentY + y, delay);
        XFlush(x_);
    }
    void button(unsigned int number, bool press, unsigned long delay = 0) {
        XTestFakeButtonEvent(x_, number, press ? True : False, delay);
        XFlush(x_);
    }
    void key(KeySym symbol, bool press) {
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, symbol), press ? True : False, 0);
        XFlush(x_);
    }
    // Runs the loop until `count` events arrived (and a little longer, to catch extra ones).
    void waitForEvents(size_t count) {
        EXPECT_TRUE(loop_.runUntil([&] { return content_->events.size() >= count; }, kDeadline));
        loop_.runFor(60);
    }

    // Pixels of the editor's window that differ from the pattern of `seed`.
    int differingPixels(uint8_t seed) {
        const ::Window child = ::Window(window_->getNativeHandle());
        uint8_t expected[4];
        return ::differingPixels(x_, child, content_->width, content_->height, [&](uint32_t x, uint32_t y) {
            TestContent::pattern(x, y, seed, expected);
            return expected;
        });
    }
    // The same once the window has had time to show it: runs the loop until none differ, at most kDeadline.
    // The window's frame may reach the server after the test's request to read it (a plain image is sent
    // without waiting), so a read straight after a draw could see the frame before.
    int differingPixelsOnceShown(uint8_t seed) {
        int differing = -1;
        loop_.runUntil([&] { return (differing = differingPixels(seed)) == 0; }, kDeadline);
        return differing;
    }
    // Runs the loop until the window's size is `w` × `h`, at most kDeadline; the size at the end.
    std::pair<unsigned int, unsigned int> sizeOnceShown(unsigned int w, unsigned int h) {
        std::pair<unsigned int, unsigned int> size;
        loop_.runUntil(
            [&] {
                geometry(size.first, size.second);
                return size == std::make_pair(w, h);
            },
            kDeadline);
        return size;
    }

    void geometry(unsigned int& w, unsigned int& h) {
        ::Window root;
        int x, y;
        unsigned int border, depth;
        XGetGeometry(x_, ::Window(window_->getNativeHandle()), &root, &x, &y, &w, &h, &border, &depth);
    }

    std::unique_ptr<XvfbServer> server_;
    std::string savedDisplay_;
    Display* x_ = nullptr;
    ::Window parent_ = 0;
    TestRunLoop loop_;
    TestContent* content_ = nullptr; // owned by the window
    std::unique_ptr<PlatformWindow> window_;
    int ticks_ = 0;
};

// The window's tick is the host loop's 16 ms timer, one editor tick for each of the loop's: counted against
// the loop, not the wall clock, which a loaded machine runs late.
TEST_P(X11WindowTest, ShowsTheDrawnBufferAndTicksEvery16Ms) {
    open(320, 200);
    unsigned int w = 0, h = 0;
    geometry(w, h);
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 200u);
    EXPECT_EQ(differingPixelsOnceShown(0), 0);

    EXPECT_EQ(loop_.timerMilliseconds(), 16);
    const int ticksBefore = ticks_, loopTicksBefore = loop_.ticks;
    ASSERT_TRUE(loop_.runTicks(20, kDeadline));
    EXPECT_EQ(ticks_ - ticksBefore, loop_.ticks - loopTicksBefore);
}

// A host that embeds by XEmbed reads _XEMBED_INFO in its handler of the window's creation, on a thread of
// its own: the window carries version 0, "mapped", from the start. The embedder's messages, and any other
// client message, change nothing: the window stays shown with its pixels and takes its input.
TEST_P(X11WindowTest, CarriesXEmbedInfoFromItsCreationAndTakesTheEmbeddersMessages) {
    XEmbedWatcher embedder(parent_);
    open(320, 200);
    ASSERT_TRUE(embedder.wait(kDeadline));
    const ::Window child = ::Window(window_->getNativeHandle());
    EXPECT_EQ(embedder.child, child);
    EXPECT_TRUE(embedder.hadInfo);
    EXPECT_EQ(embedder.version, 0);
    EXPECT_EQ(embedder.flags, 1);

    const long messages[][3] = {
        {XEmbedWatcher::kEmbeddedNotify, 0, long(parent_)},
        {XEmbedWatcher::kWindowActivate, 0, 0},
        {XEmbedWatcher::kFocusIn, 1, 0}, // XEMBED_FOCUS_FIRST
        {XEmbedWatcher::kModalityOn, 0, 0},
        {XEmbedWatcher::kModalityOff, 0, 0},
        {XEmbedWatcher::kRegisterAccelerator, 1, 0x61},
        {XEmbedWatcher::kActivateAccelerator, 1, 0},
        {XEmbedWatcher::kUnregisterAccelerator, 1, 0},
        {XEmbedWatcher::kFocusOut, 0, 0},
        {XEmbedWatcher::kWindowDeactivate, 0, 0},
        {99, -1, -1}, // not a message of the protocol
    };
    for (const auto& m : messages)
        XEmbedWatcher::send(x_, child, m[0], m[1], m[2], 0);
    XEvent other{}; // a client message of another kind, in 8-bit format
    other.xclient.type = ClientMessage;
    other.xclient.window = child;
    other.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    other.xclient.format = 8;
    XSendEvent(x_, child, False, NoEventMask, &other);
    XMapWindow(x_, child); // as an embedder shows a "mapped" client
    XSync(x_, False);
    loop_.runFor(100);

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(x_, child, &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(differingPixelsOnceShown(0), 0);
    moveTo(10, 20);
    button(1, true);
    button(1, false);
    waitForEvents(3);
    EXPECT_EQ(content_->events.size(), 3u);
}

TEST_P(X11WindowTest, RepaintsCoalesceIntoOneFrameOnTheNextTick) {
    open(320, 200);
    const int draws = content_->draws;
    loop_.runFor(100);
    EXPECT_EQ(content_->draws, draws); // nothing asked, nothing drawn

    content_->seed = 77;
    window_->repaint();
    window_->repaint();
    window_->repaint();
    loop_.runFor(100);
    EXPECT_EQ(content_->draws, draws + 1);
    EXPECT_EQ(differingPixelsOnceShown(77), 0);
    EXPECT_EQ(content_->draws, draws + 1);
}

TEST_P(X11WindowTest, PressDragAndReleaseInWindowPixels) {
    open(320, 200);
    moveTo(10, 20);
    button(1, true, 20);
    moveTo(40, 30, 20);
    moveTo(100, 150, 20);
    moveTo(400, 250, 20); // outside the window: the drag still reports, in window pixels
    button(1, false, 20);
    waitForEvents(6);

    const auto& ev = content_->events;
    ASSERT_GE(ev.size(), 6u);
    EXPECT_EQ(ev.front().kind, RecordedEvent::Motion); // the move to the start
    const RecordedEvent& press = ev[1];
    EXPECT_EQ(press.kind, RecordedEvent::Mouse);
    EXPECT_EQ(press.button, 1u);
    EXPECT_TRUE(press.press);
    EXPECT_EQ(press.x, 10);
    EXPECT_EQ(press.y, 20);
    const RecordedEvent& release = ev.back();
    EXPECT_EQ(release.kind, RecordedEvent::Mouse);
    EXPECT_FALSE(release.press);
    EXPECT_EQ(release.x, 400);
    EXPECT_EQ(release.y, 250);
    const RecordedEvent& lastMotion = ev[ev.size() - 2];
    EXPECT_EQ(lastMotion.kind, RecordedEvent::Motion);
    EXPECT_EQ(lastMotion.x, 400);
    EXPECT_EQ(lastMotion.y, 250);
    for (size_t i = 1; i < ev.size(); ++i) {
        EXPECT_GE(ev[i].time, ev[i - 1].time + 15) << i; // the server's clock, 20 ms a step
        EXPECT_EQ(ev[i].mod, 0u);
    }
}

// Two presses sent 40 ms apart come with the server's stamps, close enough for the editor's double click
// (349 ms), and other buttons pass as they are. Every stamp lies within the server's time read on the test's
// own connection just before and after the gesture; a gesture the loaded machine let the server stamp more
// than 349 ms apart is sent again.
TEST_P(X11WindowTest, DoubleClickAndOtherButtons) {
    open(320, 200);
    PointerStamps stamps(x_, parent_, kParentX, kParentY);
    bool quick = false;
    for (int attempt = 0; attempt < 10 && !quick; ++attempt) {
        SCOPED_TRACE(attempt);
        content_->events.clear();
        uint32_t before = 0, after = 0;
        ASSERT_TRUE(stamps.motionTo(985, 480, before)); // outside the editor's window
        moveTo(200, 100);
        for (unsigned int b : {1u, 1u, 3u, 2u}) {
            button(b, true, 30);
            button(b, false, 10);
        }
        ASSERT_TRUE(stamps.motionTo(990, 490, after));
        waitForEvents(9);
        const auto& ev = content_->events;
        ASSERT_EQ(ev.size(), 9u);
        const uint32_t buttons[] = {1, 1, 1, 1, 3, 3, 2, 2};
        for (size_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ev[i + 1].kind, RecordedEvent::Mouse);
            EXPECT_EQ(ev[i + 1].button, buttons[i]);
            EXPECT_EQ(ev[i + 1].press, i % 2 == 0);
            EXPECT_EQ(ev[i + 1].x, 200);
            EXPECT_EQ(ev[i + 1].y, 100);
        }
        for (size_t i = 0; i < ev.size(); ++i) {
            EXPECT_TRUE(PointerStamps::between(ev[i].time, before, after))
                << i << ": " << ev[i].time << " not in " << before << "…" << after;
            if (i > 0) {
                EXPECT_TRUE(PointerStamps::between(ev[i].time, ev[i - 1].time, after)) << i;
            }
        }
        const uint32_t betweenPresses = ev[3].time - ev[1].time;
        EXPECT_GE(betweenPresses, 35u); // the server held the second press back 30 + 10 ms
        quick = betweenPresses < 349u;  // a double click for the editor
    }
    EXPECT_TRUE(quick) << "ten gestures, none with its presses stamped within 349 ms";
}

TEST_P(X11WindowTest, WheelButtonsScroll) {
    open(320, 200);
    moveTo(30, 60);
    for (unsigned int b : {4u, 5u, 6u, 7u}) {
        button(b, true, 5);
        button(b, false, 5);
    }
    waitForEvents(5);
    const auto& ev = content_->events;
    ASSERT_EQ(ev.size(), 5u); // the releases of wheel buttons are not events
    const double deltas[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i + 1].kind, RecordedEvent::Scroll);
        EXPECT_EQ(ev[i + 1].dx, deltas[i][0]);
        EXPECT_EQ(ev[i + 1].dy, deltas[i][1]);
        EXPECT_EQ(ev[i + 1].x, 30);
        EXPECT_EQ(ev[i + 1].y, 60);
    }
}

TEST_P(X11WindowTest, ShiftDragCarriesTheModifier) {
    open(320, 200);
    moveTo(50, 50);
    key(XK_Shift_L, true);
    button(1, true, 10);
    moveTo(50, 20, 10);
    button(1, false, 10);
    key(XK_Shift_L, false);
    waitForEvents(4);
    const auto& ev = content_->events;
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].mod, 0u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(ev[i].mod, DISTRHO::kModifierShift) << i;
    EXPECT_EQ(ev[2].kind, RecordedEvent::Motion);
    EXPECT_EQ(ev[2].y, 20);
}

TEST_P(X11WindowTest, ManyQuickMotionsEndAtTheLastPosition) {
    open(320, 200);
    for (int i = 0; i < 50; ++i)
        moveTo(i, i);
    waitForEvents(1);
    loop_.runFor(100);
    const auto& ev = content_->events;
    ASSERT_FALSE(ev.empty());
    EXPECT_LE(ev.size(), 50u);
    EXPECT_EQ(ev.back().x, 49);
    EXPECT_EQ(ev.back().y, 49);
}

TEST_P(X11WindowTest, SizeFollowsTheEditorAndAbsurdSizesAreClamped) {
    open(320, 200);
    content_->width = 200;
    content_->height = 120;
    content_->seed = 9;
    window_->setSize(200, 120);
    EXPECT_EQ(sizeOnceShown(200, 120), std::make_pair(200u, 120u));
    EXPECT_EQ(differingPixelsOnceShown(9), 0);

    struct Case {
        uint32_t w, h, expectedW, expectedH;
    };
    for (const Case& c : {Case{0, 0, 1, 1}, Case{100000, 5, PlatformWindow::kMaxSide, 5},
                          Case{5, UINT32_MAX, 5, PlatformWindow::kMaxSide}}) {
        window_->setSize(c.w, c.h);
        EXPECT_EQ(sizeOnceShown(c.expectedW, c.expectedH), std::make_pair(c.expectedW, c.expectedH));
    }
}

TEST_P(X11WindowTest, AnEditorOfNoSizeOpensAWindowOfOnePixel) {
    testing::internal::CaptureStderr();
    auto content = std::make_unique<TestContent>(0, 0);
    content_ = content.get();
    window_ = PlatformWindow::create(parent_, std::move(content), &loop_, nullptr);
    ASSERT_NE(window_, nullptr);
    loop_.runFor(80);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[dpf] "), std::string::npos);
    EXPECT_EQ(content_->draws, 0);
    unsigned int w = 0, h = 0;
    geometry(w, h);
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(h, 1u);
}

TEST_P(X11WindowTest, RefusalsLeaveNothingBehind) {
    struct Case {
        const char* name;
        bool nullLoop;
        ::Window parent;
        bool refuseFds, refuseTimer;
    };
    const Case cases[] = {
        {"no run loop", true, parent_, false, false},
        {"no parent", false, 0, false, false},
        {"a parent that does not exist", false, 0x3fffff0, false, false},
        {"descriptor watch refused", false, parent_, true, false},
        {"timer refused", false, parent_, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRunLoop loop;
        loop.refuseFds = c.refuseFds;
        loop.refuseTimer = c.refuseTimer;
        testing::internal::CaptureStderr();
        auto window = PlatformWindow::create(c.parent, std::make_unique<TestContent>(100, 100),
                                             c.nullLoop ? nullptr : &loop, nullptr);
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[dpf] ", 0), 0u);
        EXPECT_EQ(loop.watchedCount(), 0u);
        EXPECT_FALSE(loop.timerRunning());
    }
    // The parent has no children of ours left over.
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(x_, parent_, &root, &parent, &children, &count);
    if (children != nullptr) XFree(children);
    EXPECT_EQ(count, 0u);
}

TEST_P(X11WindowTest, ClosingUnregistersAndSurvivesAParentDestroyedFirst) {
    open(320, 200);
    EXPECT_EQ(loop_.watchedCount(), 1u);
    EXPECT_TRUE(loop_.timerRunning());
    window_.reset();
    EXPECT_EQ(loop_.watchedCount(), 0u);
    EXPECT_FALSE(loop_.timerRunning());

    open(320, 200);
    XDestroyWindow(x_, parent_);
    XSync(x_, False);
    content_->seed = 3;
    window_->repaint();
    loop_.runFor(100); // draws into a window that is gone: no X error may end the program
    window_.reset();
    EXPECT_EQ(loop_.watchedCount(), 0u);
}

TEST_P(X11WindowTest, TheEditorShowsAtItsSizeAsItDrawsItself) {
    DISTRHO::NoWindowUIServices services;
    DISTRHO::UIExporter ui(services, 1.0, 48000.0);
    window_ = PlatformWindow::create(parent_, ui, &loop_, nullptr);
    ASSERT_NE(window_, nullptr);

    unsigned int w = 0, h = 0;
    geometry(w, h);
    ASSERT_EQ(w, ui.getWidth());
    ASSERT_EQ(h, ui.getHeight());
    DGL::PixelBuffer expected;
    ui.draw(expected);
    ASSERT_EQ(expected.width, ui.getWidth());
    int differing = -1;
    loop_.runUntil(
        [&] {
            differing =
                ::differingPixels(x_, ::Window(window_->getNativeHandle()), ui.getWidth(), ui.getHeight(),
                                  [&](uint32_t x, uint32_t y) { return expected.pixel(x, y); });
            return differing == 0;
        },
        kDeadline);
    ASSERT_NE(differing, -1); // the window could be read
    EXPECT_EQ(differing, 0);
}

TEST_P(X11WindowTest, TheFileRequestRunsInTheHostsLoop) {
    // A stand-in dialog program whose answer comes while a child of its own holds the pipe open for longer
    // than the test waits: the window's tick finishes the request once the program has exited.
    char folder[] = "/tmp/tembrio-okno-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string program = std::string(folder) + "/zenity";
    const std::string holder = std::string(folder) + "/holder";
    std::ofstream(program) << "#!/bin/sh\n/bin/sleep 600 &\necho $! > '" << holder
                           << "'\necho '/tmp/wybór.wav'\n";
    chmod(program.c_str(), 0755);
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", folder, 1);

    open(320, 200);
    std::string chosen;
    EXPECT_TRUE(window_->requestFile("Tembrio: poglos_wav", "",
                                     [&](const char* path) { chosen = path != nullptr ? path : "(null)"; }));
    EXPECT_TRUE(loop_.runUntil([&] { return !chosen.empty(); }, kDeadline));
    EXPECT_EQ(chosen, "/tmp/wybór.wav");
    pid_t holderPid = 0;
    std::ifstream(holder) >> holderPid;
    EXPECT_GT(holderPid, 0);
    if (holderPid > 0) kill(holderPid, SIGTERM);

    setenv("PATH", savedPath.c_str(), 1);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(Server, X11WindowTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SharedMemory" : "PlainImages"; });

} // namespace
