// Text of the drawing layer: layout against stb_truetype's own metrics, alignment, coverage of the
// characters the editor uses, and outside (ill-formed) strings.
#include "Rysunek.hpp"
#include "dgl/Utf8.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

extern const uint8_t dglDejaVuSansTtf[];

using DGL::Color;
using DGL::NanoVG;
using DGL::PixelBuffer;

namespace {

// The reference side of the layout tests: it reads the metrics straight through stb_truetype, so
// expected values never pass through NanoVG. The three metrics stay in unscaled font units, and
// descent is negative for a font that reaches below the baseline.
struct Font {
    stbtt_fontinfo info;
    int ascent, descent, gap;
    Font() {
        stbtt_InitFont(&info, dglDejaVuSansTtf, 0);
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    }
    // The factor makes ascent minus descent equal `size` pixels, so `size` is the height of that
    // span and not of the em square.
    float scale(float size) const { return stbtt_ScaleForPixelHeight(&info, size); }
};

// Parsed on the first call and shared by the tests after that.
const Font& font() {
    static Font f;
    return f;
}

// A white-on-transparent text setup with its frame already begun. `buffer` is declared before
// `vg`, so it is built first and destroyed last, outliving the context that draws into it. The
// tests read pixels without ending the frame, so they rely on text reaching the buffer at once.
struct TextScene {
    PixelBuffer buffer;
    NanoVG vg;
    TextScene(uint32_t w, uint32_t h) : buffer(dgltest::target(w, h)) {
        vg.beginFrame(buffer);
        EXPECT_TRUE(vg.loadSharedResources());
        vg.fontFace(DGL::NANOVG_DEJAVU_SANS_TTF);
        vg.fillColor(Color(255, 255, 255));
    }
};

// Rows [first, last] holding any ink, or {-1, -1}.
std::pair<int, int> inkRows(const PixelBuffer& b) {
    int first = -1, last = -1;
    for (uint32_t y = 0; y < b.height; ++y)
        for (uint32_t x = 0; x < b.width; ++x)
            if (b.pixel(x, y)[3] != 0) {
                // The first inked row is kept, while `last` moves down with each later one; one
                // inked pixel settles a row, hence the break.
                if (first < 0) first = int(y);
                last = int(y);
                break;
            }
    return {first, last};
}

} // namespace

TEST(NanoVGText, SharedFontIsRegisteredOnce) {
    NanoVG vg;
    EXPECT_EQ(vg.findFont(DGL::NANOVG_DEJAVU_SANS_TTF), -1);
    EXPECT_TRUE(vg.loadSharedResources());
    const NanoVG::FontId id = vg.findFont(DGL::NANOVG_DEJAVU_SANS_TTF);
    EXPECT_GE(id, 0);
    // A second load must succeed without adding the font again, so the id found before stays
    // valid.
    EXPECT_TRUE(vg.loadSharedResources());
    EXPECT_EQ(vg.findFont(DGL::NANOVG_DEJAVU_SANS_TTF), id);
    EXPECT_EQ(vg.findFont("nope"), -1);
    const uint8_t junk[16] = {1, 2, 3};
    EXPECT_EQ(vg.createFontFromMemory("junk", junk, sizeof junk, false), -1);
}

// Rebuilds the expected width glyph by glyph from the font's own tables and compares it with both
// measuring and drawing.
TEST(NanoVGText, AdvanceIsTheSumOfAdvancesAndKerning) {
    TextScene s(8, 8);
    const Font& f = font();
    for (float size : {11.0f, 13.5f, 24.0f}) {
        for (const char* text : {"AVATAR Tę Wo", "Pogłos · 1,5 s → 2", "LT.Yo"}) {
            s.vg.fontSize(size);
            const float scale = f.scale(size);
            double want = 0;
            // Minus one means there is no left neighbour yet, so the first glyph gets no kerning.
            int previous = -1, kerned = 0;
            const char* p = text;
            const char* end = text + std::strlen(text);
            while (p < end) {
                uint32_t cp;
                p = DGL::decodeUtf8(p, end, cp);
                const int g = stbtt_FindGlyphIndex(&f.info, int(cp));
                if (previous >= 0) {
                    const int k = stbtt_GetGlyphKernAdvance(&f.info, previous, g);
                    // Counts the pairs with a nonzero adjustment, so the test can prove that
                    // kerning was really exercised.
                    kerned += k != 0;
                    want += k * scale;
                }
                int adv, lsb;
                stbtt_GetGlyphHMetrics(&f.info, g, &adv, &lsb);
                want += adv * scale;
                previous = g;
            }
            EXPECT_NEAR(s.vg.textBounds(0, 0, text, nullptr, nullptr), want, 1e-3) << text << " " << size;
            // Drawing returns the pen position after the string, not the width, so the starting x
            // of 10 is added.
            EXPECT_NEAR(s.vg.text(10, 20, text), 10 + want, 1e-3) << text;
            if (std::string(text) == "AVATAR Tę Wo") {
                EXPECT_GT(kerned, 0); // the font kerns these pairs
            }
        }
    }
    // Under a scale the advance stays in user units.
    s.vg.scale(2, 2);
    s.vg.fontSize(12);
    // If device pixels leaked into the result, this width would be about twice the one measured
    // after the reset.
    const float scaled = s.vg.textBounds(0, 0, "Kompresor", nullptr, nullptr);
    s.vg.resetTransform();
    EXPECT_NEAR(scaled, s.vg.textBounds(0, 0, "Kompresor", nullptr, nullptr), 1e-3);
}

