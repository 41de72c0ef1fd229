// The process path on the audio thread as hosts drive it: processing stopped and started there (no
// allocation, no whole restart), automation values outside 0…1, blocks longer than announced, a process
// call before any setup, calls marked offline by a host set up for real time, and nothing ever written to a
// stream from there.
#include "OpisParametru.hpp"
#include "TestInstance.hpp"
#include "Vst3Parts.hpp"
#include "wspolne/Alokacje.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

extern "C" v3::IPluginFactory* GetPluginFactory();

namespace {

using testhost::TestInstance;
using testhost::TestParameterChanges;

DISTRHO::PluginExporter& pluginOf(TestInstance& t) {
    return testhost::processorPart(t).plugin();
}

uint32_t rindexOf(const char* symbol) {
    for (uint32_t i = 0; i < liczbaParametrow; ++i)
        if (std::strcmp(opisyParametrow[i].symbol, symbol) == 0) return 2 + i;
    ADD_FAILURE() << "no parameter " << symbol;
    return 0;
}

// A voice-like stereo signal, block k of n frames.
void signal(uint64_t k, int32_t n, std::vector<float>& l, std::vector<float>& r) {
    l.resize(size_t(n));
    r.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const double t = double(k * uint64_t(n) + uint64_t(i));
        l[size_t(i)] = float(0.3 * std::sin(0.031 * t));
        r[size_t(i)] = float(0.2 * std::sin(0.017 * t + 1.0));
    }
}

// One block through the processor with ProcessData's processMode set to `mode`.
v3::tresult processMarked(TestInstance& t, int32_t mode, std::vector<float>& l, std::vector<float>& r,
                          std::vector<float>& ol, std::vector<float>& orr, TestParameterChanges* changes) {
    float* inputs[2] = {l.data(), r.data()};
    float* outputs[2] = {ol.data(), orr.data()};
    return t.processBuses(inputs, 2, outputs, 2, int32_t(l.size()), mode, changes);
}

} // namespace

// A host that set processing up for real time and marks only its export's calls offline (ProcessData's
// processMode, as Ardour does) gets offline processing for those calls: the hall chosen and the size moved
// just before such a block sound from that very block, bit for bit as an instance set up offline. Marked
// real time again, the instance goes back to its worker.
TEST(Vst3Process, CallsMarkedOfflineAreProcessedOffline) {
    constexpr int32_t kBlock = 256;
    const auto run = [](bool setUpOffline, std::vector<float>& outL, std::vector<float>& outR) {
        TestInstance t(&GetPluginFactory);
        if (!t.ok()) return false;
        v3::ProcessSetup setup{setUpOffline ? v3::kOffline : v3::kRealtime, v3::kSample32, kBlock, 48000.0};
        v3::SpeakerArrangement stereo = v3::kStereo, stereoOut = v3::kStereo;
        if (t.processor->setupProcessing(setup) != v3::kResultOk ||
            t.processor->setBusArrangements(&stereo, 1, &stereoOut, 1) != v3::kResultOk)
            return false;
        t.component->setActive(1);
        t.processor->setProcessing(1);
        std::vector<float> l, r, ol(kBlock), orr(kBlock);
        for (uint64_t k = 0; k < 80; ++k) {
            TestParameterChanges size;
            if (k == 20) {
                pluginOf(t).setState("poglos_zrodlo", "hall");
                size.queue(rindexOf("wielkosc")).points = {{0, 0.8}};
            }
            signal(k, kBlock, l, r);
            const int32_t mode = k >= 10 ? v3::kOffline : v3::kRealtime;
            if (processMarked(t, mode, l, r, ol, orr, &size) != v3::kResultOk) return false;
            outL.insert(outL.end(), ol.begin(), ol.end());
            outR.insert(outR.end(), orr.begin(), orr.end());
            if (pluginOf(t).isOfflineProcessing() != (setUpOffline || k >= 10)) return false;
        }
        signal(80, kBlock, l, r);
        const bool back = processMarked(t, v3::kRealtime, l, r, ol, orr, nullptr) == v3::kResultOk &&
                          pluginOf(t).isOfflineProcessing() == setUpOffline;
        t.processor->setProcessing(0);
        t.component->setActive(0);
        return back;
    };
    std::vector<float> marked[2], offline[2];
    ASSERT_TRUE(run(false, marked[0], marked[1]));
    ASSERT_TRUE(run(true, offline[0], offline[1]));
    EXPECT_TRUE(marked[0] == offline[0] && marked[1] == offline[1]);
}

// The host stops and starts processing on its audio thread between blocks, as hosts do around transport
// stops and bypass: nothing allocates or frees there, the stop and start included, with the church, the hall
// and echo tails running.
TEST(Vst3Process, StoppingAndStartingOnTheAudioThreadAllocatesNothing) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.setup(48000.0, 64), v3::kResultOk);
    std::vector<float> l, r, ol(64), orr(64);
    TestParameterChanges echoOn;
    echoOn.queue(rindexOf("echo_wl")).points = {{0, 1.0}};
    signal(0, 64, l, r);
    ASSERT_EQ(t.process(&l, &r, ol, orr, 64, &echoOn), v3::kResultOk);
    for (const char* source : {"serafa", "hall"}) {
        SCOPED_TRACE(source);
        pluginOf(t).setState("poglos_zrodlo", source);
        for (uint64_t k = 1; k < 400; ++k) {
            signal(k, 64, l, r);
            ASSERT_EQ(t.process(&l, &r, ol, orr, 64), v3::kResultOk);
        }
        long allocations = 0, frees = 0;
        for (uint64_t k = 0; k < 60; ++k) {
            signal(400 + k, 64, l, r);
            wlaczLiczenieWatku();
            EXPECT_EQ(t.processor->setProcessing(0), v3::kResultOk);
            if (k % 3 != 0) { // else the block starts it
                EXPECT_EQ(t.processor->setProcessing(1), v3::kResultOk);
            }
            EXPECT_EQ(t.process(&l, &r, ol, orr, 64), v3::kResultOk);
            const AlokacjeWatku counted = wylaczLiczenieWatku();
            allocations += counted.przydzialy;
            frees += counted.zwolnienia;
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(frees, 0);
        EXPECT_TRUE(pluginOf(t).isActive());
    }
}

