/*
 * Converts text one code point at a time, decoding each into a 32-bit value and encoding that in
 * the other form. Both directions clear the output first and again on failure, so a caller never
 * gets a partial result. They find the end differently: zUtf8 stops at a 0 byte, while doUtf8 goes
 * by its count and passes zero units through.
 */
#include "Utf16.hpp"

#include <cstdint>

namespace Utf16 {

namespace {

bool kontynuacja(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

} // namespace

bool zUtf8(const char* tekst, std::u16string& wynik) {
    wynik.clear();
    // Null counts as empty text and succeeds.
    if (tekst == nullptr) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(tekst);
    while (*p != 0) {
        const unsigned char b = *p;
        uint32_t znak;
        size_t dlugosc;
        // The second byte's range rules out overlong forms, surrogates and values above U+10FFFF.
        unsigned char od = 0x80, do_ = 0xBF;
        if (b < 0x80) {
            znak = b;
            dlugosc = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // 0xC0 and 0xC1 stay out of this range: they could only spell values below 0x80, which
            // fit one byte.
            znak = b & 0x1F;
            dlugosc = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            znak = b & 0x0F;
            dlugosc = 3;
            // E0 9F BF would give 0x7FF, which fits two bytes; ED A0 80 would give the surrogate
            // 0xD800.
            if (b == 0xE0) od = 0xA0;
            if (b == 0xED) do_ = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            znak = b & 0x07;
            dlugosc = 4;
            if (b == 0xF0) od = 0x90;
            if (b == 0xF4) do_ = 0x8F;
        } else {
            wynik.clear();
            return false;
        }
        for (size_t k = 1; k < dlugosc; ++k) {
            const unsigned char c = p[k]; // a closing 0 is no continuation byte: the walk stops there
            if (!kontynuacja(c) || (k == 1 && (c < od || c > do_))) {
                wynik.clear();
                return false;
            }
            znak = (znak << 6) | (c & 0x3F);
        }
        p += dlugosc;
        if (znak < 0x10000) {
            wynik.push_back(char16_t(znak));
        } else {
            // U+1F600 leaves 0xF600: the top ten bits, 0x3D, give D83D and the low ten, 0x200,
            // give DE00.
            znak -= 0x10000;
            wynik.push_back(char16_t(0xD800 + (znak >> 10)));
            wynik.push_back(char16_t(0xDC00 + (znak & 0x3FF)));
        }
    }
    return true;
}

bool doUtf8(const char16_t* tekst, size_t ile, std::string& wynik) {
    wynik.clear();
    for (size_t i = 0; i < ile; ++i) {
        uint32_t znak = tekst[i];
        // A high surrogate in the last unit fails the bounds test before the next unit is read and
        // falls into the error branch.
        if (znak >= 0xD800 && znak <= 0xDBFF && i + 1 < ile && tekst[i + 1] >= 0xDC00 &&
            tekst[i + 1] <= 0xDFFF) {
            znak = 0x10000 + ((znak - 0xD800) << 10) + (uint32_t(tekst[i + 1]) - 0xDC00);
            ++i;
        } else if (znak >= 0xD800 && znak <= 0xDFFF) {
            wynik.clear();
            return false;
        }
        // Surrogates are gone by now and a pair yields at most 0x10FFFF, so four bytes suffice.
        // U+20AC becomes E2 82 AC.
        if (znak < 0x80) {
            wynik.push_back(char(znak));
        } else if (znak < 0x800) {
            wynik.push_back(char(0xC0 | (znak >> 6)));
            wynik.push_back(char(0x80 | (znak & 0x3F)));
        } else if (znak < 0x10000) {
            wynik.push_back(char(0xE0 | (znak >> 12)));
            wynik.push_back(char(0x80 | ((znak >> 6) & 0x3F)));
            wynik.push_back(char(0x80 | (znak & 0x3F)));
        } else {
            wynik.push_back(char(0xF0 | (znak >> 18)));
            wynik.push_back(char(0x80 | ((znak >> 12) & 0x3F)));
            wynik.push_back(char(0x80 | ((znak >> 6) & 0x3F)));
            wynik.push_back(char(0x80 | (znak & 0x3F)));
        }
    }
    return true;
}

} // namespace Utf16
