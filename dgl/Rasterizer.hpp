// Anti-aliasing scan converter and compositor of the drawing layer. Coverage is the exact area of each
// pixel inside the outline: every edge deposits its signed height and the area to its right into the
// pixel cells it crosses (sparse, one list per path), a sweep along each row sums them, and the non-zero
// rule turns the winding-weighted area into coverage (|sum| clamped to 1). Between two cells the coverage
// is constant, so whole spans are filled at once. Paints are evaluated at pixel centres; the result is
// composed source-over into the straight-alpha RGBA8 buffer in display (sRGB) space. Main thread only.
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
    uint8_t rgb[3] = {0, 0, 0}; // solid: colour on 0…255

    // `devicePaint`: a paint whose xform maps paint space to device pixels.
    void prepare(const Paint& devicePaint, float globalAlpha);
    // Straight colour at the pixel centre (x + 0.5, y + 0.5).
    void colorAt(int x, int y, float out[4]) const;
    // Straight colour at gradient position t (clamped to 0…1).
    void colorAtT(double t, float out[4]) const;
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
    struct Cell {
        int32_t x, y;
        float area, cover;
    };
    void addClippedEdge(float x0, float y0, float x1, float y1);
    void rowSegment(int row, float xa, float dy, float xb);
    void radixSortByX(Cell* cells, int n);
    void addCell(int x, int y, float area, float cover) {
        if (!cells_.empty()) {
            Cell& last = cells_.back();
            if (last.x == x && last.y == y) {
                last.area += area;
                last.cover += cover;
                return;
            }
        }
        cells_.push_back({x, y, area, cover});
        if (y < minRow_) minRow_ = y;
        if (y > maxRow_) maxRow_ = y;
    }

    int width_ = 0, height_ = 0;
    int minRow_ = 0, maxRow_ = -1;
    std::vector<Cell> cells_, sorted_, radix_; // kept between paths: no allocation once grown
    std::vector<float> run_;
    std::vector<int> rowStart_;
};

} // namespace DGL
