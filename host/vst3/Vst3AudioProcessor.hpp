// The audio-processor face of the component, with its process-context requirements: made on the first
// request for either and shared. Threads: main thread, and the audio thread for process (and setProcessing
// where a host calls it there).
#pragma once

#include "host/vst3/lifetime/Vst3RefCount.hpp"
#include "host/vst3/sdk/Vst3Interfaces.hpp"

#include <memory>

namespace DISTRHO {

class Vst3ProcessorPart;

class Vst3AudioProcessor final : public v3::IAudioProcessor, public v3::IProcessContextRequirements {
  public:
    // `component` answers the interfaces the processor does not have; `part` is the component's processor
    // part, null outside initialize/terminate. Both outlive the processor.
    Vst3AudioProcessor(v3::FUnknown& component, const std::unique_ptr<Vst3ProcessorPart>& part)
        : component_(component), part_(part) {}

    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override; // any thread
    uint32_t V3_API addRef() override;                                          // any thread
    uint32_t V3_API release() override;                                         // any thread
    // Main thread.
    v3::tresult V3_API setBusArrangements(v3::SpeakerArrangement* inputs, int32_t numIns,
                                          v3::SpeakerArrangement* outputs, int32_t numOuts) override;
    v3::tresult V3_API getBusArrangement(v3::BusDirection dir, int32_t index,
                                         v3::SpeakerArrangement& arr) override;
    v3::tresult V3_API canProcessSampleSize(int32_t symbolicSampleSize) override;
    uint32_t V3_API getLatencySamples() override;
    v3::tresult V3_API setupProcessing(v3::ProcessSetup& setup) override;
    // Main thread or audio thread.
    v3::tresult V3_API setProcessing(v3::TBool state) override;
    // Audio thread.
    v3::tresult V3_API process(v3::ProcessData& data) override;
    uint32_t V3_API getTailSamples() override; // main thread
    // Any thread. The chain reads no transport, tempo or time: no flags.
    uint32_t V3_API getProcessContextRequirements() override;

    int32_t references() const noexcept { return refs_.count(); }

  private:
    v3::FUnknown& component_;
    const std::unique_ptr<Vst3ProcessorPart>& part_;
    Vst3RefCount refs_{0}; // the component destroys its processor; 0 means the host holds it no more
};

} // namespace DISTRHO
