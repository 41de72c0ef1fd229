/*
 * Runs an audio plugin in-process as an LV2 host would, so that tests can drive it and read back
 * its answers. The constructor loads the library, builds one instance and ties its control and
 * event ports to buffers owned by this object; the audio ports are tied anew for each block. Patch
 * messages collect as ready-made atom bytes until the next block packs them into the input
 * sequence, then the plugin runs and its replies are decoded into a growing list. The one URI
 * table behind map and unmap serves the features, the events and the state calls alike, so ids
 * agree across all of them. A test calls activate before the first block; the destructor
 * deactivates if that is still due.
 */
#include "Lv2TestHost.hpp"

#include "OpisParametru.hpp"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

namespace {

// Size of each event buffer, input and output. The buffers are vectors of 64-bit words, 32768 / 8
// = 4096 of them, which gives atoms their 8-byte alignment.
constexpr uint32_t kEventBytes = 32768;

// Native byte order, since atoms are read in place as C structs.
void append32(std::string& b, uint32_t v) {
    b.append(reinterpret_cast<const char*>(&v), 4);
}

// Pads the length of the whole string, so what was appended last must have started on a multiple
// of 8 for the result to be aligned.
void pad8(std::string& b) {
    while (b.size() % 8 != 0)
        b += '\0';
}

// Uses malloc because freePath releases the result with free; the NUL is copied too.
char* copyOf(const std::string& text) {
    char* const p = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// The control inputs after the two atom ports, in port order.
const char* const kExtraControls[] = {"freewheel", "zrodlo"};
constexpr uint32_t kExtraControlCount = sizeof kExtraControls / sizeof kExtraControls[0];

} // namespace

Lv2TestHost::Lv2TestHost(double rate, bool worker, const std::string& project, bool mono)
    : fProject(project), fControls(liczbaParametrow + kExtraControlCount), fEventsIn(kEventBytes / 8),
      fEventsOut(kEventBytes / 8) {
    fMono = mono;
    fLibrary = dlopen(TEMBRIO_LV2_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (fLibrary == nullptr) throw std::runtime_error(dlerror());
    const auto entry =
        reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(fLibrary, "lv2_descriptor"));
    if (entry == nullptr) throw std::runtime_error("no lv2_descriptor");
    // Descriptor 0 is the stereo variant, 1 the mono one.
    fDescriptor = entry(mono ? 1 : 0);

    // These structs hold this and pointers to one another, and the plugin may keep them, so the
    // host must stay at one address while the instance lives.
    fMap = LV2_URID_Map{this, mapUri};
    fSchedule = LV2_Worker_Schedule{this, scheduleWork};
    fMapPath = LV2_State_Map_Path{this, abstractPath, absolutePath};
    fFreePath = LV2_State_Free_Path{this, freePath};
    fMapFeature = LV2_Feature{LV2_URID__map, &fMap};
    fScheduleFeature = LV2_Feature{LV2_WORKER__schedule, &fSchedule};
    fMapPathFeature = LV2_Feature{LV2_STATE__mapPath, &fMapPath};
    fFreePathFeature = LV2_Feature{LV2_STATE__freePath, &fFreePath};
    fFeatures.push_back(&fMapFeature);
    if (worker) fFeatures.push_back(&fScheduleFeature);
    // scheduleWork refuses a job rather than grow these. Nothing here empties them, so the room
    // has to last for the host's whole life.
    fWorkBytes.reserve(1 << 16);
    fWorkSizes.reserve(64);
    // The feature array ends with a null pointer, so this must come after the last feature.
    fFeatures.push_back(nullptr);

    fInstance = fDescriptor->instantiate(fDescriptor, rate, TEMBRIO_LV2_BUNDLE, fFeatures.data());
    if (fInstance == nullptr) throw std::runtime_error("instantiate failed");
    // The plugin reads the controls straight from fControls, so that vector must not be resized
    // after this point.
    for (uint32_t i = 0; i < liczbaParametrow; ++i) {
        fControls[i] = opisyParametrow[i].domyslna;
        fDescriptor->connect_port(fInstance, parameterPort() + i, &fControls[i]);
    }
    fDescriptor->connect_port(fInstance, parameterPort() + liczbaParametrow, fEventsIn.data());
    fDescriptor->connect_port(fInstance, parameterPort() + liczbaParametrow + 1, fEventsOut.data());
    // These controls have no default from the table and start at 0, the vector's initial value.
    for (uint32_t i = 0; i < kExtraControlCount; ++i)
        fDescriptor->connect_port(fInstance, parameterPort() + liczbaParametrow + 2 + i,
                                  &fControls[liczbaParametrow + i]);
}

// The order matters: cleanup follows deactivate, and the library closes last because the
// descriptor and its functions live in it.
Lv2TestHost::~Lv2TestHost() {
    if (fActive) deactivate();
    if (fInstance != nullptr) fDescriptor->cleanup(fInstance);
    if (fLibrary != nullptr) dlclose(fLibrary);
}

// Ids count from 1 in order of first use, because 0 means "not mapped" in LV2. The URI is pushed
// first so that the new size is its id: the first URI gets 1 and sits at index 0.
LV2_URID Lv2TestHost::map(const std::string& uri) {
    const auto found = fUrids.find(uri);
    if (found != fUrids.end()) return found->second;
    fUris.push_back(uri);
    return fUrids[uri] = LV2_URID(fUris.size());
}

// Id 0 and ids not handed out yet give an empty string.
std::string Lv2TestHost::unmap(LV2_URID urid) const {
    return urid >= 1 && urid <= fUris.size() ? fUris[urid - 1] : std::string();
}

LV2_URID Lv2TestHost::mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<Lv2TestHost*>(handle)->map(uri);
}

