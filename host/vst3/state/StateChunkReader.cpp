#include "StateChunkReader.hpp"

#include "ConsoleOutput.hpp"

#include <cstring>

namespace DISTRHO {

StateChunkReader::Status StateChunkReader::feed(const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        // Only where a token really starts: a piece that begins inside a token (a long path split by the
        // host's read size) goes on with that token, whatever its first byte.
        if (atTokenStart_ && data[i] == 0xFE) return Status::Done;
        atTokenStart_ = false;
        const void* const nul = std::memchr(data + i, 0, size - i);
        const size_t end = nul != nullptr ? size_t(static_cast<const uint8_t*>(nul) - data) : size;
        const char* const piece = reinterpret_cast<const char*>(data + i);
        if (fillingKey_) {
            key_.append(piece, end - i);
        } else {
            value_.append(piece, end - i);
            valueSeen_ = true;
        }
        if (nul == nullptr) return Status::NeedMore; // the token goes on in the next piece
        i = end + 1;
        atTokenStart_ = true;
        if (completeToken() == Status::Failed) return Status::Failed;
    }
    return Status::NeedMore;
}

StateChunkReader::Status StateChunkReader::completeToken() {
    // A section marker is one wherever it stands. In the place of a value it means that a value was cut in
    // two (a path with a 0xFF byte, from a writer that did not refuse one): the pair before it is dropped
    // and reading goes on in step, so the sections after it still load.
    const std::string& token = fillingKey_ ? key_ : value_;
    const bool stateBegin = token == "__dpf_state_begin__";
    const bool parametersBegin = token == "__dpf_parameters_begin__";
    const bool stateEnd = token == "__dpf_state_end__";
    if (stateBegin || parametersBegin || stateEnd || token == "__dpf_parameters_end__") {
        if (!fillingKey_) {
            d_stderr("saved state: a section marker where the value of \"%s\" belongs; that pair is dropped",
                     key_.c_str());
            fillingKey_ = true;
        }
        if (stateBegin || parametersBegin) {
            DISTRHO_SAFE_ASSERT_RETURN(queryingType == 'i' || queryingType == 'n', Status::Failed);
            queryingType = stateBegin ? 's' : 'p';
        } else if (stateEnd) {
            DISTRHO_SAFE_ASSERT_RETURN(queryingType == 's', Status::Failed);
            queryingType = 'n';
        } else {
            DISTRHO_SAFE_ASSERT_RETURN(queryingType == 'p', Status::Failed);
            queryingType = 'x';
        }
        key_.clear();
        value_.clear();
        valueSeen_ = false;
        return Status::NeedMore;
    }

    fillingKey_ = !fillingKey_;
    if (!valueSeen_) return Status::NeedMore; // that was a key; its value follows

    if (key_ == "__dpf_program__") {
        DISTRHO_SAFE_ASSERT_RETURN(queryingType == 'i', Status::Failed);
        queryingType = 'n'; // no programs here: the value is ignored
    } else if (queryingType == 's') {
        const char* const key = key_.c_str();
        if (key != nullptr && key[0] != '\0')
            target_.chunkState(key_, value_);
        else
            DISTRHO_SAFE_ASSERT(key != nullptr && key[0] != '\0');
    } else if (queryingType == 'p') {
        target_.chunkParameter(key_, value_);
    }
    key_.clear();
    value_.clear();
    valueSeen_ = false;
    return Status::NeedMore;
}

} // namespace DISTRHO
