// Points and affine transforms of the drawing layer. A transform is [a b c d e f]: x' = a x + c y + e,
// y' = b x + d y + f. Device points are clamped so that every later stage sees finite, bounded coordinates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DGL {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kCoordinateLimit = 1e6f; // device coordinates are clamped to ±this

struct Pt {
    float x, y;
};

inline void transformMultiply(float* t, const float* s) { // t = t then s
    const float t0 = t[0] * s[0] + t[1] * s[2];
    const float t2 = t[2] * s[0] + t[3] * s[2];
    const float t4 = t[4] * s[0] + t[5] * s[2] + s[4];
    t[1] = t[0] * s[1] + t[1] * s[3];
    t[3] = t[2] * s[1] + t[3] * s[3];
    t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
    t[0] = t0;
    t[2] = t2;
    t[4] = t4;
}

inline void transformPremultiply(float* t, const float* s) { // t = s then t
    float s2[6];
    std::memcpy(s2, s, sizeof s2);
    transformMultiply(s2, t);
    std::memcpy(t, s2, sizeof s2);
}

inline float averageScale(const float* t) {
    const float sx = std::sqrt(t[0] * t[0] + t[2] * t[2]);
    const float sy = std::sqrt(t[1] * t[1] + t[3] * t[3]);
    return (sx + sy) * 0.5f;
}

inline float maxScale(const float* t) {
    return std::max(std::sqrt(t[0] * t[0] + t[1] * t[1]), std::sqrt(t[2] * t[2] + t[3] * t[3]));
}

// (x, y) through `t` into device pixels. NaN becomes 0 (a path stays drawable and bounded); huge values
// are clamped.
inline Pt devicePoint(const float* t, float x, float y) {
    Pt p{t[0] * x + t[2] * y + t[4], t[1] * x + t[3] * y + t[5]};
    p.x = p.x == p.x ? std::clamp(p.x, -kCoordinateLimit, kCoordinateLimit) : 0.0f;
    p.y = p.y == p.y ? std::clamp(p.y, -kCoordinateLimit, kCoordinateLimit) : 0.0f;
    return p;
}

} // namespace DGL
