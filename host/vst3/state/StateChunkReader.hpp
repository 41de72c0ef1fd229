// Reader of the saved state chunk: NUL-terminated tokens in sections, ended by the byte 0xFE. Knows nothing
// of streams or hosts; the bytes come in pieces of any size and complete pairs go to a target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace DISTRHO {

class StateChunkReader {
  public:
    // Receives the complete pairs in chunk order. Main thread.
    class Target {
      public:
        virtual ~Target() = default;
        // A pair from a state section; the key is never empty.
        virtual void chunkState(const std::string& key, const std::string& value) = 0;
        // A pair from the parameter section: symbol and value text.
        virtual void chunkParameter(const std::string& symbol, const std::string& valueText) = 0;
    };

    enum class Status { NeedMore, Done, Failed };

    explicit StateChunkReader(Target& target) : target_(target) {}

    // Main thread. Scans the next bytes of the chunk. Done once the terminator 0xFE is met where a token
    // starts (later bytes are not looked at; a piece that begins inside a token does not start one);
    // Failed for a section marker or program pair out of place.
    Status feed(const uint8_t* data, size_t size);

  private:
    Status completeToken();

    Target& target_;
    std::string key_;
    std::string value_;
    bool valueSeen_ = false;
    bool fillingKey_ = true;
    bool atTokenStart_ = true; // the next byte begins a token
    char queryingType = 'i';   // 'i' initial, 'n' between sections, 's' states, 'p' parameters, 'x' done
};

} // namespace DISTRHO
