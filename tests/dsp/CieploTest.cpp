/*
 * Checks the warmth stage's transfer curve: the drive derived from the knob, output values at
 * chosen points, and odd symmetry, each on a stage freshly configured from settings that differ
 * from the defaults in one field.
 */
#include "dsp/Cieplo.hpp"
#include "PomocnikDsp.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsp_testy;

namespace {

Cieplo cieploDla(float cieplo) {
    Ustawienia u;
    u.cieplo = cieplo;
    Cieplo c;
    c.aktualizuj(u);
    return c;
}

} // namespace

struct PrzypadekKrzywej {
    float cieplo;
    float x;
    float oczekiwane;
    // Absolute, not relative; 0 demands the exact float, as for input 100 at drive 4, where
    // tanh(400) rounds to 1 and leaves 0.25.
    float tolerancja;
};

class CieploKrzywa : public ::testing::TestWithParam<PrzypadekKrzywej> {};

TEST_P(CieploKrzywa, WartosciINieparzystosc) {
    const PrzypadekKrzywej c = GetParam();
    const Cieplo s = cieploDla(c.cieplo);
    EXPECT_NEAR(s.krok(c.x), c.oczekiwane, c.tolerancja);
    // The x = 0 row passes -0.0f here, a sign that EXPECT_NEAR cannot tell apart.
    EXPECT_TRUE(jednakoweBity(s.krok(-c.x), -s.krok(c.x)));
}

INSTANTIATE_TEST_SUITE_P(Naped, CieploKrzywa,
                         ::testing::Values(PrzypadekKrzywej{100.0f, 1.0f, 0.24983232f, 2e-7f}, // tanh(4)/4
                                           PrzypadekKrzywej{100.0f, 0.01f, 0.009994671f, 2e-8f},
                                           PrzypadekKrzywej{0.0f, 1.0f, 0.7615942f, 2e-7f}, // tanh(1)
                                           PrzypadekKrzywej{30.0f, 0.001f, 0.001f, 2e-9f},  // slope 1 near 0
                                           PrzypadekKrzywej{100.0f, 100.0f, 0.25f,
                                                            0.0f}, // bounded by 1/drive
                                           PrzypadekKrzywej{0.0f, 0.0f, 0.0f, 0.0f}));

// The three points lie on 1 + 0.03 × knob: 30 gives 1.9.
TEST(Cieplo, NapedOdPokretla) {
    EXPECT_EQ(cieploDla(0.0f).drive, 1.0f);
    EXPECT_NEAR(cieploDla(30.0f).drive, 1.9f, 1e-6f);
    EXPECT_NEAR(cieploDla(100.0f).drive, 4.0f, 1e-6f);
}

TEST(Cieplo, NieparzystaNaCalymZakresie) {
    const Cieplo s = cieploDla(57.0f);
    for (float x : szum(10000, 3.0f, 21)) {
        ASSERT_TRUE(jednakoweBity(s.krok(-x), -s.krok(x))) << x;
        // No tolerance: rounding must not lift the output above the input's magnitude either.
        ASSERT_LE(std::fabs(s.krok(x)), std::fabs(x));
    }
}
