// Anti-aliasing scan converter and compositor of the drawing layer. Coverage is the exact area of each
// pixel inside the outline: row by row, every edge crossing the row deposits its signed height and the
// area to its right into the pixel cells it crosses (one row of accumulators, with a bit per touched
// cell), a sweep along the touched cells sums them, and the non-zero rule turns the winding-weighted area
// into coverage (|sum| clamped to 1; where two parts of one outline overlap inside a partly covered pixel,
// their areas add before the clamp). Between two touched cells the coverage is constant, so whole spans
// are filled at once. Paints are evaluated at pixel centres; the result is composed source-over into the
// straight-alpha RGBA8 buffer in display (sRGB) space. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "NanoVG.hpp"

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

// Composes `n` pixels of row `y` from `x` with one coverage (0…1).
void compositeSpan(PixelBuffer& target, int x, int y, int n, float coverage, const Shader& shader);
// Composes `n` pixels of row `y` from `x`, each with its coverage mask[i] / 255.
void compositeMask(PixelBuffer& target, int x, int y, int n, const uint8_t* mask, const Shader& shader);

class Rasterizer {
  public:
    // Starts an outline clipped to [0, width) × [0, height).
    void begin(int width, int height);
    void addEdge(float x0, float y0, float x1, float y1);
    // Composes the outline's coverage and clears it for the next one.
    void render(PixelBuffer& target, const Shader& shader);

  private:
    struct Edge {
        float x0, y0, x1, y1; // y0 < y1, inside the target's rows
        float dxdy, dir;      // dir: +1 downwards, −1 upwards
        int row;              // first row it touches
    };
    void addClippedEdge(float x0, float y0, float x1, float y1);
    void rowSegment(float xa, float dy, float xb);
    void markRange(int from, int to);
    void touch(int x, float area, float cover) {
        area_[size_t(x)] += area;
        cover_[size_t(x)] += cover;
        touched_[size_t(x >> 6)] |= uint64_t(1) << (x & 63);
        if (x < rowMin_) rowMin_ = x;
        if (x > rowMax_) rowMax_ = x;
    }
    void sweepRow(PixelBuffer& target, int y, const Shader& shader);

    int width_ = 0, height_ = 0;
    int minRow_ = 0, maxRow_ = -1;
    int rowMin_ = 0, rowMax_ = -1; // touched cells of the current row
    // Kept between paths: no allocation once grown. The row accumulators are all zero between rows.
    std::vector<Edge> edges_, sorted_;
    std::vector<size_t> active_, rowStart_;
    std::vector<float> area_, cover_, run_;
    std::vector<uint64_t> touched_;
};

} // namespace DGL
