// UTF-8 decoding of outside text: every byte string decodes without reading past its end, and each
// ill-formed part becomes one U+FFFD.
#include "dgl/Utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Decodes from an exactly sized heap copy (no terminator), so an over-read shows under ASan.
std::vector<uint32_t> decode(const std::string& bytes) {
    std::vector<char> copy(bytes.begin(), bytes.end());
    const char* s = copy.data();
    const char* end = s + copy.size();
    std::vector<uint32_t> out;
    while (s < end) {
        uint32_t cp;
        const char* next = DGL::decodeUtf8(s, end, cp);
        EXPECT_GT(next, s);
        EXPECT_LE(next, end);
        s = next;
        out.push_back(cp);
    }
    return out;
}

} // namespace

TEST(Utf8, DecodesValidAndReplacesIllFormedParts) {
    constexpr uint32_t R = DGL::kReplacementCharacter;
    const struct {
        const char* what;
        std::string bytes;
        std::vector<uint32_t> want;
    } cases[] = {
        {"ascii", "Ab", {'A', 'b'}},
        {"polish", "ąŁ", {0x105, 0x141}},
        {"three bytes", "\xE2\x86\x92", {0x2192}},
        {"four bytes", "\xF0\x9F\x8E\xB5", {0x1F3B5}},
        {"largest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"bad lead (continuation)", "a\x80z", {'a', R, 'z'}},
        {"bad lead F5", "\xF5\x80", {R, R}},
        {"bad lead FF", "\xFF", {R}},
        {"bad continuation", "\xC4x", {R, 'x'}},
        {"bad second continuation", "\xE2\x86x", {R, 'x'}},
        {"overlong 2", "\xC0\xAF", {R, R}},
        {"overlong 3", "\xE0\x80\xAF", {R, R, R}},
        {"overlong 4", "\xF0\x80\x80\xAF", {R, R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"truncated 2 at end", "a\xC4", {'a', R}},
        {"truncated 3 at end", "\xE2\x86", {R}},
        {"truncated 4 at end", "\xF0\x9F\x8E", {R}},
        {"lead then lead", "\xE2\xC4\x85", {R, 0x105}},
        {"zero byte inside", std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.bytes), c.want) << c.what;
}

TEST(Utf8, EveryShortByteStringDecodes) {
    // All one- and two-byte strings and a sweep of three-byte ones: no step reads past the end.
    for (int a = 0; a < 256; ++a) {
        decode(std::string(1, char(a)));
        for (int b = 0; b < 256; ++b) {
            decode(std::string{char(a), char(b)});
            decode(std::string{char(a), char(b), char((a * 7 + b) & 0xFF)});
        }
    }
}
