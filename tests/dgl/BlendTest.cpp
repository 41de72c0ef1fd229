// The compositor's blend: the plain one is exact source-over of straight colours rounded to nearest, and the
// SSE2 one gives its bytes over opaque pixels, for every alpha.
#include "dgl/Blend.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr int kLevels[] = {0, 1, 2, 63, 127, 128, 129, 200, 253, 254, 255};

// Source-over of colour s with alpha a onto colour d with alpha da (all 0…255) in exact rationals, rounded
// to nearest (halves up): colour (s a + d da (1 − a)) / (a + da (1 − a)), alpha a + da (1 − a).
void reference(uint8_t* d, const int s[3], int a) {
    if (a == 0) return;
    const int64_t ws = int64_t(a) * 255, wd = int64_t(d[3]) * (255 - a), ao = ws + wd;
    for (int c = 0; c < 3; ++c)
        d[c] = uint8_t((2 * (s[c] * ws + d[c] * wd) + ao) / (2 * ao));
    d[3] = uint8_t((2 * ao + 255) / 510);
}

} // namespace

TEST(Blend, PlainIsSourceOverRoundedToNearest) {
    for (int a = 0; a < 256; ++a)
        for (int da : kLevels)
            for (int s : kLevels)
                for (int d : kLevels) {
                    const int src[3] = {s, 255 - s, (s + d) / 2};
                    uint8_t got[4] = {uint8_t(d), uint8_t(255 - d), uint8_t(a), uint8_t(da)};
                    uint8_t want[4];
                    std::memcpy(want, got, 4);
                    DGL::blendPixel(got, src[0], src[1], src[2], a);
                    reference(want, src, a);
                    ASSERT_EQ(std::memcmp(got, want, 4), 0)
                        << "a " << a << " da " << da << " s " << s << " d " << d << ": got " << int(got[0])
                        << ' ' << int(got[1]) << ' ' << int(got[2]) << ' ' << int(got[3]) << ", want "
                        << int(want[0]) << ' ' << int(want[1]) << ' ' << int(want[2]) << ' ' << int(want[3]);
                }
}

TEST(Blend, FourOpaquePixelsAtOnceAsOneAtATime) {
#if defined(__SSE2__)
    for (int a = 0; a < 256; ++a)
        for (int s : kLevels)
            for (int d : kLevels) {
                // Four pixels of different colours and alphas, as the circle gradient gives them.
                const int alpha[4] = {a, 255 - a, a / 2, (a * 7) & 255};
                int src[4][3];
                uint8_t px[16];
                for (int i = 0; i < 4; ++i) {
                    const int ci[3] = {s, (s + 85 * i) & 255, 255 - s};
                    std::memcpy(src[i], ci, sizeof ci);
                    const uint8_t pi[4] = {uint8_t(d), uint8_t((d + 64 * i) & 255), uint8_t(255 - d), 255};
                    std::memcpy(px + 4 * i, pi, 4);
                }
                uint8_t want[16];
                std::memcpy(want, px, 16);
                for (int i = 0; i < 4; ++i)
                    DGL::blendPixel(want + 4 * i, src[i][0], src[i][1], src[i][2], alpha[i]);
                auto pair = [&](int i) {
                    return _mm_set_epi16(255, short(src[i + 1][2]), short(src[i + 1][1]),
                                         short(src[i + 1][0]), 255, short(src[i][2]), short(src[i][1]),
                                         short(src[i][0]));
                };
                const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
                ASSERT_TRUE(DGL::allOpaque(in));
                const __m128i terms = _mm_set_epi32(alpha[3], alpha[2], alpha[1], alpha[0]);
                uint8_t got[16];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(got),
                                 DGL::blendOpaque(in, DGL::blendTerms(pair(0), pair(2), terms)));
                ASSERT_EQ(std::memcmp(got, want, 16), 0) << "a " << a << " s " << s << " d " << d;
            }
    // toByte's rounding, as the four-pixel conversion does it on 0…1.
    for (int i = 0; i <= 1000; ++i) {
        const float v = float(i) / 1000.0f;
        int32_t got[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(got), DGL::alphaBytes(_mm_set1_ps(v)));
        ASSERT_EQ(got[0], DGL::toByte(v)) << v;
    }
#else
    GTEST_SKIP() << "no SSE2 on this target: the plain blend does all the work";
#endif
}
