/*
 * Measures and draws single lines of UTF-8 text. layout walks the string and hands each glyph with
 * its pen position to a callback: draw runs it first with an empty callback for the width that
 * alignment needs, then again to place coverage bitmaps, while bounds gathers the ink extent in
 * one pass. Layout works in device pixels, and widths return to user units by dividing by the
 * scale used. draw, bounds and metrics first pass ready, which refuses a bad font, size or
 * transform before anything is divided by that scale.
 */
#include "Text.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Compositor.hpp"
#include "Geometry.hpp"
#include "Utf8.hpp"

// DejaVu Sans, compiled in by the build (generated source).
extern const uint8_t dglDejaVuSansTtf[];
extern const size_t dglDejaVuSansTtfRozmiar;

namespace DGL {

namespace {

// Right wins over centre if both bits are set. With x 100 and width 40 the line starts at 60
// (right), 80 (centre) or 100.
float alignedX(int align, float x, float widthUser) {
    if (align & NanoVG::ALIGN_RIGHT) return x - widthUser;
    if (align & NanoVG::ALIGN_CENTER) return x - widthUser * 0.5f;
    return x;
}

} // namespace

bool Text::loadBuiltInFont() {
    if (fonts_.find(NANOVG_DEJAVU_SANS_TTF) >= 0) return true;
    return fonts_.add(NANOVG_DEJAVU_SANS_TTF, dglDejaVuSansTtf, uint32_t(dglDejaVuSansTtfRozmiar), false) >=
           0;
}

// Writes fontScale even when it returns false. The comparisons with zero also reject NaN; isfinite
// is there for infinity.
bool Text::ready(const TextStyle& s, const float* xform, float& fontScale) const {
    fontScale = averageScale(xform);
    return fonts_.valid(s.font) && s.size > 0.0f && std::isfinite(s.size) && fontScale > 0.0f &&
           std::isfinite(fontScale);
}

// Distance from the caller's y down to the baseline, in user units. An ascender of 12 and a
// descender of -4 give 12 for top, 4 for middle and -4 for bottom.
float Text::verticalOffset(const TextStyle& s) const {
    float asc, desc;
    fonts_.verticalMetrics(s.font, s.size, &asc, &desc, nullptr);
    if (s.align & NanoVG::ALIGN_TOP) return asc;
    if (s.align & NanoVG::ALIGN_MIDDLE) return (asc + desc) * 0.5f;
    if (s.align & NanoVG::ALIGN_BOTTOM) return desc;
    return 0.0f;
}

// Lays out [string, end) at device size `size` from pen 0; calls glyph(glyph, pen) for each and returns the
// advance in device pixels.
template <class F> float Text::layout(int font, const char* string, const char* end, float size, F&& glyph) {
    float pen = 0.0f;
    int previous = -1;
    for (const char* s = string; s < end;) {
        uint32_t cp;
        s = decodeUtf8(s, end, cp);
        const int g = fonts_.glyphIndex(font, cp);
        // Kerning moves the pen before the callback, so the glyph lands at its kerned place; the
        // first glyph has no predecessor and gets none.
        if (previous >= 0) pen += fonts_.kerning(font, previous, g, size);
        glyph(g, pen);
        pen += fonts_.advance(font, g, size);
        previous = g;
    }
    return pen;
}

float Text::draw(const TextStyle& s, const float* xf, float x, float y, const char* string, const char* end,
                 Compositor* compositor) {
    float fontScale;
    if (string == nullptr || !ready(s, xf, fontScale)) return x;
    if (end == nullptr) end = string + std::strlen(string);
    // Glyphs follow the transform: under one without rotation or shear each axis keeps its own scale (a
    // squeezed frame squeezes its text); otherwise both take the average scale and only the origin turns.
    float scaleX = fontScale, scaleY = fontScale;
    // The 1e-6 floor keeps a near-zero scaleX out of the division that gives the width. With xf[0]
    // 2 and xf[3] 1, size 16 becomes 32 across and 16 down.
    if (xf[1] == 0.0f && xf[2] == 0.0f && std::fabs(xf[0]) > 1e-6f) {
        scaleX = std::fabs(xf[0]);
        scaleY = std::fabs(xf[3]);
    }
    const float size = s.size * scaleX; // device pixels along the line
    const float width = layout(s.font, string, end, size, [](int, float) {}) / scaleX;
    const float ux = alignedX(s.align, x, width);
    const Pt origin = devicePoint(xf, ux, y + verticalOffset(s));
    if (compositor != nullptr) {
        const PixelBuffer& t = compositor->target();
        // The baseline snaps to a whole pixel row (20.5 gives 21); only the horizontal position
        // keeps a fraction.
        const int baseline = int(std::floor(origin.y + 0.5f));
        const float sizeY = s.size * scaleY;
        layout(s.font, string, end, size, [&](int glyph, float pen) {
            const float gx = origin.x + pen;
            int ix = int(std::floor(gx));
            // Rounds the fraction to a quarter pixel: 10.3 gives pixel 10, quarter 1, while 10.9
            // rounds up to quarter 4, which is carried to pixel 11, quarter 0.
            int sub = int(std::floor((gx - float(ix)) * 4.0f + 0.5f));
            if (sub == 4) {
                ++ix;
                sub = 0;
            }
            const Fonts::Glyph g = fonts_.glyph(s.font, glyph, size, sizeY, sub);
            if (g.coverage == nullptr) return;
            const int x0 = ix + g.x0, y0 = baseline + g.y0;
            // Clips to the target's columns. A 10-wide glyph at x0 -3 keeps columns 0 to 6, and
            // its mask rows are then read from column 3.
            const int cx0 = std::max(x0, 0), cx1 = std::min(x0 + g.width, int(t.width));
            if (cx0 >= cx1) return;
            for (int row = std::max(y0, 0); row < std::min(y0 + g.height, int(t.height)); ++row) {
                const uint8_t* m = g.coverage + size_t(row - y0) * size_t(g.width) + size_t(cx0 - x0);
                compositor->mask(cx0, row, cx1 - cx0, m);
            }
        });
    }
    // The line's right end in user units after alignment, so for right-aligned text this is x
    // itself, up to rounding.
    return ux + width;
}

float Text::bounds(const TextStyle& s, const float* xform, float x, float y, const char* string,
                   const char* end, float bounds[4]) {
    float fontScale;
    if (string == nullptr || !ready(s, xform, fontScale)) {
        if (bounds) bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0.0f;
        return 0.0f;
    }
    if (end == nullptr) end = string + std::strlen(string);
    const float size = s.size * fontScale;
    // Starting from 0 keeps the pen origin inside the box; text without ink gets a box of zero
    // width.
    float minx = 0.0f, maxx = 0.0f;
    const float width = layout(s.font, string, end, size,
                               [&](int glyph, float pen) {
                                   const Fonts::Glyph g = fonts_.glyph(s.font, glyph, size, size, 0);
                                   // Glyphs without a bitmap, such as spaces, leave the ink extent
                                   // alone but still count in the returned advance.
                                   if (g.width <= 0 || g.height <= 0) return;
                                   minx = std::min(minx, pen + float(g.x0));
                                   maxx = std::max(maxx, pen + float(g.x0 + g.width));
                               }) /
                        fontScale;
    if (bounds) {
        const float ux = alignedX(s.align, x, width);
        float asc, lineh;
        fonts_.verticalMetrics(s.font, s.size, &asc, nullptr, &lineh);
        bounds[0] = ux + minx / fontScale;
        bounds[2] = ux + maxx / fontScale;
        // Top of the line: taking the ascender off the baseline gives exactly y for top alignment.
        bounds[1] = y + verticalOffset(s) - asc;
        bounds[3] = bounds[1] + lineh;
    }
    return width;
}

// Values are in user units, since s.size is passed unscaled; the transform only decides whether
// the state is usable.
void Text::metrics(const TextStyle& s, const float* xform, float* ascender, float* descender,
                   float* lineh) const {
    float fontScale;
    if (!ready(s, xform, fontScale)) {
        if (ascender) *ascender = 0.0f;
        if (descender) *descender = 0.0f;
        if (lineh) *lineh = 0.0f;
        return;
    }
    fonts_.verticalMetrics(s.font, s.size, ascender, descender, lineh);
}

} // namespace DGL
