#include "Compositor.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Blend.hpp"

namespace DGL {

void Shader::blendAt(uint8_t* d, float t, float coverage) const {
    uint8_t rgb[3];
    const int a = toByte(colorAt(t, rgb) * coverage); // before rgb is read
    blendPixel(d, rgb[0], rgb[1], rgb[2], a);
}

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
    for (int k = 0; k < 3; ++k) {
        base255[k] = inner[k] * 255.0f + 0.5f;
        step255[k] = (outer[k] - inner[k]) * 255.0f;
    }
    radial = extent[0] == radius && extent[1] == radius;
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<uint8_t>(toByte(inner[k]));
}

double Shader::positionAt(int x, int y) const {
    const double px = x + 0.5, py = y + 0.5;
    const double u = inverse[0] * px + inverse[2] * py + inverse[4];
    const double v = inverse[1] * px + inverse[3] * py + inverse[5];
    // Signed distance to the rounded rectangle of the paint's extent and radius.
    const double dx = std::fabs(u) - (extent[0] - radius), dy = std::fabs(v) - (extent[1] - radius);
    const double mx = std::max(dx, 0.0), my = std::max(dy, 0.0);
    const double sd = std::min(std::max(dx, dy), 0.0) + std::sqrt(mx * mx + my * my) - radius;
    return (sd + feather * 0.5) / feather;
}

namespace {

// Source-over of one colour with alpha `alpha` onto n pixels; four opaque pixels at a time go through SSE2.
void fillSolid(uint8_t* d, int n, const uint8_t rgb[3], float alpha) {
    const int a = toByte(alpha);
    if (a <= 0) return;
    if (a == 255) {
        const uint8_t px[4] = {rgb[0], rgb[1], rgb[2], 255};
        uint32_t word;
        std::memcpy(&word, px, 4);
        int i = 0;
#if defined(__SSE2__)
        const __m128i four = _mm_set1_epi32(int(word));
        for (; i + 4 <= n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), four);
#endif
        for (; i < n; ++i)
            std::memcpy(d + 4 * i, &word, 4);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i src = _mm_set_epi16(255, rgb[2], rgb[1], rgb[0], 255, rgb[2], rgb[1], rgb[0]);
    const BlendTerms terms = blendTerms(src, src, _mm_set1_epi32(a));
    for (; i + 4 <= n; i += 4) {
        uint8_t* p = d + 4 * i;
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (!allOpaque(px)) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), blendOpaque(px, terms));
    }
#endif
    for (; i < n; ++i)
        blendPixel(d + 4 * i, rgb[0], rgb[1], rgb[2], a);
}

} // namespace

bool Shader::affineRun(int x, int y, int n, double& t0, double& dt) const {
    // Paint coordinates at the first and the last pixel centre of the run.
    const double px = x + 0.5, py = y + 0.5, qx = px + (n - 1);
    const double u0 = inverse[0] * px + inverse[2] * py + inverse[4];
    const double v0 = inverse[1] * px + inverse[3] * py + inverse[5];
    const double u1 = inverse[0] * qx + inverse[2] * py + inverse[4];
    const double v1 = inverse[1] * qx + inverse[3] * py + inverse[5];
    const double ex = extent[0] - radius, ey = extent[1] - radius;
    const double dx0 = std::fabs(u0) - ex, dx1 = std::fabs(u1) - ex;
    const double dy0 = std::fabs(v0) - ey, dy1 = std::fabs(v1) - ey;
    // dx = |u| − ex and dy = |v| − ey are convex along the run (affine where u, v keep their sign), so their
    // largest values are at its ends. Where one stays ≤ 0 and below the other, the distance is the other
    // one all along (minus the radius): affine when that one's coordinate keeps its sign.
    double d0, d1;
    if ((v0 < 0.0) == (v1 < 0.0) && std::max(dx0, dx1) <= 0.0 && std::min(dy0, dy1) >= std::max(dx0, dx1)) {
        d0 = dy0;
        d1 = dy1;
    } else if ((u0 < 0.0) == (u1 < 0.0) && std::max(dy0, dy1) <= 0.0 &&
               std::min(dx0, dx1) >= std::max(dy0, dy1)) {
        d0 = dx0;
        d1 = dx1;
    } else {
        return false;
    }
    t0 = (d0 - radius + feather * 0.5) / feather;
    dt = n > 1 ? ((d1 - radius + feather * 0.5) / feather - t0) / (n - 1) : 0.0;
    return true;
}