// Automation values outside 0…1 are brought into range without a word, a NaN is ignored, and nothing the
// process path meets (those values, an oversized block, 64-bit samples, a stop and start) writes to
// standard output or error.
TEST(Vst3Process, NothingIsWrittenOnTheAudioThreadAndValuesAreClamped) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.setup(48000.0, 64), v3::kResultOk);
    const uint32_t dry = rindexOf("suchy"), volume = rindexOf("glosnosc");
    std::vector<float> l, r, ol(256), orr(256);
    signal(0, 64, l, r);

    struct Case {
        double value;    // sent for "suchy" (a switch) and the volume knob
        float expectDry; // the switch's plain value afterwards
        float expectVolume;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1.7, 1.0f, 100.0f},
        {-0.3, 0.0f, 0.0f},
        {1e30, 1.0f, 100.0f},
        {nan, 1.0f, 100.0f}, // ignored: the values before stay
        {-std::numeric_limits<double>::infinity(), 0.0f, 0.0f},
    };
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    std::vector<std::pair<float, float>> seen;
    bool dryCopiesInput = false;
    for (const Case& c : cases) {
        TestParameterChanges changes;
        changes.queue(dry).points = {{0, c.value}};
        changes.queue(volume).points = {{0, c.value}};
        t.process(&l, &r, ol, orr, 64, &changes);
        seen.emplace_back(pluginOf(t).getParameterValue(dry - 2), pluginOf(t).getParameterValue(volume - 2));
        if (c.expectDry == 1.0f && !std::isnan(c.value))
            dryCopiesInput = std::memcmp(ol.data(), l.data(), 64 * sizeof(float)) == 0;
    }
    std::vector<float> ll(256, 0.1f), rr(256, 0.1f);
    t.process(&ll, &rr, ol, orr, 256);                               // four times the announced block
    t.process(&l, &r, ol, orr, 64, nullptr, nullptr, v3::kSample64); // refused
    t.processor->setProcessing(0);
    t.processor->setProcessing(1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, cases[i].expectDry) << i;
        EXPECT_EQ(seen[i].second, cases[i].expectVolume) << i;
    }
    EXPECT_TRUE(dryCopiesInput);
}

// A block longer than the announced maximum is run in pieces of that maximum: the outputs equal those of the
// same signal given in announced blocks, bit for bit, and every output sample is written. Before any setup
// there is nothing to run with: the outputs are silenced, not left as they were.
TEST(Vst3Process, ABlockLongerThanAnnouncedIsRunInPieces) {
    TestInstance whole(&GetPluginFactory), pieces(&GetPluginFactory);
    ASSERT_TRUE(whole.ok() && pieces.ok());
    ASSERT_EQ(whole.setup(48000.0, 128), v3::kResultOk);
    ASSERT_EQ(pieces.setup(48000.0, 128), v3::kResultOk);
    const int32_t lengths[] = {128 * 3 + 50, 129, 1000};
    uint64_t block = 0;
    for (const int32_t n : lengths) {
        SCOPED_TRACE(n);
        std::vector<float> l, r;
        signal(block++, n, l, r);
        std::vector<float> ol(size_t(n), std::numeric_limits<float>::quiet_NaN()), orr = ol;
        ASSERT_EQ(whole.process(&l, &r, ol, orr, n), v3::kResultOk);
        std::vector<float> pl, pr;
        for (int32_t start = 0; start < n; start += 128) {
            const int32_t m = std::min(128, n - start);
            std::vector<float> il(l.begin() + start, l.begin() + start + m),
                ir(r.begin() + start, r.begin() + start + m);
            std::vector<float> oml(static_cast<size_t>(m)), omr(static_cast<size_t>(m));
            ASSERT_EQ(pieces.process(&il, &ir, oml, omr, m), v3::kResultOk);
            pl.insert(pl.end(), oml.begin(), oml.end());
            pr.insert(pr.end(), omr.begin(), omr.end());
        }
        EXPECT_EQ(0, std::memcmp(ol.data(), pl.data(), size_t(n) * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(orr.data(), pr.data(), size_t(n) * sizeof(float)));
    }

    TestInstance unset(&GetPluginFactory);
    ASSERT_TRUE(unset.ok());
    std::vector<float> l(64, 0.2f), r(64, 0.2f), ol(64, 0.5f), orr(64, 0.5f);
    EXPECT_EQ(unset.process(&l, &r, ol, orr, 64), v3::kNotInitialized);
    EXPECT_EQ(ol, std::vector<float>(64, 0.0f));
    EXPECT_EQ(orr, std::vector<float>(64, 0.0f));
}
