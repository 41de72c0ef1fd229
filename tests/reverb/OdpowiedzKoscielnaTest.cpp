/*
 * Checks obliczOdpowiedzKoscielna byte for byte against a plain reference computation kept here.
 * One test runs both over pairs of size and sample rate and compares lengths, samples and the
 * faded end; the other repeats a call into used vectors and checks the silent opening. One noise
 * generator runs through the left side and then the right, so the order of the sides is part of
 * the expected result.
 */
#include "reverb/OdpowiedzKoscielna.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The computation exactly as described: left side, then right side, every factor evaluated per sample.
void wzorcowa(float wielkosc, double fs, std::vector<float>& L, std::vector<float>& R) {
    double w = wielkosc * 0.01;
    size_t n = (size_t)std::floor((w * 5.3 + 1.2) * fs);
    // Seeded once for both sides: the right side continues the sequence where the left one
    // stopped, while y starts again from 0.
    uint32_t s = 777;
    std::vector<float>* strony[2] = {&L, &R};
    for (auto* v : strony) {
        v->assign(n, 0.0f);
        double y = 0.0;
        for (size_t i = 0; i < n; ++i) {
            double t = i / fs;
            // The factor stops falling at 0.55 * 0.0727... = 0.04, reached after about 2.9 s, so a
            // 1.2 s response never gets there.
            double k = std::exp(-0.9 * t) > 0.072727272727272724 ? 0.55 * std::exp(-0.9 * t) : 0.04;
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            float szum = (float)(s >> 8) * (1.0f / 8388608.0f) - 1.0f;
            y += (szum - y) * k;
            (*v)[i] = t >= 0.018
                          ? (float)(std::pow(1.0 - (double)i / (double)n, 2.2) * std::exp(-1.1 * t) * y)
                          : 0.0f;
        }
    }
}

struct PrzypadekOdpowiedzi {
    float wielkosc;
    double fs;
    size_t n;
};

TEST(OdpowiedzKoscielna, DlugoscIZgodnoscZWzorem) {
    // For 33.6 at 44100 Hz, (0.336 * 5.3 + 1.2) * 44100 = 131453.28, cut down to 131453.
    const PrzypadekOdpowiedzi przypadki[] = {{0.0f, 44100.0, 52920},    {33.0f, 48000.0, 141552},
                                   {100.0f, 44100.0, 286650}, {100.0f, 96000.0, 624000},
                                   {33.6f, 44100.0, 131453},  {0.0f, 8000.0, 9600}};
    for (const auto& p : przypadki) {
        SCOPED_TRACE(testing::Message() << p.wielkosc << " @ " << p.fs);
        std::vector<float> L, R, Lw, Rw;
        obliczOdpowiedzKoscielna(p.wielkosc, p.fs, L, R);
        wzorcowa(p.wielkosc, p.fs, Lw, Rw);
        ASSERT_EQ(L.size(), p.n);
        ASSERT_EQ(R.size(), p.n);
        EXPECT_EQ(0, std::memcmp(L.data(), Lw.data(), p.n * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(R.data(), Rw.data(), p.n * sizeof(float)));
        EXPECT_LT(std::fabs(L.back()), 1e-6f);
        EXPECT_LT(std::fabs(R.back()), 1e-6f);
    }
}

TEST(OdpowiedzKoscielna, PowtarzalnaIZPrzerwaNaPoczatku) {
    std::vector<float> L1, R1, L2 = {1.0f, 2.0f}, R2(500000, 3.0f);
    obliczOdpowiedzKoscielna(33.0f, 44100.0, L1, R1);
    obliczOdpowiedzKoscielna(33.0f, 44100.0, L2, R2); // reused vectors of other sizes
    ASSERT_EQ(L1.size(), L2.size());
    ASSERT_EQ(R1.size(), R2.size());
    EXPECT_EQ(0, std::memcmp(L1.data(), L2.data(), L1.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(R1.data(), R2.data(), R1.size() * sizeof(float)));
    // 0.018 s * 44100 Hz = 793.8, so samples 0 to 793 are silent and 794 is the first with sound.
    for (size_t i = 0; i < 794; ++i)
        ASSERT_TRUE(L1[i] == 0.0f && R1[i] == 0.0f) << i;
    EXPECT_NE(L1[794], 0.0f);
    EXPECT_NE(R1[794], 0.0f);
    EXPECT_NE(L1[794], R1[794]); // the sides are different stretches of the noise
}

} // namespace
