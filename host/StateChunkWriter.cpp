/*
 * Flattens states and parameters into one byte string: marked sections of alternating names and
 * values, with states in key order and parameters in the order given.
 */
#include "StateChunkWriter.hpp"

#include <algorithm>

namespace DISTRHO {

std::string buildStateChunk(bool hasStates, const std::map<std::string, std::string>& states,
                            bool hasParameters,
                            const std::vector<std::pair<std::string, std::string>>& parameters) {
    // The explicit count matters: a string built from the literal "\0" would be empty, not one NUL
    // byte.
    if (!hasStates && !hasParameters) return std::string(1, '\0');

    const char separator = '\xFF';
    std::string text;
    const auto token = [&text, separator](const std::string& t) {
        text += t;
        text += separator;
    };
    if (hasStates) {
        token("__dpf_state_begin__");
        for (const auto& [key, value] : states) { // std::map: ascending byte order of the keys
            token(key);
            token(value);
        }
        token("__dpf_state_end__");
    }
    if (hasParameters) {
        token("__dpf_parameters_begin__");
        for (const auto& [symbol, value] : parameters) {
            token(symbol);
            token(value);
        }
        token("__dpf_parameters_end__");
    }
    text += '\xFE';
    // Separators become NULs only now; 0xFF cannot occur in UTF-8 text. One state a = b gives
    // begin marker, a, b, end marker, each followed by NUL, then 0xFE 0x00.
    std::replace(text.begin(), text.end(), separator, '\0');
    text += '\0';
    return text;
}

} // namespace DISTRHO
