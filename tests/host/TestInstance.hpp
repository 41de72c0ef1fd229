// One plug-in instance driven the way a host drives it: the factory from GetPluginFactory, a component
// with its audio processor and a controller, both initialised with the test host application, their
// connection points joined directly, and the test component handler set. An object that could not be made
// is left out of the calls that follow, as a host leaves it out.
#pragma once

#include "TestComponentHandler.hpp"
#include "TestHostApplication.hpp"
#include "TestParameterChanges.hpp"
#include "TestStream.hpp"

#include <initializer_list>
#include <string>
#include <vector>

namespace testhost {

using GetFactoryFunction = v3::IPluginFactory* (*)();

// For a test that checks every call of the set-up and the teardown: each call's name and result. With a
// log the controller gets no component handler, whose records would allocate on the host's side.
class CallLog {
  public:
    virtual void note(const char* call, int64_t result) = 0;

  protected:
    ~CallLog() = default;
};

class TestInstance {
  public:
    explicit TestInstance(GetFactoryFunction getFactory, CallLog* log = nullptr);
    ~TestInstance();
    TestInstance(const TestInstance&) = delete;
    TestInstance& operator=(const TestInstance&) = delete;

    bool ok() const { return component != nullptr && processor != nullptr && controller != nullptr; }

    // setupProcessing with 32-bit samples (or the given size), then bus arrangements stereo/stereo.
    v3::tresult setup(double sampleRate, int32_t maxBlock, int32_t sampleSize = v3::kSample32);
    // One process call over stereo buffers (input may be empty: no input bus given).
    v3::tresult process(std::vector<float>* inL, std::vector<float>* inR, std::vector<float>& outL,
                        std::vector<float>& outR, int32_t frames, TestParameterChanges* inChanges = nullptr,
                        TestParameterChanges* outChanges = nullptr, int32_t sampleSize = v3::kSample32);
    // One process call over the given channels: an input bus of `inChannels` (none when `inputs` is null)
    // and an output bus of `outChannels`, marked with the host's `processMode`.
    v3::tresult processBuses(float** inputs, int32_t inChannels, float** outputs, int32_t outChannels,
                             int32_t frames, int32_t processMode = v3::kRealtime,
                             TestParameterChanges* inChanges = nullptr,
                             TestParameterChanges* outChanges = nullptr, int32_t sampleSize = v3::kSample32);
    // The processor's chunk, or the error of getState in `result`.
    std::string chunk(v3::tresult* result = nullptr);
    v3::tresult loadChunk(const std::string& bytes, size_t maxPerRead = size_t(-1));

    TestHostApplication application;
    TestComponentHandler handler;
    v3::IPluginFactory3* factory = nullptr;
    v3::IComponent* component = nullptr;
    v3::IAudioProcessor* processor = nullptr;
    v3::IEditController* controller = nullptr;
    v3::IConnectionPoint* componentPoint = nullptr;
    v3::IConnectionPoint* controllerPoint = nullptr;

  private:
    void note(const char* call, int64_t result) {
        if (callLog != nullptr) callLog->note(call, result);
    }
    template <class Interface> Interface* query(v3::FUnknown* object, const v3::Iid& iid, const char* call);
    v3::FUnknown* create(int32_t classIndex, const v3::Iid& iid, const char* call);

    CallLog* const callLog;
};

// A saved chunk's bytes: tokens each closed by NUL, then (when terminated) the bytes 0xFE 0x00.
inline std::string chunkOf(std::initializer_list<std::string> tokens, bool terminated = true) {
    std::string bytes;
    for (const std::string& token : tokens) {
        bytes += token;
        bytes += '\0';
    }
    if (terminated) bytes += std::string("\xFE\0", 2);
    return bytes;
}

} // namespace testhost
