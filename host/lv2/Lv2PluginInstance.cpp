#include "Lv2PluginInstance.hpp"

#include "ConsoleOutput.hpp"
#include "ExceptionGuard.hpp"
#include "Lv2Ports.hpp"
#include "reverb/PlikDoOdczytu.hpp"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace DISTRHO {

namespace {

constexpr uint32_t kMessageHeader = 8; // state index, value length; then the value and a NUL
constexpr uint32_t kMaxMessage = kMessageHeader + kLv2MaxStateValue + 1;
constexpr uint32_t kMonoPiece = 1024; // frames the mono variant runs at a time (the sides' buffers)
constexpr uint32_t kBufferSize = 1024; // the block size the plug-in object is built with

// The host's state:mapPath for one save or restore; paths pass unchanged when the host gives none. The
// host's strings are freed the way it asks (state:freePath, else free()).
class HostPathMapper {
  public:
    explicit HostPathMapper(const LV2_Feature* const* features)
        : fMapPath(static_cast<const LV2_State_Map_Path*>(lv2Feature(features, LV2_STATE__mapPath))),
          fFreePath(static_cast<const LV2_State_Free_Path*>(lv2Feature(features, LV2_STATE__freePath))) {}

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

// The text of a saved value of `size` bytes: up to a NUL within them, or all of them when they hold none
// (hosts that keep values in counted byte strings hand the text without its NUL). Null when longer than the
// limit.
const char* savedTextOf(const void* body, size_t size, uint32_t& length) noexcept {
    if (body == nullptr) return nullptr;
    const char* const text = static_cast<const char*>(body);
    const void* const end = std::memchr(text, '\0', size);
    const size_t n = end != nullptr ? size_t(static_cast<const char*>(end) - text) : size;
    if (n > kLv2MaxStateValue) return nullptr;
    length = uint32_t(n);
    return text;
}

} // namespace

Lv2PluginInstance::Lv2PluginInstance(double sampleRate, const LV2_URID_Map* map, bool mono)
    : fPlugin(sampleRate, kBufferSize), fMono(mono), fParameterCount(fPlugin.getParameterCount()),
      fStateCount(fPlugin.getStateCount()), fHaveUrids(map != nullptr),
      fControlPorts(fParameterCount, nullptr), fLastControlValues(fParameterCount),
      fAudioStates(new AudioStateValue[fStateCount]), fMessage(kMaxMessage), fStateValues(fStateCount) {
    // Without urid:map (a plain file processor) there are no URIDs: the atom ports and the state interface
    // stay silent, the audio and control ports work as usual.
    fUrids = lv2MapUrids(map);
    for (uint32_t i = 0; i < fStateCount; ++i) {
        fStateUrids.push_back(lv2Map(map, lv2StateUri(fPlugin.getStateKey(i)).c_str()));
        fStateOrder.push_back(i);
        AudioStateValue& state = fAudioStates[i];
        for (StateText& t : state.texts)
            t.bytes.assign(kLv2MaxStateValue + 1, '\0');
        state.handed.store(reinterpret_cast<uintptr_t>(&state.texts[2]));
        const std::string& def = fPlugin.getStateDefaultValue(i);
        fStateValues[i] = def;
        setAudioStateValue(i, def.c_str(), uint32_t(std::min<size_t>(def.size(), kLv2MaxStateValue)));
        fAudioStates[i].notify = false;
    }
    for (uint32_t i = 0; i < fStateCount; ++i) {
        if (fPlugin.getStateKey(i) == "poglos_zrodlo") fSourceState = int(i);
        if (fPlugin.getStateKey(i) == "poglos_wav") fWavState = int(i);
    }
    std::sort(fStateOrder.begin(), fStateOrder.end(),
              [this](uint32_t a, uint32_t b) { return fPlugin.getStateKey(a) < fPlugin.getStateKey(b); });
    for (uint32_t i = 0; i < fParameterCount; ++i)
        fLastControlValues[i] = fPlugin.getParameterValue(i);
    if (fMono)
        for (std::vector<float>& side : fMonoSides)
            side.assign(kMonoPiece, 0.0f);
    if (map != nullptr) lv2_atom_forge_init(&fForge, const_cast<LV2_URID_Map*>(map));

    fWorker = std::make_unique<Lv2OwnWorker>(
        fStateCount, kMaxMessage, [this](const void* data, uint32_t size) { applyMessage(data, size); });
}

Lv2PluginInstance::~Lv2PluginInstance() {
    fWorker.reset();
    if (fPlugin.isActive()) fPlugin.deactivate();
}

void Lv2PluginInstance::connectPort(uint32_t port, void* data) noexcept {
    const uint32_t first = lv2FirstParameterPort(fMono);
    if (fMono && port == kLv2MonoAudioInputPort) {
        fAudioInputs[0] = fAudioInputs[1] = static_cast<const float*>(data);
    } else if (fMono && port == kLv2MonoAudioOutputPort) {
        fAudioOutputs[0] = static_cast<float*>(data);
    } else if (!fMono && port < kLv2AudioOutputPort) {
        fAudioInputs[port - kLv2AudioInputPort] = static_cast<const float*>(data);
    } else if (!fMono && port < first) {
        fAudioOutputs[port - kLv2AudioOutputPort] = static_cast<float*>(data);
    } else if (port < lv2EventsInPort(fParameterCount, fMono)) {
        fControlPorts[port - first] = static_cast<const float*>(data);
    } else if (port == lv2EventsInPort(fParameterCount, fMono)) {
        fEventsIn = static_cast<const LV2_Atom_Sequence*>(data);
    } else if (port == lv2EventsOutPort(fParameterCount, fMono)) {
        fEventsOut = static_cast<LV2_Atom_Sequence*>(data);
    } else if (port == lv2FreeWheelPort(fParameterCount, fMono)) {
        fFreeWheel = static_cast<const float*>(data);
    } else if (port == lv2SourcePort(fParameterCount, fMono)) {
        fSourcePort = static_cast<const float*>(data);
    }
}

// Our own worker thread may be setting a state meanwhile: the plug-in object takes its main-thread calls one
// at a time.
// The plug-in always starts in real time, so that its worker runs when freewheeling ends; a host that
// freewheels already is followed at once.
void Lv2PluginInstance::activate() {
    readControlPorts();
    // Not running: a source chosen on the port is applied here, so the activation prepares it.
    takeHandedStateValues();
    if (fSourceState >= 0 && fWavState >= 0) {
        std::string source, wav;
        {
            const std::lock_guard<std::mutex> lock(fStateMutex);
            source = fStateValues[uint32_t(fSourceState)];
            wav = fStateValues[uint32_t(fWavState)];
        }
        if (const char* word = sourcePortChange(source.data(), uint32_t(source.size()), !wav.empty())) {
            applyState(uint32_t(fSourceState), word);
            setAudioStateValue(uint32_t(fSourceState), word, uint32_t(std::strlen(word)));
        }
    }
    const std::lock_guard<std::mutex> lock(fStateMutex);
    if (fPlugin.isActive()) return;
    fPlugin.setOfflineProcessing(false);
    fPlugin.activate();
    if (freeWheeling()) fPlugin.switchOfflineProcessing(true);
}

void Lv2PluginInstance::deactivate() {
    const std::lock_guard<std::mutex> lock(fStateMutex);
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
    DISTRHO_THREAD_ROLE_SCOPE(fPlugin.audioThreadRole()); // the whole callback, its patch messages too
    const bool offline = freeWheeling();
    if (offline != fPlugin.isOfflineProcessing() && fPlugin.isActive())
        guardedAudioCall(false, [&] {
            fPlugin.switchOfflineProcessing(offline);
            return true;
        });
    readControlPorts();
    takeHandedStateValues();
    readSourcePort();
    if (fEventsIn != nullptr && fHaveUrids) readEvents();
    if (fMono) {
        if (fAudioInputs[0] != nullptr && fAudioOutputs[0] != nullptr) {
            const bool ran = guardedAudioCall(false, [&] {
                runMono(frames);
                return true;
            });
            if (!ran) std::fill(fAudioOutputs[0], fAudioOutputs[0] + frames, 0.0f);
        }
    } else if (fAudioInputs[0] != nullptr && fAudioInputs[1] != nullptr && fAudioOutputs[0] != nullptr &&
               fAudioOutputs[1] != nullptr) {
        const float* inputs[2] = {fAudioInputs[0], fAudioInputs[1]};
        float* outputs[2] = {fAudioOutputs[0], fAudioOutputs[1]};
        // Only an activation here (a host that never activated) can throw: out of memory. Silence then.
        const bool ran = guardedAudioCall(false, [&] {
            fPlugin.run(inputs, outputs, frames);
            return true;
        });
        if (!ran) {
            std::fill(outputs[0], outputs[0] + frames, 0.0f);
            std::fill(outputs[1], outputs[1] + frames, 0.0f);
        }
    }
    writeNotifications();
}

// The one input feeds both sides of the chain; the output is the mean of its two sides, 0.5f * (l + r) in
// float, as the renderer's --mono computes it. Pieces of a block are as one block to the plug-in (changes
// apply at block starts only). The input is read for a piece before its output is written, so a host may
// give one buffer for both.
void Lv2PluginInstance::runMono(uint32_t frames) {
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(frames - done, kMonoPiece);
        const float* inputs[2] = {fAudioInputs[0] + done, fAudioInputs[0] + done};
        float* sides[2] = {fMonoSides[0].data(), fMonoSides[1].data()};
        fPlugin.run(inputs, sides, n);
        float* const out = fAudioOutputs[0] + done;
        for (uint32_t i = 0; i < n; ++i)
            out[i] = 0.5f * (sides[0][i] + sides[1][i]);
        done += n;
    }
}

