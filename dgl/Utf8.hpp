// UTF-8 decoding for text drawing. The bytes come from outside (file names, presets), so every byte string
// decodes: each ill-formed part becomes U+FFFD, one per maximal ill-formed subpart (a bad lead byte, a
// lead byte with too few valid continuation bytes, a stray continuation byte), and a truncated sequence
// at the end of the string never reads past `end`. Any thread.
#pragma once

#include <cstdint>

namespace DGL {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Decodes one code point starting at `s` (s < end) into `codepoint` and returns where the next one starts
// (always past `s`, never past `end`).
const char* decodeUtf8(const char* s, const char* end, uint32_t& codepoint) noexcept;

} // namespace DGL
