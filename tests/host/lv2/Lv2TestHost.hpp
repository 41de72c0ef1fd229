// A small LV2 host of our own for the tests: loads Tembrio_dsp.so with dlopen, offers urid:map, work:schedule
// (or not; the module never uses it, and the host counts what it was given), state:mapPath rooted in a
// project folder, and drives one instance: control values, state restore and save, patch messages, blocks
// of audio, notifications.
#pragma once

#include "tools/Renderer.hpp"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Lv2TestHost {
  public:
    // One saved or restored property: type URI and the bytes as stored.
    struct Property {
        std::string type;
        std::string bytes;
    };
    using SavedState = std::map<std::string, Property>; // by key URI

    // A patch:Set seen on the notify port.
    struct Notification {
        std::string property;
        std::string type;
        std::string value;
    };

    // Loads the module and builds one instance at `rate`. `worker`: offer work:schedule. `project`: the
    // folder that state:mapPath makes paths relative to (empty: no state:mapPath feature). `mono`: the mono
    // variant (the one input and output are the left ones of runBlock; process gives its output on both
    // sides).
    Lv2TestHost(double rate, bool worker, const std::string& project = "", bool mono = false);
    ~Lv2TestHost();

    const LV2_Descriptor* descriptor() const { return fDescriptor; }
    LV2_URID map(const std::string& uri);
    std::string unmap(LV2_URID urid) const;

    void setControl(const std::string& symbol, float value);
    void activate();
    void deactivate();

    // Runs one block of `frames` (0 allowed) from the given input into the given output, with the patch
    // messages queued since the last block.
    void runBlock(const float* left, const float* right, float* outLeft, float* outRight, uint32_t frames);
    // The same in three steps, for a test that watches run() alone: ports and events, run(), notifications.
    void prepareBlock(const float* left, const float* right, float* outLeft, float* outRight);
    void runPrepared(uint32_t frames);
    void readNotifications();
    // Runs a whole signal in blocks of `block` frames.
    render::Sygnal process(const render::Sygnal& input, uint32_t block = 512);

    // Patch messages for the next block. `type` is an atom type URI; `bytes` the value's body as it stands.
    void queuePatchSet(const std::string& property, const std::string& type, const std::string& bytes);
    void queuePatchGet(const std::string& property = "");
    const std::vector<Notification>& notifications() const { return fNotifications; }

    // Jobs the module gave the host's worker (work:schedule) so far: none is expected, ever.
    size_t scheduledWork() const { return fWorkSizes.size(); }
    // Waits until the module's own worker has applied what the blocks so far posted: a save waits for it.
    void waitForWorker() { save(); }

    SavedState save();
    LV2_State_Status restore(const SavedState& state);

    std::string projectFolder() const { return fProject; }

  private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static char* abstractPath(LV2_State_Map_Path_Handle handle, const char* path);
    static char* absolutePath(LV2_State_Map_Path_Handle handle, const char* path);
    static void freePath(LV2_State_Free_Path_Handle handle, char* path);
    void appendProperty(std::string& body, const std::string& key, const std::string& type,
                        const std::string& bytes);
    void queueObject(const std::string& otype, const std::string& properties);
    std::string uridBytes(const std::string& uri);
    std::vector<const LV2_Feature*> stateFeatures();

    void* fLibrary = nullptr;
    const LV2_Descriptor* fDescriptor = nullptr;
    LV2_Handle fInstance = nullptr;
    std::map<std::string, LV2_URID> fUrids;
    std::vector<std::string> fUris;
    std::string fProject;

    LV2_URID_Map fMap;
    LV2_Worker_Schedule fSchedule;
    LV2_State_Map_Path fMapPath;
    LV2_State_Free_Path fFreePath;
    LV2_Feature fMapFeature, fScheduleFeature, fMapPathFeature, fFreePathFeature;
    std::vector<const LV2_Feature*> fFeatures;

    std::vector<float> fControls;
    std::vector<uint64_t> fEventsIn, fEventsOut; // 8-byte aligned atom buffers
    std::vector<std::string> fQueued;            // patch objects (atom bytes) for the next block
    std::string fWorkBytes;                      // scheduled messages, one after another
    std::vector<uint32_t> fWorkSizes;            // their sizes
    std::vector<Notification> fNotifications;
    bool fActive = false;
    bool fMono = false;
    uint32_t parameterPort() const { return fMono ? 2 : 4; }
};

namespace lv2test {
// A saved text value (an atom:String with its NUL).
inline Lv2TestHost::Property text(const std::string& value) {
    return {LV2_ATOM__String, value + '\0'};
}
} // namespace lv2test
