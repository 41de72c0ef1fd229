// The LV2 binding's port layout and state properties, shared by the DSP module and the Turtle generator so
// that the description and the module cannot disagree.
//
//   0, 1                      audio inputs (left, right)
//   2, 3                      audio outputs (left, right)
//   4 … 4 + parameters − 1    one control input per plug-in parameter, in parameter-index order
//   then                      the atom control input (patch:Set / patch:Get) and the atom notify output
#pragma once

#include "PluginExporter.hpp"

#include <cstdint>
#include <string>

namespace DISTRHO {

constexpr uint32_t kLv2AudioInputPort = 0;
constexpr uint32_t kLv2AudioOutputPort = 2;
constexpr uint32_t kLv2FirstParameterPort = 4;

constexpr uint32_t lv2EventsInPort(uint32_t parameterCount) {
    return kLv2FirstParameterPort + parameterCount;
}
constexpr uint32_t lv2EventsOutPort(uint32_t parameterCount) {
    return kLv2FirstParameterPort + parameterCount + 1;
}
constexpr uint32_t lv2PortCount(uint32_t parameterCount) {
    return kLv2FirstParameterPort + parameterCount + 2;
}

// Longest state value (bytes, without the terminating NUL) taken from a patch:Set or a saved state; one less
// than the longest path the system opens.
constexpr uint32_t kLv2MaxStateValue = 4095;

// Room the notify output asks the host for: both state values as patch:Set events, with their headers.
constexpr uint32_t kLv2NotifyMinimumSize = 2 * (kLv2MaxStateValue + 1 + 256) + 64;

// The URI of a state's property (its patch:writable parameter and its key in saved state): the plug-in's
// URI, '#', the state key.
inline std::string lv2StateUri(const PluginExporter& plugin, uint32_t stateIndex) {
    return std::string(plugin.getHomePage()) + "#" + plugin.getStateKey(stateIndex);
}

// The URI of the plug-in's editor as an LV2 UI: the plug-in's URI, "#UI".
inline std::string lv2UiUri(const PluginExporter& plugin) {
    return std::string(plugin.getHomePage()) + "#UI";
}

// A state that holds a file name is a path (atom:Path, mapped through state:mapPath); any other is text.
inline bool lv2StateIsPath(const PluginExporter& plugin, uint32_t stateIndex) {
    return (plugin.getState(stateIndex).hints & kStateIsFilenamePath) != 0;
}

} // namespace DISTRHO