LV2_Worker_Status Lv2TestHost::scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                            const void* data) {
    // Into room reserved beforehand, so the host's side allocates nothing on the audio thread either.
    auto* const host = static_cast<Lv2TestHost*>(handle);
    // Both limits are checked before anything is stored, so a refused job leaves no trace. With a
    // capacity of 65536 and 65000 bytes held, a job of 600 is refused.
    if (host->fWorkBytes.size() + size > host->fWorkBytes.capacity() ||
        host->fWorkSizes.size() == host->fWorkSizes.capacity())
        return LV2_WORKER_ERR_NO_SPACE;
    // Success means recorded, not executed: the job's bytes are kept and its work is not run here.
    host->fWorkBytes.append(static_cast<const char*>(data), size);
    host->fWorkSizes.push_back(size);
    return LV2_WORKER_SUCCESS;
}

// Paths inside the project folder become relative to it; others stay as they are.
char* Lv2TestHost::abstractPath(LV2_State_Map_Path_Handle handle, const char* path) {
    // The slash keeps sibling folders out: with project /tmp/p, /tmp/p/a.wav becomes a.wav, while
    // /tmp/p2/a.wav stays whole.
    const std::string prefix = static_cast<Lv2TestHost*>(handle)->fProject + "/";
    const std::string p = path;
    return copyOf(p.compare(0, prefix.size(), prefix) == 0 ? p.substr(prefix.size()) : p);
}

// The reverse of abstractPath: a path starting with a slash passes unchanged, anything else is put
// under the project folder.
char* Lv2TestHost::absolutePath(LV2_State_Map_Path_Handle handle, const char* path) {
    const std::string p = path;
    return copyOf(!p.empty() && p[0] == '/' ? p : static_cast<Lv2TestHost*>(handle)->fProject + "/" + p);
}

void Lv2TestHost::freePath(LV2_State_Free_Path_Handle, char* path) {
    std::free(path);
}

// Writes into the memory the port is connected to, so the plugin sees the value at its next run.
// The extra controls are tried first, as they are not in the parameter table.
void Lv2TestHost::setControl(const std::string& symbol, float value) {
    for (uint32_t i = 0; i < kExtraControlCount; ++i)
        if (symbol == kExtraControls[i]) {
            fControls[liczbaParametrow + i] = value;
            return;
        }
    const int i = indeksParametru(symbol.c_str());
    if (i < 0) throw std::runtime_error("unknown symbol " + symbol);
    fControls[uint32_t(i)] = value;
}

void Lv2TestHost::activate() {
    fDescriptor->activate(fInstance);
    fActive = true;
}

void Lv2TestHost::deactivate() {
    fDescriptor->deactivate(fInstance);
    fActive = false;
}

