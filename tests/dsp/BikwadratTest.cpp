#include "dsp/Bikwadrat.hpp"
#include "PomocnikDsp.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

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

namespace {

// A section's response to a steady sine at f Hz (an integer, so one second holds whole periods), as a complex
// gain: input and output correlated with the sine's phasor over one second after a second of start-up.
std::complex<double> zmierzonaOdpowiedz(Bikwadrat b, double f, double fs) {
    const size_t rozbieg = size_t(fs), n = size_t(fs);
    std::complex<double> we = 0.0, wy = 0.0;
    for (size_t i = 0; i < rozbieg + n; ++i) {
        const double faza = 2.0 * M_PI * std::fmod(f * double(i), fs) / fs;
        const float x = float(0.5 * std::sin(faza));
        const float y = b.krok(x);
        if (i >= rozbieg) {
            const std::complex<double> e = std::polar(1.0, -faza);
            we += double(x) * e;
            wy += double(y) * e;
        }
    }
    return wy / we;
}

// What a section designed for f0 and quality q must do at f: the analogue second-order low-pass 1 / (s² + s/q
// + 1) or high-pass s² / (…), through the bilinear transform warped to meet it at f0.
std::complex<double> analogowa(bool dolna, double f, double f0, double q, double fs) {
    const std::complex<double> s(0.0, std::tan(M_PI * f / fs) / std::tan(M_PI * f0 / fs));
    return (dolna ? 1.0 : s * s) / (s * s + s / q + 1.0);
}

struct PrzypadekProjektu {
    bool dolna;
    double f0, q, fs;
    bool a2Dzielone;
    std::vector<double> czestotliwosci;
};

void PrintTo(const PrzypadekProjektu& p, std::ostream* os) {
    *os << (p.dolna ? "low-pass " : "high-pass ") << p.f0 << " Hz, q " << p.q << ", " << p.fs << " Hz";
}

} // namespace

class BikwadratProjekt : public ::testing::TestWithParam<PrzypadekProjektu> {};

// The designed low- and high-passes, measured from their output (gain and phase) against the analogue
// prototype from an octave or two below the corner to near half the rate.
TEST_P(BikwadratProjekt, OdpowiedzZmierzonaNaWyjsciuJakAnalogowa) {
    const PrzypadekProjektu c = GetParam();
    Bikwadrat b;
    const double w0 = 2.0 * M_PI * c.f0 / c.fs, czynnik = 1.0 / (2.0 * c.q);
    if (c.dolna)
        b.ustawDolnoprzepustowy(w0, czynnik, c.a2Dzielone);
    else
        b.ustawGornoprzepustowy(w0, czynnik);
    for (const double f : c.czestotliwosci) {
        const std::complex<double> h = zmierzonaOdpowiedz(b, f, c.fs), oczekiwana = analogowa(c.dolna, f, c.f0, c.q, c.fs);
        EXPECT_LT(std::abs(h - oczekiwana), 1e-6 + 1e-5 * std::abs(oczekiwana))
            << f << " Hz: |H| " << std::abs(h) << " against " << std::abs(oczekiwana) << ", phase " << std::arg(h)
            << " against " << std::arg(oczekiwana);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Filtry, BikwadratProjekt,
    ::testing::Values(PrzypadekProjektu{true, 100.0, 5.0, 48000.0, false, {25.0, 50.0, 95.0, 100.0, 105.0, 200.0, 1000.0}},
                      PrzypadekProjektu{true, 3000.0, M_SQRT1_2, 44100.0, true, {300.0, 1500.0, 3000.0, 6000.0, 15000.0}},
                      PrzypadekProjektu{false, 80.0, M_SQRT1_2, 48000.0, false, {20.0, 40.0, 80.0, 160.0, 2000.0}},
                      PrzypadekProjektu{false, 5000.0, 1.2, 96000.0, false, {1000.0, 2500.0, 5000.0, 10000.0, 40000.0}}));

// The recursion itself, for a section with complex poles and one with real ones: the impulse response against
// its closed form, b2/a2 at n = 0 plus r1 p1^n + r2 p2^n with the poles p (roots of z² + a1 z + a2) and their
// residues r = B(p) / (p (p − p')), B(z) = b0 z² + b1 z + b2.
TEST(Bikwadrat, OdpowiedzImpulsowaJakZBiegunow) {
    using zespolona = std::complex<double>;
    const double przypadki[][5] = {{0.3, -0.7, 0.11, -1.3, 0.45}, {0.2, 0.4, 0.2, -0.5, 0.06}};
    for (const auto& w : przypadki) {
        Bikwadrat b;
        b.b0 = w[0];
        b.b1 = w[1];
        b.b2 = w[2];
        b.a1 = w[3];
        b.a2 = w[4];
        const zespolona pierwiastek = std::sqrt(zespolona(w[3] * w[3] - 4.0 * w[4]));
        const zespolona p1 = (-w[3] + pierwiastek) / 2.0, p2 = (-w[3] - pierwiastek) / 2.0;
        auto licznik = [&](zespolona z) { return w[0] * z * z + w[1] * z + w[2]; };
        const zespolona r1 = licznik(p1) / (p1 * (p1 - p2)), r2 = licznik(p2) / (p2 * (p2 - p1));
        for (int n = 0; n < 200; ++n) {
            const zespolona h = r1 * std::pow(p1, n) + r2 * std::pow(p2, n) + (n == 0 ? w[2] / w[4] : 0.0);
            ASSERT_NEAR(std::imag(h), 0.0, 1e-12);
            const float y = b.krok(n == 0 ? 1.0f : 0.0f);
            ASSERT_NEAR(y, std::real(h), 1e-7 * std::max(1.0, std::abs(h))) << "b0 " << w[0] << ", n " << n;
        }
    }
}
