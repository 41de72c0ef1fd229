// The processor part of a plug-in instance, behind the component and its audio processor: the plug-in
// object that makes the sound, the host marks (values to report back after the next block), the port
// enable flags and the process call. Threads: main thread; the audio thread runs process (and setActive
// when a host activates from there), touching only the cached values, the marks and the plug-in object.
// Activations and setups take turns: Ardour 7 restarts a plug-in from its process thread (setActive off
// and on at a cycle start, e.g. when an export begins) while its main thread may activate the same one, and
// two activations at once would leave the engine half of each (a recorded response marked as playing, the
// church response of the older size in it).
#pragma once

#include "Vst3ParameterTable.hpp"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace DISTRHO {

class Vst3ProcessorPart final : private Vst3ParameterTable::ChunkListener {
  public:
    // Main thread.
    Vst3ProcessorPart();

    Vst3ParameterTable& table() noexcept { return fTable; }
    PluginExporter& plugin() noexcept { return fTable.plugin(); }
    float cachedValue(uint32_t rindex) const { return fTable.cachedValue(rindex); }
    const std::map<std::string, std::string>& stateMap() const noexcept { return fTable.stateMap(); }

    // Main thread. The saved chunk.
    v3::tresult getState(v3::IBStream* stream);
    v3::tresult setState(v3::IBStream* stream);

    // Main thread, except where marked.
    v3::tresult getBusInfo(v3::MediaType type, v3::BusDirection dir, int32_t index, v3::BusInfo& info) const;
    v3::tresult activateBus(v3::MediaType type, v3::BusDirection dir, int32_t index, bool state);
    v3::tresult setActive(bool active);         // main thread
    v3::tresult setProcessing(bool processing); // main thread or audio thread; throws only when activating
    v3::tresult setBusArrangements(const v3::SpeakerArrangement* inputs, int32_t numIns,
                                   const v3::SpeakerArrangement* outputs, int32_t numOuts);
    v3::tresult getBusArrangement(v3::BusDirection dir, int32_t index, v3::SpeakerArrangement& arr) const;
    v3::tresult setupProcessing(const v3::ProcessSetup* setup);
    v3::tresult process(v3::ProcessData* data); // audio thread; throws nothing

    // Tests: told on the calling thread when a setActive or setupProcessing has the plug-in object to itself
    // (`holding`, until that call returns) and when one first waits for another thread's (`waiting`).
    struct ActivationWatch {
        virtual void holding() = 0;
        virtual void waiting() = 0;

      protected:
        ~ActivationWatch() = default;
    };
    void watchActivations(ActivationWatch* watch) noexcept { fWatch = watch; }

    // Main thread. A message from the host's peer point (only "state-set", target 1).
    v3::tresult notifyFromHostPeer(v3::IMessage* message) { return fTable.receiveHostStateMessage(message); }

  private:
    void chunkParameterRead(uint32_t rindex) override;
    void chunkStateRead(const std::string& key, const std::string& value) override;
    void addOutputChange(v3::IParameterChanges* changes, uint32_t rindex, double normalized);
    std::unique_lock<std::mutex> takeTurn();

    Vst3ParameterTable fTable;
    std::vector<std::atomic<bool>> fHostMarks; // by host id: report to the host after the next block
    bool fEnabledInputs[2] = {true, true};
    bool fEnabledOutputs[2] = {true, true};
    // A host proposed a mono input bus (feeding both sides of the chain) and a mono output bus (the mean of
    // the two sides, 0.5f * (l + r)). Set while not processing.
    bool fMonoInput = false, fMonoOutput = false;
    bool fSetupOffline = false; // the last setupProcessing asked for offline processing
    std::vector<float> fMonoSides[2]; // the chain's two sides before their mean (set up with the block size)
    std::vector<float> fSilence;      // fed to a disabled or missing input channel
    std::vector<float> fSink;         // written by a disabled or missing output channel
    uint32_t fBufferSize = 0;
    std::mutex fActivation; // held by setActive and setupProcessing, never by process
    ActivationWatch* fWatch = nullptr;
};

} // namespace DISTRHO