TEST(NanoVGText, AlignmentPlacesTheBox) {
    const Font& f = font();
    const float size = 20.0f;
    const float asc = f.ascent * f.scale(size), desc = f.descent * f.scale(size);
    const float lineh = (f.ascent - f.descent + f.gap) * f.scale(size);
    const struct {
        // `dy` is how far the baseline lies below the y passed in. With asc 16 and desc -4, for
        // example, the four offsets would be 16, 6, -4 and 0.
        int align;
        float dy;
    } vertical[] = {{NanoVG::ALIGN_TOP, asc},
                    {NanoVG::ALIGN_MIDDLE, (asc + desc) / 2},
                    {NanoVG::ALIGN_BOTTOM, desc},
                    {NanoVG::ALIGN_BASELINE, 0.0f}};
    const struct {
        int align;
        float share; // of the advance moved left
    } horizontal[] = {{NanoVG::ALIGN_LEFT, 0.0f}, {NanoVG::ALIGN_CENTER, 0.5f}, {NanoVG::ALIGN_RIGHT, 1.0f}};
    for (const auto& v : vertical) {
        for (const auto& h : horizontal) {
            TextScene s(200, 80);
            s.vg.fontSize(size);
            float left[4];
            // Measured before any alignment is set, so these bounds are the left-aligned
            // reference. Centring then moves both edges left by half the advance, and right
            // alignment by all of it.
            const float w = s.vg.textBounds(100, 40, "HH", nullptr, left);
            s.vg.textAlign(v.align | h.align);
            float b[4];
            EXPECT_NEAR(s.vg.textBounds(100, 40, "HH", nullptr, b), w, 1e-4);
            EXPECT_NEAR(b[0], left[0] - h.share * w, 1e-3);
            EXPECT_NEAR(b[2], left[2] - h.share * w, 1e-3);
            // The box hangs from the baseline and not from the ink: its top is one ascent above,
            // which for top alignment is exactly 40, and its height is a full line whatever the
            // letters.
            EXPECT_NEAR(b[1], 40 + v.dy - asc, 1e-3);
            EXPECT_NEAR(b[3], 40 + v.dy - asc + lineh, 1e-3);
            // The ink of "H" stands on the baseline: its last row is the one above it.
            s.vg.text(100, 40, "HH");
            const auto rows = inkRows(s.buffer);
            // The baseline is rounded to the nearest pixel row. At 46.2 it becomes 46, so the last
            // inked row is 45; with baseline alignment at 40 it is 39.
            EXPECT_EQ(rows.second, int(std::floor(40 + v.dy + 0.5f)) - 1) << v.align << " " << h.align;
            EXPECT_NEAR(rows.first, 40 + v.dy - 0.729f * size * 1.0f, 2.0); // cap height ≈ 0.729 em… of size
        }
    }
    float a, d, l;
    TextScene s(4, 4);
    s.vg.fontSize(size);
    s.vg.textMetrics(&a, &d, &l);
    EXPECT_FLOAT_EQ(a, asc);
    EXPECT_FLOAT_EQ(d, desc);
    EXPECT_FLOAT_EQ(l, lineh);
}

TEST(NanoVGText, EditorCharactersHaveGlyphsAndInk) {
    const Font& f = font();
    const char* const characters[] = {"ą", "ć", "ę", "ł", "ń", "ó", "ś",           "ź", "ż",
                                      "Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś",           "Ź", "Ż",
                                      "·", "→", "…", "▴", "▾", "—", "\xEF\xBF\xBD"};
    for (const char* c : characters) {
        uint32_t cp;
        DGL::decodeUtf8(c, c + std::strlen(c), cp);
        // Index 0 is the font's missing-glyph entry, which may itself have an outline, so ink
        // alone would not prove that the character exists.
        EXPECT_NE(stbtt_FindGlyphIndex(&f.info, int(cp)), 0) << c;
        TextScene s(40, 40);
        s.vg.fontSize(16);
        s.vg.text(10, 28, c);
        // The sum of alpha over the whole buffer must exceed one fully covered pixel.
        EXPECT_GT(dgltest::totalCoverage(s.buffer), 1.0) << c;
    }
}

