// Activations from two host threads at once. Ardour 7 restarts a plug-in at a cycle start on its process
// thread (setProcessing and setActive off, then on) while its main thread loads a style, whose reverb
// source reaches the processor at once, and activates the same plug-in. The two activations take turns, and
// the offline blocks after them play the style as a single activation after the style plays it.
#include "TestInstance.hpp"
#include "Vst3Parts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" v3::IPluginFactory* GetPluginFactory();

namespace {

using testhost::processorPart;
using testhost::TestInstance;
using testhost::TestParameterChanges;

constexpr int32_t kBallada = 4;
constexpr int32_t kBlock = 512;
constexpr v3::ParamID kDubler = 2 + 10; // dub_wl

// Holds the activation or setup that is `pauseAt`-th to have the plug-in object to itself until `release`,
// and notes what another thread's call does meanwhile: wait for its turn, or have the object as well.
class Turns final : public DISTRHO::Vst3ProcessorPart::ActivationWatch {
  public:
    explicit Turns(int pauseAt) : pauseAt_(pauseAt) {}

    void holding() override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (paused_) overlap_ = true;
        if (++count_ == pauseAt_) {
            paused_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
            paused_ = false;
        }
        changed_.notify_all();
    }
    void waiting() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (paused_) waited_ = true;
        changed_.notify_all();
    }

    void awaitPause() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return paused_; });
    }
    // Until another thread's call has come while the paused one holds the object.
    void awaitOther() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return waited_ || overlap_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool waited() {
        std::lock_guard<std::mutex> lock(mutex_);
        return waited_;
    }
    bool overlap() {
        std::lock_guard<std::mutex> lock(mutex_);
        return overlap_;
    }

  private:
    const int pauseAt_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    bool paused_ = false, released_ = false, waited_ = false, overlap_ = false;
};

// The style chosen on the controller, as Ardour loads a preset: the source goes to the processor at once,
// the edits into the next block's queues, the doubler turned off after them.
void chooseBallada(TestInstance& t, TestParameterChanges& changes) {
    t.handler.calls.clear();
    t.handler.values.clear();
    EXPECT_EQ(t.controller->setParamNormalized(27, kBallada / 6.0), v3::kResultOk);
    changes.queue(27).points = {{0, kBallada / 6.0}};
    size_t value = 0;
    for (const std::string& call : t.handler.calls)
        if (call.rfind("perform ", 0) == 0)
            changes.queue(v3::ParamID(std::stoul(call.substr(8)))).points = {{0, t.handler.values[value++]}};
    EXPECT_EQ(t.controller->setParamNormalized(kDubler, 0.0), v3::kResultOk);
    changes.queue(kDubler).points = {{0, 0.0}};
}

// Offline blocks of a test signal, the changes in the first: both sides of the output one after the other.
std::vector<float> renderOffline(TestInstance& t, TestParameterChanges& changes) {
    std::vector<float> out;
    std::vector<float> l(kBlock), r(kBlock), outL(kBlock), outR(kBlock);
    for (int32_t b = 0; b < 8; ++b) {
        for (int32_t i = 0; i < kBlock; ++i) {
            const int32_t n = b * kBlock + i;
            l[i] = 0.5f * std::sin(0.031f * float(n)) * (n % 1500 < 700 ? 1.0f : 0.0f);
            r[i] = 0.4f * std::sin(0.047f * float(n)) * (n % 1100 < 400 ? 1.0f : 0.0f);
        }
        float* inputs[2] = {l.data(), r.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        EXPECT_EQ(t.processBuses(inputs, 2, outputs, 2, kBlock, v3::kOffline, b == 0 ? &changes : nullptr),
                  v3::kResultOk);
        out.insert(out.end(), outL.begin(), outL.end());
        out.insert(out.end(), outR.begin(), outR.end());
    }
    return out;
}

TEST(Vst3ActivationTurns, AnActivationFromAnotherThreadWaitsAndTheStylePlays) {
    TestInstance reference(&GetPluginFactory);
    ASSERT_TRUE(reference.ok());
    ASSERT_EQ(reference.setup(48000.0, kBlock), v3::kResultOk);
    TestParameterChanges referenceChanges;
    chooseBallada(reference, referenceChanges);
    ASSERT_EQ(reference.processor->setProcessing(0), v3::kResultOk);
    ASSERT_EQ(reference.component->setActive(0), v3::kResultOk);
    ASSERT_EQ(reference.component->setActive(1), v3::kResultOk);
    ASSERT_EQ(reference.processor->setProcessing(1), v3::kResultOk);
    const std::vector<float> expected = renderOffline(reference, referenceChanges);

    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.setup(48000.0, kBlock), v3::kResultOk);
    std::vector<float> silence(kBlock, 0.0f), outL(kBlock), outR(kBlock);
    ASSERT_EQ(t.process(&silence, &silence, outL, outR, kBlock), v3::kResultOk);

    // The process thread's restart is held once its activation has the object (its deactivation came first).
    Turns turns(2);
    processorPart(t).watchActivations(&turns);
    std::thread processThread([&] {
        t.processor->setProcessing(0);
        t.component->setActive(0);
        t.component->setActive(1);
        t.processor->setProcessing(1);
    });
    turns.awaitPause();
    TestParameterChanges changes;
    chooseBallada(t, changes);
    std::thread mainThread([&] { t.component->setActive(1); });
    turns.awaitOther();
    turns.release();
    processThread.join();
    mainThread.join();
    processorPart(t).watchActivations(nullptr);
    EXPECT_TRUE(turns.waited());
    EXPECT_FALSE(turns.overlap());

    const std::vector<float> got = renderOffline(t, changes);
    ASSERT_EQ(got.size(), expected.size());
    float largest = 0.0f;
    for (size_t i = 0; i < got.size(); ++i)
        largest = std::max(largest, std::fabs(got[i] - expected[i]));
    EXPECT_EQ(largest, 0.0f);
}

} // namespace
