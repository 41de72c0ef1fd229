// The framework's LV2 side of one plug-in object: ports, the audio callback, the states as patch:writable
// parameters (patch:Set / patch:Get on the atom ports, applied off the audio thread through the host's
// worker or a thread of our own) and their saving and restoring through the State extension.
#pragma once

#include "Lv2OwnWorker.hpp"
#include "PluginExporter.hpp"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace DISTRHO {

class Lv2PluginInstance {
  public:
    // Main thread (instantiate). Without `map` the states are out of reach (no patch messages, no saved
    // state); without `schedule` (the host's worker) the instance starts a worker thread of its own.
    Lv2PluginInstance(double sampleRate, const LV2_URID_Map* map, const LV2_Worker_Schedule* schedule);
    ~Lv2PluginInstance(); // main thread

    // Audio thread or main thread, never during run().
    void connectPort(uint32_t port, void* data) noexcept;
    // Main thread. Takes the control ports' values first, so the plug-in starts with them as in a renderer
    // run (states, parameters, activation, blocks).
    void activate();
    void deactivate(); // main thread
    // Audio thread: control ports, patch messages, the plug-in's callback, notifications. No lock, no I/O,
    // no allocation.
    void run(uint32_t frames) noexcept;

    // Any non-audio thread, also while run() runs.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle,
                          const LV2_Feature* const* features);
    // Main thread, never concurrently with any other call on this instance.
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);
    // The host's worker thread: a state change posted by run().
    LV2_Worker_Status work(uint32_t size, const void* data);

    const PluginExporter& plugin() const noexcept { return fPlugin; }

  private:
    struct Urids {
        LV2_URID atomBlank, atomObject, atomPath, atomString, atomUrid, atomSequence;
        LV2_URID patchGet, patchSet, patchProperty, patchValue;
    };

    // The audio thread's copy of one state value, for patch:Get and notifications.
    struct AudioStateValue {
        std::vector<char> text; // kLv2MaxStateValue + 1 bytes, allocated at construction
        uint32_t length = 0;
        bool notify = false; // send its value on the notify port after the next block
    };

    void readControlPorts() noexcept;
    void readEvents() noexcept;
    void readPatchSet(const LV2_Atom_Object* object) noexcept;
    void readPatchGet(const LV2_Atom_Object* object) noexcept;
    void writeNotifications() noexcept;
    int stateIndexOf(LV2_URID urid) const noexcept;
    // Any non-audio thread: hands the value to the plug-in and keeps it for saving (one at a time).
    void applyState(uint32_t index, const std::string& value);
    void setAudioStateValue(uint32_t index, const char* text, uint32_t length) noexcept;

    PluginExporter fPlugin;
    const uint32_t fParameterCount;
    const uint32_t fStateCount;
    const bool fHaveUrids;
    Urids fUrids;
    std::vector<LV2_URID> fStateUrids;    // by state index
    std::vector<uint32_t> fStateOrder;    // state indices in byte order of their keys, as they are restored
    const LV2_Worker_Schedule* fSchedule; // the host's, or null
    std::unique_ptr<Lv2OwnWorker> fOwnWorker;

    // Ports (set by connectPort).
    const float* fAudioInputs[2] = {nullptr, nullptr};
    float* fAudioOutputs[2] = {nullptr, nullptr};
    std::vector<const float*> fControlPorts;
    const LV2_Atom_Sequence* fEventsIn = nullptr;
    LV2_Atom_Sequence* fEventsOut = nullptr;

    // Audio thread (and activate/restore, which never run concurrently with it).
    std::vector<float> fLastControlValues;
    std::vector<AudioStateValue> fAudioStates;
    std::vector<uint8_t> fMessage; // a state change on its way to the worker
    LV2_Atom_Forge fForge;

    // Non-audio threads: the values as the plug-in last received them, saved from here.
    std::mutex fStateMutex;
    std::vector<std::string> fStateValues;
};

} // namespace DISTRHO
