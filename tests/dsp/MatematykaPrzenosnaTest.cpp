// The chain's own tanh and log10: the bits of the GNU C library's tanhf and log10f on x86-64 (checked there
// against the library itself), and the same bits on every processor the tests run on (a checksum over inputs
// spread over every float, which a fused multiply-add anywhere in the arithmetic would change).
#include "dsp/MatematykaPrzenosna.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

uint32_t bity(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

float zBitow(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

struct Funkcja {
    const char* nazwa;
    float (*nasza)(float);
    float (*biblioteki)(float);
    // The arguments the chain gives it: |x| from the saturation and the limiter, a mean square plus 10^−12 in
    // the compressor.
    float pasmoOd, pasmoDo;
    uint64_t suma; // of TeSameBityNaKazdymProcesorze
};

const Funkcja funkcje[] = {
    {"tanh", tanhPrzenosny, [](float x) { return std::tanh(x); }, 0.0625f, 16.0f, 14404608367553975709u},
    {"log10", log10Przenosny, [](float x) { return std::log10(x); }, 1e-12f, 4.0f, 201462219505357857u},
};

// Calls g with every `krok`-th bit pattern of the 2^32 floats (both signs, zeros, subnormals, infinities and
// NaNs among them), then with every `krokPasma`-th float of the function's band, both signs: every branch of
// the arithmetic.
template <class G> void dlaWzorcow(const Funkcja& f, uint32_t krok, uint32_t krokPasma, G&& g) {
    for (uint64_t u = 0; u <= 0xffffffffu; u += krok)
        g(zBitow(static_cast<uint32_t>(u)));
    for (uint32_t u = bity(f.pasmoOd); u <= bity(f.pasmoDo); u += krokPasma) {
        g(zBitow(u));
        g(-zBitow(u));
    }
}

} // namespace

#if defined(__x86_64__) && defined(__GLIBC__)
TEST(MatematykaPrzenosna, BityBibliotekiC) {
    for (const Funkcja& f : funkcje) {
        uint64_t sprawdzone = 0, rozne = 0;
        dlaWzorcow(f, 4099, 67, [&](float x) {
            const float nasza = f.nasza(x), biblioteki = f.biblioteki(x);
            ++sprawdzone;
            if (std::isnan(biblioteki) ? !std::isnan(nasza) : bity(nasza) != bity(biblioteki)) {
                if (++rozne <= 5)
                    ADD_FAILURE() << f.nazwa << std::hexfloat << "(" << x << "): " << nasza << " vs "
                                  << biblioteki;
            }
        });
        EXPECT_EQ(rozne, 0u) << f.nazwa << ": of " << sprawdzone;
    }
}
#endif

TEST(MatematykaPrzenosna, TeSameBityNaKazdymProcesorze) {
    for (const Funkcja& f : funkcje) {
        uint64_t suma = 1469598103934665603u; // FNV-1a over the result bits, every NaN as one
        dlaWzorcow(f, 16381, 1021, [&](float x) {
            const float y = f.nasza(x);
            suma = (suma ^ (std::isnan(y) ? 0x7fc00000u : bity(y))) * 1099511628211u;
        });
        EXPECT_EQ(suma, f.suma) << f.nazwa;
    }
}

TEST(MatematykaPrzenosna, Granice) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(bity(tanhPrzenosny(0.0f)), bity(0.0f));
    EXPECT_EQ(bity(tanhPrzenosny(-0.0f)), bity(-0.0f));
    EXPECT_EQ(tanhPrzenosny(inf), 1.0f);
    EXPECT_EQ(tanhPrzenosny(-inf), -1.0f);
    EXPECT_EQ(tanhPrzenosny(22.0f), 1.0f);
    EXPECT_EQ(tanhPrzenosny(1e-20f), 1e-20f);
    EXPECT_TRUE(std::isnan(tanhPrzenosny(nan)));
    for (float x : {1e-5f, 0.1f, 0.3f, 0.5493f, 0.7f, 1.0f, 2.5f, 9.0f, 17.0f})
        EXPECT_EQ(bity(tanhPrzenosny(-x)), bity(-tanhPrzenosny(x))) << x;

    EXPECT_EQ(log10Przenosny(0.0f), -inf);
    EXPECT_EQ(log10Przenosny(-0.0f), -inf);
    EXPECT_EQ(log10Przenosny(inf), inf);
    EXPECT_TRUE(std::isnan(log10Przenosny(-1.0f)));
    EXPECT_TRUE(std::isnan(log10Przenosny(nan)));
    for (int p = 0; p <= 10; ++p) // 10^p is a float
        EXPECT_EQ(log10Przenosny(float(std::pow(10.0, p))), float(p)) << p;
    EXPECT_NEAR(log10Przenosny(std::numeric_limits<float>::denorm_min()), -149 * 0.30102999566398120,
                1e-5); // 2^-149, subnormal
}
