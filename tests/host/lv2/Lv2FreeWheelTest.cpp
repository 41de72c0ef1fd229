// Processing while the host freewheels (the lv2:freeWheeling port, set by a host while it exports) and the
// states set while the plug-in is not running. Freewheeling, the LV2 plug-in processes offline as the
// renderer and VST3's offline mode do: a source, a file or a size changed at some block sounds from that
// block, bit for bit as the plug-in object run offline with the same change at the same block, with no
// worker involved. Back in real time the worker takes the changes again.
#include "Lv2TestHost.hpp"
#include "Lv2TestSignals.hpp"

#include "PluginExporter.hpp"
#include "plugin/OpisParametru.hpp"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <array>
#include <cmath>
#include <functional>

namespace {

using lv2test::kWav;
using lv2test::kSource;
constexpr uint32_t kBlock = 512;

// One change at the start of a block: a state (by key) or a parameter (by symbol).
struct Change {
    uint32_t block;
    std::string key; // "poglos_wav", "poglos_zrodlo" or a parameter symbol
    std::string value;
};

// The plug-in object itself run offline, each change applied at its block as a renderer applies settings.
render::Sygnal offline(const render::Sygnal& in, const std::vector<Change>& changes) {
    DISTRHO::PluginExporter plugin(in.czestotliwosc, kBlock);
    plugin.setOfflineProcessing(true);
    plugin.activate();
    render::Sygnal out = in;
    for (uint32_t start = 0, block = 0; start < in.lewy.size(); start += kBlock, ++block) {
        for (const Change& c : changes) {
            if (c.block != block) continue;
            if (c.key == "poglos_wav" || c.key == "poglos_zrodlo")
                plugin.setState(c.key.c_str(), c.value.c_str());
            else if (c.key == "zrodlo") // the source port: 0 Serafa, 1 Hall, 2 Plik
                plugin.setState("poglos_zrodlo", std::array<const char*, 3>{"serafa", "hall", "plik"}.at(
                                                     size_t(std::stoi(c.value))));
            else
                plugin.setParameterValue(uint32_t(indeksParametru(c.key.c_str())), std::stof(c.value));
        }
        const uint32_t n = uint32_t(std::min<size_t>(kBlock, in.lewy.size() - start));
        const float* inputs[2] = {in.lewy.data() + start, in.prawy.data() + start};
        float* outputs[2] = {out.lewy.data() + start, out.prawy.data() + start};
        plugin.run(inputs, outputs, n);
    }
    return out;
}

// The same through the LV2 module: states by patch:Set, parameters on their ports; `beforeBlock` runs
// before every block.
render::Sygnal throughLv2(Lv2TestHost& host, const render::Sygnal& in, const std::vector<Change>& changes,
                          const std::function<void(uint32_t)>& beforeBlock) {
    render::Sygnal out = in;
    for (uint32_t start = 0, block = 0; start < in.lewy.size(); start += kBlock, ++block) {
        beforeBlock(block);
        for (const Change& c : changes) {
            if (c.block != block) continue;
            if (c.key == "poglos_wav")
                host.queuePatchSet(kWav, LV2_ATOM__Path, c.value + '\0');
            else if (c.key == "poglos_zrodlo")
                host.queuePatchSet(kSource, LV2_ATOM__String, c.value + '\0');
            else
                host.setControl(c.key, std::stof(c.value));
        }
        const uint32_t n = uint32_t(std::min<size_t>(kBlock, in.lewy.size() - start));
        host.runBlock(in.lewy.data() + start, in.prawy.data() + start, out.lewy.data() + start,
                      out.prawy.data() + start, n);
    }
    return out;
}

class Lv2FreeWheel : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        lv2test::writeResponse(folder.file("odpowiedz.wav"));
    }
    lv2test::TemporaryFolder folder;
    const render::Sygnal in = lv2test::input(2.0);
};

