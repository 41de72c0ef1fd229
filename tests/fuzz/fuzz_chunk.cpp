// Fuzz target for the saved-chunk reader: any bytes, read in pieces of the sizes a host's stream may give.
// Checks that reading never fails on memory (the sanitizers watch), that no pair with an empty state key is
// passed on, and that a chunk read to its end is written back by the writer and read again to the same
// pairs.
#include "StateChunkReader.hpp"
#include "StateChunkWriter.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Pairs : DISTRHO::StateChunkReader::Target {
    std::map<std::string, std::string> states;
    std::vector<std::pair<std::string, std::string>> parameters;

    void chunkState(const std::string& key, const std::string& value) override {
        if (key.empty()) std::abort();
        states[key] = value;
    }
    void chunkParameter(const std::string& symbol, const std::string& valueText) override {
        parameters.emplace_back(symbol, valueText);
    }
};

DISTRHO::StateChunkReader::Status readInPieces(const uint8_t* data, size_t size, size_t piece, Pairs& pairs) {
    DISTRHO::StateChunkReader reader(pairs);
    DISTRHO::StateChunkReader::Status status = DISTRHO::StateChunkReader::Status::NeedMore;
    for (size_t at = 0; at < size && status == DISTRHO::StateChunkReader::Status::NeedMore; at += piece) {
        // The reader gets its own copy of each piece, as from a stream, so reads past it are caught.
        const size_t n = size - at < piece ? size - at : piece;
        const std::vector<uint8_t> copy(data + at, data + at + n);
        status = reader.feed(copy.data(), copy.size());
    }
    return status;
}

bool hasByte(const std::string& text, char byte) {
    return text.find(byte) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Pieces of 1…63 bytes, or the module's 511.
    const size_t piece = data[0] % 64 == 0 ? 511 : data[0] % 64;
    Pairs first;
    if (readInPieces(data + 1, size - 1, piece, first) != DISTRHO::StateChunkReader::Status::Done) return 0;

    // Texts holding the writer's separator or terminator bytes cannot be written back faithfully.
    for (const auto& [key, value] : first.states)
        if (hasByte(key, '\xFF') || hasByte(value, '\xFF') || hasByte(key, '\xFE') || hasByte(value, '\xFE'))
            return 0;
    for (const auto& [symbol, value] : first.parameters)
        if (symbol.empty() || hasByte(symbol, '\xFF') || hasByte(value, '\xFF') || hasByte(symbol, '\xFE') ||
            hasByte(value, '\xFE') || symbol.rfind("__dpf_", 0) == 0)
            return 0;
    for (const auto& [key, value] : first.states)
        if (key.rfind("__dpf_", 0) == 0) return 0;

    const std::string written = DISTRHO::buildStateChunk(true, first.states, true, first.parameters);
    Pairs second;
    const auto status =
        readInPieces(reinterpret_cast<const uint8_t*>(written.data()), written.size(), 511, second);
    if (status != DISTRHO::StateChunkReader::Status::Done || second.states != first.states ||
        second.parameters != first.parameters)
        std::abort();
    return 0;
}
