// The stroker: turns each subpath of a flattened path into the closed outline of its stroke (the two
// offset sides joined at the corners, capped at the ends of an open subpath) and hands it to the
// rasteriser, whose non-zero rule fills it once even where it overlaps itself. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "Geometry.hpp"
#include "NanoVG.hpp"

namespace DGL {

class Path;
class Rasterizer;

struct StrokeStyle {
    float halfWidth = 0.5f; // device pixels
    float miterLimit = 10.0f;
    NanoVG::LineCap cap = NanoVG::BUTT;   // BUTT, ROUND, SQUARE
    NanoVG::LineCap join = NanoVG::MITER; // MITER, ROUND, BEVEL
};

class Stroker {
  public:
    void stroke(const Path& path, const StrokeStyle& style, Rasterizer& raster);

  private:
    void strokeSubPath(const Pt* p, size_t n, bool closed, float h, Rasterizer& raster);
    void addJoin(const Pt& p, const Pt& da, float la, const Pt& db, float lb, float h);

    StrokeStyle style_;
    // Kept between strokes: no allocation once grown.
    std::vector<Pt> points_, left_, right_;
};

} // namespace DGL
