// Out of memory at every step of a host's session with the VST3 module: for N = 1, 2, … the N-th allocation
// of the session (on any thread: the host's, the plug-in's reverb worker) throws std::bad_alloc. The module
// loads, describes itself, makes and initialises its objects, sets up, takes a saved chunk with a recorded
// reverb source, activates, starts processing, runs blocks, takes a state message, stops and starts, saves
// and goes away again. No exception may reach the host: every call returns, with its result or a failure
// result, the process lives on, and once memory is back the module works as before.
#include "TestInstance.hpp"
#include "host/vst3/state/Utf16Text.hpp"
#include "wspolne/Alokacje.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" v3::IPluginFactory* GetPluginFactory();
extern "C" bool ModuleEntry(void*);
extern "C" bool ModuleExit();

namespace {

using testhost::TestInstance;
using testhost::TestMessage;
using testhost::TestStream;

using testhost::chunkOf;

// Everything a session needs from the host, made before any allocation may fail (the test instance's host
// objects allocate nothing when made), so that the failures come from the module's side of each call.
struct Session final : testhost::CallLog {
    static constexpr int32_t kFrames = 128;
    static constexpr size_t kMaxSteps = 64;

    Session()
        : chunk(chunkOf({"__dpf_state_begin__", "poglos_wav", "", "poglos_zrodlo", "hall",
                         "__dpf_state_end__", "__dpf_parameters_begin__", "wielkosc", "50", "echo_wl", "1",
                         "__dpf_parameters_end__"})),
          componentChunk(chunk), controllerChunk(chunk), l(kFrames, 0.1f), r(kFrames, -0.1f), ol(kFrames),
          orr(kFrames) {
        saved.data.reserve(1 << 16);
        message->setMessageID("state-set");
        message->attributes.setInt("__dpf_msg_target__", 1);
        message->attributes.setInt("key:length", 13);
        message->attributes.setInt("value:length", 6);
        message->attributes.setString("key", DISTRHO::bytesToUnits("poglos_zrodlo").c_str());
        message->attributes.setString("value", DISTRHO::bytesToUnits("serafa").c_str());
    }
    ~Session() { message->release(); }

    void note(const char* name, int64_t result) override {
        if (count < kMaxSteps) steps[count++] = {name, result};
    }

    // The host's calls, in a host's order; each result is noted. Calls on objects that could not be made are
    // left out, as a host leaves them out.
    void run() {
        const bool entered = ModuleEntry(nullptr);
        note("ModuleEntry", entered);
        {
            // The factory, the component with its processor and the controller, made, initialised and
            // joined, and at the end taken apart again, by the test instance, which notes each call.
            TestInstance t(&GetPluginFactory, this);
            if (t.factory != nullptr) {
                v3::PClassInfo2 info2;
                note("getClassInfo2", t.factory->getClassInfo2(0, &info2));
            }
            if (t.processor != nullptr) {
                v3::ProcessSetup setup{v3::kRealtime, v3::kSample32, kFrames, 8000.0};
                note("setupProcessing", t.processor->setupProcessing(setup));
                v3::SpeakerArrangement in = v3::kStereo, out = v3::kStereo;
                note("setBusArrangements", t.processor->setBusArrangements(&in, 1, &out, 1));
            }
            if (t.component != nullptr) note("setState", t.component->setState(&componentChunk));
            if (t.controller != nullptr)
                note("setComponentState", t.controller->setComponentState(&controllerChunk));
            if (t.component != nullptr) note("setActive 1", t.component->setActive(1));
            if (t.processor != nullptr) {
                note("setProcessing 1", t.processor->setProcessing(1));
                for (int i = 0; i < 3; ++i)
                    note("process", t.process(&l, &r, ol, orr, kFrames));
            }
            if (t.controllerPoint != nullptr) note("state-set message", t.controllerPoint->notify(message));
            if (t.processor != nullptr) {
                note("process", t.process(&l, &r, ol, orr, kFrames));
                note("setProcessing 0", t.processor->setProcessing(0));
                note("setProcessing 1", t.processor->setProcessing(1));
                note("process", t.process(&l, &r, ol, orr, kFrames));
            }
            if (t.component != nullptr) note("getState", t.component->getState(&saved));
            if (t.processor != nullptr) note("setProcessing 0", t.processor->setProcessing(0));
            if (t.component != nullptr) note("setActive 0", t.component->setActive(0));
        }
        if (entered) note("ModuleExit", ModuleExit());
    }

    std::string chunk;
    TestStream componentChunk, controllerChunk, saved;
    TestMessage* message = new TestMessage();
    std::vector<float> l, r, ol, orr;
    std::array<std::pair<const char*, int64_t>, kMaxSteps> steps{};
    size_t count = 0;
};

// The results a call may give: success (OK, or true for the entry points), its own refusals, and the
// failure results of a call that ran out of memory or follows one.
bool acceptable(int64_t result) {
    return result == v3::kResultOk || result == 1 || result == v3::kResultFalse ||
           result == v3::kOutOfMemory || result == v3::kNotInitialized || result == v3::kInvalidArgument ||
           result == v3::kInternalError || result == v3::kNoInterface;
}

} // namespace

TEST(Vst3FaultInjection, OutOfMemoryAtEveryStepOfASessionReachesNoHost) {
    // The module's failure lines (one per failed call) stay off the test log.
    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);

    long n = 1, failedCalls = 0;
    for (;; ++n) {
        Session session;
        ustawAwarieAlokacji(n);
        session.run();
        const long allocations = ustawAwarieAlokacji(0);
        for (size_t i = 0; i < session.count; ++i) {
            const auto& [name, result] = session.steps[i];
            EXPECT_TRUE(acceptable(result))
                << "allocation " << n << " failing: " << name << " gave " << result;
            if (result == v3::kOutOfMemory || (result == 0 && std::strcmp(name, "GetPluginFactory") == 0))
                ++failedCalls;
        }
        if (allocations < n) break; // the session made fewer allocations: every one of them has failed once
        ASSERT_LT(n, 200000) << "the session never ends";
    }

    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    close(null);
    std::printf("[ %ld allocations failed one by one; %ld calls answered out of memory ]\n", n - 1,
                failedCalls);
    EXPECT_GT(failedCalls, 0);

    // Memory back: a whole session succeeds and the module is as it was.
    Session session;
    session.run();
    for (size_t i = 0; i < session.count; ++i) {
        const auto& [name, result] = session.steps[i];
        EXPECT_TRUE(result == v3::kResultOk || result == 1) << name << " gave " << result;
    }
    EXPECT_FALSE(session.saved.data.empty());
}
