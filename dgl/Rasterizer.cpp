#include "Rasterizer.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace DGL {

void Rasterizer::begin(int width, int height) {
    edges_.clear();
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    minRow_ = INT_MAX;
    maxRow_ = -1;
}

void Rasterizer::addEdge(float x0, float y0, float x1, float y1) {
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
    if (y0 == y1 || width_ == 0 || height_ == 0) return;
    const float fw = float(width_), fh = float(height_);
    if (x0 >= 0.0f && x0 <= fw && x1 >= 0.0f && x1 <= fw && y0 >= 0.0f && y0 <= fh && y1 >= 0.0f &&
        y1 <= fh) {
        addClippedEdge(x0, y0, x1, y1); // inside the target: nothing to cut
        return;
    }
    const double H = height_, W = width_;
    double ax = x0, ay = y0, bx = x1, by = y1;
    if (std::max(ay, by) <= 0.0 || std::min(ay, by) >= H) return;
    // Rows outside the target take no part: cut the edge to 0 ≤ y ≤ H.
    const double dxdy = (bx - ax) / (by - ay);
    auto clipY = [&](double& px, double& py) {
        if (py < 0.0) {
            px = ax + (0.0 - ay) * dxdy;
            py = 0.0;
        } else if (py > H) {
            px = ax + (H - ay) * dxdy;
            py = H;
        }
    };
    double cax = ax, cay = ay, cbx = bx, cby = by;
    clipY(cax, cay);
    clipY(cbx, cby);
    // Left of the target the edge still covers every pixel to its right: it becomes a vertical edge at x = 0.
    // Right of it, it touches no pixel of the target. Split at both borders and clamp the pieces.
    double ts[4] = {0.0, 0.0, 0.0, 1.0};
    int nt = 1;
    const double dx = cbx - cax;
    if (dx != 0.0) {
        for (double border : {0.0, W}) {
            const double t = (border - cax) / dx;
            if (t > 0.0 && t < 1.0) ts[nt++] = t;
        }
        if (nt == 3 && ts[1] > ts[2]) std::swap(ts[1], ts[2]);
    }
    ts[nt] = 1.0;
    const double dy = cby - cay;
    auto at = [&](double t, double& px, double& py) {
        px = t == 0.0 ? cax : (t == 1.0 ? cbx : cax + dx * t);
        py = t == 0.0 ? cay : (t == 1.0 ? cby : cay + dy * t);
        px = std::clamp(px, 0.0, W);
    };
    for (int i = 0; i < nt; ++i) {
        double px0, py0, px1, py1;
        at(ts[i], px0, py0);
        at(ts[i + 1], px1, py1);
        if (px0 >= W && px1 >= W) continue;
        addClippedEdge(float(px0), float(py0), float(px1), float(py1));
    }
}

void Rasterizer::addClippedEdge(float x0, float y0, float x1, float y1) {
    float dir = 1.0f;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1.0f;
    }
    if (!(y0 < y1)) return;
    const int r0 = static_cast<int>(y0);
    const int r1 = std::min(static_cast<int>(std::ceil(y1)) - 1, height_ - 1);
    if (r1 < r0) return;
    if (r0 < minRow_) minRow_ = r0;
    if (r1 > maxRow_) maxRow_ = r1;
    edges_.push_back({x0, y0, x1, y1, (x1 - x0) / (y1 - y0), dir, r0});
}

// One piece of an edge inside the current row, from x = xa to x = xb, of signed height `dy`. Each pixel
// column it crosses gets the piece's height there (`cover`) and the part of that height times the covered
// width to the right of the piece within the pixel (`area`).
void Rasterizer::rowSegment(float xa, float dy, float xb) {
    if (xa > xb) std::swap(xa, xb);
    const int c0 = static_cast<int>(xa), c1 = static_cast<int>(xb);
    if (c0 == c1) {
        touch(c0, dy * (1.0f - ((xa + xb) * 0.5f - float(c0))), dy);
        return;
    }
    const float k = dy / (xb - xa); // height per unit of x
    const float xe = float(c0 + 1);
    const float d0 = k * (xe - xa);
    touch(c0, d0 * (1.0f - ((xa + xe) * 0.5f - float(c0))), d0);
    const float half = k * 0.5f;
    for (int c = c0 + 1; c < c1; ++c) {
        area_[size_t(c)] += half;
        cover_[size_t(c)] += k;
    }
    markRange(c0 + 1, c1);
    const float fx = xb - float(c1);
    const float d1 = k * fx;
    if (d1 != 0.0f) touch(c1, d1 * (1.0f - fx * 0.5f), d1);
}

