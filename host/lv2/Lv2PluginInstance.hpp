// The framework's LV2 side of one plug-in object: ports, the audio callback, the states as patch:writable
// parameters (patch:Set / patch:Get on the atom ports, applied off the audio thread by a worker thread of
// the instance's own) and their saving and restoring through the State extension.
#pragma once

#include "Lv2OwnWorker.hpp"
#include "Lv2Vocabulary.hpp"
#include "PluginExporter.hpp"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace DISTRHO {

class Lv2PluginInstance {
  public:
    // Main thread (instantiate). Without `map` the states are out of reach (no patch messages, no saved
    // state). Starts the instance's worker thread: a host's work:schedule is never used, so no job of ours
    // waits in a host's queue when the instance is gone. `mono`: the mono variant (one input feeding both
    // sides of the chain, one output, the mean of the two sides).
    Lv2PluginInstance(double sampleRate, const LV2_URID_Map* map, bool mono = false);
    // Main thread. Stops and joins the worker (it finishes the state it is applying) before anything goes.
    ~Lv2PluginInstance();

    // Audio thread or main thread, never during run().
    void connectPort(uint32_t port, void* data) noexcept;
    // Main thread. Takes the control ports' values first, so the plug-in starts with them as in a renderer
    // run (states, parameters, activation, blocks). A state restored or set while inactive was prepared by
    // the plug-in's activation: it plays from the first block. Freewheeling at activation, the plug-in
    // starts in offline processing.
    void activate();
    void deactivate(); // main thread
    // Audio thread: control ports, patch messages, the plug-in's callback, notifications. No lock, no I/O,
    // no allocation. While the host freewheels (the lv2:freeWheeling port is 1) the plug-in processes
    // offline, as in VST3's offline mode and the renderer: a patch:Set is applied right here, so every
    // change takes effect at the block where it arrives (reading a file, allocating, waiting for the
    // worker to finish a build: there is no deadline then).
    void run(uint32_t frames) noexcept;

    // Any non-audio thread, also while run() runs. Saves the states as the plug-in has them once the
    // worker has applied what run() posted before the call: a change made just before a save is saved.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle,
                          const LV2_Feature* const* features);
    // Main thread or any other non-audio thread, also while run() runs (state:threadSafeRestore); never
    // concurrently with activate(), deactivate() or another restore(). Changes run() posted before the call
    // are applied first, so none of them lands on top of the restored state.
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);

    const PluginExporter& plugin() const noexcept { return fPlugin; }

  private:
    // One copy of a state's text: kLv2MaxStateValue + 1 bytes, allocated at construction.
    struct StateText {
        std::vector<char> bytes;
        uint32_t length = 0;
    };
    // The audio thread's copy of one state value, for patch:Get and notifications. A restore, which a host
    // may call while run() runs, never writes the audio thread's copy: it fills its spare copy and hands it
    // over by atomic exchange (a triple buffer), and the audio thread takes it at its next block start.
    struct AudioStateValue {
        StateText texts[3];
        StateText* current = &texts[0]; // audio thread
        StateText* spare = &texts[1];   // restore()
        // The third copy; the low bit is set while it holds a value the audio thread has not taken.
        std::atomic<uintptr_t> handed{0};
        bool notify = false; // audio thread: send its value on the notify port after the next block
    };

    // The worker thread: a state change posted by run(). False for a malformed message.
    bool applyMessage(const void* data, uint32_t size);
    // save() and restore(): waits (bounded) for the worker to apply what run() posted before.
    void settleWorker();
    void readControlPorts() noexcept;
    void runMono(uint32_t frames); // audio thread: the block in pieces, each side's mean to the output
    bool freeWheeling() const noexcept { return fFreeWheel != nullptr && *fFreeWheel > 0.5f; }
    void readEvents() noexcept;
    void readPatchSet(const LV2_Atom_Object* object) noexcept;
    void readPatchGet(const LV2_Atom_Object* object) noexcept;
    void writeNotifications() noexcept;
    int stateIndexOf(LV2_URID urid) const noexcept;
    // Any non-audio thread, or the audio thread while freewheeling (applyStateNow): hands the value to the
    // plug-in and keeps it for saving (one at a time).
    void applyState(uint32_t index, const std::string& value);
    // Audio thread: a state value from a patch:Set or the source port, to the worker or (offline) applied.
    void setStateFromAudio(uint32_t index, const char* text, uint32_t length) noexcept;
    // Audio thread, or activate(): the word the reverb source port asks for, or null (see the .cpp).
    const char* sourcePortChange(const char* currentSource, uint32_t currentLength, bool haveFile) noexcept;
    void readSourcePort() noexcept; // audio thread, block start
    // Audio thread while freewheeling: a patch:Set applied at once.
    bool applyStateNow(uint32_t index, const char* text, uint32_t length) noexcept;
    // Audio thread (or construction): the audio thread's own copy.
    void setAudioStateValue(uint32_t index, const char* text, uint32_t length) noexcept;
    // restore(): hands a value to the audio thread, which may be running.
    void handAudioStateValue(uint32_t index, const std::string& value) noexcept;
    // Audio thread, block start: takes the values handed over since the last block.
    void takeHandedStateValues() noexcept;

    PluginExporter fPlugin;
    const bool fMono;
    const uint32_t fParameterCount;
    const uint32_t fStateCount;
    const bool fHaveUrids;
    Lv2Urids fUrids;
    std::vector<LV2_URID> fStateUrids;    // by state index
    std::vector<uint32_t> fStateOrder;    // state indices in byte order of their keys, as they are restored
    std::unique_ptr<Lv2OwnWorker> fWorker;

    // Ports (set by connectPort).
    const float* fAudioInputs[2] = {nullptr, nullptr}; // mono: both the one input
    float* fAudioOutputs[2] = {nullptr, nullptr};
    std::vector<const float*> fControlPorts;
    const LV2_Atom_Sequence* fEventsIn = nullptr;
    LV2_Atom_Sequence* fEventsOut = nullptr;
    const float* fFreeWheel = nullptr;
    const float* fSourcePort = nullptr;
    int fSourceState = -1, fWavState = -1;     // the states "poglos_zrodlo" and "poglos_wav"
    float fLastSourcePort = 0.0f;              // audio thread (and activate): the port's value last seen
    std::atomic<bool> fAdoptSourcePort{false}; // set by restore: the port's next value is only noted

    // Audio thread (and activate/restore, which never run concurrently with it).
    std::vector<float> fLastControlValues;
    std::unique_ptr<AudioStateValue[]> fAudioStates;
    std::vector<uint8_t> fMessage;    // a state change on its way to the worker
    std::vector<float> fMonoSides[2]; // mono: the chain's two sides for one piece of a block
    LV2_Atom_Forge fForge;

    // Non-audio threads: the values as the plug-in last received them, saved from here. The mutex also
    // keeps the plug-in object's main-thread calls (set state, activate, deactivate) apart when the host's
    // threads and our own worker make them.
    std::mutex fStateMutex;
    std::vector<std::string> fStateValues;
};

} // namespace DISTRHO
