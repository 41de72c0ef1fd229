// The LV2 binding's URIs, port layout and state properties, shared by the DSP module, the UI module and the
// Turtle generator so that the description and the modules cannot disagree.
//
// The mono variant ("Tembrio (mono)", its own URI) has one audio input (0) and one output (1); every other
// port follows two places earlier, in the same order.
//
//   0, 1                      audio inputs (left, right)
//   2, 3                      audio outputs (left, right)
//   4 … 4 + parameters − 1    one control input per plug-in parameter, in parameter-index order
//   then                      the atom control input (patch:Set / patch:Get) and the atom notify output
//   then                      the freewheeling control input (lv2:freeWheeling: the host runs without a
//                             deadline, as an export does)
//   then                      the reverb source as an enumerated control input (0 Serafa, 1 Hall, 2 Plik),
//                             kept in step with the state "poglos_zrodlo"
#pragma once

#include "PluginExporter.hpp"
#include "plugin/StronaDomowa.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace DISTRHO {

constexpr uint32_t kLv2AudioInputPort = 0;
constexpr uint32_t kLv2AudioOutputPort = 2;
constexpr uint32_t kLv2FirstParameterPort = 4;
constexpr uint32_t kLv2MonoAudioInputPort = 0;
constexpr uint32_t kLv2MonoAudioOutputPort = 1;
constexpr uint32_t kLv2MonoFirstParameterPort = 2;

// The first parameter port: after two inputs and two outputs, or after the mono variant's one and one.
constexpr uint32_t lv2FirstParameterPort(bool mono) {
    return mono ? kLv2MonoFirstParameterPort : kLv2FirstParameterPort;
}
constexpr uint32_t lv2EventsInPort(uint32_t parameterCount, bool mono = false) {
    return lv2FirstParameterPort(mono) + parameterCount;
}
constexpr uint32_t lv2EventsOutPort(uint32_t parameterCount, bool mono = false) {
    return lv2FirstParameterPort(mono) + parameterCount + 1;
}
constexpr uint32_t lv2FreeWheelPort(uint32_t parameterCount, bool mono = false) {
    return lv2FirstParameterPort(mono) + parameterCount + 2;
}
constexpr uint32_t lv2SourcePort(uint32_t parameterCount, bool mono = false) {
    return lv2FirstParameterPort(mono) + parameterCount + 3;
}
constexpr uint32_t lv2PortCount(uint32_t parameterCount, bool mono = false) {
    return lv2FirstParameterPort(mono) + parameterCount + 4;
}

// The reverb source port's value for the state "poglos_zrodlo" (`source`) with or without a file: the source
// chosen, and for any other word (the empty default) the one that plays, the file when there is one.
inline float lv2SourcePortValue(std::string_view source, bool haveFile) {
    if (source == "serafa") return 0.0f;
    if (source == "hall") return 1.0f;
    if (source == "plik") return 2.0f;
    return haveFile ? 2.0f : 0.0f;
}

// The state's word for a value of the reverb source port (nearest of 0, 1, 2; beyond them the nearest end);
// null for NaN.
inline const char* lv2SourceWord(float value) {
    if (!(value == value)) return nullptr;
    if (value < 0.5f) return "serafa";
    if (value < 1.5f) return "hall";
    return "plik";
}

// Longest state value (bytes, without the terminating NUL) taken from a patch:Set or a saved state; one less
// than the longest path the system opens.
constexpr uint32_t kLv2MaxStateValue = 4095;

// Room the notify output asks the host for: both state values as patch:Set events, with their headers.
constexpr uint32_t kLv2NotifyMinimumSize = 2 * (kLv2MaxStateValue + 1 + 256) + 64;

// The plug-in's URI: its home-page address, one of the plug-in's constants (the plug-in object reports the
// same), so that a module knows it without building a plug-in object.
inline const char* lv2PluginUri() {
    return stronaDomowa;
}

// The URI of a state's property (its patch:writable parameter and its key in saved state): the plug-in's
// URI, '#', the state key.
inline std::string lv2StateUri(std::string_view stateKey) {
    return std::string(lv2PluginUri()) + "#" + std::string(stateKey);
}

// The URI of the mono variant: the plug-in's URI, "#mono".
inline std::string lv2MonoUri() {
    return std::string(lv2PluginUri()) + "#mono";
}

// The URI of the plug-in's editor as an LV2 UI: the plug-in's URI, "#UI".
inline std::string lv2UiUri() {
    return std::string(lv2PluginUri()) + "#UI";
}

// A state that holds a file name is a path (atom:Path, mapped through state:mapPath); any other is text.
inline bool lv2StateIsPath(uint32_t stateHints) {
    return (stateHints & kStateIsFilenamePath) != 0;
}
inline bool lv2StateIsPath(const PluginExporter& plugin, uint32_t stateIndex) {
    return lv2StateIsPath(plugin.getState(stateIndex).hints);
}

} // namespace DISTRHO
