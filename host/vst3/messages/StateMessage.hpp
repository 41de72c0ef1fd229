// The attributes of a "state-set" message: "key:length", "value:length" (byte counts of the UTF-8 texts)
// and "key", "value" as 16-bit strings with one unit per byte.
#pragma once

#include "host/vst3/sdk/Vst3Interfaces.hpp"

#include <string>

namespace DISTRHO {

// Main thread. Reads key and value from a "state-set" attribute list; on failure reports the check and
// returns the error (the attribute list's own, internal error or out of memory), leaving key and value empty.
v3::tresult readStateMessage(v3::IAttributeList* attrs, std::string& key, std::string& value);
// Main thread. Writes key and value into an attribute list; returns the first error of the list.
v3::tresult writeStateMessage(v3::IAttributeList* attrs, const std::string& key, const std::string& value);

} // namespace DISTRHO