// One property of an object body: key, context 0, then the value atom, padded.
void Lv2TestHost::appendProperty(std::string& body, const std::string& key, const std::string& type,
                                 const std::string& bytes) {
    // The size field holds the value's own length, without padding. A 4-byte URID takes 16 bytes
    // of header and 4 of value, is padded from 20 to 24, and its size still says 4.
    append32(body, map(key));
    append32(body, 0);
    append32(body, uint32_t(bytes.size()));
    append32(body, map(type));
    body += bytes;
    pad8(body);
}

void Lv2TestHost::queueObject(const std::string& otype, const std::string& properties) {
    std::string object;
    // The size leaves out the 8-byte atom header but counts the id and the type that follow it,
    // hence the 8. An object without properties has size 8 and takes 16 bytes.
    append32(object, uint32_t(8 + properties.size()));
    append32(object, map(LV2_ATOM__Object));
    append32(object, 0);
    append32(object, map(otype));
    fQueued.push_back(object + properties);
}

std::string Lv2TestHost::uridBytes(const std::string& uri) {
    std::string b;
    append32(b, map(uri));
    return b;
}

void Lv2TestHost::queuePatchSet(const std::string& property, const std::string& type,
                                const std::string& bytes) {
    std::string body;
    appendProperty(body, LV2_PATCH__property, LV2_ATOM__URID, uridBytes(property));
    appendProperty(body, LV2_PATCH__value, type, bytes);
    queueObject(LV2_PATCH__Set, body);
}

void Lv2TestHost::queuePatchGet(const std::string& property) {
    std::string body;
    // An empty property queues a Get whose body names no property.
    if (!property.empty()) appendProperty(body, LV2_PATCH__property, LV2_ATOM__URID, uridBytes(property));
    queueObject(LV2_PATCH__Get, body);
}

void Lv2TestHost::runBlock(const float* left, const float* right, float* outLeft, float* outRight,
                           uint32_t frames) {
    prepareBlock(left, right, outLeft, outRight);
    runPrepared(frames);
    // Must come before the next prepareBlock, which overwrites the header of the output buffer.
    readNotifications();
}

void Lv2TestHost::prepareBlock(const float* left, const float* right, float* outLeft, float* outRight) {
    // The input sequence: header, then each queued object at frame 0.
    std::string sequence;
    // A placeholder for the size, filled in once all events are appended. After the type come the
    // unit, 0 for frames, and a padding word.
    append32(sequence, 0);
    append32(sequence, map(LV2_ATOM__Sequence));
    append32(sequence, 0);
    append32(sequence, 0);
    for (const std::string& object : fQueued) {
        // The event's time stamp, 8 zero bytes for frame 0. Each event is padded so that the next
        // starts aligned.
        sequence.append(8, '\0');
        sequence += object;
        pad8(sequence);
    }
    // Cleared before the size check, so messages that do not fit are dropped and do not return
    // with the next block.
    fQueued.clear();
    if (sequence.size() > kEventBytes) throw std::runtime_error("events do not fit");
    // The atom's size excludes its own 8 bytes. With no events it is 16 - 8 = 8; one Get without a
    // property adds 8 + 16 and makes it 32.
    const uint32_t bodySize = uint32_t(sequence.size() - 8);
    std::memcpy(&sequence[0], &bodySize, 4);
    std::memcpy(fEventsIn.data(), sequence.data(), sequence.size());

    // By LV2 convention the host announces the room for output as a Chunk, here 32760 bytes, and
    // the plugin overwrites it with its sequence. This has to be renewed before each run.
    auto* const out = reinterpret_cast<LV2_Atom*>(fEventsOut.data());
    out->size = kEventBytes - sizeof(LV2_Atom);
    out->type = map(LV2_ATOM__Chunk);

    if (fMono) { // the one input and output: the left ones
        fDescriptor->connect_port(fInstance, 0, const_cast<float*>(left));
        fDescriptor->connect_port(fInstance, 1, outLeft);
        return;
    }
    // connect_port takes a plain void pointer for inputs as well, hence the casts.
    fDescriptor->connect_port(fInstance, 0, const_cast<float*>(left));
    fDescriptor->connect_port(fInstance, 1, const_cast<float*>(right));
    fDescriptor->connect_port(fInstance, 2, outLeft);
    fDescriptor->connect_port(fInstance, 3, outRight);
}

// Nothing but the plugin's run, so whatever a test measures around this call is the plugin's own
// doing.
void Lv2TestHost::runPrepared(uint32_t frames) {
    fDescriptor->run(fInstance, frames);
}

