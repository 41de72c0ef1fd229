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

using DISTRHO::PlatformWindow;

namespace {

// Parameter: whether the server offers MIT-SHM (without it the window falls back to XPutImage).
class X11WindowTest : public ::testing::TestWithParam<bool> {
  protected:
    static constexpr int kParentX = 50, kParentY = 40;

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
        ASSERT_TRUE(loop_.runUntil([&] { return content_->draws > 0; }, 3000));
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
        EXPECT_TRUE(loop_.runUntil([&] { return content_->events.size() >= count; }, 3000));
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

TEST_P(X11WindowTest, ShowsTheDrawnBufferAndTicksEvery16Ms) {
    open(320, 200);
    unsigned int w = 0, h = 0;
    geometry(w, h);
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 200u);
    EXPECT_EQ(differingPixels(0), 0);

    const int ticksBefore = ticks_;
    loop_.runFor(320);
    EXPECT_GE(ticks_ - ticksBefore, 12);
    EXPECT_LE(ticks_ - ticksBefore, 22);
}

// A host that embeds by XEmbed reads _XEMBED_INFO in its handler of the window's creation, on a thread of
// its own: the window carries version 0, "mapped", from the start. The embedder's messages, and any other
// client message, change nothing: the window stays shown with its pixels and takes its input.
TEST_P(X11WindowTest, CarriesXEmbedInfoFromItsCreationAndTakesTheEmbeddersMessages) {
    XEmbedWatcher embedder(parent_);
    open(320, 200);
    ASSERT_TRUE(embedder.wait(3000));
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
    EXPECT_EQ(differingPixels(0), 0);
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
    EXPECT_EQ(differingPixels(77), 0);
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

TEST_P(X11WindowTest, DoubleClickAndOtherButtons) {
    open(320, 200);
    moveTo(200, 100);
    for (unsigned int b : {1u, 1u, 3u, 2u}) {
        button(b, true, 30);
        button(b, false, 10);
    }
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
    const uint32_t betweenPresses = ev[3].time - ev[1].time;
    EXPECT_GE(betweenPresses, 35u);
    EXPECT_LT(betweenPresses, 349u); // a double click for the editor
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
    loop_.runFor(100);
    unsigned int w = 0, h = 0;
    geometry(w, h);
    EXPECT_EQ(w, 200u);
    EXPECT_EQ(h, 120u);
    EXPECT_EQ(differingPixels(9), 0);

    struct Case {
        uint32_t w, h, expectedW, expectedH;
    };
    for (const Case& c : {Case{0, 0, 1, 1}, Case{100000, 5, PlatformWindow::kMaxSide, 5},
                          Case{5, UINT32_MAX, 5, PlatformWindow::kMaxSide}}) {
        window_->setSize(c.w, c.h);
        loop_.runFor(50);
        geometry(w, h);
        EXPECT_EQ(w, c.expectedW);
        EXPECT_EQ(h, c.expectedH);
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
    loop_.runFor(150);

    unsigned int w = 0, h = 0;
    geometry(w, h);
    ASSERT_EQ(w, ui.getWidth());
    ASSERT_EQ(h, ui.getHeight());
    DGL::PixelBuffer expected;
    ui.draw(expected);
    ASSERT_EQ(expected.width, ui.getWidth());
    const int differing =
        ::differingPixels(x_, ::Window(window_->getNativeHandle()), ui.getWidth(), ui.getHeight(),
                          [&](uint32_t x, uint32_t y) { return expected.pixel(x, y); });
    ASSERT_NE(differing, -1); // the window could be read
    EXPECT_EQ(differing, 0);
}

TEST_P(X11WindowTest, TheFileRequestRunsInTheHostsLoop) {
    // A stand-in dialog program whose answer comes while a child of its own still holds the pipe open: the
    // window's tick finishes the request once the program has exited.
    char folder[] = "/tmp/tembrio-okno-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string program = std::string(folder) + "/zenity";
    std::ofstream(program) << "#!/bin/sh\n/bin/sleep 3 &\necho '/tmp/wybór.wav'\n";
    chmod(program.c_str(), 0755);
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", folder, 1);

    open(320, 200);
    std::string chosen;
    EXPECT_TRUE(window_->requestFile("Tembrio: poglos_wav", "",
                                     [&](const char* path) { chosen = path != nullptr ? path : "(null)"; }));
    EXPECT_TRUE(loop_.runUntil([&] { return !chosen.empty(); }, 2000));
    EXPECT_EQ(chosen, "/tmp/wybór.wav");

    setenv("PATH", savedPath.c_str(), 1);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(Server, X11WindowTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SharedMemory" : "PlainImages"; });

} // namespace
