// The current path, flattened to polygons in device pixels as it is built: lines as they come, Bézier
// curves and elliptic arcs cut into chords within a fixed tolerance. Also the flattening rule of circular
// arcs that the stroker shares for round joins and caps, and the hand-over of a path's fill outline to the
// rasteriser. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "Geometry.hpp"
#include "NanoVG.hpp"

namespace DGL {

class Rasterizer;

constexpr float kCurveTolerance = 0.01f; // device pixels: Bézier curves
constexpr float kArcTolerance =
    0.0025f; // device pixels: arcs, circles, ellipses, corners, round joins and caps
constexpr int kMaxCurveSegments = 4096;

// Number of equal steps of a circle arc of radius `r` (device pixels) spanning `angle` radians so that no
// chord is more than `tolerance` away from the arc.
int arcSteps(float r, float angle, float tolerance);
// Radius factor for the inner points of an arc flattened in steps of `step` radians: chords through points
// at this distance cut off as much of the arc as they add, so the polygon keeps the arc's area.
float areaKeepingScale(float step);

struct SubPath {
    size_t first = 0, count = 0; // its points in Path::points()
    bool closed = false;
    NanoVG::Winding winding = NanoVG::CCW;
};

class Path {
  public:
    void clear() {
        points_.clear();
        subPaths_.clear();
    }
    bool empty() const { return subPaths_.empty(); }
    bool hasCurrentPoint() const { return !subPaths_.empty() && subPaths_.back().count > 0; }
    Pt currentPoint() const { return points_.back(); } // hasCurrentPoint() only

    // Starts a subpath at device point `p`.
    void moveTo(Pt p) {
        SubPath s;
        s.first = points_.size();
        subPaths_.push_back(s);
        addPoint(p);
    }
    // Adds a point to the current subpath (none yet: ignored).
    void addPoint(Pt p) {
        if (subPaths_.empty()) return;
        points_.push_back(p);
        ++subPaths_.back().count;
    }
    // Points of the cubic Bézier curve p0 p1 p2 p3 (device pixels) after p0.
    void addCubic(Pt p0, Pt p1, Pt p2, Pt p3);
    // Points of the ellipse (cx + rx cos a, cy + ry sin a) for a from a0 (exclusive) to a1 (inclusive), in
    // user coordinates mapped to device pixels by `xform`.
    void addEllipseArc(const float* xform, float cx, float cy, float rx, float ry, float a0, float a1);
    void close() {
        if (!subPaths_.empty()) subPaths_.back().closed = true;
    }
    void setWinding(NanoVG::Winding dir) {
        if (!subPaths_.empty()) subPaths_.back().winding = dir;
    }

    const std::vector<Pt>& points() const { return points_; }
    const std::vector<SubPath>& subPaths() const { return subPaths_; }

  private:
    std::vector<Pt> points_;
    std::vector<SubPath> subPaths_;
};

// Hands the closed polygon p[0…n) to the rasteriser as edges, from its last point back to its first when
// `reversed`.
void addPolygon(Rasterizer& raster, const Pt* p, size_t n, bool reversed);
// Hands every subpath of at least three points to the rasteriser as a closed polygon, turned so that solid
// shapes go one way and holes the other (as their winding says), whatever way they were drawn.
void addFillOutline(const Path& path, Rasterizer& raster);

} // namespace DGL
