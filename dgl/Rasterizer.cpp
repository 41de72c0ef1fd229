#include "Rasterizer.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace DGL {

namespace {

inline int toByte(float v) noexcept {
    if (!(v > 0.0f)) return 0; // also NaN
    if (v >= 1.0f) return 255;
    return static_cast<int>(v * 255.0f + 0.5f);
}

// Source-over of a straight colour (s, 0…255) with alpha `a` (1…255) onto a straight-alpha pixel, rounded to
// nearest. An opaque pixel stays opaque.
inline void blendPixel(uint8_t* d, int sr, int sg, int sb, int a) noexcept {
    const int da = d[3];
    const int ia = 255 - a;
    if (da == 255) {
        d[0] = static_cast<uint8_t>((sr * a + d[0] * ia + 127) / 255);
        d[1] = static_cast<uint8_t>((sg * a + d[1] * ia + 127) / 255);
        d[2] = static_cast<uint8_t>((sb * a + d[2] * ia + 127) / 255);
        return;
    }
    // Out alpha times 255; colours weighted by their alphas and divided by it.
    const int ao = a * 255 + da * ia;
    const int wd = da * ia;
    const int ws = a * 255;
    d[0] = static_cast<uint8_t>((sr * ws + d[0] * wd + ao / 2) / ao);
    d[1] = static_cast<uint8_t>((sg * ws + d[1] * wd + ao / 2) / ao);
    d[2] = static_cast<uint8_t>((sb * ws + d[2] * wd + ao / 2) / ao);
    d[3] = static_cast<uint8_t>((ao + 127) / 255);
}

inline void blendShaded(uint8_t* d, const float c[4], float coverage) noexcept {
    const int a = toByte(c[3] * coverage);
    if (a > 0) blendPixel(d, toByte(c[0]), toByte(c[1]), toByte(c[2]), a);
}

} // namespace

void Shader::prepare(const Paint& p, float globalAlpha) {
    const float* t = p.xform;
    const double det = double(t[0]) * t[3] - double(t[2]) * t[1];
    if (std::fabs(det) < 1e-12 || !std::isfinite(det)) {
        const float id[6] = {1, 0, 0, 1, 0, 0};
        std::memcpy(inverse, id, sizeof inverse);
    } else {
        const double inv = 1.0 / det;
        inverse[0] = float(t[3] * inv);
        inverse[2] = float(-t[2] * inv);
        inverse[4] = float((double(t[2]) * t[5] - double(t[3]) * t[4]) * inv);
        inverse[1] = float(-t[1] * inv);
        inverse[3] = float(t[0] * inv);
        inverse[5] = float((double(t[1]) * t[4] - double(t[0]) * t[5]) * inv);
    }
    extent[0] = p.extent[0];
    extent[1] = p.extent[1];
    radius = p.radius;
    feather = p.feather > 0.0f ? p.feather : 1.0f;
    const Color* cs[2] = {&p.innerColor, &p.outerColor};
    float* outs[2] = {inner, outer};
    for (int i = 0; i < 2; ++i) {
        outs[i][0] = std::clamp(cs[i]->red, 0.0f, 1.0f);
        outs[i][1] = std::clamp(cs[i]->green, 0.0f, 1.0f);
        outs[i][2] = std::clamp(cs[i]->blue, 0.0f, 1.0f);
        outs[i][3] = std::clamp(cs[i]->alpha * std::clamp(globalAlpha, 0.0f, 1.0f), 0.0f, 1.0f);
        for (int k = 0; k < 4; ++k)
            if (!(outs[i][k] == outs[i][k])) outs[i][k] = 0.0f; // NaN
    }
    solid = std::memcmp(inner, outer, sizeof inner) == 0;
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<uint8_t>(toByte(inner[k]));
}

void Shader::colorAt(int x, int y, float out[4]) const {
    if (solid) {
        std::memcpy(out, inner, sizeof inner);
        return;
    }
    const double px = x + 0.5, py = y + 0.5;
    const double u = inverse[0] * px + inverse[2] * py + inverse[4];
    const double v = inverse[1] * px + inverse[3] * py + inverse[5];
    // Signed distance to the rounded rectangle of the paint's extent and radius.
    const double dx = std::fabs(u) - (extent[0] - radius), dy = std::fabs(v) - (extent[1] - radius);
    const double mx = std::max(dx, 0.0), my = std::max(dy, 0.0);
    const double sd = std::min(std::max(dx, dy), 0.0) + std::sqrt(mx * mx + my * my) - radius;
    double t = (sd + feather * 0.5) / feather;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    if (!(t == t)) t = 0.0;
    const float tf = float(t);
    for (int k = 0; k < 4; ++k)
        out[k] = inner[k] + (outer[k] - inner[k]) * tf;
}

void compositeSpan(PixelBuffer& target, int x, int y, int n, float coverage, const Shader& shader) {
    uint8_t* d = target.pixel(uint32_t(x), uint32_t(y));
    if (shader.solid) {
        const int a = toByte(shader.inner[3] * coverage);
        if (a <= 0) return;
        if (a == 255) {
            const uint8_t px[4] = {shader.rgb[0], shader.rgb[1], shader.rgb[2], 255};
            uint32_t word;
            std::memcpy(&word, px, 4);
            for (int i = 0; i < n; ++i)
                std::memcpy(d + 4 * i, &word, 4);
            return;
        }
        for (int i = 0; i < n; ++i, d += 4)
            blendPixel(d, shader.rgb[0], shader.rgb[1], shader.rgb[2], a);
        return;
    }
    float c[4];
    for (int i = 0; i < n; ++i, d += 4) {
        shader.colorAt(x + i, y, c);
        blendShaded(d, c, coverage);
    }
}

