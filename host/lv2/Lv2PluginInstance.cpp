#include "Lv2PluginInstance.hpp"

#include "ConsoleOutput.hpp"
#include "Lv2Ports.hpp"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace DISTRHO {

namespace {

constexpr uint32_t kMessageHeader = 8; // state index, value length; then the value and a NUL
constexpr uint32_t kMaxMessage = kMessageHeader + kLv2MaxStateValue + 1;
constexpr uint32_t kOwnWorkerSlots = 8;

// The feature with this URI, or null.
const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (; features != nullptr && *features != nullptr; ++features)
        if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
    return nullptr;
}

// The host's state:mapPath for one save or restore; paths pass unchanged when the host gives none. The
// host's strings are freed the way it asks (state:freePath, else free()).
class HostPathMapper {
  public:
    explicit HostPathMapper(const LV2_Feature* const* features)
        : fMapPath(static_cast<const LV2_State_Map_Path*>(feature(features, LV2_STATE__mapPath))),
          fFreePath(static_cast<const LV2_State_Free_Path*>(feature(features, LV2_STATE__freePath))) {}

    std::string abstractPath(const std::string& path) const {
        return map(path, fMapPath != nullptr ? fMapPath->abstract_path : nullptr);
    }
    std::string absolutePath(const std::string& path) const {
        return map(path, fMapPath != nullptr ? fMapPath->absolute_path : nullptr);
    }

  private:
    std::string map(const std::string& path,
                    char* (*function)(LV2_State_Map_Path_Handle, const char*)) const {
        if (function == nullptr || path.empty()) return path;
        char* const mapped = function(fMapPath->handle, path.c_str());
        if (mapped == nullptr) return path;
        std::string result = mapped;
        if (fFreePath != nullptr)
            fFreePath->free_path(fFreePath->handle, mapped);
        else
            std::free(mapped);
        return result;
    }

    const LV2_State_Map_Path* const fMapPath;
    const LV2_State_Free_Path* const fFreePath;
};

// The text of a string-like atom body of `size` bytes: it must end in a NUL within its size and be no
// longer than the limit. Null otherwise.
const char* textOf(const void* body, uint32_t size, uint32_t& length) noexcept {
    if (body == nullptr || size == 0) return nullptr;
    const char* const text = static_cast<const char*>(body);
    const void* const end = std::memchr(text, '\0', size);
    if (end == nullptr) return nullptr;
    length = uint32_t(static_cast<const char*>(end) - text);
    return length <= kLv2MaxStateValue ? text : nullptr;
}

} // namespace

Lv2PluginInstance::Lv2PluginInstance(double sampleRate, const LV2_URID_Map* map,
                                     const LV2_Worker_Schedule* schedule)
    : fPlugin(sampleRate, 1024), fParameterCount(fPlugin.getParameterCount()),
      fStateCount(fPlugin.getStateCount()), fHaveUrids(map != nullptr), fSchedule(schedule),
      fControlPorts(fParameterCount, nullptr), fLastControlValues(fParameterCount), fAudioStates(fStateCount),
      fMessage(kMaxMessage), fStateValues(fStateCount) {
    // Without urid:map (a plain file processor) there are no URIDs: the atom ports and the state interface
    // stay silent, the audio and control ports work as usual.
    auto id = [map](const char* uri) { return map != nullptr ? map->map(map->handle, uri) : LV2_URID(0); };
    fUrids = Urids{id(LV2_ATOM__Blank),     id(LV2_ATOM__Object),   id(LV2_ATOM__Path), id(LV2_ATOM__String),
                   id(LV2_ATOM__URID),      id(LV2_ATOM__Sequence), id(LV2_PATCH__Get), id(LV2_PATCH__Set),
                   id(LV2_PATCH__property), id(LV2_PATCH__value)};
    for (uint32_t i = 0; i < fStateCount; ++i) {
        fStateUrids.push_back(id(lv2StateUri(fPlugin, i).c_str()));
        fStateOrder.push_back(i);
        fAudioStates[i].text.assign(kLv2MaxStateValue + 1, '\0');
        const std::string& def = fPlugin.getStateDefaultValue(i);
        fStateValues[i] = def;
        setAudioStateValue(i, def.c_str(), uint32_t(std::min<size_t>(def.size(), kLv2MaxStateValue)));
        fAudioStates[i].notify = false;
    }
    std::sort(fStateOrder.begin(), fStateOrder.end(),
              [this](uint32_t a, uint32_t b) { return fPlugin.getStateKey(a) < fPlugin.getStateKey(b); });
    for (uint32_t i = 0; i < fParameterCount; ++i)
        fLastControlValues[i] = fPlugin.getParameterValue(i);
    if (map != nullptr) lv2_atom_forge_init(&fForge, const_cast<LV2_URID_Map*>(map));

    if (fSchedule == nullptr)
        fOwnWorker = std::make_unique<Lv2OwnWorker>(
            kOwnWorkerSlots, kMaxMessage, [this](const void* data, uint32_t size) { work(size, data); });
}

