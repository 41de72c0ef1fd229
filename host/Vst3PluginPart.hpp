// The framework's VST3 side of one plug-in object: the processor part (behind the component and its audio
// processor) or the controller part. Keeps the cached host values, the marks, the state map, the port enable
// flags and the connections, reads and writes the saved chunk and handles the exchange messages.
#pragma once

#include "PluginExporter.hpp"
#include "StateChunkReader.hpp"
#include "vst3/Vst3Interfaces.hpp"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DISTRHO {

// Host parameters in front of the plug-in's own: 0 block size, 1 sample rate.
constexpr uint32_t kVst3InternalParameterCount = 2;

class Vst3PluginPart : private StateChunkReader::Target {
  public:
    // Main thread. Builds the plug-in object at the creation defaults (latest setup processing, else
    // 44100 Hz and 1024 frames).
    Vst3PluginPart(bool isComponent, v3::IHostApplication* hostApplication);
    ~Vst3PluginPart() override;

    // Main thread (initialize). Asks the context for the host application (kept, with a reference, in
    // `fromInitialize`) and builds the part with it, or with the factory's when the context has none.
    static std::unique_ptr<Vst3PluginPart> build(bool isComponent, v3::FUnknown* context,
                                                 v3::IHostApplication* fromFactory,
                                                 v3::IHostApplication*& fromInitialize);
    // The context's host application with a reference added, or null.
    static v3::IHostApplication* queryHostApplication(v3::FUnknown* context);

    // Main thread (setup processing). Rate and block size that later plug-in objects start with.
    static void setCreationDefaults(double sampleRate, uint32_t bufferSize);
    static void clearCreationDefaults();

    PluginExporter& plugin() noexcept { return fPlugin; }

    // ---- normalisation, cached values (any part; main thread, and the audio thread inside process) ----
    uint32_t hostParameterCount() const noexcept { return kVst3InternalParameterCount + fParameterCount; }
    double plainToNormalized(uint32_t rindex, double plain) const;
    double normalizedToPlain(uint32_t rindex, double normalized) const;
    // Relaxed: each value stands alone, and the marks (exchanged, sequentially consistent) order the rest.
    float cachedValue(uint32_t rindex) const {
        return fCachedParameterValues[rindex].load(std::memory_order_relaxed);
    }
    const std::map<std::string, std::string>& stateMap() const noexcept { return fStateMap; }

    // ---- saved chunk (main thread) ----
    v3::tresult getState(v3::IBStream* stream);
    v3::tresult setState(v3::IBStream* stream);

    // ---- processor part (main thread, except where marked) ----
    v3::tresult getBusInfo(v3::MediaType type, v3::BusDirection dir, int32_t index, v3::BusInfo& info) const;
    v3::tresult activateBus(v3::MediaType type, v3::BusDirection dir, int32_t index, bool state);
    v3::tresult setActive(bool active); // main thread, or the audio thread through setProcessing
    v3::tresult setBusArrangements(const v3::SpeakerArrangement* inputs, int32_t numIns,
                                   const v3::SpeakerArrangement* outputs, int32_t numOuts);
    v3::tresult getBusArrangement(v3::BusDirection dir, int32_t index, v3::SpeakerArrangement& arr) const;
    v3::tresult setupProcessing(const v3::ProcessSetup* setup);
    v3::tresult process(v3::ProcessData* data); // audio thread

    // ---- controller part (main thread) ----
    v3::tresult getParameterInfo(int32_t rindex, v3::ParameterInfo& info) const;
    v3::tresult getParamStringByValue(uint32_t rindex, double normalized, v3::String128 output) const;
    v3::tresult getParamValueByString(uint32_t rindex, const v3::TChar* input, double& normalized) const;
    double getParamNormalized(uint32_t rindex) const;
    v3::tresult setParamNormalized(uint32_t rindex, double normalized);
    v3::tresult setComponentHandler(v3::IComponentHandler* handler);

    // Main thread. Connections: the host's peer of our host connection point, and the editor's point.
    void setConnectionFromCompToCtrl(v3::IConnectionPoint* peer);
    void setConnectionFromCtrlToView(v3::IConnectionPoint* view);
    bool isConnectedToEditor() const noexcept { return fConnectedToUI; }
    // A message from the host's peer point (only "state-set", target 1).
    v3::tresult notifyFromHostPeer(v3::IMessage* message);
    // A message from the editor's point (target 1 for the controller, 2 passed on to the editor).
    v3::tresult notifyFromEditor(v3::IMessage* message);

  private:
    void chunkState(const std::string& key, const std::string& value) override;
    void chunkParameter(const std::string& symbol, const std::string& valueText) override;

    // Applies a host value for id 2 + i after the change test; true when it changed.
    bool setNormalizedPluginValue(uint32_t rindex, double normalized);
    bool readStateMessageAndApply(v3::IAttributeList* attrs, v3::tresult& result);
    v3::tresult handleEditorMessage(const char* msgid, v3::IAttributeList* attrs, v3::IMessage* message);
    v3::IMessage* createMessage(const char* id) const;
    void sendParameterToEditor(uint32_t rindex, double value);
    void sendStateToEditor(const std::string& key, const std::string& value);
    void sendReadyToEditor();
    void addOutputChange(v3::IParameterChanges* changes, uint32_t rindex, double normalized);

    const bool fIsComponent;
    v3::IHostApplication* const fHostApplication;
    PluginExporter fPlugin;
    const uint32_t fParameterCount;

    void setCachedValue(uint32_t rindex, float value) {
        fCachedParameterValues[rindex].store(value, std::memory_order_relaxed);
    }

    // By host id. Written by the main thread (setup, chunk, host and editor values) and by the audio
    // thread (host changes in a block, values reported back); made and freed with the part, main thread.
    std::unique_ptr<std::atomic<float>[]> fCachedParameterValues;
    std::vector<std::atomic<bool>> fHostMarks; // processor: report to the host after the next block
    std::vector<bool> fEditorMarks;            // controller: send to the editor at its next "idle"
    std::map<std::string, std::string> fStateMap;

    // Processor part.
    bool fEnabledInputs[2] = {true, true};
    bool fEnabledOutputs[2] = {true, true};
    std::vector<float> fSilence; // fed to a disabled or missing input channel
    std::vector<float> fSink;    // written by a disabled or missing output channel
    uint32_t fBufferSize = 0;

    // Controller part.
    v3::IComponentHandler* fComponentHandler = nullptr;
    v3::IConnectionPoint* fConnectionFromCompToCtrl = nullptr;
    v3::IConnectionPoint* fConnectionFromCtrlToView = nullptr;
    bool fConnectedToUI = false;
};

} // namespace DISTRHO
