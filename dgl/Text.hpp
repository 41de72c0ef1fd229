// Text of the drawing layer, apart from the path pipeline: lays UTF-8 strings out with their font's advances
// and kerning, aligns them, and composes their glyphs' coverage bitmaps (cached by Fonts) through the
// compositor. Main thread only.
#pragma once

#include "Fonts.hpp"
#include "NanoVG.hpp"

namespace DGL {

class Compositor;

// The text settings of a drawing state.
struct TextStyle {
    NanoVG::FontId font = 0;
    float size = 16.0f; // user units
    int align = NanoVG::ALIGN_LEFT | NanoVG::ALIGN_BASELINE;
};

class Text {
  public:
    Fonts& fonts() { return fonts_; }
    const Fonts& fonts() const { return fonts_; }
    // Registers the built-in DejaVu Sans under NANOVG_DEJAVU_SANS_TTF unless it is there; true when it is.
    bool loadBuiltInFont();

    // The calls of NanoVG of the same names, with the state's text settings and transform (user units to
    // device pixels). draw composes the glyphs through `compositor`, already begun with the paint; null:
    // it only measures.
    float draw(const TextStyle& style, const float* xform, float x, float y, const char* string,
               const char* end, Compositor* compositor);
    float bounds(const TextStyle& style, const float* xform, float x, float y, const char* string,
                 const char* end, float bounds[4]);
    void metrics(const TextStyle& style, const float* xform, float* ascender, float* descender,
                 float* lineh) const;

  private:
    bool ready(const TextStyle& style, const float* xform, float& fontScale) const;
    float verticalOffset(const TextStyle& style) const;
    template <class F> float layout(int font, const char* string, const char* end, float size, F&& glyph);

    Fonts fonts_;
};

} // namespace DGL
