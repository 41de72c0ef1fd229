// The 16 ms tick of an open editor when nothing happens: no repaint is asked for and the tick costs next to
// nothing, through the whole view (editor, its exchange with the controller, the controller's answer). The
// window is a double that counts repaints; its tick is driven by the test.
#include "TestInstance.hpp"
#include "TestPlugFrame.hpp"
#include "host/vst3/editor/UIVst3.hpp"
#include "host/vst3/editor/Vst3View.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

extern "C" v3::IPluginFactory* GetPluginFactory();

namespace {

using testhost::TestInstance;

struct CountingWindow;
CountingWindow* sWindow = nullptr;

struct CountingWindow final : DISTRHO::PlatformWindow {
    explicit CountingWindow(std::function<void()> tick) : tick(std::move(tick)) { sWindow = this; }
    ~CountingWindow() override { sWindow = nullptr; }
    void repaint() override { ++repaints; }
    void setSize(uint32_t, uint32_t) override {}
    bool requestFile(const char*, const char*, std::function<void(const char*)>) override { return false; }
    uintptr_t getNativeHandle() const override { return 1; }

    std::function<void()> tick;
    int repaints = 0;
};

std::unique_ptr<DISTRHO::PlatformWindow> makeCountingWindow(uintptr_t, DISTRHO::UIExporter&,
                                                            DISTRHO::RunLoop*, std::function<void()> tick) {
    return std::make_unique<CountingWindow>(std::move(tick));
}

double threadCpuMs() {
#if defined(_WIN32)
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
#else
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
#endif
}

using testhost::kOwnType;

class Vst3IdleTick : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(t.ok());
        DISTRHO::UIVst3::setWindowMaker(&makeCountingWindow);
        view = static_cast<v3::IPlugView*>(t.controller->createView("editor"));
        ASSERT_NE(view, nullptr);
        view->setFrame(&frame);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(0x5A00)), kOwnType), v3::kResultOk);
        ASSERT_NE(sWindow, nullptr);
        // Opening delivers the rate, the states and the values: each may ask for a repaint.
        for (int i = 0; i < 4; ++i)
            sWindow->tick();
    }
    void TearDown() override {
        if (view != nullptr) {
            view->removed();
            view->release();
        }
        DISTRHO::UIVst3::setWindowMaker(nullptr);
    }

    DISTRHO::UIExporter& exporter() { return static_cast<DISTRHO::Vst3View*>(view)->editor()->exporter(); }

    testhost::TestPlugFrame frame; // outlives the instance, which may destroy a view at its end
    TestInstance t{&GetPluginFactory};
    v3::IPlugView* view = nullptr;
};

TEST_F(Vst3IdleTick, NothingToDoAsksForNoRepaintAndTakesNoMeasurableTime) {
    sWindow->repaints = 0;
    constexpr int kTicks = 2000;
    const double t0 = threadCpuMs();
    for (int i = 0; i < kTicks; ++i)
        sWindow->tick();
    const double perTick = (threadCpuMs() - t0) / kTicks;
    EXPECT_EQ(sWindow->repaints, 0);
    // A generous bound (sanitizer builds, a busy machine): 1% of the tick.
    EXPECT_LT(perTick, 0.16) << perTick << " ms per idle tick";
    std::printf("idle tick: %.4f ms of CPU time (%.5f of the 16 ms tick)\n", perTick, perTick / 16.0);
}

TEST_F(Vst3IdleTick, TheFlipToTheAboutPageRepaintsOnlyWhileItTurns) {
    DISTRHO::MouseEvent gear;
    gear.button = 1;
    gear.press = true;
    gear.pos = {200.0, 35.0};
    ASSERT_TRUE(exporter().mouse(gear));
    gear.press = false;
    exporter().mouse(gear);
    sWindow->repaints = 0;
    // The turn moves by 0.07 a tick: 15 ticks from 0 to 1, each asking for one frame, then none.
    int ticks = 0;
    for (int last = -1; sWindow->repaints != last && ticks < 100; ++ticks) {
        last = sWindow->repaints;
        sWindow->tick();
    }
    EXPECT_EQ(sWindow->repaints, 15);
    sWindow->repaints = 0;
    for (int i = 0; i < 200; ++i)
        sWindow->tick();
    EXPECT_EQ(sWindow->repaints, 0);
}

} // namespace
