// The compositor of the drawing layer: paints and blending. A paint (solid, or a linear, box or circle
// gradient) is prepared once per fill, stroke or text run and evaluated at pixel centres; each pixel is
// composed source-over into the straight-alpha RGBA8 target in display (sRGB) space, weighted by the
// coverage that the rasteriser (through SpanSink) or a glyph bitmap gives it. Main thread only.
#pragma once

#include <cstdint>

#include "NanoVG.hpp"
#include "Rasterizer.hpp"

namespace DGL {

// A paint ready for drawing: its transform maps device pixels to paint space; colours are straight RGBA on
// 0…1 with the global alpha already applied.
struct Shader {
    bool solid = true;
    bool radial = false; // a circle: extent and radius equal
    float inverse[6] = {1, 0, 0, 1, 0, 0};
    float extent[2] = {0, 0};
    float radius = 0.0f, feather = 1.0f;
    float inner[4] = {0, 0, 0, 1}, outer[4] = {0, 0, 0, 1};
    uint8_t rgb[3] = {0, 0, 0};                                    // solid: colour on 0…255
    float base255[3] = {0.5f, 0.5f, 0.5f}, step255[3] = {0, 0, 0}; // gradient: colour bytes base + step × t

    // `devicePaint`: a paint whose xform maps paint space to device pixels.
    void prepare(const Paint& devicePaint, float globalAlpha);

    // Gradient position (before clamping) at the pixel centre (x + 0.5, y + 0.5).
    double positionAt(int x, int y) const;
    // Straight colour bytes at gradient position t (clamped to 0…1); returns the alpha on 0…1.
    float colorAt(float t, uint8_t rgb[3]) const {
        t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; // NaN → 0
        for (int k = 0; k < 3; ++k)
            rgb[k] = static_cast<uint8_t>(int(base255[k] + step255[k] * t));
        return inner[3] + (outer[3] - inner[3]) * t;
    }
    // Source-over of the colour at position t with `coverage` onto one straight-alpha pixel.
    void blendAt(uint8_t* d, float t, float coverage) const;
    // When the gradient position is affine along the n pixels of row y from x (true for linear gradients
    // and inside the straight parts of box gradients), gives it at the first pixel and its step.
    bool affineRun(int x, int y, int n, double& t0, double& dt) const;
};

// Composes coverage onto one target with one paint.
class Compositor final : public SpanSink {
  public:
    // Everything composed from now on goes into `target` with `devicePaint` (see Shader::prepare).
    void begin(PixelBuffer& target, const Paint& devicePaint, float globalAlpha) {
        target_ = &target;
        shader_.prepare(devicePaint, globalAlpha);
    }
    const PixelBuffer& target() const { return *target_; }

    void span(int x, int y, int n, float coverage) override;
    void run(int x, int y, int n, const float* coverage) override;
    // `n` pixels of row `y` from `x`, pixel i with coverage mask[i] / 255 (a glyph bitmap's row).
    void mask(int x, int y, int n, const uint8_t* mask);

  private:
    PixelBuffer* target_ = nullptr;
    Shader shader_;
};

} // namespace DGL
