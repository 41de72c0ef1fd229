// Plug-in side of our small plug-in framework: the base class a plug-in derives from, the records it fills
// in when the framework asks it to describe itself, and the services it may call.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace DISTRHO {

// Four characters as one big-endian 32-bit code (unique and maker ids).
constexpr uint32_t d_cconst(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

using String = std::string;

// Parameter hints.
constexpr uint32_t kParameterIsAutomatable = 0x01;
constexpr uint32_t kParameterIsBoolean = 0x02;
constexpr uint32_t kParameterIsInteger = 0x04;
constexpr uint32_t kParameterIsOutput = 0x10;
constexpr uint32_t kParameterIsTrigger = 0x20 | kParameterIsBoolean;
constexpr uint32_t kParameterIsHidden = 0x40;

// State hints.
constexpr uint32_t kStateIsFilenamePath = 0x01;
constexpr uint32_t kStateIsHostReadable = 0x02;
constexpr uint32_t kStateIsHostWritable = 0x04;

struct ParameterRanges {
    float def = 0.0f;
    float min = 0.0f;
    float max = 1.0f;

    // Host value → clamped plain value.
    float fixValue(float v) const { return v < min ? min : (v > max ? max : v); }
};

struct Parameter {
    uint32_t hints = 0;
    String name;
    String shortName;
    String symbol;
    String unit;
    ParameterRanges ranges;
};

struct State {
    uint32_t hints = 0;
    String key;
    String defaultValue;
    String label;
};

struct AudioPort {
    String name;
    String symbol;
};

class PluginExporter;

// Base of every plug-in object. Virtual hooks are listed in the order the framework keeps them.
class Plugin {
  public:
    Plugin(uint32_t parameterCount, uint32_t stateCount);
    virtual ~Plugin();

    // Services (any thread).
    double getSampleRate() const noexcept { return sampleRate_; }
    uint32_t getBufferSize() const noexcept { return bufferSize_; }
    // True while the host processes offline (bouncing, rendering): no deadline, so work that would be moved
    // off the audio thread in real time may run in the callback.
    bool isOfflineProcessing() const noexcept { return offline_.load(std::memory_order_relaxed); }

  protected:
    // Identity (main thread).
    virtual const char* getName() const = 0;
    virtual const char* getLabel() const = 0;
    virtual const char* getDescription() const;
    virtual const char* getMaker() const;
    virtual const char* getHomePage() const;
    virtual const char* getLicense() const;
    virtual uint32_t getVersion() const;
    virtual int64_t getUniqueId() const = 0;
    // The maker's code (four letters, d_cconst): with the unique id it makes the plug-in's class ids.
    virtual int64_t getBrandId() const = 0;
    // How many audio inputs (input true) or outputs the plug-in has; asked once, right after construction.
    virtual uint32_t getAudioPortCount(bool input) const = 0;

    // Description (main thread, right after construction).
    virtual void initAudioPort(bool input, uint32_t index, AudioPort& port);
    virtual void initParameter(uint32_t index, Parameter& parameter);
    virtual void initState(uint32_t index, State& state);

    // Values and states.
    virtual float getParameterValue(uint32_t index) const;
    virtual void setParameterValue(uint32_t index, float value);
    virtual void setState(const char* key, const char* value);
    // Main thread: the last load the states asked for gave the plug-in a recording to play (a file a state
    // names, or one it carries); false while it plays none (nothing asked for, or a file it could not use).
    // Default: false.
    virtual bool isRecordingLoaded() const;

    // Processing.
    virtual void activate();
    virtual void deactivate();
    // Processing starts again after a stop while the object stayed active (a host's transport stop, bypass,
    // render): clear what the sound carries over, as an activation would, with the rate and block size
    // unchanged. May come on the audio thread between two blocks: no lock, no allocation, bounded work.
    // Default: nothing.
    virtual void restart();
    // The host switched between real-time and offline processing while the object stays active (an LV2
    // host's freewheeling), on the audio thread at a block start; `isOfflineProcessing` already tells the new
    // mode. Into offline processing it may wait and allocate (there is no deadline); back into real time: no
    // lock, no allocation. Default: nothing.
    virtual void offlineProcessingChanged();
    virtual void run(const float** inputs, float** outputs, uint32_t frames) = 0;
    virtual void bufferSizeChanged(uint32_t newBufferSize);
    virtual void sampleRateChanged(double newSampleRate);

  private:
    friend class PluginExporter;
    const uint32_t parameterCount_;
    const uint32_t stateCount_;
    double sampleRate_;
    uint32_t bufferSize_;
    std::atomic<bool> offline_{false};

    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
};

// Supplied by the plug-in: builds one plug-in object. The framework sets the sample rate and block size
// that the new object starts with before it calls this.
Plugin* createPlugin();

} // namespace DISTRHO
