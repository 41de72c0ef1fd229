#include "dsp/Bikwadrat.hpp"
#include "PomocnikDsp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dsp_testy;

TEST(Bikwadrat, NowaSekcjaPrzepuszczaWejscieBezZmian) {
    Bikwadrat b;
    for (float x : szum(1000, 3.0f, 1))
        ASSERT_TRUE(jednakoweBity(b.krok(x), x));
}

// The flush is strict on both sides: ±1e-25 itself survives, anything nearer zero becomes exactly 0.
struct PrzypadekProgu {
    double y;
    bool zerowane;
};

class BikwadratProg : public ::testing::TestWithParam<PrzypadekProgu> {};

TEST_P(BikwadratProg, WynikPonizej1em25StajeSieZerem) {
    const PrzypadekProgu p = GetParam();
    Bikwadrat b;
    b.b0 = p.y; // input 1 gives y = b0 exactly
    const float wynik = b.krok(1.0f);
    if (p.zerowane) {
        EXPECT_EQ(wynik, 0.0f);
        EXPECT_EQ(b.y1, 0.0);
    } else {
        EXPECT_EQ(wynik, float(p.y));
        EXPECT_EQ(b.y1, p.y);
    }
}

INSTANTIATE_TEST_SUITE_P(Granice, BikwadratProg,
                         ::testing::Values(PrzypadekProgu{1e-25, false}, PrzypadekProgu{-1e-25, false},
                                           PrzypadekProgu{std::nextafter(1e-25, 0.0), true},
                                           PrzypadekProgu{std::nextafter(-1e-25, 0.0), true},
                                           PrzypadekProgu{1e-30, true},
                                           PrzypadekProgu{std::numeric_limits<double>::denorm_min(), true},
                                           PrzypadekProgu{1.5e-25, false}));

TEST(Bikwadrat, PamieciTrzymajaPodwojnaPrecyzje) {
    Bikwadrat b;
    b.b0 = 1.0 / 3.0;
    const float wynik = b.krok(1.0f);
    EXPECT_EQ(b.y1, 1.0 / 3.0); // not the rounded single-precision output
    EXPECT_EQ(wynik, float(1.0 / 3.0));
    EXPECT_EQ(b.x1, 1.0);
    b.krok(0.5f);
    EXPECT_EQ(b.x2, 1.0);
    EXPECT_EQ(b.x1, 0.5);
    EXPECT_EQ(b.y2, 1.0 / 3.0);
}

TEST(Bikwadrat, RownanieRoznicoweWKolejnosciSkladnikow) {
    Bikwadrat b;
    b.b0 = 0.3;
    b.b1 = -0.7;
    b.b2 = 0.11;
    b.a1 = -1.3;
    b.a2 = 0.45;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float x : szum(500, 1.0f, 2)) {
        double y = 0.3 * double(x) + -0.7 * x1 + 0.11 * x2 - -1.3 * y1 - 0.45 * y2;
        if (y > -1e-25 && y < 1e-25) y = 0.0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        ASSERT_TRUE(jednakoweBity(b.krok(x), float(y)));
    }
}

TEST(Bikwadrat, CiszaPoDzwiekuOsiadaNaDokladnychZerachBezDenormali) {
    Bikwadrat b; // resonant low-pass near 100 Hz at 48 kHz: a long, slowly decaying tail
    b.ustawDolnoprzepustowy(2.0 * M_PI * 100.0 / 48000.0, 5.0);
    b.krok(1.0f);
    bool zero = false;
    for (int i = 0; i < 2000000 && !zero; ++i) {
        const float y = b.krok(0.0f);
        ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << i;
        ASSERT_FALSE(std::fpclassify(b.y1) == FP_SUBNORMAL) << i;
        zero = b.x1 == 0.0 && b.x2 == 0.0 && b.y1 == 0.0 && b.y2 == 0.0;
    }
    EXPECT_TRUE(zero);
}

TEST(Bikwadrat, CzyszczenieZerujePamieciIZostawiaWspolczynniki) {
    Bikwadrat b;
    b.ustawGornoprzepustowy(0.1, 0.7);
    const Bikwadrat przed = b;
    for (float x : szum(100, 1.0f, 3))
        b.krok(x);
    b.wyczysc();
    EXPECT_EQ(b.x1, 0.0);
    EXPECT_EQ(b.x2, 0.0);
    EXPECT_EQ(b.y1, 0.0);
    EXPECT_EQ(b.y2, 0.0);
    EXPECT_EQ(b.b0, przed.b0);
    EXPECT_EQ(b.b1, przed.b1);
    EXPECT_EQ(b.b2, przed.b2);
    EXPECT_EQ(b.a1, przed.a1);
    EXPECT_EQ(b.a2, przed.a2);
}
