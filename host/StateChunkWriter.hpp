// Writer of the saved state chunk: the state pairs, then the parameter pairs, each token closed by a NUL,
// then the bytes 0xFE 0x00.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace DISTRHO {

// Main thread. `hasStates` / `hasParameters` say whether the plug-in declares any (a declared but empty
// list still writes its section markers).
std::string buildStateChunk(bool hasStates, const std::map<std::string, std::string>& states,
                            bool hasParameters,
                            const std::vector<std::pair<std::string, std::string>>& parameters);

} // namespace DISTRHO
