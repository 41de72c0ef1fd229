// The audio callback of the LV2 module allocates nothing, also while it takes patch messages, hands them to
// the worker, answers patch:Get and applies changed control values.
#include "Lv2TestHost.hpp"
#include "Lv2TestSignals.hpp"

#include "wspolne/Alokacje.hpp"

#include <gtest/gtest.h>

namespace {

const std::string kWav = "https://zorvela.example/tembrio#poglos_wav";
const std::string kSource = "https://zorvela.example/tembrio#poglos_zrodlo";

TEST(Lv2Run, AllocatesNothing) {
    Lv2TestHost host(48000.0, true);
    host.activate();
    std::vector<float> in(512, 0.25f), outL(512), outR(512);
    for (int i = 0; i < 4; ++i) // the first blocks compute the church response
        host.runBlock(in.data(), in.data(), outL.data(), outR.data(), 512);

    long allocations = 0;
    const std::vector<std::vector<std::pair<std::string, float>>> controls = {
        {}, {{"echo_wl", 1.0f}, {"czas_echa", 70.0f}}, {{"suchy", 1.0f}}, {{"glosnosc", 20.0f}}};
    for (const auto& change : controls) {
        for (const auto& [symbol, value] : change)
            host.setControl(symbol, value);
        host.queuePatchSet(kWav, LV2_ATOM__Path, std::string(4000, 'x') + '\0');
        host.queuePatchSet(kSource, LV2_ATOM__String, std::string("plik") + '\0');
        host.queuePatchGet();
        host.prepareBlock(in.data(), in.data(), outL.data(), outR.data());
        wlaczLiczenieAlokacji();
        host.runPrepared(512);
        allocations += wylaczLiczenieAlokacji();
        host.readNotifications();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(host.scheduledWork(), 2 * controls.size());
    EXPECT_EQ(host.notifications().size(), 2 * controls.size());

    // The counter sees the module's allocations: the scheduled work loads the states on this thread, and the
    // loader builds its records there.
    wlaczLiczenieAlokacji();
    host.runWorker();
    EXPECT_GT(wylaczLiczenieAlokacji(), 0);
}

} // namespace
