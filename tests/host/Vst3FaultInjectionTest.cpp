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

using testhost::TestHostApplication;
using testhost::TestMessage;
using testhost::TestStream;

std::string chunkOf(std::initializer_list<std::string> tokens) {
    std::string bytes;
    for (const std::string& token : tokens) {
        bytes += token;
        bytes += '\0';
    }
    return bytes + std::string("\xFE\0", 2);
}

// Everything a session needs from the host, made before any allocation may fail, so that the failures
// come from the module's side of each call.
struct Session {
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
        inputs[0] = l.data();
        inputs[1] = r.data();
        outputs[0] = ol.data();
        outputs[1] = orr.data();
        inBus.numChannels = 2;
        inBus.channelBuffers32 = inputs;
        outBus.numChannels = 2;
        outBus.channelBuffers32 = outputs;
        data.symbolicSampleSize = v3::kSample32;
        data.numSamples = kFrames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }
    ~Session() { message->release(); }

    void step(const char* name, int64_t result) {
        if (count < kMaxSteps) steps[count++] = {name, result};
    }

    // The host's calls, in a host's order; each result is noted. Calls on objects that could not be made are
    // left out, as a host leaves them out.
    void run() {
        const bool entered = ModuleEntry(nullptr);
        step("ModuleEntry", entered);
        v3::IPluginFactory* const plain = GetPluginFactory();
        step("GetPluginFactory", plain != nullptr);
        v3::IPluginFactory3* factory = nullptr;
        if (plain != nullptr) {
            void* obj = nullptr;
            step("factory queryInterface", plain->queryInterface(v3::iidIPluginFactory3.data(), &obj));
            factory = static_cast<v3::IPluginFactory3*>(obj);
            plain->release();
        }
        v3::IComponent* component = nullptr;
        v3::IEditController* controller = nullptr;
        if (factory != nullptr) {
            step("setHostContext", factory->setHostContext(&application));
            v3::PClassInfo info[2];
            step("getClassInfo", factory->getClassInfo(0, &info[0]) | factory->getClassInfo(1, &info[1]));
            v3::PClassInfo2 info2;
            step("getClassInfo2", factory->getClassInfo2(0, &info2));
            void* obj = nullptr;
            step("create component", factory->createInstance(info[0].cid, v3::iidIComponent.data(), &obj));
            component = static_cast<v3::IComponent*>(obj);
            obj = nullptr;
            step("create controller",
                 factory->createInstance(info[1].cid, v3::iidIEditController.data(), &obj));
            controller = static_cast<v3::IEditController*>(obj);
        }
        v3::IAudioProcessor* processor = nullptr;
        v3::IConnectionPoint *componentPoint = nullptr, *controllerPoint = nullptr;
        if (component != nullptr) {
            step("component initialize", component->initialize(&application));
            void* obj = nullptr;
            step("audio processor", component->queryInterface(v3::iidIAudioProcessor.data(), &obj));
            processor = static_cast<v3::IAudioProcessor*>(obj);
            obj = nullptr;
            step("component point", component->queryInterface(v3::iidIConnectionPoint.data(), &obj));
            componentPoint = static_cast<v3::IConnectionPoint*>(obj);
        }
        if (controller != nullptr) {
            step("controller initialize", controller->initialize(&application));
            void* obj = nullptr;
            step("controller point", controller->queryInterface(v3::iidIConnectionPoint.data(), &obj));
            controllerPoint = static_cast<v3::IConnectionPoint*>(obj);
            step("setComponentHandler", controller->setComponentHandler(nullptr));
        }
        if (componentPoint != nullptr && controllerPoint != nullptr) {
            step("connect",
                 componentPoint->connect(controllerPoint) | controllerPoint->connect(componentPoint));
        }
        if (processor != nullptr) {
            v3::ProcessSetup setup{v3::kRealtime, v3::kSample32, kFrames, 8000.0};
            step("setupProcessing", processor->setupProcessing(setup));
            v3::SpeakerArrangement in = v3::kStereo, out = v3::kStereo;
            step("setBusArrangements", processor->setBusArrangements(&in, 1, &out, 1));
        }
        if (component != nullptr) step("setState", component->setState(&componentChunk));
        if (controller != nullptr) step("setComponentState", controller->setComponentState(&controllerChunk));
        if (component != nullptr) step("setActive 1", component->setActive(1));
        if (processor != nullptr) {
            step("setProcessing 1", processor->setProcessing(1));
            for (int i = 0; i < 3; ++i)
                step("process", processor->process(data));
        }
        if (controllerPoint != nullptr) step("state-set message", controllerPoint->notify(message));
        if (processor != nullptr) {
            step("process", processor->process(data));
            step("setProcessing 0", processor->setProcessing(0));
            step("setProcessing 1", processor->setProcessing(1));
            step("process", processor->process(data));
        }
        if (component != nullptr) step("getState", component->getState(&saved));
        if (processor != nullptr) step("setProcessing 0", processor->setProcessing(0));
        if (component != nullptr) step("setActive 0", component->setActive(0));

        if (componentPoint != nullptr && controllerPoint != nullptr) {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        if (componentPoint != nullptr) componentPoint->release();
        if (controllerPoint != nullptr) controllerPoint->release();
        if (processor != nullptr) processor->release();
        if (component != nullptr) {
            step("component terminate", component->terminate());
            component->release();
        }
        if (controller != nullptr) {
            step("controller terminate", controller->terminate());
            controller->release();
        }
        if (factory != nullptr) factory->release();
        if (entered) step("ModuleExit", ModuleExit());
    }

    TestHostApplication application;
    std::string chunk;
    TestStream componentChunk, controllerChunk, saved;
    TestMessage* message = new TestMessage();
    std::vector<float> l, r, ol, orr;
    float* inputs[2];
    float* outputs[2];
    v3::AudioBusBuffers inBus{}, outBus{};
    v3::ProcessData data{};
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