void Rasterizer::markRange(int from, int to) { // cells [from, to)
    if (from >= to) return;
    if (from < rowMin_) rowMin_ = from;
    if (to - 1 > rowMax_) rowMax_ = to - 1;
    int w = from >> 6;
    const int last = (to - 1) >> 6;
    uint64_t mask = ~uint64_t(0) << (from & 63);
    for (; w < last; ++w) {
        touched_[size_t(w)] |= mask;
        mask = ~uint64_t(0);
    }
    const int top = ((to - 1) & 63) + 1;
    touched_[size_t(w)] |= mask & (top == 64 ? ~uint64_t(0) : (uint64_t(1) << top) - 1);
}

void Rasterizer::render(SpanSink& sink) {
    if (maxRow_ < minRow_ || edges_.empty()) return;
    const size_t cells = size_t(width_) + 1; // x = width: edges clamped to the right border
    if (area_.size() < cells) {
        area_.assign(cells, 0.0f);
        cover_.assign(cells, 0.0f);
        touched_.assign((cells + 63) / 64, 0);
        run_.resize(cells);
    }
    // Edges by first row; the active ones are walked row by row into one row of accumulators.
    // Counting sort by first row (stable: the same order every run).
    const size_t rows = size_t(maxRow_ - minRow_) + 1;
    rowStart_.assign(rows + 1, 0);
    for (const Edge& e : edges_)
        ++rowStart_[size_t(e.row - minRow_) + 1];
    for (size_t r = 0; r < rows; ++r)
        rowStart_[r + 1] += rowStart_[r];
    sorted_.resize(edges_.size());
    for (const Edge& e : edges_)
        sorted_[rowStart_[size_t(e.row - minRow_)]++] = e;
    active_.clear();
    size_t next = 0;
    for (int y = minRow_; y <= maxRow_; ++y) {
        for (; next < sorted_.size() && sorted_[next].row <= y; ++next)
            active_.push_back(next);
        if (active_.empty()) {
            if (next < sorted_.size()) y = sorted_[next].row - 1;
            continue;
        }
        rowMin_ = INT_MAX;
        rowMax_ = -1;
        const float top = float(y), bottom = float(y + 1), W = float(width_);
        for (size_t i = 0; i < active_.size();) {
            const Edge& e = sorted_[active_[i]];
            const float ya = std::max(e.y0, top), yb = std::min(e.y1, bottom);
            if (yb > ya) {
                float xa = ya == e.y0 ? e.x0 : e.x0 + (ya - e.y0) * e.dxdy;
                float xb = yb == e.y1 ? e.x1 : e.x0 + (yb - e.y0) * e.dxdy;
                rowSegment(std::clamp(xa, 0.0f, W), (yb - ya) * e.dir, std::clamp(xb, 0.0f, W));
            }
            if (e.y1 <= bottom) {
                active_[i] = active_.back();
                active_.pop_back();
            } else {
                ++i;
            }
        }
        if (rowMax_ >= 0) sweepRow(y, sink);
    }
    edges_.clear();
    minRow_ = INT_MAX;
    maxRow_ = -1;
}

// Sums the row's cells from left to right (found through the touched bits, so in order without sorting),
// hands them to the sink, and leaves the accumulators cleared.
void Rasterizer::sweepRow(int y, SpanSink& sink) {
    // Edge pixels next to each other go out as one run with their own coverages; the pixels between cells
    // share one coverage and go out as a span (none below half a step of an 8-bit alpha).
    int runStart = 0, runLength = 0;
    auto flush = [&]() {
        if (runLength > 0) sink.run(runStart, y, runLength, run_.data());
        runLength = 0;
    };
    float acc = 0.0f;
    int previous = -1;
    const int firstWord = rowMin_ >> 6, lastWord = rowMax_ >> 6;
    for (int w = firstWord; w <= lastWord; ++w) {
        uint64_t bits = touched_[size_t(w)];
        touched_[size_t(w)] = 0;
        while (bits != 0) {
            const int x = (w << 6) + __builtin_ctzll(bits);
            bits &= bits - 1;
            const float area = area_[size_t(x)], cover = cover_[size_t(x)];
            area_[size_t(x)] = 0.0f;
            cover_[size_t(x)] = 0.0f;
            if (x >= width_) continue;
            if (previous >= 0 && x > previous + 1) {
                const float span = std::min(std::fabs(acc), 1.0f);
                if (span > 0.5f / 255.0f) {
                    flush();
                    sink.span(previous + 1, y, x - previous - 1, span);
                }
            }
            const float here = std::min(std::fabs(acc + area), 1.0f);
            if (runLength > 0 && runStart + runLength != x) flush();
            if (runLength == 0) runStart = x;
            run_[size_t(runLength++)] = here;
            acc += cover;
            previous = x;
        }
    }
    if (previous >= 0 && previous + 1 < width_) {
        const float span = std::min(std::fabs(acc), 1.0f);
        if (span > 0.5f / 255.0f) {
            flush();
            sink.span(previous + 1, y, width_ - previous - 1, span);
        }
    }
    flush();
}

} // namespace DGL
