#include "MatematykaPrzenosna.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

// The algorithms are the classic ones of the Sun mathematical library, in their single-precision versions as
// the GNU C library 2.36 computes them, which carry this notice:
//
//   ====================================================
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this
//   software is freely granted, provided that this notice
//   is preserved.
//   ====================================================
//
//   Conversion to float by Ian Lance Taylor, Cygnus Support, ian@cygnus.com.
//
// Every operation is one rounded float operation (-ffp-contract=off), so the bits follow from the input
// alone. Floating-point exceptions and errno are not raised: the chain never reads them.

namespace {

uint32_t bity(float x) noexcept {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

float zBitow(uint32_t u) noexcept {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// e^x − 1. Arguments are reduced to r = x − k ln 2 (ln 2 in two parts), e^r − 1 comes from a rational
// approximation in r²/2, and k goes back into the exponent.
float expm1Przenosny(float x) noexcept {
    constexpr float ln2Wysoki = 6.9313812256e-01f;     // 0x3f317180
    constexpr float ln2Niski = 9.0580006145e-06f;      // 0x3717f7d1
    constexpr float odwrotnoscLn2 = 1.4426950216e+00f; // 0x3fb8aa3b
    constexpr float q1 = -3.3333335072e-02f;           // 0xbd088889
    constexpr float q2 = 1.5873016091e-03f;            // 0x3ad00d01
    constexpr float q3 = -7.9365076090e-05f;           // 0xb8a670cd
    constexpr float q4 = 4.0082177293e-06f;            // 0x36867e54
    constexpr float q5 = -2.0109921195e-07f;           // 0xb457edbb
    constexpr float duzo = 1.0e+30f, malo = 1.0e-30f;

    const uint32_t znak = bity(x) & 0x80000000u;
    const uint32_t modul = bity(x) & 0x7fffffffu;
    if (modul >= 0x4195b844u) {                    // |x| ≥ 27 ln 2
        if (modul >= 0x42b17218u) {                // |x| ≥ 88.72…
            if (modul > 0x7f800000u) return x + x; // NaN
            if (modul == 0x7f800000u) return znak == 0 ? x : -1.0f;
            if (x > 8.8721679688e+01f) return duzo * duzo; // overflow: +inf
        }
        if (znak != 0) return malo - 1.0f; // −1
    }

    int32_t k = 0;
    float c = 0.0f;
    if (modul > 0x3eb17218u) { // |x| > ln 2 / 2
        float wysoka, niska;
        if (modul < 0x3f851592u) { // |x| < 1.5 ln 2
            if (znak == 0) {
                wysoka = x - ln2Wysoki;
                niska = ln2Niski;
                k = 1;
            } else {
                wysoka = x + ln2Wysoki;
                niska = -ln2Niski;
                k = -1;
            }
        } else {
            k = static_cast<int32_t>(odwrotnoscLn2 * x + (znak == 0 ? 0.5f : -0.5f));
            const float t = static_cast<float>(k);
            wysoka = x - t * ln2Wysoki; // exact
            niska = t * ln2Niski;
        }
        x = wysoka - niska;
        c = (wysoka - x) - niska;
    } else if (modul < 0x33000000u) { // |x| < 2^−25: x itself
        const float t = duzo + x;
        return x - (t - (duzo + x));
    }

    const float polowa = 0.5f * x;
    const float kw = x * polowa;
    const float r1 = 1.0f + kw * (q1 + kw * (q2 + kw * (q3 + kw * (q4 + kw * q5))));
    float t = 3.0f - r1 * polowa;
    float e = kw * ((r1 - t) / (6.0f - x * t));
    if (k == 0) return x - (x * e - kw);
    e = x * (e - c) - c;
    e -= kw;
    if (k == -1) return 0.5f * (x - e) - 0.5f;
    if (k == 1) {
        if (x < -0.25f) return -2.0f * (e - (x + 0.5f));
        return 1.0f + 2.0f * (x - e);
    }
    const uint32_t wykladnik = static_cast<uint32_t>(k) << 23; // k added to the exponent
    if (k <= -2 || k > 56) {
        const float y = 1.0f - (e - x);
        return zBitow(bity(y) + wykladnik) - 1.0f;
    }
    float y;
    if (k < 23) {
        t = zBitow(0x3f800000u - (0x1000000u >> k)); // 1 − 2^−k
        y = t - (e - x);
    } else {
        t = zBitow(static_cast<uint32_t>(0x7f - k) << 23); // 2^−k
        y = x - (e + t);
        y += 1.0f;
    }
    return zBitow(bity(y) + wykladnik);
}

} // namespace

float tanhPrzenosny(float x) noexcept {
    const uint32_t modul = bity(x) & 0x7fffffffu;
    const bool ujemny = (bity(x) & 0x80000000u) != 0;
    if (modul >= 0x7f800000u) return ujemny ? 1.0f / x - 1.0f : 1.0f / x + 1.0f; // ±inf: ±1; NaN: NaN
    float z;
    if (modul < 0x41b00000u) {                          // |x| < 22
        if (modul == 0) return x;                       // ±0
        if (modul < 0x24000000u) return x * (1.0f + x); // |x| < 2^−55
        if (modul >= 0x3f800000u) {                     // |x| ≥ 1
            const float t = expm1Przenosny(2.0f * std::fabs(x));
            z = 1.0f - 2.0f / (t + 2.0f);
        } else {
            const float t = expm1Przenosny(-2.0f * std::fabs(x));
            z = -t / (t + 2.0f);
        }
    } else {
        z = 1.0f - 1.0e-30f;
    }
    return ujemny ? -z : z;
}

float log10Przenosny(float x) noexcept {
    constexpr float dwaDo25 = 3.3554432000e+07f;        // 0x4c000000
    constexpr float odwrotnoscLn10 = 4.3429449201e-01f; // 0x3ede5bd9
    constexpr float log10z2Wysoki = 3.0102920532e-01f;  // 0x3e9a2080
    constexpr float log10z2Niski = 7.9034151668e-07f;   // 0x355427db

    int32_t slowo = static_cast<int32_t>(bity(x));
    int32_t k = 0;
    if (slowo < 0x00800000) {                                          // below 2^−126, zero or negative
        if ((slowo & 0x7fffffff) == 0) return -dwaDo25 / std::fabs(x); // −inf
        if (slowo < 0) return (x - x) / (x - x);                       // NaN
        k -= 25;                                                       // subnormal: scaled up
        x *= dwaDo25;
        slowo = static_cast<int32_t>(bity(x));
    }
    if (slowo >= 0x7f800000) return x + x;
    k += (slowo >> 23) - 127;
    // x = 2^(k + i) · m with m in [1, 2) for k ≥ 0, in [0.5, 1) for k < 0.
    const int32_t i = k < 0 ? 1 : 0;
    const float y = static_cast<float>(k + i);
    const float m = zBitow(static_cast<uint32_t>((slowo & 0x007fffff) | ((0x7f - i) << 23)));
    const float z = y * log10z2Niski + odwrotnoscLn10 * std::log(m);
    return z + y * log10z2Wysoki;
}