TEST(NanoVGText, IllFormedStringsDrawReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    // One replacement stands for each ill-formed part, not for each byte or each string. The
    // cut-off E2 86 is a valid beginning and yields one, while in ED A0 80 the A0 cannot follow
    // ED, so each of the three bytes yields its own.
    const struct {
        std::string bytes, same; // `same` draws the same glyphs in well-formed UTF-8
    } cases[] = {
        {"a\x80z", "a" + replacement + "z"},
        {"\xC0\xAF!", replacement + replacement + "!"},
        {"\xED\xA0\x80", replacement + replacement + replacement},
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {"Sala \xE2\x86", "Sala " + replacement},
        {"\xFF\xFE", replacement + replacement},
    };
    for (const auto& c : cases) {
        TextScene a(120, 30), b(120, 30);
        a.vg.fontSize(14);
        b.vg.fontSize(14);
        std::vector<char> exact(c.bytes.begin(),
                                c.bytes.end()); // no terminator: an over-read shows under ASan
        const float ea = a.vg.text(4, 20, exact.data(), exact.data() + exact.size());
        const float eb = b.vg.text(4, 20, c.same.c_str());
        EXPECT_FLOAT_EQ(ea, eb);
        // Comparing whole buffers checks glyph choice and placement together, which equal advances
        // alone would not.
        EXPECT_EQ(a.buffer.rgba, b.buffer.rgba);
        float bounds[4];
        // Measuring returns only the advance, so the starting x of 4 is taken off the end
        // position.
        EXPECT_FLOAT_EQ(a.vg.textBounds(4, 20, exact.data(), exact.data() + exact.size(), bounds), eb - 4);
    }
    // Empty strings, null strings and no font draw nothing.
    TextScene s(20, 20);
    // With nothing to draw, the pen comes back where it started.
    EXPECT_EQ(s.vg.text(3, 10, ""), 3.0f);
    EXPECT_EQ(s.vg.text(3, 10, nullptr), 3.0f);
    s.vg.fontFaceId(7);
    EXPECT_EQ(s.vg.text(3, 10, "abc"), 3.0f);
    // One sum at the end covers all three calls above, since they share the buffer.
    EXPECT_EQ(dgltest::totalCoverage(s.buffer), 0.0);
}

TEST(NanoVGText, CrispAtBothScales) {
    // A line of editor text at scale 1 and 2: ink present, the same text twice draws the same pixels
    // (glyphs come from the cache), and the pictures can be looked at.
    for (int scale : {1, 2}) {
        // The buffer grows with the transform, so the same user coordinates fit at both scales.
        TextScene s(320 * scale, 40 * scale);
        s.vg.scale(float(scale), float(scale));
        s.vg.fillColor(Color(240, 230, 210));
        s.vg.fontSize(13);
        s.vg.text(6, 16, "Żółć gęślą jaźń · Pogłos 1,5 s → Sala…");
        s.vg.fontSize(11);
        s.vg.textAlign(NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE);
        s.vg.text(160, 30, "▴ Kompresor — 3:1 ▾");
        PixelBuffer first = s.buffer;
        // The new blank pixels go into the same buffer object, so the frame begun in the
        // constructor goes on drawing there. Font, colour and transform carry over as well.
        s.buffer = dgltest::target(s.buffer.width, s.buffer.height);
        // The first pass ended centred at size 11, so alignment and size are set back before the
        // repeat; otherwise the two pictures would differ for that reason alone.
        s.vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_BASELINE);
        s.vg.fontSize(13);
        s.vg.text(6, 16, "Żółć gęślą jaźń · Pogłos 1,5 s → Sala…");
        s.vg.fontSize(11);
        s.vg.textAlign(NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE);
        s.vg.text(160, 30, "▴ Kompresor — 3:1 ▾");
        EXPECT_EQ(first.rgba, s.buffer.rgba);
        // Ink grows with area, so the floor is 100 pixels at scale 1 and 400 at scale 2.
        EXPECT_GT(dgltest::totalCoverage(first), 100.0 * scale * scale);
        dgltest::dumpPng(first, "tekst_x" + std::to_string(scale));
    }
}
