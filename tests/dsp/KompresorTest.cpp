#include "dsp/Kompresor.hpp"
#include "PomocnikDsp.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsp_testy;

namespace {

Kompresor kompresorDla(float kompresja, double fs = 48000.0) {
    return stopienDla<Kompresor>(&Ustawienia::kompresja, kompresja, fs);
}

double db(double x) {
    return 20.0 * std::log10(x);
}

} // namespace

struct PrzypadekKompresora {
    float kompresja;
    float progDb;
    float stosunek;
    double wyrownanieDb;
};

class KompresorNastawy : public ::testing::TestWithParam<PrzypadekKompresora> {};

TEST_P(KompresorNastawy, ProgStosunekIWyrownanie) {
    const PrzypadekKompresora c = GetParam();
    const Kompresor k = kompresorDla(c.kompresja);
    EXPECT_NEAR(k.progDb, c.progDb, 1e-5f);
    EXPECT_NEAR(k.stosunek, c.stosunek, 1e-6f);
    EXPECT_NEAR(db(k.wyrownanie), c.wyrownanieDb, 0.005);
    // Half of the reduction a steady 0 dB RMS signal would get.
    EXPECT_NEAR(db(k.wyrownanie), -0.5 * double(k.progDb) * (1.0 - 1.0 / double(k.stosunek)), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Pokretlo, KompresorNastawy,
                         ::testing::Values(PrzypadekKompresora{0.0f, -8.0f, 2.0f, 2.0},
                                           PrzypadekKompresora{45.0f, -18.8f, 3.35f, 6.59},
                                           PrzypadekKompresora{100.0f, -32.0f, 5.0f, 12.8}));

TEST(Kompresor, WyrownanieDlaDomyslnej) {
    EXPECT_NEAR(kompresorDla(45.0f).wyrownanie, 2.1365f, 0.0001f);
}

struct PrzypadekWspolczynnikow {
    double fs;
    double atak, zwolnienie;
};

class KompresorCzasy : public ::testing::TestWithParam<PrzypadekWspolczynnikow> {};

TEST_P(KompresorCzasy, AtakIZwolnienie) {
    const PrzypadekWspolczynnikow c = GetParam();
    const Kompresor k = kompresorDla(45.0f, c.fs);
    EXPECT_NEAR(k.atak, c.atak, 5e-6);
    EXPECT_NEAR(k.zwolnienie, c.zwolnienie, 5e-6);
    EXPECT_NEAR(k.atak, std::exp(-1.0 / (0.006 * c.fs)), 1e-15);
    EXPECT_NEAR(k.zwolnienie, std::exp(-1.0 / (0.12 * c.fs)), 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Czestotliwosci, KompresorCzasy,
                         ::testing::Values(PrzypadekWspolczynnikow{48000.0, 0.99653, 0.99983},
                                           PrzypadekWspolczynnikow{44100.0, 0.99623, 0.99981}));

TEST(Kompresor, CiszaZostawiaWzmocnienieJeden) {
    Kompresor k = kompresorDla(100.0f);
    for (int i = 0; i < 48000; ++i)
        ASSERT_EQ(k.krok(0.0f), 0.0f);
    EXPECT_EQ(k.wzmocnienie, 1.0);
    EXPECT_EQ(k.sredniKwadrat, 0.0f);
}

// Below the threshold (hard knee) nothing is taken away: the output is the input times the make-up, exactly.
TEST(Kompresor, PonizejProguTylkoWyrownanie) {
    Kompresor k = kompresorDla(45.0f);
    const float x = float(std::pow(10.0, (-18.8 - 0.5) / 20.0)); // constant level 0.5 dB under the threshold
    for (int i = 0; i < 20000; ++i) {
        const float y = k.krok(i % 2 ? x : -x);
        ASSERT_TRUE(jednakoweBity(y, (i % 2 ? x : -x) * k.wyrownanie)) << i;
    }
    EXPECT_EQ(k.wzmocnienie, 1.0);
}

// A steady level above the threshold settles at a reduction of (L − T)(1 − 1/ratio) dB.
struct PrzypadekRedukcji {
    float kompresja;
    double poziomDb;
};

class KompresorRedukcja : public ::testing::TestWithParam<PrzypadekRedukcji> {};

TEST_P(KompresorRedukcja, UstalonaRedukcja) {
    const PrzypadekRedukcji c = GetParam();
    Kompresor k = kompresorDla(c.kompresja);
    const float x = float(std::pow(10.0, c.poziomDb / 20.0));
    float y = 0.0f;
    for (int i = 0; i < 48000; ++i)
        y = k.krok(i % 2 ? x : -x); // a square wave: its mean square has no ripple
    const double redukcja = (c.poziomDb - double(k.progDb)) * (1.0 - 1.0 / double(k.stosunek));
    EXPECT_NEAR(db(std::fabs(y) / x), db(k.wyrownanie) - redukcja, 0.002);
    EXPECT_LT(k.wzmocnienie, 1.0);
    // x × make-up first, then the gain rounded to single precision.
    for (int i = 0; i < 200; ++i) {
        const float v = (i % 2 ? x : -x) * (1.0f + 0.013f * float(i % 7));
        const float wynik = k.krok(v);
        ASSERT_TRUE(jednakoweBity(wynik, v * k.wyrownanie * float(k.wzmocnienie))) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Poziomy, KompresorRedukcja,
                         ::testing::Values(PrzypadekRedukcji{0.0f, -2.0}, PrzypadekRedukcji{45.0f, -6.8},
                                           PrzypadekRedukcji{100.0f, -20.0}, PrzypadekRedukcji{100.0f, 0.0}));

// With the target held steady (mean square already at the level), the gain falls with the 6 ms attack and
// rises with the 120 ms release.
TEST(Kompresor, AtakOpadaSzybkoZwolnienieWracaWolno) {
    const double fs = 48000.0;
    Kompresor k = kompresorDla(45.0f, fs);
    const float glosny = 0.5f;
    k.sredniKwadrat = glosny * glosny;
    k.krok(glosny);
    // Target for the held level, as the stage computes it.
    const float poziom = 10.0f * std::log10(k.sredniKwadrat + 1e-12f);
    const double celGlosny = std::pow(10.0, 0.05 * ((poziom - k.progDb) / k.stosunek + (k.progDb - poziom)));
    const double startAtaku = 1.0 - celGlosny;
    for (int i = 1; i < int(0.006 * fs); ++i)
        k.krok(glosny);
    EXPECT_NEAR((k.wzmocnienie - celGlosny) / startAtaku, std::exp(-1.0), 0.01);

    k.wzmocnienie = 0.5;
    k.sredniKwadrat = 0.0f;
    for (int i = 0; i < int(0.12 * fs); ++i)
        k.krok(0.0f);
    EXPECT_NEAR((1.0 - k.wzmocnienie) / 0.5, std::exp(-1.0), 0.01);
}
