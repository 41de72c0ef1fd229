#include "Path.hpp"

#include <algorithm>
#include <cmath>

#include "Rasterizer.hpp"

namespace DGL {

int arcSteps(float r, float angle, float tolerance) {
    angle = std::fabs(angle);
    if (!(r > tolerance) || !(angle > 0.0f)) return 1;
    const float step = 2.0f * std::acos(1.0f - tolerance / r);
    const float n = std::ceil(angle / step);
    return n >= float(kMaxCurveSegments) ? kMaxCurveSegments : std::max(1, int(n));
}

float areaKeepingScale(float step) {
    return step > 1e-4f && step < kPi ? std::sqrt(step / std::sin(step)) : 1.0f;
}

void Path::addCubic(Pt p0, Pt p1, Pt p2, Pt p3) {
    // |B''| ≤ 6 max|second differences|; n chords keep within |B''| / (8 n²) of the curve.
    const float ax = p0.x - 2 * p1.x + p2.x, ay = p0.y - 2 * p1.y + p2.y;
    const float bx = p1.x - 2 * p2.x + p3.x, by = p1.y - 2 * p2.y + p3.y;
    const float dd = std::sqrt(std::max(ax * ax + ay * ay, bx * bx + by * by));
    const float nf = std::ceil(std::sqrt(0.75f * dd / kCurveTolerance));
    const int n = nf >= float(kMaxCurveSegments) ? kMaxCurveSegments : std::max(1, int(nf));
    for (int i = 1; i <= n; ++i) {
        if (i == n) {
            addPoint(p3);
            break;
        }
        const float u = float(i) / float(n), v = 1.0f - u;
        const float w0 = v * v * v, w1 = 3 * v * v * u, w2 = 3 * v * u * u, w3 = u * u * u;
        addPoint(
            {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
    }
}

// Inner points lie slightly outside the curve so that each chord cuts off as much as it adds: the polygon
// keeps the curve's area.
void Path::addEllipseArc(const float* t, float cx, float cy, float rx, float ry, float a0, float a1) {
    const float r = std::max(std::fabs(rx), std::fabs(ry)) * maxScale(t);
    const int n = arcSteps(r, a1 - a0, kArcTolerance);
    const float step = (a1 - a0) / float(n);
    const double bulge = areaKeepingScale(std::fabs(step));
    // The unit vector turned by `step` at each point (in double: no drift over the few thousand steps at
    // most); the last point is computed directly.
    const double cs = std::cos(double(step)), sn = std::sin(double(step));
    double c = std::cos(double(a0)), s = std::sin(double(a0));
    for (int i = 1; i < n; ++i) {
        const double c2 = c * cs - s * sn;
        s = s * cs + c * sn;
        c = c2;
        addPoint(devicePoint(t, cx + float(rx * bulge * c), cy + float(ry * bulge * s)));
    }
    addPoint(devicePoint(t, cx + rx * std::cos(a1), cy + ry * std::sin(a1)));
}

void addPolygon(Rasterizer& raster, const Pt* p, size_t n, bool reversed) {
    if (n < 2) return;
    for (size_t i = 0; i < n; ++i) {
        const Pt& a = p[i];
        const Pt& b = p[i + 1 == n ? 0 : i + 1];
        if (reversed)
            raster.addEdge(b.x, b.y, a.x, a.y);
        else
            raster.addEdge(a.x, a.y, b.x, b.y);
    }
}

void addFillOutline(const Path& path, Rasterizer& raster) {
    for (const SubPath& s : path.subPaths()) {
        if (s.count < 3) continue;
        const Pt* p = path.points().data() + s.first;
        double area = 0.0;
        for (size_t i = 0; i < s.count; ++i) {
            const Pt& a = p[i];
            const Pt& b = p[i + 1 == s.count ? 0 : i + 1];
            area += double(a.x) * b.y - double(b.x) * a.y;
        }
        const bool reversed = s.winding == NanoVG::CCW ? area < 0.0 : area > 0.0;
        addPolygon(raster, p, s.count, reversed);
    }
}

} // namespace DGL
