// Writer of the saved state chunk: the state pairs, then the parameter pairs, each token closed by a NUL,
// then the bytes 0xFE 0x00.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace DISTRHO {

// Any thread. Whether a state pair can be written so that the reader gives it back as it is, whatever
// the sizes of the host's reads: the key not empty, neither text holding a NUL or a 0xFF byte (both end a
// token once written), starting with 0xFE (where a token starts it ends the chunk) or reading as a section
// marker, and the key not the program marker. UTF-8 never holds 0xFE or 0xFF; a Linux file name may.
bool canStoreState(const std::string& key, const std::string& value);
// Main thread. canStoreState, and when the pair cannot be stored one "[dpf] " line that says so and that
// the previous value stays.
bool checkStorableState(const std::string& key, const std::string& value);

// Main thread. `hasStates` / `hasParameters` say whether the plug-in declares any (a declared but empty
// list still writes its section markers). A state pair that cannot be stored is left out, so the rest of
// the chunk still loads whole (the host's side never keeps one: see checkStorableState).
std::string buildStateChunk(bool hasStates, const std::map<std::string, std::string>& states,
                            bool hasParameters,
                            const std::vector<std::pair<std::string, std::string>>& parameters);

} // namespace DISTRHO