namespace {

// Calls f(i, t) with the gradient position at each of the n pixel centres of row y from x.
// Pixels before `first` are skipped (already composed).
template <class F> void forEachPosition(const Shader& sh, int x, int y, int n, F&& f, int first = 0) {
    double t0, dt;
    if (sh.affineRun(x, y, n, t0, dt)) {
        for (int i = first; i < n; ++i)
            f(i, float(t0 + dt * i));
    } else if (sh.radial) {
        // Circle: the distance from the centre, in single precision with the coordinates stepped per pixel.
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        const float u0 = sh.inverse[0] * px + sh.inverse[2] * py + sh.inverse[4];
        const float v0 = sh.inverse[1] * px + sh.inverse[3] * py + sh.inverse[5];
        const float shift = sh.feather * 0.5f - sh.radius, inv = 1.0f / sh.feather;
        for (int i = first; i < n; ++i) {
            const float u = u0 + sh.inverse[0] * float(i), v = v0 + sh.inverse[1] * float(i);
            f(i, (std::sqrt(u * u + v * v) + shift) * inv);
        }
    } else {
        for (int i = first; i < n; ++i)
            f(i, float(sh.positionAt(x + i, y)));
    }
}

// A circle gradient over opaque pixels, four at a time, with the very operations of forEachPosition,
// Shader::colorAt and blendAt (so the same bytes); cov(i) gives pixel i's coverage. Returns how many
// leading pixels it composed (it stops at the first group holding a pixel that is not opaque).
template <class CovF> int blendRadialFour(const Shader& sh, uint8_t* d, int x, int y, int n, CovF&& cov) {
    int i = 0;
#if defined(__SSE2__)
    double t0, dt;
    if (!sh.radial || n < 4 || sh.affineRun(x, y, n, t0, dt)) return 0;
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    const float u0 = sh.inverse[0] * px + sh.inverse[2] * py + sh.inverse[4];
    const float v0 = sh.inverse[1] * px + sh.inverse[3] * py + sh.inverse[5];
    const float shift = sh.feather * 0.5f - sh.radius, inv = 1.0f / sh.feather;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const float da = sh.outer[3] - sh.inner[3];
    for (; i + 4 <= n; i += 4) {
        uint8_t* p = d + 4 * i;
        const __m128i px4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (!allOpaque(px4)) break;
        const __m128 fi = _mm_set_ps(float(i + 3), float(i + 2), float(i + 1), float(i));
        const __m128 u = _mm_add_ps(_mm_set1_ps(u0), _mm_mul_ps(_mm_set1_ps(sh.inverse[0]), fi));
        const __m128 v = _mm_add_ps(_mm_set1_ps(v0), _mm_mul_ps(_mm_set1_ps(sh.inverse[1]), fi));
        __m128 t = _mm_mul_ps(
            _mm_add_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v))), _mm_set1_ps(shift)),
            _mm_set1_ps(inv));
        t = _mm_min_ps(_mm_max_ps(t, zero), one); // NaN → 0, as colorAt
        int32_t ch[3][4];
        for (int k = 0; k < 3; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ch[k]),
                             _mm_cvttps_epi32(_mm_add_ps(_mm_set1_ps(sh.base255[k]),
                                                         _mm_mul_ps(_mm_set1_ps(sh.step255[k]), t))));
        const __m128 alpha = _mm_add_ps(_mm_set1_ps(sh.inner[3]), _mm_mul_ps(_mm_set1_ps(da), t));
        const __m128 c = _mm_set_ps(cov(i + 3), cov(i + 2), cov(i + 1), cov(i));
        auto colours = [&](int j) { // pixels j and j + 1
            return _mm_set_epi16(255, short(ch[2][j + 1]), short(ch[1][j + 1]), short(ch[0][j + 1]), 255,
                                 short(ch[2][j]), short(ch[1][j]), short(ch[0][j]));
        };
        // alpha × coverage lies on 0…1.
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(p),
            blendOpaque(px4, blendTerms(colours(0), colours(2), alphaBytes(_mm_mul_ps(alpha, c)))));
    }
