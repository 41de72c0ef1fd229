/*
 * Converts text between 8-bit and 16-bit strings in two different ways. One way works on
 * characters: UTF-8 is decoded one code point at a time and written as UTF-16 into the caller's
 * buffer, and the way back keeps only ASCII. The other maps bytes to units one for one without
 * decoding, so it also carries text that is not valid UTF-8.
 */
#include "Utf16Text.hpp"

#include <cstdint>

namespace DISTRHO {

namespace {

// Decodes one UTF-8 character at s; returns its length in bytes (at least 1) and the code point in cp.
size_t decodeUtf8(const unsigned char* s, char32_t& cp) {
    const unsigned char c = s[0];
    size_t length;
    char32_t minimum;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        length = 2, cp = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, cp = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, cp = c & 0x07, minimum = 0x10000;
    } else {
        cp = 0xFFFD;
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) { // also stops at the closing NUL
            cp = 0xFFFD;
            // Only the bytes before the offending one are consumed, so that byte is decoded afresh
            // as a start, and a closing NUL is left for the caller's loop to find.
            return i;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0xE9.
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past the Unicode range. C0 80 would otherwise
    // yield 0 and end the text early.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    return length;
}

} // namespace

void utf8ToUtf16(const char* src, char16_t* dst, size_t maxUnits) {
    if (maxUnits == 0) return;
    size_t out = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src != nullptr ? src : "");
    while (*s != 0) {
        char32_t cp;
        s += decodeUtf8(s, cp);
        if (cp >= 0x10000) {
            // A pair needs two free units besides the closing 0, so it fits when maxUnits is 3 but
            // not when it is 2.
            if (out + 2 > maxUnits - 1) break;
            cp -= 0x10000;
            // U+1F600 leaves 0xF600 after the subtraction, giving D83D and DE00.
            dst[out++] = char16_t(0xD800 + (cp >> 10));
            dst[out++] = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            if (out + 1 > maxUnits - 1) break;
            dst[out++] = char16_t(cp);
        }
    }
    dst[out] = 0;
}

std::string utf16ToAscii(const char16_t* src, size_t maxUnits) {
    std::string text;
    for (size_t i = 0; src != nullptr && i < maxUnits && src[i] != 0; ++i)
        text += src[i] < 0x80 ? char(src[i]) : '?';
    return text;
}

std::u16string bytesToUnits(const std::string& bytes) {
    std::u16string units(bytes.size(), u'\0');
    // Without the unsigned cast, a byte such as 0xC3 would be sign-extended to 0xFFC3 where char
    // is signed.
    for (size_t i = 0; i < bytes.size(); ++i)
        units[i] = char16_t(uint8_t(bytes[i]));
    return units;
}

std::string unitsToBytes(const char16_t* units, size_t maxUnits) {
    std::string bytes;
    for (size_t i = 0; units != nullptr && i < maxUnits && units[i] != 0; ++i)
        bytes += char(units[i] & 0xFF);
    return bytes;
}

} // namespace DISTRHO
