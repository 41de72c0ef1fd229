#include "Stroker.hpp"

#include <algorithm>
#include <cmath>

#include "Path.hpp"
#include "Rasterizer.hpp"

namespace DGL {

namespace {

constexpr float kStrokeDistance = 0.01f; // stroke points closer than this (device pixels) merge

// Points of a round join or cap around `c`, from direction u to direction v (unit vectors) by the shorter
// way, radius h, excluding both ends.
void addRoundPoints(std::vector<Pt>& out, const Pt& c, const Pt& u, const Pt& v, float h) {
    const float a0 = std::atan2(u.y, u.x);
    float da = std::atan2(v.y, v.x) - a0;
    if (da > kPi) da -= 2 * kPi;
    if (da < -kPi) da += 2 * kPi;
    const int n = arcSteps(h, da, kArcTolerance);
    const float r = h * areaKeepingScale(std::fabs(da) / float(n));
    for (int i = 1; i < n; ++i) {
        const float a = a0 + da * float(i) / float(n);
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
}

} // namespace

void Stroker::stroke(const Path& path, const StrokeStyle& style, Rasterizer& raster) {
    style_ = style;
    const float h = style.halfWidth;
    for (const SubPath& sp : path.subPaths()) {
        // Drop points that repeat the previous one (and the closing repeat of the first).
        points_.clear();
        const Pt* p = path.points().data() + sp.first;
        for (size_t i = 0; i < sp.count; ++i) {
            if (!points_.empty()) {
                const Pt& q = points_.back();
                const float dx = p[i].x - q.x, dy = p[i].y - q.y;
                if (dx * dx + dy * dy <= kStrokeDistance * kStrokeDistance) continue;
            }
            points_.push_back(p[i]);
        }
        if (sp.closed && points_.size() > 1) {
            const Pt& a = points_.front();
            const Pt& b = points_.back();
            const float dx = a.x - b.x, dy = a.y - b.y;
            if (dx * dx + dy * dy <= kStrokeDistance * kStrokeDistance) points_.pop_back();
        }
        if (points_.size() < 2) continue;
        strokeSubPath(points_.data(), points_.size(), sp.closed && points_.size() > 2, h, raster);
    }
}

// The join at `p` between a segment of direction da (length la) and one of direction db (length lb): the
// outer side gets the join's shape, the inner side the crossing of both offset lines, or a detour through
// `p` when the segments are too short for that (the outline then overlaps itself, which the non-zero rule
// covers once).
void Stroker::addJoin(const Pt& p, const Pt& da, float la, const Pt& db, float lb, float h) {
    const Pt na{da.y, -da.x}, nb{db.y, -db.x};
    const float turn = db.x * na.x + db.y * na.y; // > 0: turning towards the +normal (left) side
    const float dot = da.x * db.x + da.y * db.y;
    const Pt dm{(na.x + nb.x) * 0.5f, (na.y + nb.y) * 0.5f};
    const float dmr2 = dm.x * dm.x + dm.y * dm.y;
    if (std::fabs(turn) < 1e-6f && dot > 0.0f) {
        left_.push_back({p.x + na.x * h, p.y + na.y * h});
        right_.push_back({p.x - na.x * h, p.y - na.y * h});
        return;
    }
    const float so = turn > 0.0f ? -1.0f : 1.0f; // side of the outer edge
    std::vector<Pt>& outer = so > 0.0f ? left_ : right_;
    std::vector<Pt>& inner = so > 0.0f ? right_ : left_;
    const Pt ua{na.x * so, na.y * so}, ub{nb.x * so, nb.y * so};
    const Pt oa{p.x + ua.x * h, p.y + ua.y * h}, ob{p.x + ub.x * h, p.y + ub.y * h};
    if (style_.join == NanoVG::ROUND) {
        outer.push_back(oa);
        addRoundPoints(outer, p, ua, ub, h);
        outer.push_back(ob);
    } else if (style_.join != NanoVG::BEVEL && dmr2 > 1e-6f &&
               dmr2 * style_.miterLimit * style_.miterLimit >= 1.0f) {
        outer.push_back({p.x + dm.x * so * h / dmr2, p.y + dm.y * so * h / dmr2});
    } else {
        outer.push_back(oa);
        outer.push_back(ob);
    }
    const float shortest = 0.5f * std::min(la, lb);
    if (dmr2 > 1e-6f && h * h * (1.0f / dmr2 - 1.0f) <= shortest * shortest) {
        inner.push_back({p.x - dm.x * so * h / dmr2, p.y - dm.y * so * h / dmr2});
    } else {
        inner.push_back({p.x - ua.x * h, p.y - ua.y * h});
        inner.push_back(p);
        inner.push_back({p.x - ub.x * h, p.y - ub.y * h});
    }
}

void Stroker::strokeSubPath(const Pt* p, size_t n, bool closed, float h, Rasterizer& raster) {
    const size_t segments = closed ? n : n - 1;
    auto direction = [&](size_t i, float& len) {
        const Pt& a = p[i];
        const Pt& b = p[i + 1 == n ? 0 : i + 1];
        const float dx = b.x - a.x, dy = b.y - a.y;
        len = std::sqrt(dx * dx + dy * dy);
        return Pt{dx / len, dy / len};
    };
    // The joins at points [first, last), each between the segment before it (direction dprev, length lprev)
    // and the one from it; leaves dprev and lprev at the last segment.
    auto joins = [&](size_t first, size_t last, Pt& dprev, float& lprev) {
        for (size_t i = first; i < last; ++i) {
            float l;
            const Pt d = direction(i, l);
            addJoin(p[i], dprev, lprev, d, l, h);
            dprev = d;
            lprev = l;
        }
    };
    left_.clear();
    right_.clear();
    if (closed) {
        float lprev;
        Pt dprev = direction(n - 1, lprev);
        joins(0, n, dprev, lprev);
        addPolygon(raster, left_.data(), left_.size(), false);
        addPolygon(raster, right_.data(), right_.size(), true);
        return;
    }
    float l0;
    const Pt d0 = direction(0, l0);
    const Pt n0{d0.y, -d0.x};
    const NanoVG::LineCap cap = style_.cap;
    const float back = cap == NanoVG::SQUARE ? h : 0.0f;
    left_.push_back({p[0].x + n0.x * h - d0.x * back, p[0].y + n0.y * h - d0.y * back});
    right_.push_back({p[0].x - n0.x * h - d0.x * back, p[0].y - n0.y * h - d0.y * back});
    float lprev = l0;
    Pt dprev = d0;
    joins(1, segments, dprev, lprev);
    const Pt& pe = p[n - 1];
    const Pt ne{dprev.y, -dprev.x};
    left_.push_back({pe.x + ne.x * h + dprev.x * back, pe.y + ne.y * h + dprev.y * back});
    right_.push_back({pe.x - ne.x * h + dprev.x * back, pe.y - ne.y * h + dprev.y * back});
    // One outline: the left side forwards, the end cap, the right side backwards, the start cap. A round
    // cap is the half turn from one side through the segment's direction to the other.
    auto halfTurn = [&](const Pt& c, const Pt& from, const Pt& through) {
        const int steps = arcSteps(h, kPi, kArcTolerance);
        const float r = h * areaKeepingScale(kPi / float(steps));
        for (int i = 1; i < steps; ++i) {
            const float a = kPi * float(i) / float(steps);
            const float cs = std::cos(a), sn = std::sin(a);
            left_.push_back(
                {c.x + r * (from.x * cs + through.x * sn), c.y + r * (from.y * cs + through.y * sn)});
        }
    };
    if (cap == NanoVG::ROUND) halfTurn(pe, ne, dprev);
    for (size_t i = right_.size(); i-- > 0;)
        left_.push_back(right_[i]);
    if (cap == NanoVG::ROUND) halfTurn(p[0], {-n0.x, -n0.y}, {-d0.x, -d0.y});
    addPolygon(raster, left_.data(), left_.size(), false);
}

} // namespace DGL