#else
    (void)sh, (void)d, (void)x, (void)y, (void)n, (void)cov;
#endif
    return i;
}

// Composes n pixels, pixel i with coverage cov[i] × scale.
template <class Cov>
void compositeRun(PixelBuffer& target, int x, int y, int n, const Cov* cov, float scale,
                  const Shader& shader) {
    uint8_t* d = target.pixel(uint32_t(x), uint32_t(y));
    if (shader.solid) {
        const float alpha = shader.inner[3] * scale;
        int i = 0;
#if defined(__SSE2__)
        // Four opaque pixels at a time, each with its own alpha.
        const __m128i src = _mm_set_epi16(255, shader.rgb[2], shader.rgb[1], shader.rgb[0], 255,
                                          shader.rgb[2], shader.rgb[1], shader.rgb[0]);
        for (; i + 4 <= n; i += 4) {
            uint8_t* p = d + 4 * i;
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (!allOpaque(px)) break;
            const float v[4] = {alpha * float(cov[i]), alpha * float(cov[i + 1]), alpha * float(cov[i + 2]),
                                alpha * float(cov[i + 3])};
            // Coverage and alpha lie on 0…1 here.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                             blendOpaque(px, blendTerms(src, src, alphaBytes(_mm_loadu_ps(v)))));
        }
#endif
        for (; i < n; ++i)
            blendPixel(d + 4 * i, shader.rgb[0], shader.rgb[1], shader.rgb[2], toByte(alpha * float(cov[i])));
        return;
    }
    const int done = blendRadialFour(shader, d, x, y, n, [&](int i) { return float(cov[i]) * scale; });
    forEachPosition(
        shader, x, y, n,
        [&](int i, float t) {
            if (cov[i] != 0) shader.blendAt(d + 4 * i, t, float(cov[i]) * scale);
        },
        done);
}

} // namespace

void Compositor::span(int x, int y, int n, float coverage) {
    const Shader& shader = shader_;
    uint8_t* d = target_->pixel(uint32_t(x), uint32_t(y));
    if (shader.solid) {
        fillSolid(d, n, shader.rgb, shader.inner[3] * coverage);
        return;
    }
    double t0, dt;
    if (shader.affineRun(x, y, n, t0, dt)) {
        const double t1 = t0 + dt * (n - 1);
        if (dt == 0.0 || (t0 <= 0.0 && t1 <= 0.0) || (t0 >= 1.0 && t1 >= 1.0)) {
            // One colour along the whole run (a gradient across it, or beyond its ends).
            uint8_t rgb[3];
            const float alpha = shader.colorAt(float(t0), rgb);
            fillSolid(d, n, rgb, alpha * coverage);
            return;
        }
    }
    const int done = blendRadialFour(shader, d, x, y, n, [&](int) { return coverage; });
    forEachPosition(
        shader, x, y, n, [&](int i, float t) { shader.blendAt(d + 4 * i, t, coverage); }, done);
}

void Compositor::run(int x, int y, int n, const float* coverage) {
    compositeRun(*target_, x, y, n, coverage, 1.0f, shader_);
}

void Compositor::mask(int x, int y, int n, const uint8_t* mask) {
    compositeRun(*target_, x, y, n, mask, 1.0f / 255.0f, shader_);
}

} // namespace DGL
