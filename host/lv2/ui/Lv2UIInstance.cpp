#include "Lv2UIInstance.hpp"

#include "ConsoleOutput.hpp"
#include "host/lv2/Lv2Ports.hpp"
#include "plugin/OpisParametru.hpp"
#include "plugin/OpisStanu.hpp"

#include <lv2/atom/util.h>

#include <cstdio>
#include <cstring>

namespace DISTRHO {

namespace {


} // namespace

Lv2UIInstance::Lv2UIInstance(const Host& host, double scaleFactor, double sampleRate, bool mono)
    : host_(host), mono_(mono), message_(64 + 2 * (kLv2MaxStateValue + 1)) {
    const LV2_URID_Map* const map = host_.map;
    urids_ = lv2MapUrids(map);
    // The plug-in's tables name the states, their URIs and types, and the parameter count.
    parameterCount_ = liczbaParametrow;
    for (const OpisStanu& opis : opisyStanow)
        states_.push_back(StateInfo{opis.klucz, lv2Map(map, lv2StateUri(opis.klucz).c_str()),
                                    lv2StateIsPath(opis.wskazowki)});
    lv2_atom_forge_init(&forge_, const_cast<LV2_URID_Map*>(map));
    buildEditor(scaleFactor, sampleRate);
}

// The window goes before the run loop that drives it.
Lv2UIInstance::~Lv2UIInstance() {
    closeWindow();
}

bool Lv2UIInstance::open(uintptr_t parent) {
    if (!openWindow(parent, &loop_)) return false;
    embedded_ = true;
    tellHostSize(exporter().getWidth(), exporter().getHeight());
    requestStates();
    return true;
}

bool Lv2UIInstance::show() {
    if (embedded_) return true;
    if (window() != nullptr && !window()->closeRequested()) return true;
    // A closed window is made anew: a window manager may have forgotten where it was anyway.
    const bool first = window() == nullptr && !shownBefore_;
    if (!openTopLevelWindow(mono_ ? "Tembrio (mono)" : "Tembrio", &loop_)) return false;
    shownBefore_ = true;
    if (first) requestStates();
    return true;
}

void Lv2UIInstance::hide() {
    if (!embedded_) closeWindow();
}

uintptr_t Lv2UIInstance::widget() const {
    return window() != nullptr ? window()->getNativeHandle() : 0;
}

int Lv2UIInstance::idle() {
    DISTRHO_THREAD_ASSERT(onEditorThread());
    loop_.idle();
    return window() != nullptr && window()->closeRequested() ? 1 : 0;
}

void Lv2UIInstance::tellHostSize(uint32_t width, uint32_t height) {
    if (host_.resize != nullptr) host_.resize->ui_resize(host_.resize->handle, int(width), int(height));
}

// ---- from the host ----

void Lv2UIInstance::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    DISTRHO_THREAD_ASSERT(onEditorThread());
    if (buffer == nullptr) return;
    if (format == 0) {
        if (port == lv2SourcePort(parameterCount_, mono_) && size == sizeof(float)) {
            std::memcpy(&sourcePort_, buffer, sizeof sourcePort_);
            return;
        }
        if (port < lv2FirstParameterPort(mono_) || port >= lv2EventsInPort(parameterCount_, mono_) ||
            size != sizeof(float))
            return;
        float value;
        std::memcpy(&value, buffer, sizeof value);
        exporter().parameterChanged(port - lv2FirstParameterPort(mono_), value);
        return;
    }
    if (format == urids_.atomEventTransfer && port == lv2EventsOutPort(parameterCount_, mono_) &&
        size >= sizeof(LV2_Atom))
        readAtom(static_cast<const LV2_Atom*>(buffer), size);
}

// A patch:Set of one of the states with a value of its type becomes the editor's stateChanged.
void Lv2UIInstance::readAtom(const LV2_Atom* atom, uint32_t size) {
    if (!lv2IsObject(*atom, urids_)) return;
    if (atom->size > size - sizeof(LV2_Atom) || atom->size < sizeof(LV2_Atom_Object_Body)) return;
    const auto* const object = reinterpret_cast<const LV2_Atom_Object*>(atom);
    if (object->body.otype != urids_.patchSet) return;
    LV2_URID key = 0;
    const LV2_Atom* value = nullptr;
    if (!lv2ReadPatchSet(object, urids_, key, value)) return;
    for (const StateInfo& state : states_) {
        if (state.urid != key) continue;
        if (value->type != (state.isPath ? urids_.atomPath : urids_.atomString)) return;
        uint32_t length = 0;
        const char* const text = lv2TextOf(value, length);
        if (text == nullptr) return;
        exporter().stateChanged(state.key.c_str(), text);
        if (state.key == "poglos_zrodlo") {
            source_ = text;
            sourceKnown_ = true;
        } else if (state.key == "poglos_wav") {
            file_ = text;
        }
        matchSourcePort();
        return;
    }
}

// The plug-in cannot write its input port: the editor does, with the source the plug-in announced. The
// plug-in takes a port value that names its current source as no change, so this write comes back to
// nothing.
void Lv2UIInstance::matchSourcePort() {
    if (!sourceKnown_) return;
    const float value = lv2SourcePortValue(source_, !file_.empty());
    if (value == sourcePort_) return;
    sourcePort_ = value;
    host_.write(host_.controller, lv2SourcePort(parameterCount_, mono_), sizeof value, 0, &value);
}

// ---- to the host ----

void Lv2UIInstance::writeMessage() {
    const auto* const atom = reinterpret_cast<const LV2_Atom*>(message_.data());
    host_.write(host_.controller, lv2EventsInPort(parameterCount_, mono_),
                uint32_t(lv2_atom_total_size(atom)), urids_.atomEventTransfer, atom);
}

void Lv2UIInstance::requestStates() {
    lv2_atom_forge_set_buffer(&forge_, message_.data(), message_.size());
    LV2_Atom_Forge_Frame frame;
    if (lv2_atom_forge_object(&forge_, &frame, 0, urids_.patchGet) == 0) return;
    lv2_atom_forge_pop(&forge_, &frame);
    writeMessage();
}

void Lv2UIInstance::editParameter(uint32_t index, bool started) {
    if (index >= parameterCount_ || host_.touch == nullptr) return;
    host_.touch->touch(host_.touch->handle, lv2FirstParameterPort(mono_) + index, started);
}

void Lv2UIInstance::setParameterValue(uint32_t index, float value) {
    if (index >= parameterCount_) return;
    host_.write(host_.controller, lv2FirstParameterPort(mono_) + index, sizeof value, 0, &value);
}

// patch:Set of the state's URI to the value, as a path or a string as the plug-in declares it. A key that
// is not a state, or a value too long for the plug-in to take, is not sent.
void Lv2UIInstance::setState(const char* key, const char* value) {
    DISTRHO_SAFE_ASSERT_RETURN(key != nullptr, );
    if (value == nullptr) value = "";
    const uint32_t length = uint32_t(std::strlen(value));
    DISTRHO_SAFE_ASSERT_RETURN(length <= kLv2MaxStateValue, );
    for (const StateInfo& state : states_) {
        if (state.key != key) continue;
        lv2_atom_forge_set_buffer(&forge_, message_.data(), message_.size());
        if (!lv2ForgePatchSet(forge_, urids_, state.urid, state.isPath, value, length)) return;
        writeMessage();
        return;
    }
    d_stderr("no state \"%s\" to set", key);
}

void Lv2UIInstance::resized(uint32_t width, uint32_t height) {
    tellHostSize(width, height);
}

} // namespace DISTRHO
