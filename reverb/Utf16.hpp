// Strict conversions between UTF-8 and UTF-16 for paths handed to Windows: a path that is not well formed
// fails instead of naming some other file. Any thread; they allocate.
#pragma once

#include <cstddef>
#include <string>

namespace Utf16 {

// UTF-8 (up to its closing 0) to UTF-16. False, with `wynik` emptied, for malformed UTF-8: a stray or
// missing continuation byte, an overlong form, a surrogate (U+D800…U+DFFF) or a value above U+10FFFF.
bool zUtf8(const char* tekst, std::u16string& wynik);

// `ile` UTF-16 units to UTF-8. False, with `wynik` emptied, for an unpaired surrogate.
bool doUtf8(const char16_t* tekst, size_t ile, std::string& wynik);

} // namespace Utf16