// Every change at its block, whether the host freewheels from the activation or starts just after it, and
// whether the host offers its worker or not (the module never uses it).
TEST_F(Lv2FreeWheel, EveryChangeAtItsBlock) {
    const std::vector<Change> changes = {{12, "poglos_zrodlo", "hall"},
                                         {30, "wielkosc", "90"},
                                         {45, "poglos_wav", folder.file("odpowiedz.wav")},
                                         {45, "poglos_zrodlo", "plik"},
                                         {70, "poglos_zrodlo", "serafa"},
                                         {80, "wielkosc", "10"},
                                         {90, "zrodlo", "1"},
                                         {100, "zrodlo", "0"}};
    const render::Sygnal expected = offline(in, changes);
    struct Case {
        const char* what;
        bool hostWorker;
        bool fromActivation;
    } const cases[] = {{"freewheeling at activation, the host's worker offered", true, true},
                       {"freewheeling from the first block, the host's worker offered", true, false},
                       {"freewheeling at activation, no worker offered", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lv2TestHost host(48000.0, c.hostWorker);
        if (c.fromActivation) host.setControl("freewheel", 1.0f);
        host.activate();
        host.setControl("freewheel", 1.0f);
        EXPECT_TRUE(lv2test::sameBits(throughLv2(host, in, changes, [](uint32_t) {}), expected));
        EXPECT_EQ(host.scheduledWork(), 0u);
        const Lv2TestHost::SavedState saved = host.save();
        EXPECT_EQ(saved.at(kSource).bytes, std::string("serafa") + '\0');
        EXPECT_EQ(saved.at(kWav).bytes, folder.file("odpowiedz.wav") + '\0');
    }
}

// Freewheeling ends: changes go to the worker again, and what it prepares is taken over in real time;
// freewheeling again, changes are applied at their block once more. Each switch in the middle of playing.
TEST_F(Lv2FreeWheel, SwitchesBackAndForthWhilePlaying) {
    Lv2TestHost host(48000.0, true);
    host.activate();
    std::vector<float> outL(kBlock), outR(kBlock);
    const auto block = [&](uint32_t b) {
        const uint32_t at = (b % 150) * kBlock;
        host.runBlock(in.lewy.data() + at, in.prawy.data() + at, outL.data(), outR.data(), kBlock);
    };
    uint32_t b = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        host.setControl("freewheel", 1.0f);
        host.queuePatchSet(kSource, LV2_ATOM__String, std::string("hall") + '\0');
        block(b++);
        EXPECT_EQ(host.scheduledWork(), 0u);
        EXPECT_EQ(host.save().at(kSource).bytes, std::string("hall") + '\0');
        host.setControl("wielkosc", round * 40.0f);
        block(b++);
        host.setControl("freewheel", 0.0f);
        host.queuePatchSet(kSource, LV2_ATOM__String, std::string("serafa") + '\0');
        block(b++);
        EXPECT_EQ(host.scheduledWork(), 0u);
        host.setControl("wielkosc", 20.0f + round * 30.0f);
        for (int i = 0; i < 20; ++i)
            block(b++);
        EXPECT_EQ(host.save().at(kSource).bytes, std::string("serafa") + '\0');
    }
    for (size_t i = 0; i < kBlock; ++i)
        ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i]));
}

// A state restored while the plug-in is not running plays from the first block: before the first
// activation, and between a deactivation and the next activation (as a host applying an effect offline
// activates, deactivates and activates again).
TEST_F(Lv2FreeWheel, StateRestoredWhileStoppedPlaysFromTheFirstBlock) {
    render::Opcje hall;
    hall.zrodlo = "hall";
    const render::Sygnal expected = lv2test::rendered(in, hall);
    for (const bool cycled : {false, true}) {
        SCOPED_TRACE(cycled ? "between deactivation and activation" : "before the first activation");
        Lv2TestHost host(48000.0, true);
        if (cycled) {
            host.activate();
            host.deactivate();
        }
        ASSERT_EQ(host.restore({{kSource, {LV2_ATOM__String, std::string("hall") + '\0'}}}),
                  LV2_STATE_SUCCESS);
        host.activate();
        EXPECT_TRUE(lv2test::sameBits(host.process(in), expected));
    }
}

} // namespace
