// The fonts of one drawing context and the coverage bitmaps of their glyphs. Outlines are read and drawn
// by stb_truetype; each bitmap is made once per (font, glyph, size in 1/16 px, horizontal position in 1/4
// px, one size per axis) and kept, so a redrawn frame draws its text from the cache. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace DGL {

class Fonts {
  public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Registers a TrueType font; −1 when the data is not one. `freeData`: the block was made with malloc
    // and is freed with the fonts.
    int add(const char* name, const uint8_t* data, uint32_t dataSize, bool freeData);
    int find(const char* name) const;
    bool valid(int font) const;

    // Vertical metrics in pixels at `size`: the ascender (positive, above the baseline), the descender
    // (negative) and the line height (ascender − descender + line gap). A font's size is its
    // ascender-to-descender height.
    void verticalMetrics(int font, float size, float* ascender, float* descender, float* lineHeight) const;
    float scaleForSize(int font, float size) const;
    int glyphIndex(int font, uint32_t codepoint) const; // 0: the font's missing-glyph shape
    float advance(int font, int glyph, float size) const;
    float kerning(int font, int left, int right, float size) const;

    struct Glyph {
        int x0 = 0, y0 = 0, width = 0, height = 0; // box relative to the pen on the baseline
        const uint8_t* coverage = nullptr;         // width × height, valid until the next call
    };
    // The bitmap of `glyph` at `sizeX` pixels across and `sizeY` pixels high (a squeezed glyph when they
    // differ), shifted right by subpixel / 4 pixel (0…3).
    Glyph glyph(int font, int glyph, float sizeX, float sizeY, int subpixel);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace DGL