void compositeMask(PixelBuffer& target, int x, int y, int n, const uint8_t* mask, const Shader& shader) {
    uint8_t* d = target.pixel(uint32_t(x), uint32_t(y));
    float c[4];
    for (int i = 0; i < n; ++i, d += 4) {
        if (mask[i] == 0) continue;
        const float coverage = mask[i] * (1.0f / 255.0f);
        if (shader.solid) {
            const int a = toByte(shader.inner[3] * coverage);
            if (a > 0) blendPixel(d, shader.rgb[0], shader.rgb[1], shader.rgb[2], a);
        } else {
            shader.colorAt(x + i, y, c);
            blendShaded(d, c, coverage);
        }
    }
}

void Rasterizer::begin(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    cells_.clear();
    minRow_ = INT_MAX;
    maxRow_ = -1;
}

void Rasterizer::addEdge(float x0, float y0, float x1, float y1) {
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
    if (y0 == y1 || width_ == 0 || height_ == 0) return;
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
    const float dxdy = (x1 - x0) / (y1 - y0);
    const int r0 = static_cast<int>(y0);
    const int r1 = std::min(static_cast<int>(std::ceil(y1)) - 1, height_ - 1);
    const float W = float(width_);
    for (int r = r0; r <= r1; ++r) {
        const float ya = r == r0 ? y0 : float(r);
        const float yb = std::min(y1, float(r + 1));
        if (!(yb > ya)) continue;
        float xa = ya == y0 ? x0 : x0 + (ya - y0) * dxdy;
        float xb = yb == y1 ? x1 : x0 + (yb - y0) * dxdy;
        xa = std::clamp(xa, 0.0f, W);
        xb = std::clamp(xb, 0.0f, W);
        rowSegment(r, xa, (yb - ya) * dir, xb);
    }
}

// One piece of an edge inside row `row`, from x = xa to x = xb, of signed height `dy`. Each pixel column it
// crosses gets the piece's height there (`cover`) and the part of that height times the covered width to
// the right of the piece within the pixel (`area`).
void Rasterizer::rowSegment(int row, float xa, float dy, float xb) {
    if (xa > xb) std::swap(xa, xb);
    const int c0 = static_cast<int>(xa), c1 = static_cast<int>(xb);
    if (c0 == c1) {
        addCell(c0, row, dy * (1.0f - ((xa + xb) * 0.5f - float(c0))), dy);
        return;
    }
    const float k = dy / (xb - xa); // height per unit of x
    const float xe = float(c0 + 1);
    const float d0 = k * (xe - xa);
    addCell(c0, row, d0 * (1.0f - ((xa + xe) * 0.5f - float(c0))), d0);
    for (int c = c0 + 1; c < c1; ++c)
        addCell(c, row, k * 0.5f, k);
    const float fx = xb - float(c1);
    const float d1 = k * fx;
    if (d1 != 0.0f) addCell(c1, row, d1 * (1.0f - fx * 0.5f), d1);
}

void Rasterizer::render(PixelBuffer& target, const Shader& shader) {
    if (cells_.empty()) return;
    const int rows = maxRow_ - minRow_ + 1;
    rowStart_.assign(size_t(rows) + 1, 0);
    for (const Cell& c : cells_)
        ++rowStart_[size_t(c.y - minRow_) + 1];
    for (int r = 0; r < rows; ++r)
        rowStart_[size_t(r) + 1] += rowStart_[size_t(r)];
    sorted_.resize(cells_.size());
    for (const Cell& c : cells_)
        sorted_[size_t(rowStart_[size_t(c.y - minRow_)]++)] = c;
    // rowStart_[r] now holds the end of row r, which is the start of row r + 1.
    int begin = 0;
    for (int r = 0; r < rows; ++r) {
        const int end = rowStart_[size_t(r)];
        Cell* s = sorted_.data();
        if (end - begin > 32) {
            std::sort(s + begin, s + end, [](const Cell& a, const Cell& b) { return a.x < b.x; });
        } else {
            for (int i = begin + 1; i < end; ++i) {
                const Cell c = s[i];
                int j = i;
                for (; j > begin && s[j - 1].x > c.x; --j)
                    s[j] = s[j - 1];
                s[j] = c;
            }
        }
        const int y = r + minRow_;
        float acc = 0.0f;
        for (int i = begin; i < end;) {
            const int x = s[i].x;
            float area = 0.0f, cover = 0.0f;
            for (; i < end && s[i].x == x; ++i) {
                area += s[i].area;
                cover += s[i].cover;
            }
            if (x >= width_) break;
            const float here = std::min(std::fabs(acc + area), 1.0f);
            if (here > 0.0f) compositeSpan(target, x, y, 1, here, shader);
            acc += cover;
            const int next = i < end ? std::min(s[i].x, width_) : width_;
            if (next > x + 1) {
                const float span = std::min(std::fabs(acc), 1.0f);
                if (span > 0.5f / 255.0f) compositeSpan(target, x + 1, y, next - x - 1, span, shader);
            }
        }
        begin = end;
    }
    cells_.clear();
    minRow_ = INT_MAX;
    maxRow_ = -1;
}

} // namespace DGL