void Lv2PluginInstance::readEvents() noexcept {
    LV2_ATOM_SEQUENCE_FOREACH(fEventsIn, event) {
        if (!lv2IsObject(event->body, fUrids)) continue;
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
    LV2_URID property = 0;
    const LV2_Atom* value = nullptr;
    if (!lv2ReadPatchSet(object, fUrids, property, value)) return;
    const int index = stateIndexOf(property);
    if (index < 0) return;
    const LV2_URID wanted = lv2StateIsPath(fPlugin, uint32_t(index)) ? fUrids.atomPath : fUrids.atomString;
    if (value->type != wanted) return;
    uint32_t length = 0;
    const char* const text = lv2TextOf(value, length);
    if (text == nullptr || length > kLv2MaxStateValue) return;
    setStateFromAudio(uint32_t(index), text, length);
}

// Offline (freewheeling) the value is applied here; in real time it goes to the worker. The audio thread's
// copy follows once it is on its way.
void Lv2PluginInstance::setStateFromAudio(uint32_t index, const char* text, uint32_t length) noexcept {
    if (fPlugin.isOfflineProcessing()) {
        if (applyStateNow(index, text, length)) setAudioStateValue(index, text, length);
        return;
    }
    const uint32_t header[2] = {index, length};
    std::memcpy(fMessage.data(), header, kMessageHeader);
    std::memcpy(fMessage.data() + kMessageHeader, text, length);
    fMessage[kMessageHeader + length] = 0;
    if (fWorker->post(index, fMessage.data(), kMessageHeader + length + 1))
        setAudioStateValue(index, text, length);
}

// The reverb source port, read at a block start (and at activation). The port's value is the host's: the
// plug-in cannot write it. So a change of the port sets the state "poglos_zrodlo"; a change of the state
// (patch:Set from the editor or the host, a restore) is announced on the notify port, and the editor writes
// the port to match. The port counts only when it changes, compared bit for bit with the last value seen,
// and a value that names the source already chosen changes nothing: the editor's echo of an announcement
// sets nothing again, so nothing goes round in circles. A patch:Set in the same block comes after the port
// and wins. After a restore the port's current value is taken as seen, not applied: the restored state wins
// over a port the host has not brought in step (sessions that never held the port).
// Returns the word to set, or null.
const char* Lv2PluginInstance::sourcePortChange(const char* currentSource, uint32_t currentLength,
                                                bool haveFile) noexcept {
    if (fSourcePort == nullptr || fSourceState < 0) return nullptr;
    const float value = *fSourcePort;
    const bool adopt = fAdoptSourcePort.exchange(false);
    if (adopt || std::memcmp(&value, &fLastSourcePort, sizeof value) == 0) {
        fLastSourcePort = value;
        return nullptr;
    }
    fLastSourcePort = value;
    const char* const word = lv2SourceWord(value);
    if (word == nullptr) return nullptr;
    if (lv2SourcePortValue(std::string_view(currentSource, currentLength), haveFile) ==
        lv2SourcePortValue(word, haveFile))
        return nullptr;
    return word;
}

void Lv2PluginInstance::readSourcePort() noexcept {
    if (fSourceState < 0 || fWavState < 0) return;
    const StateText& source = *fAudioStates[uint32_t(fSourceState)].current;
    const bool haveFile = fAudioStates[uint32_t(fWavState)].current->length > 0;
    if (const char* word = sourcePortChange(source.bytes.data(), source.length, haveFile))
        setStateFromAudio(uint32_t(fSourceState), word, uint32_t(std::strlen(word)));
}

// patch:Get of one state answers that state; without a property it answers every state.
void Lv2PluginInstance::readPatchGet(const LV2_Atom_Object* object) noexcept {
    const LV2_Atom* property = nullptr;
    lv2_atom_object_get(object, fUrids.patchProperty, &property, 0);
    if (property == nullptr) {
        for (uint32_t i = 0; i < fStateCount; ++i)
            fAudioStates[i].notify = true;
        return;
    }
    if (property->type != fUrids.atomUrid || property->size < sizeof(LV2_URID)) return;
    const int index = stateIndexOf(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
    if (index >= 0) fAudioStates[uint32_t(index)].notify = true;
}

void Lv2PluginInstance::setAudioStateValue(uint32_t index, const char* text, uint32_t length) noexcept {
    AudioStateValue& state = fAudioStates[index];
    std::memcpy(state.current->bytes.data(), text, length);
    state.current->bytes[length] = '\0';
    state.current->length = length;
    state.notify = true;
}

void Lv2PluginInstance::handAudioStateValue(uint32_t index, const std::string& value) noexcept {
    AudioStateValue& state = fAudioStates[index];
    const uint32_t length = uint32_t(std::min<size_t>(value.size(), kLv2MaxStateValue));
    std::memcpy(state.spare->bytes.data(), value.data(), length);
    state.spare->bytes[length] = '\0';
    state.spare->length = length;
    const uintptr_t previous =
        state.handed.exchange(reinterpret_cast<uintptr_t>(state.spare) | 1u, std::memory_order_acq_rel);
    state.spare = reinterpret_cast<StateText*>(previous & ~uintptr_t(1));
}

void Lv2PluginInstance::takeHandedStateValues() noexcept {
    for (uint32_t i = 0; i < fStateCount; ++i) {
        AudioStateValue& state = fAudioStates[i];
        if ((state.handed.load(std::memory_order_relaxed) & 1u) == 0) continue;
        const uintptr_t handed =
            state.handed.exchange(reinterpret_cast<uintptr_t>(state.current), std::memory_order_acq_rel);
        state.current = reinterpret_cast<StateText*>(handed & ~uintptr_t(1));
        state.notify = true;
    }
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
        const uint32_t needed = 16 + 16 + 2 * 8 + 16 + 8 + lv2_atom_pad_size(state.current->length + 1);
        if (fForge.offset + needed > fForge.size) break;
        lv2_atom_forge_frame_time(&fForge, 0);
        lv2ForgePatchSet(fForge, fUrids, fStateUrids[i], lv2StateIsPath(fPlugin, i),
                         state.current->bytes.data(), state.current->length);
        state.notify = false;
    }
    lv2_atom_forge_pop(&fForge, &sequence);
}

bool Lv2PluginInstance::applyMessage(const void* data, uint32_t size) {
    if (data == nullptr || size < kMessageHeader + 1) return false;
    uint32_t header[2];
    std::memcpy(header, data, kMessageHeader);
    const uint32_t index = header[0], length = header[1];
    if (index >= fStateCount || length > kLv2MaxStateValue || size < kMessageHeader + length + 1) return false;
    applyState(index, std::string(static_cast<const char*>(data) + kMessageHeader, length));
    return true;
}

// The worker's longest job is one file read and resampled; a save or restore that still finds it busy after
// this long goes on with the states as they are.
void Lv2PluginInstance::settleWorker() {
    constexpr double kSettleSeconds = 30.0;
    if (!fWorker->waitUntilHandled(kSettleSeconds))
        d_stderr("the worker is still applying a state; going on without it");
}

bool Lv2PluginInstance::applyStateNow(uint32_t index, const char* text, uint32_t length) noexcept {
    return guardedAudioCall(false, [&] {
        applyState(index, std::string(text, length));
        return true;
    });
}

void Lv2PluginInstance::applyState(uint32_t index, const std::string& value) {
    const std::lock_guard<std::mutex> lock(fStateMutex);
    const String& key = fPlugin.getStateKey(index);
    fPlugin.setState(key.c_str(), value.c_str());
    fStateValues[index] = value;
    // The plug-in says nothing about a file it cannot use; a file that cannot even be read (missing, a
    // folder, a FIFO or device, no permission) or that is no RIFF/WAVE file at all is named here. Opened as
    // the plug-in opens it: a FIFO or device is refused at once, never waited on.
    if (lv2StateIsPath(fPlugin, index) && !value.empty()) {
        PlikDoOdczytu file;
        unsigned char head[12] = {};
        const bool readable = file.otworz(value.c_str());
        const size_t got = readable ? file.czytaj(head, sizeof head) : 0;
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
    settleWorker();
    const HostPathMapper paths(features);
    std::vector<std::string> values;
    {
        const std::lock_guard<std::mutex> lock(fStateMutex);
        values = fStateValues;
    }
    // Every state is stored, so that restoring this state gives back exactly these values (a state missing
    // from a restore keeps its value).
    LV2_State_Status result = LV2_STATE_SUCCESS;
    for (uint32_t i = 0; i < fStateCount; ++i) {
        const std::string& value = values[i];
        LV2_State_Status status;
        if (lv2StateIsPath(fPlugin, i) && !value.empty()) {
            // A path is stored as the host's abstract path, so a moved project still finds its file.
            const std::string abstract = paths.abstractPath(value);
            status = store(handle, fStateUrids[i], abstract.c_str(), abstract.size() + 1, fUrids.atomPath,
                           LV2_STATE_IS_POD);
        } else {
            // Text, and "no file" as an empty text: an empty atom:Path would be written by a host as a
            // relative URI and read back as the state's own file.
            status = store(handle, fStateUrids[i], value.c_str(), value.size() + 1, fUrids.atomString,
                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        }
        if (status != LV2_STATE_SUCCESS) result = status;
    }
    return result;
}

// Restoring applies the states the map holds; a value of another type or malformed falls back to its
// default. A state the map lacks keeps its value: a preset that sets only the reverb source leaves the
// user's file alone. A map that holds none of the states (the host's reset with an empty map) returns both to
// their defaults.
LV2_State_Status Lv2PluginInstance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                            const LV2_Feature* const* features) {
    if (!fHaveUrids) return LV2_STATE_ERR_NO_FEATURE;
    settleWorker();
    const HostPathMapper paths(features);
    struct Retrieved {
        const void* data = nullptr;
        size_t size = 0;
        uint32_t type = 0;
    };
    std::vector<Retrieved> retrieved(fStateCount);
    bool anyState = false;
    for (uint32_t i = 0; i < fStateCount; ++i) {
        uint32_t flags = 0;
        Retrieved& r = retrieved[i];
        r.data = retrieve(handle, fStateUrids[i], &r.size, &r.type, &flags);
        anyState = anyState || r.data != nullptr;
    }
    for (const uint32_t i : fStateOrder) {
        const Retrieved& r = retrieved[i];
        if (r.data == nullptr && anyState) continue;
        const bool isPath = lv2StateIsPath(fPlugin, i);
        uint32_t length = 0;
        const char* text = nullptr;
        if (r.data != nullptr) {
            if (r.type == (isPath ? fUrids.atomPath : fUrids.atomString))
                text = savedTextOf(r.data, r.size, length);
            else if (isPath && r.type == fUrids.atomString &&
                     savedTextOf(r.data, r.size, length) != nullptr && length == 0)
                text = static_cast<const char*>(r.data); // "no file", as saved
        }
        if (text == nullptr && r.data != nullptr)
            d_stderr("state \"%s\": unusable saved value, using the default", fPlugin.getStateKey(i).c_str());

        std::string value = text != nullptr ? std::string(text, length) : fPlugin.getStateDefaultValue(i);
        if (isPath) value = paths.absolutePath(value);
        if (value.size() > kLv2MaxStateValue) {
            d_stderr("state \"%s\": value longer than %u bytes, using the default",
                     fPlugin.getStateKey(i).c_str(), kLv2MaxStateValue);
            value = fPlugin.getStateDefaultValue(i);
        }
        applyState(i, value);
        handAudioStateValue(i, value);
    }
    fAdoptSourcePort.store(true);
    return LV2_STATE_SUCCESS;
}

} // namespace DISTRHO
