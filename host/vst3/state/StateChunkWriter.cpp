/*
 * Builds the saved chunk as one byte string and decides which state pairs may go into it. Tokens
 * are first joined with 0xFF as a provisional separator, and one pass at the end turns each of
 * them into a NUL. The storability test is shared by the early check that reports a refused pair
 * and by the builder, so both apply the same rules.
 */
#include "StateChunkWriter.hpp"

#include "ConsoleOutput.hpp"

#include <algorithm>

namespace DISTRHO {

namespace {

bool isStorableToken(const std::string& token) {
    if (token.find('\0') != std::string::npos || token.find('\xFF') != std::string::npos) return false;
    if (!token.empty() && token[0] == '\xFE') return false;
    return token != "__dpf_state_begin__" && token != "__dpf_state_end__" &&
           token != "__dpf_parameters_begin__" && token != "__dpf_parameters_end__";
}

} // namespace

bool canStoreState(const std::string& key, const std::string& value) {
    return !key.empty() && key != "__dpf_program__" && isStorableToken(key) && isStorableToken(value);
}

bool checkStorableState(const std::string& key, const std::string& value) {
    if (canStoreState(key, value)) return true;
    d_stderr("state \"%s\": a value with a 0x00 or 0xFF byte, a leading 0xFE or a section marker's text "
             "cannot be saved; the previous value stays",
             key.c_str());
    return false;
}

std::string buildStateChunk(bool hasStates, const std::map<std::string, std::string>& states,
                            bool hasParameters,
                            const std::vector<std::pair<std::string, std::string>>& parameters) {
    // With nothing declared the result is a single NUL byte rather than an empty string.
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
            if (!canStoreState(key, value)) continue;
            token(key);
            token(value);
        }
        token("__dpf_state_end__");
    }
    if (hasParameters) {
        token("__dpf_parameters_begin__");
        for (const auto& [symbol, value] : parameters) {
            // Unlike state pairs, these are written unchecked, so the caller must supply symbols
            // and values free of separator bytes and marker texts.
            token(symbol);
            token(value);
        }
        token("__dpf_parameters_end__");
    }
    text += '\xFE';
    // The pass covers the whole text, so a 0xFF inside a value would become a token end too. A
    // state a=b comes out as begin marker, NUL, a, NUL, b, NUL, end marker, NUL, 0xFE, and the NUL
    // added next.
    std::replace(text.begin(), text.end(), separator, '\0');
    text += '\0';
    return text;
}

} // namespace DISTRHO
