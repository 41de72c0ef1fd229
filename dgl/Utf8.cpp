#include "Utf8.hpp"

namespace DGL {

const char* decodeUtf8(const char* s, const char* end, uint32_t& codepoint) noexcept {
    const unsigned lead = static_cast<unsigned char>(*s);
    if (lead < 0x80) {
        codepoint = lead;
        return s + 1;
    }
    int need;
    unsigned lower = 0x80, upper = 0xBF; // allowed range of the next continuation byte
    uint32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) lower = 0xA0; // overlong
        if (lead == 0xED) upper = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) lower = 0x90; // overlong
        if (lead == 0xF4) upper = 0x8F; // above U+10FFFF
    } else {
        codepoint = kReplacementCharacter; // continuation byte, C0/C1 (always overlong), F5…FF
        return s + 1;
    }
    const char* p = s + 1;
    for (int i = 0; i < need; ++i, ++p) {
        if (p == end) break;
        const unsigned b = static_cast<unsigned char>(*p);
        if (b < lower || b > upper) break;
        cp = (cp << 6) | (b & 0x3F);
        lower = 0x80;
        upper = 0xBF;
        if (i == need - 1) {
            codepoint = cp;
            return p + 1;
        }
    }
    // Ill-formed: the lead and the valid continuation bytes read so far make one U+FFFD; the byte that
    // broke the sequence starts the next code point.
    codepoint = kReplacementCharacter;
    return p;
}

} // namespace DGL
