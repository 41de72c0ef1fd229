// The audio callback of the LV2 module allocates nothing, also while it takes patch messages, hands them to
// its worker, answers patch:Get and applies changed control values, the reverb size among them (in real-time
// processing the plug-in prepares the church response for a new size on its own worker thread).
#include "Lv2TestHost.hpp"
#include "Lv2TestSignals.hpp"

#include "wspolne/Alokacje.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using lv2test::kWav;
using lv2test::kSource;

TEST(Lv2Run, AllocatesNothing) {
    // The worker's lines about the made-up file stay off the log.
    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    Lv2TestHost host(48000.0, true);
    host.activate();
    std::vector<float> in(512, 0.25f), outL(512), outR(512);
    for (int i = 0; i < 4; ++i) // the first blocks compute the church response
        host.runBlock(in.data(), in.data(), outL.data(), outR.data(), 512);

    // Counted on this thread only: the plug-in's worker allocates meanwhile, as it may.
    long allocations = 0, frees = 0;
    auto measuredBlock = [&] {
        host.prepareBlock(in.data(), in.data(), outL.data(), outR.data());
        wlaczLiczenieWatku();
        host.runPrepared(512);
        const AlokacjeWatku counted = wylaczLiczenieWatku();
        allocations += counted.przydzialy;
        frees += counted.zwolnienia;
        host.readNotifications();
    };
    const std::vector<std::vector<std::pair<std::string, float>>> controls = {
        {},
        {{"echo_wl", 1.0f}, {"czas_echa", 70.0f}},
        {{"suchy", 1.0f}},
        {{"wielkosc", 90.0f}},
        {{"glosnosc", 20.0f}}};
    for (const auto& change : controls) {
        for (const auto& [symbol, value] : change)
            host.setControl(symbol, value);
        host.queuePatchSet(kWav, LV2_ATOM__Path, std::string(4000, 'x') + '\0');
        host.queuePatchSet(kSource, LV2_ATOM__String, std::string("plik") + '\0');
        host.queuePatchGet();
        measuredBlock();
    }
    const size_t notifications = host.notifications().size();
    // Blocks while the worker prepares the church response for the new size and hands it over (a quarter
    // second or more of blocks).
    for (int i = 0; i < 50; ++i) {
        measuredBlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    EXPECT_EQ(host.scheduledWork(), 0u);
    EXPECT_EQ(notifications, 2 * controls.size());

    // The counter sees the module's allocations on this thread: an activation allocates (the church
    // response).
    host.waitForWorker();
    host.deactivate();
    wlaczLiczenieWatku();
    host.activate();
    const AlokacjeWatku activation = wylaczLiczenieWatku();
    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    close(null);
    EXPECT_GT(activation.przydzialy, 0);
}

} // namespace