void Lv2TestHost::readNotifications() {
    const auto* const sequence = reinterpret_cast<const LV2_Atom_Sequence*>(fEventsOut.data());
    // Still a Chunk when the plugin wrote no sequence: there is nothing to read.
    if (sequence->atom.type != map(LV2_ATOM__Sequence)) return;
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
        if (event->body.type != map(LV2_ATOM__Object)) continue;
        const auto* const object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype != map(LV2_PATCH__Set)) continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // A key absent from the object leaves its pointer null; the closing 0 ends the argument
        // list.
        lv2_atom_object_get(object, map(LV2_PATCH__property), &property, map(LV2_PATCH__value), &value, 0);
        if (property == nullptr || value == nullptr) continue;
        const char* const text = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
        // The value is kept as text up to its first NUL, or to its full size if it has none.
        // Entries pile up over blocks, as nothing here clears the list.
        fNotifications.push_back(Notification{unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body),
                                              unmap(value->type),
                                              std::string(text, strnlen(text, value->size))});
    }
}

render::Sygnal Lv2TestHost::process(const render::Sygnal& input, uint32_t block) {
    render::Sygnal output;
    output.czestotliwosc = input.czestotliwosc;
    // The shorter side sets the length.
    const size_t n = std::min(input.lewy.size(), input.prawy.size());
    output.lewy.assign(n, 0.0f);
    output.prawy.assign(n, 0.0f);
    // The block size must be above 0 or the loop would not advance. The last block may be short:
    // 1000 frames in blocks of 512 run as 512 and 488.
    for (size_t done = 0; done < n; done += block) {
        const uint32_t frames = uint32_t(std::min<size_t>(block, n - done));
        runBlock(input.lewy.data() + done, input.prawy.data() + done, output.lewy.data() + done,
                 output.prawy.data() + done, frames);
    }
    if (fMono) {
        // The mono variant writes the left side alone; the right is still all zeros here.
        output.prawy = output.lewy;
        output.mono = true;
    }
    return output;
}

// The pointers refer to members of this host. Without a project folder the list holds just the
// closing null.
std::vector<const LV2_Feature*> Lv2TestHost::stateFeatures() {
    std::vector<const LV2_Feature*> features;
    if (!fProject.empty()) {
        features.push_back(&fMapPathFeature);
        features.push_back(&fFreePathFeature);
    }
    features.push_back(nullptr);
    return features;
}

Lv2TestHost::SavedState Lv2TestHost::save() {
    const auto* const state =
        static_cast<const LV2_State_Interface*>(fDescriptor->extension_data(LV2_STATE__interface));
    struct Context {
        Lv2TestHost* host;
        SavedState saved;
    } context{this, {}};
    // The lambda captures nothing, so it converts to the C callback type; the context comes
    // through the handle instead.
    const auto store = [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                          uint32_t type, uint32_t) {
        auto* const c = static_cast<Context*>(handle);
        // Ids are turned back into URIs, so the result can be restored into another host whose ids
        // differ. A key stored twice keeps its last value.
        c->saved[c->host->unmap(key)] =
            Property{c->host->unmap(type), std::string(static_cast<const char*>(value), size)};
        return LV2_STATE_SUCCESS;
    };
    const std::vector<const LV2_Feature*> features = stateFeatures();
    state->save(fInstance, store, &context, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    return context.saved;
}

LV2_State_Status Lv2TestHost::restore(const SavedState& saved) {
    const auto* const state =
        static_cast<const LV2_State_Interface*>(fDescriptor->extension_data(LV2_STATE__interface));
    struct Context {
        Lv2TestHost* host;
        const SavedState* saved;
    } context{this, &saved};
    const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags) -> const void* {
        auto* const c = static_cast<Context*>(handle);
        const auto found = c->saved->find(c->host->unmap(key));
        // Null tells the plugin that the key was not saved; size, type and flags are then left
        // unwritten.
        if (found == c->saved->end()) return nullptr;
        *size = found->second.bytes.size();
        *type = c->host->map(found->second.type);
        *flags = LV2_STATE_IS_POD;
        // Points into the caller's saved state, not a copy, so it is valid while that map is
        // unchanged.
        return found->second.bytes.data();
    };
    const std::vector<const LV2_Feature*> features = stateFeatures();
    return state->restore(fInstance, retrieve, &context, 0, features.data());
}
