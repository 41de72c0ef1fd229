// libFuzzer target: the strict UTF-8 / UTF-16 conversions that every path goes through on Windows. Any
// bytes as a C string (up to the first NUL) must either be refused or convert to UTF-16 and back to the
// same bytes; any 16-bit units must either be refused or convert to UTF-8 and back to the same units.
#include "reverb/Utf16.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dane, size_t rozmiar) {
    const std::string tekst(reinterpret_cast<const char*>(dane),
                            strnlen(reinterpret_cast<const char*>(dane), rozmiar));
    std::u16string utf16;
    if (Utf16::zUtf8(tekst.c_str(), utf16)) {
        std::string z;
        if (!Utf16::doUtf8(utf16.data(), utf16.size(), z) || z != tekst) std::abort();
    } else if (!utf16.empty()) {
        std::abort();
    }

    std::u16string jednostki(rozmiar / 2, u'\0');
    if (!jednostki.empty()) std::memcpy(&jednostki[0], dane, jednostki.size() * 2);
    std::string utf8;
    if (Utf16::doUtf8(jednostki.data(), jednostki.size(), utf8)) {
        // A 0 unit becomes a 0 byte, where a C string ends: compare up to the first one.
        const size_t zero = jednostki.find(u'\0');
        std::u16string z;
        if (!Utf16::zUtf8(utf8.c_str(), z) || z != jednostki.substr(0, zero)) std::abort();
    } else if (!utf8.empty()) {
        std::abort();
    }
    return 0;
}
