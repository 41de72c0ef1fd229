// Anti-aliasing scan converter of the drawing layer: outlines in, coverage out. Coverage is the exact area
// of each pixel inside the outline: row by row, every edge crossing the row deposits its signed height and
// the area to its right into the pixel cells it crosses (one row of accumulators, with a bit per touched
// cell), a sweep along the touched cells sums them, and the non-zero rule turns the winding-weighted area
// into coverage (|sum| clamped to 1; where two parts of one outline overlap inside a partly covered pixel,
// their areas add before the clamp). Between two touched cells the coverage is constant, so whole spans
// go out at once. Knows nothing of paints or pixels: a SpanSink receives the coverage. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DGL {

// Receives an outline's coverage, row by row. The pixels it is given never overlap within one outline.
class SpanSink {
  public:
    // `n` pixels of row `y` from `x`, all with `coverage` (0…1).
    virtual void span(int x, int y, int n, float coverage) = 0;
    // `n` pixels of row `y` from `x`, pixel i with coverage[i] (0…1).
    virtual void run(int x, int y, int n, const float* coverage) = 0;

  protected:
    ~SpanSink() = default;
};

class Rasterizer {
  public:
    // Starts an outline clipped to [0, width) × [0, height).
    void begin(int width, int height);
    void addEdge(float x0, float y0, float x1, float y1);
    // Hands the outline's coverage to `sink` and clears it for the next one.
    void render(SpanSink& sink);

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
    void sweepRow(int y, SpanSink& sink);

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