Lv2PluginInstance::~Lv2PluginInstance() {
    fOwnWorker.reset();
    if (fPlugin.isActive()) fPlugin.deactivate();
}

void Lv2PluginInstance::connectPort(uint32_t port, void* data) noexcept {
    if (port < kLv2AudioOutputPort) {
        fAudioInputs[port - kLv2AudioInputPort] = static_cast<const float*>(data);
    } else if (port < kLv2FirstParameterPort) {
        fAudioOutputs[port - kLv2AudioOutputPort] = static_cast<float*>(data);
    } else if (port < lv2EventsInPort(fParameterCount)) {
        fControlPorts[port - kLv2FirstParameterPort] = static_cast<const float*>(data);
    } else if (port == lv2EventsInPort(fParameterCount)) {
        fEventsIn = static_cast<const LV2_Atom_Sequence*>(data);
    } else if (port == lv2EventsOutPort(fParameterCount)) {
        fEventsOut = static_cast<LV2_Atom_Sequence*>(data);
    }
}

void Lv2PluginInstance::activate() {
    readControlPorts();
    if (!fPlugin.isActive()) fPlugin.activate();
}

void Lv2PluginInstance::deactivate() {
    if (fPlugin.isActive()) fPlugin.deactivate();
}

// A changed control value reaches the plug-in at the block edge; an unchanged one (compared bit for bit, so
// a NaN is not sent again every block) does not.
void Lv2PluginInstance::readControlPorts() noexcept {
    for (uint32_t i = 0; i < fParameterCount; ++i) {
        if (fControlPorts[i] == nullptr) continue;
        const float value = *fControlPorts[i];
        if (std::memcmp(&value, &fLastControlValues[i], sizeof value) == 0) continue;
        fLastControlValues[i] = value;
        fPlugin.setParameterValue(i, value);
    }
}

void Lv2PluginInstance::run(uint32_t frames) noexcept {
    readControlPorts();
    if (fEventsIn != nullptr && fHaveUrids) readEvents();
    if (fAudioInputs[0] != nullptr && fAudioInputs[1] != nullptr && fAudioOutputs[0] != nullptr &&
        fAudioOutputs[1] != nullptr) {
        const float* inputs[2] = {fAudioInputs[0], fAudioInputs[1]};
        float* outputs[2] = {fAudioOutputs[0], fAudioOutputs[1]};
        fPlugin.run(inputs, outputs, frames);
    }
    writeNotifications();
}

void Lv2PluginInstance::readEvents() noexcept {
    LV2_ATOM_SEQUENCE_FOREACH(fEventsIn, event) {
        if (event->body.type != fUrids.atomObject && event->body.type != fUrids.atomBlank) continue;
        const auto* const object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype == fUrids.patchSet)
            readPatchSet(object);
        else if (object->body.otype == fUrids.patchGet)
            readPatchGet(object);
    }
}

int Lv2PluginInstance::stateIndexOf(LV2_URID urid) const noexcept {
    for (uint32_t i = 0; i < fStateCount; ++i)
        if (fStateUrids[i] == urid) return int(i);
    return -1;
}

