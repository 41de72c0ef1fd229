#include "dsp/Korektor.hpp"
#include "PomocnikDsp.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsp_testy;

namespace {

Korektor korektorDla(float niskie, float obecnosc, float powietrze, double fs) {
    Ustawienia u;
    u.niskie = niskie;
    u.obecnosc = obecnosc;
    u.powietrze = powietrze;
    Korektor k;
    k.aktualizuj(u, fs);
    return k;
}

// Cut-off and quality of a second-order high-pass read back from its coefficients: with a0 = 1 + α,
// 1 + a2 = 2/a0, so cos w0 = −a1/(1 + a2) and α = (1 − a2)/(1 + a2).
double odczytajCzestotliwosc(const Bikwadrat& b, double fs) {
    return std::acos(-b.a1 / (1.0 + b.a2)) * fs / (2.0 * M_PI);
}
double odczytajDobroc(const Bikwadrat& b) {
    const double w0 = std::acos(-b.a1 / (1.0 + b.a2));
    return std::sin(w0) / (2.0 * (1.0 - b.a2) / (1.0 + b.a2));
}

} // namespace

struct PrzypadekCiecia {
    float niskie;
    double fc; // single-precision 2.0999999 × niskie + 40
};

class KorektorCiecie : public ::testing::TestWithParam<PrzypadekCiecia> {};

TEST_P(KorektorCiecie, CzestotliwoscIDobrocObuSekcji) {
    const PrzypadekCiecia c = GetParam();
    for (double fs : {44100.0, 48000.0}) {
        const Korektor k = korektorDla(c.niskie, 40.0f, 40.0f, fs);
        EXPECT_NEAR(odczytajCzestotliwosc(k.dolA, fs), c.fc, 1e-6) << fs;
        EXPECT_NEAR(odczytajDobroc(k.dolA), 0.707, 1e-9);
        EXPECT_NEAR(wzmocnienieDb(k.dolA, c.fc, fs), 20.0 * std::log10(0.707), 1e-6); // |H| = Q at fc: −3 dB
        EXPECT_EQ(k.dolB.b0, k.dolA.b0);
        EXPECT_EQ(k.dolB.b1, k.dolA.b1);
        EXPECT_EQ(k.dolB.b2, k.dolA.b2);
        EXPECT_EQ(k.dolB.a1, k.dolA.a1);
        EXPECT_EQ(k.dolB.a2, k.dolA.a2);
        EXPECT_LT(wzmocnienieDb(k.dolA, c.fc / 2, fs) + wzmocnienieDb(k.dolB, c.fc / 2, fs), -21.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pokretlo, KorektorCiecie,
                         ::testing::Values(PrzypadekCiecia{0.0f, 40.0}, PrzypadekCiecia{30.0f, 103.0},
                                           PrzypadekCiecia{100.0f, 249.99998474121094}));

// A steady sine at 3 kHz through the whole stage: the bell's gain, the low cut and the shelf (at 0 dB with
// powietrze 20) add nothing measurable there.
struct PrzypadekObecnosci {
    float obecnosc;
    double db;
};

class KorektorObecnosc : public ::testing::TestWithParam<PrzypadekObecnosci> {};

TEST_P(KorektorObecnosc, SinusTrzyKilohercePodnosiONastawe) {
    const PrzypadekObecnosci c = GetParam();
    Korektor k = korektorDla(30.0f, c.obecnosc, 20.0f, 48000.0);
    const double db = wzmocnienieSinusaDb([&](float x) { return k.krok(x); }, 3000.0, 48000.0, 0.25f, 0.5);
    EXPECT_NEAR(db, c.db, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Pokretlo, KorektorObecnosc,
                         ::testing::Values(PrzypadekObecnosci{100.0f, 8.0}, PrzypadekObecnosci{40.0f, 2.0},
                                           PrzypadekObecnosci{20.0f, 0.0}, PrzypadekObecnosci{0.0f, -2.0}));

TEST(Korektor, ObecnoscIPowietrzeNa20ZostawiajaSamoCiecie) {
    Korektor k = korektorDla(30.0f, 20.0f, 20.0f, 48000.0);
    Bikwadrat a = k.dolA, b = k.dolB;
    double maks = 0.0;
    for (float x : szum(48000, 0.9f, 11)) {
        const float y = k.krok(x);
        const float wzor = b.krok(a.krok(x));
        maks = std::max(maks, double(std::fabs(y - wzor)));
    }
    EXPECT_LT(maks, 1e-6);
    for (double f : {1000.0, 3000.0, 8000.0, 12000.0, 20000.0}) {
        EXPECT_NEAR(wzmocnienieDb(k.obecnosc, f, 48000.0), 0.0, 1e-9) << f;
        EXPECT_NEAR(wzmocnienieDb(k.powietrze, f, 48000.0), 0.0, 1e-9) << f;
    }
}

// The shelf of slope 1 gives half its gain at the corner: 10 kHz from 25 kHz up, 0.4 × fs below.
struct PrzypadekPowietrza {
    double fs;
    double naroznik;
};

class KorektorPowietrze : public ::testing::TestWithParam<PrzypadekPowietrza> {};

TEST_P(KorektorPowietrze, PolowaWzmocnieniaWNarozniku) {
    const PrzypadekPowietrza c = GetParam();
    const Korektor k = korektorDla(30.0f, 40.0f, 100.0f, c.fs); // +8 dB
    EXPECT_NEAR(wzmocnienieDb(k.powietrze, c.naroznik, c.fs), 4.0, 1e-6);
    EXPECT_NEAR(wzmocnienieDb(k.powietrze, c.fs / 2.0, c.fs), 8.0, 0.5);
    EXPECT_NEAR(wzmocnienieDb(k.powietrze, 100.0, c.fs), 0.0, 0.01);
    // The mid-gain point is the corner and nowhere else near it.
    EXPECT_LT(wzmocnienieDb(k.powietrze, c.naroznik * 0.97, c.fs), 4.0 - 0.05);
    EXPECT_GT(wzmocnienieDb(k.powietrze, c.naroznik * 1.03, c.fs), 4.0 + 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Czestotliwosci, KorektorPowietrze,
    ::testing::Values(PrzypadekPowietrza{22050.0, 8820.0}, PrzypadekPowietrza{24000.0, 9600.0},
                      PrzypadekPowietrza{24999.0, 9999.6}, PrzypadekPowietrza{25000.0, 10000.0},
                      PrzypadekPowietrza{44100.0, 10000.0}, PrzypadekPowietrza{48000.0, 10000.0},
                      PrzypadekPowietrza{96000.0, 10000.0}));

TEST(Korektor, StalaSkladowaOpadaDoDokladnegoZera) {
    Korektor k = korektorDla(30.0f, 100.0f, 100.0f, 48000.0);
    int ostatniNiezerowy = -1;
    for (int i = 0; i < 10 * 48000; ++i)
        if (k.krok(0.5f) != 0.0f) ostatniNiezerowy = i;
    EXPECT_LT(ostatniNiezerowy, 9 * 48000); // settled well before the end, at exact zeros
    EXPECT_EQ(k.dolA.y1, 0.0);
    EXPECT_EQ(k.dolB.x1, 0.0);
    EXPECT_EQ(k.powietrze.y1, 0.0);
}
