// Texts that cross the VST3 interface as 16-bit strings (any thread; they allocate).
#pragma once

#include <cstddef>
#include <string>

namespace DISTRHO {

// UTF-8 → UTF-16 into dst, at most maxUnits - 1 units and a closing 0; a character is never cut in half.
// Malformed bytes become U+FFFD.
void utf8ToUtf16(const char* src, char16_t* dst, size_t maxUnits);
// UTF-16 → plain text for number parsing: ASCII kept, anything else '?'; stops at 0 or maxUnits.
std::string utf16ToAscii(const char16_t* src, size_t maxUnits);
// One unit per byte of the text (byte value 0…255), as "state-set" messages carry texts.
std::u16string bytesToUnits(const std::string& bytes);
// The low 8 bits of each unit back as bytes; stops at a 0 unit or after maxUnits units.
std::string unitsToBytes(const char16_t* units, size_t maxUnits);

} // namespace DISTRHO