// A patch:Set of one of the states with a value of its own type and a sane length goes to the worker; any
// other is ignored. The file is read there, never here.
void Lv2PluginInstance::readPatchSet(const LV2_Atom_Object* object) noexcept {
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(object, fUrids.patchProperty, &property, fUrids.patchValue, &value, 0);
    if (property == nullptr || value == nullptr || property->type != fUrids.atomUrid ||
        property->size < sizeof(LV2_URID))
        return;
    const int index = stateIndexOf(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
    if (index < 0) return;
    const LV2_URID wanted = lv2StateIsPath(fPlugin, uint32_t(index)) ? fUrids.atomPath : fUrids.atomString;
    if (value->type != wanted) return;
    uint32_t length = 0;
    const char* const text = textOf(LV2_ATOM_BODY_CONST(value), value->size, length);
    if (text == nullptr) return;

    const uint32_t header[2] = {uint32_t(index), length};
    std::memcpy(fMessage.data(), header, kMessageHeader);
    std::memcpy(fMessage.data() + kMessageHeader, text, length);
    fMessage[kMessageHeader + length] = 0;
    const uint32_t size = kMessageHeader + length + 1;
    const bool posted = fSchedule != nullptr ? fSchedule->schedule_work(fSchedule->handle, size,
                                                                        fMessage.data()) == LV2_WORKER_SUCCESS
                                             : fOwnWorker->post(fMessage.data(), size);
    if (posted) setAudioStateValue(uint32_t(index), text, length);
}

// patch:Get of one state answers that state; without a property it answers every state.
void Lv2PluginInstance::readPatchGet(const LV2_Atom_Object* object) noexcept {
    const LV2_Atom* property = nullptr;
    lv2_atom_object_get(object, fUrids.patchProperty, &property, 0);
    if (property == nullptr) {
        for (AudioStateValue& state : fAudioStates)
            state.notify = true;
        return;
    }
    if (property->type != fUrids.atomUrid || property->size < sizeof(LV2_URID)) return;
    const int index = stateIndexOf(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
    if (index >= 0) fAudioStates[uint32_t(index)].notify = true;
}

void Lv2PluginInstance::setAudioStateValue(uint32_t index, const char* text, uint32_t length) noexcept {
    AudioStateValue& state = fAudioStates[index];
    std::memcpy(state.text.data(), text, length);
    state.text[length] = '\0';
    state.length = length;
    state.notify = true;
}

// Every run writes a sequence to a connected notify port: the states waiting to be announced, each as a
// patch:Set, as many as fit (the rest wait for the next block).
void Lv2PluginInstance::writeNotifications() noexcept {
    if (fEventsOut == nullptr || !fHaveUrids) return;
    const uint32_t capacity = fEventsOut->atom.size;
    lv2_atom_forge_set_buffer(&fForge, reinterpret_cast<uint8_t*>(fEventsOut), capacity);
    LV2_Atom_Forge_Frame sequence;
    if (lv2_atom_forge_sequence_head(&fForge, &sequence, 0) == 0) return;
    for (uint32_t i = 0; i < fStateCount; ++i) {
        AudioStateValue& state = fAudioStates[i];
        if (!state.notify) continue;
        // Event header, object header, two keys, the URID and the value with its NUL, padded.
        const uint32_t needed = 16 + 16 + 2 * 8 + 16 + 8 + lv2_atom_pad_size(state.length + 1);
        if (fForge.offset + needed > fForge.size) break;
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&fForge, 0);
        lv2_atom_forge_object(&fForge, &object, 0, fUrids.patchSet);
        lv2_atom_forge_key(&fForge, fUrids.patchProperty);
        lv2_atom_forge_urid(&fForge, fStateUrids[i]);
        lv2_atom_forge_key(&fForge, fUrids.patchValue);
        if (lv2StateIsPath(fPlugin, i))
            lv2_atom_forge_path(&fForge, state.text.data(), state.length);
        else
            lv2_atom_forge_string(&fForge, state.text.data(), state.length);
        lv2_atom_forge_pop(&fForge, &object);
        state.notify = false;
    }
    lv2_atom_forge_pop(&fForge, &sequence);
}

LV2_Worker_Status Lv2PluginInstance::work(uint32_t size, const void* data) {
    if (data == nullptr || size < kMessageHeader + 1) return LV2_WORKER_ERR_UNKNOWN;
    uint32_t header[2];
    std::memcpy(header, data, kMessageHeader);
    const uint32_t index = header[0], length = header[1];
    if (index >= fStateCount || length > kLv2MaxStateValue || size < kMessageHeader + length + 1)
        return LV2_WORKER_ERR_UNKNOWN;
    applyState(index, std::string(static_cast<const char*>(data) + kMessageHeader, length));
    return LV2_WORKER_SUCCESS;
}

void Lv2PluginInstance::applyState(uint32_t index, const std::string& value) {
    const std::lock_guard<std::mutex> lock(fStateMutex);
    const String& key = fPlugin.getStateKey(index);
    fPlugin.setState(key.c_str(), value.c_str());
    fStateValues[index] = value;
    // The plug-in says nothing about a file it cannot use; a file that cannot even be read (missing, a
    // folder, no permission) or that is no RIFF/WAVE file at all is named here.
    if (lv2StateIsPath(fPlugin, index) && !value.empty()) {
        FILE* const f = std::fopen(value.c_str(), "rb");
        unsigned char head[12] = {};
        const size_t got = f != nullptr ? std::fread(head, 1, sizeof head, f) : 0;
        const bool readable = f != nullptr && !std::ferror(f);
        if (f != nullptr) std::fclose(f);
        if (!readable)
            d_stderr("state \"%s\": cannot open the file \"%s\"", key.c_str(), value.c_str());
        else if (got < sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
                 std::memcmp(head + 8, "WAVE", 4) != 0)
            d_stderr("state \"%s\": \"%s\" is not a RIFF/WAVE file", key.c_str(), value.c_str());
    }
}

LV2_State_Status Lv2PluginInstance::save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                         const LV2_Feature* const* features) {
    if (!fHaveUrids) return LV2_STATE_ERR_NO_FEATURE;
    const HostPathMapper paths(features);
    std::vector<std::string> values;
    {
        const std::lock_guard<std::mutex> lock(fStateMutex);
        values = fStateValues;
    }
    LV2_State_Status result = LV2_STATE_SUCCESS;
    for (uint32_t i = 0; i < fStateCount; ++i) {
        const std::string& value = values[i];
        LV2_State_Status status;
        if (lv2StateIsPath(fPlugin, i)) {
            // An empty path is not stored (a host may turn it into the state's own folder); restoring finds
            // it missing and takes the default, the empty path.
            if (value.empty()) continue;
            // A path is stored as the host's abstract path, so a moved project still finds its file.
            const std::string abstract = paths.abstractPath(value);
            status = store(handle, fStateUrids[i], abstract.c_str(), abstract.size() + 1, fUrids.atomPath,
                           LV2_STATE_IS_POD);
        } else {
            status = store(handle, fStateUrids[i], value.c_str(), value.size() + 1, fUrids.atomString,
                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        }
        if (status != LV2_STATE_SUCCESS) result = status;
    }
    return result;
}

// A state that is missing, of another type or malformed falls back to its default value, so a host can reset
// the plug-in with an empty state.
LV2_State_Status Lv2PluginInstance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                            const LV2_Feature* const* features) {
    if (!fHaveUrids) return LV2_STATE_ERR_NO_FEATURE;
    const HostPathMapper paths(features);
    for (const uint32_t i : fStateOrder) {
        const bool isPath = lv2StateIsPath(fPlugin, i);
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const void* const data = retrieve(handle, fStateUrids[i], &size, &type, &flags);
        uint32_t length = 0;
        const char* text = nullptr;
        if (data != nullptr && type == (isPath ? fUrids.atomPath : fUrids.atomString) && size <= UINT32_MAX)
            text = textOf(data, uint32_t(size), length);
        if (text == nullptr && data != nullptr)
            d_stderr("state \"%s\": unusable saved value, using the default", fPlugin.getStateKey(i).c_str());

        std::string value = text != nullptr ? std::string(text, length) : fPlugin.getStateDefaultValue(i);
        if (isPath) value = paths.absolutePath(value);
        if (value.size() > kLv2MaxStateValue) {
            d_stderr("state \"%s\": value longer than %u bytes, using the default",
                     fPlugin.getStateKey(i).c_str(), kLv2MaxStateValue);
            value = fPlugin.getStateDefaultValue(i);
        }
        applyState(i, value);
        setAudioStateValue(i, value.c_str(), uint32_t(value.size()));
    }
    return LV2_STATE_SUCCESS;
}

} // namespace DISTRHO
