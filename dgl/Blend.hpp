// The compositor's blend: source-over of a straight colour onto a straight-alpha RGBA8 pixel in integers,
// rounded to nearest, and the same blend for four opaque pixels at a time in SSE2 (x86 builds; elsewhere
// the plain one does all the work and gives the same bytes). Main thread only.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace DGL {

// An alpha on 0…1 as a byte, rounded to nearest (NaN and anything below 0 give 0).
inline int toByte(float v) noexcept {
    if (!(v > 0.0f)) return 0; // also NaN
    if (v >= 1.0f) return 255;
    return static_cast<int>(v * 255.0f + 0.5f);
}

// Source-over of a straight colour (s, 0…255) with alpha `a` (0…255) onto a straight-alpha pixel, rounded to
// nearest. a = 0 leaves the pixel, a = 255 writes the colour; over an opaque pixel each channel becomes
// (s a + d (255 − a) + 127) / 255 and the pixel stays opaque.
inline void blendPixel(uint8_t* d, int sr, int sg, int sb, int a) noexcept {
    if (a <= 0) return;
    if (a == 255) {
        d[0] = static_cast<uint8_t>(sr);
        d[1] = static_cast<uint8_t>(sg);
        d[2] = static_cast<uint8_t>(sb);
        d[3] = 255;
        return;
    }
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

#if defined(__SSE2__)
// True when the four pixels in `px` are all opaque.
inline bool allOpaque(__m128i px) noexcept {
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(px, alphaMask), alphaMask)) == 0xFFFF;
}

// Four alphas on 0…1 as bytes in 32-bit lanes: v × 255 + 0.5 truncated, which is toByte on that range.
inline __m128i alphaBytes(__m128 v) noexcept {
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// The source's part in blendPixel over opaque pixels, for four pixels: s a + 127 and 255 − a per channel, as
// 16-bit lanes of pixels 0, 1 (lo) and 2, 3 (hi). Made once for a run of pixels that share colour and alpha.
struct BlendTerms {
    __m128i sourceLo, sourceHi, inverseLo, inverseHi;
};

// `srcLo` and `srcHi`: the colours of pixels 0, 1 and 2, 3 as 16-bit lanes R, G, B, 255 (the alpha channel
// blends like a colour and, its source being 255, stays 255); `alpha`: the four alphas (0…255) in 32-bit
// lanes.
inline BlendTerms blendTerms(__m128i srcLo, __m128i srcHi, __m128i alpha) noexcept {
    const __m128i a16 = _mm_packs_epi32(alpha, alpha);
    const __m128i pairs = _mm_unpacklo_epi16(a16, a16);
    const __m128i aLo = _mm_unpacklo_epi32(pairs, pairs), aHi = _mm_unpackhi_epi32(pairs, pairs);
    const __m128i c127 = _mm_set1_epi16(127), c255 = _mm_set1_epi16(255);
    return {_mm_add_epi16(_mm_mullo_epi16(srcLo, aLo), c127),
            _mm_add_epi16(_mm_mullo_epi16(srcHi, aHi), c127), _mm_sub_epi16(c255, aLo),
            _mm_sub_epi16(c255, aHi)};
}

// blendPixel over the four opaque pixels `px`, with the same integer arithmetic: (s a + 127 + d (255 − a))
// / 255 per channel.
inline __m128i blendOpaque(__m128i px, const BlendTerms& t) noexcept {
    auto blend2 = [](__m128i d, __m128i source, __m128i inverse) {
        const __m128i v = _mm_add_epi16(_mm_mullo_epi16(d, inverse), source);
        // v / 255 rounded down, exact up to 255 × 255 + 127.
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_srli_epi16(v, 8)), 8);
    };
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(blend2(_mm_unpacklo_epi8(px, zero), t.sourceLo, t.inverseLo),
                            blend2(_mm_unpackhi_epi8(px, zero), t.sourceHi, t.inverseHi));
}
#endif

} // namespace DGL
