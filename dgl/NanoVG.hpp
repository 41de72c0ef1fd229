// Vector drawing for the editor: paths, solid and gradient paints, strokes and text, drawn by our own
// anti-aliasing software rasteriser into an RGBA8 pixel buffer. The calls follow NanoVG's published
// semantics (state stack, current path, paints, text alignment), without the "nvg" prefix. No platform
// code: the X11 and Win32 windows only show the buffer. Main (user-interface) thread only.
// This class keeps the state and drives the stages: Path (flattening) → Stroker (strokes to outlines) →
// Rasterizer (coverage) → Compositor (paints and blending); Text draws glyph bitmaps through the compositor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace DGL {

// A colour with straight (not premultiplied) components on 0…1.
struct Color {
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 1.0f;

    Color() noexcept = default;
    Color(int r, int g, int b, int a = 255) noexcept; // each 0…255
    Color(int r, int g, int b, float a) noexcept;     // alpha 0…1
};

// Pixels, top row first, 4 bytes a pixel in the order R, G, B, A; straight alpha. An opaque frame has
// A = 255 everywhere.
struct PixelBuffer {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;

    void resize(uint32_t w, uint32_t h); // contents become transparent black
    uint8_t* pixel(uint32_t x, uint32_t y) noexcept { return &rgba[(size_t(y) * width + x) * 4]; }
    const uint8_t* pixel(uint32_t x, uint32_t y) const noexcept { return &rgba[(size_t(y) * width + x) * 4]; }
};

// A paint as NanoVG defines it: a transform, an extent, a corner radius and a feather, blending from the
// inner to the outer colour.
struct Paint {
    float xform[6] = {1, 0, 0, 1, 0, 0};
    float extent[2] = {0, 0};
    float radius = 0.0f;
    float feather = 1.0f;
    Color innerColor, outerColor;
};

class NanoVG {
  public:
    enum Align {
        ALIGN_LEFT = 1 << 0, // horizontal
        ALIGN_CENTER = 1 << 1,
        ALIGN_RIGHT = 1 << 2,
        ALIGN_TOP = 1 << 3, // vertical
        ALIGN_MIDDLE = 1 << 4,
        ALIGN_BOTTOM = 1 << 5,
        ALIGN_BASELINE = 1 << 6, // default
    };
    enum LineCap { BUTT, ROUND, SQUARE, BEVEL, MITER };
    enum Winding { CCW = 1, CW = 2 }; // CW: growing angles, clockwise on screen (y grows downwards)
    using FontId = int;               // −1: none

    NanoVG();
    virtual ~NanoVG();

    // Frame: everything drawn between these lands in `target`, in its pixel coordinates (the caller
    // scales). beginFrame resets the state stack.
    void beginFrame(PixelBuffer& target);
    void endFrame();

    // State stack.
    void save();
    void restore();
    void reset();

    // Transform (applied to paths, paints and text drawn afterwards).
    void resetTransform();
    void translate(float x, float y);
    void scale(float x, float y);
    void rotate(float angle);

    // Paints and stroke style.
    void strokeColor(const Color& color);
    void strokePaint(const Paint& paint);
    void fillColor(const Color& color);
    void fillPaint(const Paint& paint);
    void miterLimit(float limit);
    void strokeWidth(float size);
    void lineCap(LineCap cap);   // BUTT (default), ROUND, SQUARE
    void lineJoin(LineCap join); // MITER (default), ROUND, BEVEL
    void globalAlpha(float alpha);

    Paint linearGradient(float sx, float sy, float ex, float ey, const Color& icol, const Color& ocol);
    Paint radialGradient(float cx, float cy, float inr, float outr, const Color& icol, const Color& ocol);
    Paint boxGradient(float x, float y, float w, float h, float r, float f, const Color& icol,
                      const Color& ocol);

    // Paths.
    void beginPath();
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void quadTo(float cx, float cy, float x, float y);
    void arc(float cx, float cy, float r, float a0, float a1, Winding dir);
    void closePath();
    void pathWinding(Winding dir);
    void rect(float x, float y, float w, float h);
    void roundedRect(float x, float y, float w, float h, float r);
    void ellipse(float cx, float cy, float rx, float ry);
    void circle(float cx, float cy, float r);
    void fill();
    void stroke();

    // Text. Fonts are registered by name; a font made from memory keeps a pointer to `data` unless
    // `freeData` hands the block over.
    FontId createFontFromMemory(const char* name, const uint8_t* data, uint32_t dataSize, bool freeData);
    FontId findFont(const char* name) const;
    void fontFaceId(FontId font);
    void fontFace(const char* name);
    void fontSize(float size);
    void textAlign(int align);
    // Draws UTF-8 text (invalid bytes draw as U+FFFD) at (x, y); returns the x where the next glyph
    // would go. `end` null: up to the terminating zero.
    float text(float x, float y, const char* string, const char* end = nullptr);
    // Returns the advance; bounds (xmin, ymin, xmax, ymax) when not null.
    float textBounds(float x, float y, const char* string, const char* end, float bounds[4]);
    void textMetrics(float* ascender, float* descender, float* lineh);

    // Registers the built-in DejaVu Sans under "__dpf_dejavusans_ttf__" (once per context). True when
    // the font is there.
    bool loadSharedResources();

  private:
    struct Context;
    std::unique_ptr<Context> ctx_;

    NanoVG(const NanoVG&) = delete;
    NanoVG& operator=(const NanoVG&) = delete;
};

// Name under which the built-in font is registered.
constexpr const char* NANOVG_DEJAVU_SANS_TTF = "__dpf_dejavusans_ttf__";

} // namespace DGL
