// The framework's side of a plug-in object: builds it, asks it to describe itself once, keeps the
// descriptions, and forwards host calls to its hooks. Every host binding (the VST3 module, the command-line
// renderer, the tests) drives a plug-in through this class only.
#pragma once

#include "DistrhoPlugin.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace DISTRHO {

// Prints "[dpf] " + message on standard error (or the capture file, see d_stderr2 users).
void d_stderr(const char* fmt, ...);
// A failed framework check: prints the condition and where it failed; never stops the program.
void d_safe_assert(const char* assertion, const char* file, int line);

#define DISTRHO_SAFE_ASSERT_RETURN(cond, ret)                                                                \
    if (!(cond)) {                                                                                           \
        ::DISTRHO::d_safe_assert(#cond, __FILE__, __LINE__);                                                 \
        return ret;                                                                                          \
    }

class PluginExporter {
  public:
    // Main thread. Builds the plug-in object at the given rate and block size, then describes ports,
    // parameters and states in that order and reads the defaults.
    PluginExporter(double sampleRate, uint32_t bufferSize);
    ~PluginExporter();

    // Identity (main thread).
    const char* getName() const;
    const char* getLabel() const;
    const char* getDescription() const;
    const char* getMaker() const;
    const char* getHomePage() const;
    const char* getLicense() const;
    uint32_t getVersion() const;
    int64_t getUniqueId() const;
    int64_t getBrandId() const;

    // Descriptions gathered at construction.
    uint32_t getAudioPortCount(bool input) const;
    const AudioPort& getAudioPort(bool input, uint32_t index) const;
    uint32_t getParameterCount() const { return uint32_t(parameters_.size()); }
    const Parameter& getParameter(uint32_t index) const;
    uint32_t getParameterHints(uint32_t index) const;
    const ParameterRanges& getParameterRanges(uint32_t index) const;
    const String& getParameterSymbol(uint32_t index) const;
    bool isParameterOutputOrTrigger(uint32_t index) const;
    uint32_t getStateCount() const { return uint32_t(states_.size()); }
    const State& getState(uint32_t index) const;
    const String& getStateKey(uint32_t index) const;
    const String& getStateDefaultValue(uint32_t index) const;
    bool hasState(const char* key) const;

    // Values and states.
    float getParameterValue(uint32_t index) const;       // main thread; audio thread after a loaded chunk
    void setParameterValue(uint32_t index, float value); // audio thread at block edges, else main thread
    void setState(const char* key, const char* value);   // main thread
    bool isRecordingLoaded() const { return plugin_->isRecordingLoaded(); } // main thread

    // Processing.
    bool isActive() const noexcept { return active_; }
    // Main thread, or audio thread right before a block. The object counts as active only once its hook
    // has returned: one that throws leaves it inactive.
    void activate();
    void deactivate(); // main thread
    // A host's processing stop and start (VST3 set processing, which may come on the audio thread). A stop
    // keeps the object active; a start after a stop restarts its running state through the plug-in's
    // restart hook (no allocation); a start while inactive activates it.
    void stopProcessing() noexcept;
    void startProcessing();
    // Audio thread; activates first when not yet active, restarts first after a processing stop.
    void run(const float** inputs, float** outputs, uint32_t frames);
    double getSampleRate() const;
    uint32_t getBufferSize() const;
    // Main thread. Calls the plug-in's hook only on a real change; while active, deactivates around it.
    void setSampleRate(double sampleRate, bool doCallback = true);
    void setBufferSize(uint32_t bufferSize, bool doCallback = true);

    // Main thread, while inactive: real-time (default) or offline processing.
    void setOfflineProcessing(bool offline) noexcept { plugin_->offline_.store(offline); }
    bool isOfflineProcessing() const noexcept { return plugin_->isOfflineProcessing(); }
    // Audio thread at a block start, while active: switches the mode and tells the plug-in (see
    // Plugin::offlineProcessingChanged). Inactive, the mode is only noted, as setOfflineProcessing does.
    void switchOfflineProcessing(bool offline);

    Plugin* getPlugin() const noexcept { return plugin_.get(); }

  private:
    template <class Hook> void changeWhileInactive(Hook hook);

    std::unique_ptr<Plugin> plugin_;
    std::vector<AudioPort> inputs_, outputs_;
    std::vector<Parameter> parameters_;
    std::vector<State> states_;
    bool active_ = false;
    // Processing was stopped while active; the next start or block restarts. The host calls stop, start
    // and process one at a time, but not always on one thread.
    std::atomic<bool> stopped_{false};
};

} // namespace DISTRHO
