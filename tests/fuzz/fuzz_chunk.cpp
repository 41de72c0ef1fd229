// Fuzz target for the saved chunk, two properties on each input:
//  - read: any bytes, read in pieces of the sizes a host's stream may give, never fail on memory (the
//    sanitizers watch) and pass on no pair with an empty state key; a chunk read to its end is written back
//    by the writer and read again, in the same pieces, to the same pairs (a state the writer refuses to
//    store excepted);
//  - write: any state keys and values and any parameter values, written and read back in those pieces,
//    give every pair back as it was, except the states the writer refuses (canStoreState), which are left
//    out; each parameter's text gives back its 32-bit value.
#include "host/vst3/state/StateChunkReader.hpp"
#include "host/vst3/state/StateChunkWriter.hpp"
#include "host/vst3/state/ValueText.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using States = std::map<std::string, std::string>;
using Parameters = std::vector<std::pair<std::string, std::string>>;

struct Pairs : DISTRHO::StateChunkReader::Target {
    States states;
    Parameters parameters;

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

// Writes the pairs and reads the chunk back in pieces of `piece` bytes; aborts unless it ends at its
// terminator with the storable states and every parameter pair as they were.
void roundTrip(const States& states, const Parameters& parameters, size_t piece, Pairs& back) {
    const std::string written = DISTRHO::buildStateChunk(true, states, true, parameters);
    const auto status =
        readInPieces(reinterpret_cast<const uint8_t*>(written.data()), written.size(), piece, back);
    States expected;
    for (const auto& [key, value] : states)
        if (DISTRHO::canStoreState(key, value)) expected[key] = value;
    if (status != DISTRHO::StateChunkReader::Status::Done || back.states != expected ||
        back.parameters != parameters)
        std::abort();
}

bool isPlainParameterText(const std::string& text) {
    return text.find('\0') == std::string::npos && text.find('\xFF') == std::string::npos &&
           (text.empty() || text[0] != '\xFE') && text.rfind("__dpf_", 0) != 0;
}

// The read property.
void readBack(const uint8_t* data, size_t size, size_t piece) {
    Pairs first;
    if (readInPieces(data, size, piece, first) != DISTRHO::StateChunkReader::Status::Done) return;
    // Parameter pairs are written as the plug-in gives them; only texts a plug-in's symbols and numbers can
    // be are expected back.
    for (const auto& [symbol, value] : first.parameters)
        if (symbol.empty() || !isPlainParameterText(symbol) || !isPlainParameterText(value)) return;
    Pairs second;
    roundTrip(first.states, first.parameters, piece, second);
}

// A text from the input: a length byte, then up to that many bytes.
std::string textFrom(const uint8_t*& data, const uint8_t* end) {
    if (data == end) return {};
    const size_t wanted = *data++;
    const size_t n = size_t(end - data) < wanted ? size_t(end - data) : wanted;
    std::string text(reinterpret_cast<const char*>(data), n);
    data += n;
    return text;
}

// The write property: a count byte and that many key and value texts, then 4 bytes per parameter value.
void writeAndRead(const uint8_t* data, size_t size, size_t piece) {
    const uint8_t* const end = data + size;
    States states;
    if (data != end) {
        const int count = *data++ % 8;
        for (int i = 0; i < count; ++i) {
            std::string key = textFrom(data, end);
            states[key] = textFrom(data, end);
        }
    }
    Parameters parameters;
    std::vector<float> values;
    while (end - data >= 4) {
        float value;
        std::memcpy(&value, data, 4);
        data += 4;
        values.push_back(value);
        parameters.emplace_back("p" + std::to_string(parameters.size()), DISTRHO::formatDecimalValue(value));
    }
    Pairs back;
    roundTrip(states, parameters, piece, back);
    for (size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) continue;
        const float read = float(DISTRHO::parseDecimalValue(back.parameters[i].second.c_str()));
        if (std::memcmp(&read, &values[i], 4) != 0 && !(read == 0.0f && values[i] == 0.0f)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Pieces of 1…63 bytes, or the module's 511.
    const size_t piece = data[0] % 64 == 0 ? 511 : data[0] % 64;
    readBack(data + 1, size - 1, piece);
    writeAndRead(data + 1, size - 1, piece);
    return 0;
}
