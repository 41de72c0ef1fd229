// The glue between one plug-in object and the host's view of its parameters and states, shared by the
// processor part and the controller part: the object itself, the cached value of every host parameter, the
// state map, normalisation and the change test, the host's parameter descriptions and value texts, and the
// saved chunk. Threads: main thread; the audio thread only through the cached values (atomic), the change
// test with its plug-in call inside process, and the plug-in object's own atomic values.
#pragma once

#include "PluginExporter.hpp"
#include "host/vst3/state/StateChunkReader.hpp"
#include "host/vst3/sdk/Vst3Interfaces.hpp"

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace DISTRHO {

// Host parameters in front of the plug-in's own: the block size and the sample rate; parameter i of the
// plug-in has the host id kVst3InternalParameterCount + i.
constexpr uint32_t kVst3BufferSizeParameterId = 0;
constexpr uint32_t kVst3SampleRateParameterId = 1;
constexpr uint32_t kVst3InternalParameterCount = 2;

class Vst3ParameterTable : private StateChunkReader::Target {
  public:
    // Told about each value and state a chunk brings, after the table has applied it. Main thread.
    class ChunkListener {
      public:
        virtual ~ChunkListener() = default;
        virtual void chunkParameterRead(uint32_t rindex) = 0;
        virtual void chunkStateRead(const std::string& key, const std::string& value) = 0;
    };

    // Main thread. Builds the plug-in object at the creation defaults (latest setup processing, else
    // 44100 Hz and 1024 frames) and caches its values and state defaults.
    Vst3ParameterTable();

    // Main thread (setup processing). Rate and block size that later plug-in objects start with.
    static void setCreationDefaults(double sampleRate, uint32_t bufferSize);
    static void clearCreationDefaults();

    PluginExporter& plugin() noexcept { return fPlugin; }
    const PluginExporter& plugin() const noexcept { return fPlugin; }
    uint32_t parameterCount() const noexcept { return fParameterCount; }
    uint32_t hostParameterCount() const noexcept { return kVst3InternalParameterCount + fParameterCount; }

    // Any thread. Relaxed: each value stands alone; the parts' marks (exchanged) order the rest.
    float cachedValue(uint32_t rindex) const { return fCachedValues[rindex].load(std::memory_order_relaxed); }
    void setCachedValue(uint32_t rindex, float value) {
        fCachedValues[rindex].store(value, std::memory_order_relaxed);
    }
    const std::map<std::string, std::string>& stateMap() const noexcept { return fStateMap; }

    // Any thread. Host normalisation of ids 0, 1 and 2 + i.
    double plainToNormalized(uint32_t rindex, double plain) const;
    double normalizedToPlain(uint32_t rindex, double normalized) const;
    // Main thread, or the audio thread inside process. A host value for id 2 + i: after the change test,
    // the cache and the plug-in object take it; true when it changed. Quiet: a value outside 0…1 is clamped,
    // a NaN or another id is ignored.
    bool setNormalized(uint32_t rindex, double normalized);
    // Main thread. A value set by the editor: plain, into the cache and the plug-in object as it is.
    void setPlainFromEditor(uint32_t rindex, float value);

    // Main thread. The host's parameter list and value texts.
    v3::tresult getParameterInfo(int32_t rindex, v3::ParameterInfo& info) const;
    v3::tresult getParamStringByValue(uint32_t rindex, double normalized, v3::String128 output) const;
    v3::tresult getParamValueByString(uint32_t rindex, const v3::TChar* input, double& normalized) const;
    double getParamNormalized(uint32_t rindex) const;

    // Main thread. A state for the plug-in object (key not empty), kept in the map when it is one of the
    // plug-in's states. False, with nothing changed, for a value of one of them that the saved chunk cannot
    // hold (checkStorableState).
    bool applyState(const std::string& key, const std::string& value);
    // Main thread. A "state-set" message from the host's peer point (target kTargetController), then
    // applied.
    v3::tresult receiveHostStateMessage(v3::IMessage* message);

    // Main thread. The saved chunk.
    v3::tresult writeChunk(v3::IBStream* stream);
    v3::tresult readChunk(v3::IBStream* stream, ChunkListener& listener);

  private:
    void chunkState(const std::string& key, const std::string& value) override;
    void chunkParameter(const std::string& symbol, const std::string& valueText) override;

    PluginExporter fPlugin;
    const uint32_t fParameterCount;
    // By host id; made and freed with the table (main thread), touched by both threads.
    std::unique_ptr<std::atomic<float>[]> fCachedValues;
    std::map<std::string, std::string> fStateMap;
    ChunkListener* fChunkListener = nullptr; // set only while a chunk is read
};

} // namespace DISTRHO
