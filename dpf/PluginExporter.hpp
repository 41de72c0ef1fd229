// The framework's side of a plug-in object: builds it, asks it to describe itself once, keeps the
// descriptions, and forwards host calls to its hooks. Every host binding (the VST3 module, the LV2 module,
// the command-line renderer, the tests) drives a plug-in through this class only. The thread each call may
// come on is written at it; debug builds check the calls the audio thread must not make (ThreadCheck.hpp).
#pragma once

#include "DistrhoPlugin.hpp"
#include "ThreadCheck.hpp"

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

    // Descriptions gathered at construction and never changed after it: any thread, the audio thread too.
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
    // Any thread but the audio thread while it processes in real time: the main thread, the LV2 module's
    // worker, a host's thread restoring a state (also while run() runs on the audio
    // thread), or the audio thread itself while processing offline (the LV2 module applies a patch:Set at
    // its block while the host freewheels). Never two at once: the LV2 module, which calls it from several
    // threads, keeps them apart with a lock of its own. Debug builds check both.
    void setState(const char* key, const char* value);
    bool isRecordingLoaded() const { return plugin_->isRecordingLoaded(); } // main thread

    // Processing.
    bool isActive() const noexcept { return active_; }
    // Main thread, or audio thread right before a block. The object counts as active only once its hook
    // has returned: one that throws leaves it inactive.
    void activate();
    void deactivate(); // main thread (never the audio thread: debug builds check)
    // A host's processing stop and start (VST3 set processing, which may come on the audio thread). A stop
    // keeps the object active; a start after a stop restarts its running state through the plug-in's
    // restart hook (no allocation); a start while inactive activates it.
    void stopProcessing() noexcept;
    void startProcessing();
    // Audio thread; activates first when not yet active, restarts first after a processing stop.
    void run(const float** inputs, float** outputs, uint32_t frames);
    // The audio thread, as debug builds' checks know it: run() holds the role while it runs, and a format
    // whose audio callback does more around run() (ports, messages, pieces of a block) holds it for the
    // whole callback (DISTRHO_THREAD_ROLE_SCOPE). Nothing is taken in release builds.
    ThreadRole& audioThreadRole() noexcept { return audioThread_; }
    double getSampleRate() const;
    uint32_t getBufferSize() const;
    // Main thread (never the audio thread: debug builds check). Calls the plug-in's hook only on a real
    // change; while active, deactivates around it.
    void setSampleRate(double sampleRate, bool doCallback = true);
    void setBufferSize(uint32_t bufferSize, bool doCallback = true);

    // Main thread, while inactive: real-time (default) or offline processing.
    void setOfflineProcessing(bool offline) noexcept { plugin_->offline_.store(offline); }
    bool isOfflineProcessing() const noexcept { return plugin_->isOfflineProcessing(); }
    // Audio thread at a block start, or the main thread while no block runs (the LV2 module right after its
    // activation): switches the mode and tells the plug-in while active (see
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
    // Debug builds: the thread inside the audio callback, and the set-state calls under way.
    ThreadRole audioThread_;
    OneAtATime stateCalls_;
};

} // namespace DISTRHO
