/*
 * Checks the two conversions against each other and against fixed expectations: table rows go from
 * UTF-8 to UTF-16, and accepted rows go back and must give the same bytes. Unpaired surrogates are
 * then fed straight to the reverse conversion.
 */
#include "reverb/Utf16.hpp"

#include <gtest/gtest.h>

#include <string>

// Well-formed UTF-8 round-trips through UTF-16; every malformed form is refused, as a path that would name
// some other file must not be opened.
TEST(Utf16, ScislaZamianaZUtf8) {
    // Rows are passed as C strings, so none may contain a zero byte. Refused rows expect an empty
    // result.
    const struct {
        const char* opis;
        std::string utf8;
        bool poprawny;
        std::u16string utf16;
    } przypadki[] = {
        {"Polish path", "C:\\Users\\Użytkownik\\Nagrania\\Pogłos kościoła.wav", true,
         u"C:\\Users\\Użytkownik\\Nagrania\\Pogłos kościoła.wav"},
        {"empty", "", true, u""},
        {"three bytes (U+20AC), four bytes (U+1F3B5)", "\xE2\x82\xAC\xF0\x9F\x8E\xB5", true,
         u"\u20AC\U0001F3B5"},
        {"limits: U+007F, U+0080, U+07FF, U+FFFF, U+10FFFF",
         "\x7F\xC2\x80\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true, u"\u007F\u0080\u07FF\uFFFF\U0010FFFF"},
        {"Latin-1 byte (ł in a code page)", "Pog\xB3os.wav", false, u""},
        {"stray continuation byte", "a\x80", false, u""},
        {"sequence cut by the end", "a\xC5", false, u""},
        {"sequence cut by a plain byte", "\xE2\x82x", false, u""},
        {"overlong two bytes (/)", "\xC0\xAF", false, u""},
        {"overlong three bytes", "\xE0\x80\xAF", false, u""},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false, u""},
        {"surrogate U+D800", "\xED\xA0\x80", false, u""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, u""},
        {"byte 0xFF", "\xFF", false, u""},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        // Old text in the output shows that a refusal, or an empty input, clears it rather than
        // leaving it as it was.
        std::u16string wynik = u"stare";
        EXPECT_EQ(Utf16::zUtf8(p.utf8.c_str(), wynik), p.poprawny);
        EXPECT_EQ(wynik, p.utf16);
        if (!p.poprawny) continue;
        std::string z;
        EXPECT_TRUE(Utf16::doUtf8(wynik.data(), wynik.size(), z));
        EXPECT_EQ(z, p.utf8);
    }
}

TEST(Utf16, NiesparowanySurogatNieDajeUtf8) {
    for (const std::u16string& zly :
         {std::u16string(u"a") + char16_t(0xD800), std::u16string(1, char16_t(0xDC00)) + u"b",
          std::u16string(1, char16_t(0xD800)) + char16_t(0xD800)}) {
        std::string wynik = "stare";
        EXPECT_FALSE(Utf16::doUtf8(zly.data(), zly.size(), wynik));
        EXPECT_EQ(wynik, "");
    }
}
