#include "dsp/Kompresor.hpp"
#include "PomocnikDsp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

namespace {

// The time constant, in samples, of an exponential approach d[n] = d[0] e^(-n / tau) read from `d`: a
// least-squares line through ln d over the stretch where d has fallen to between 90 % and 1 % of d[0].
double stalaCzasowa(const std::vector<double>& d) {
    double sn = 0, sl = 0, snn = 0, snl = 0, ile = 0;
    for (size_t n = 0; n < d.size(); ++n) {
        if (d[n] > 0.9 * d[0] || d[n] < 0.01 * d[0]) continue;
        const double l = std::log(d[n]);
        sn += double(n);
        sl += l;
        snn += double(n) * double(n);
        snl += double(n) * l;
        ++ile;
    }
    if (ile < 10) return 0.0;
    return -(ile * snn - sn * sn) / (ile * snl - sn * sl);
}

} // namespace

class KompresorCzasy : public ::testing::TestWithParam<double> {};

// The 6 ms attack and the 120 ms release as the output shows them at each rate, read from the gain a square
// wave gets (output over input and make-up). Attack: the detector starts at the loud wave's own mean square,
// so the target drops at once and the gain follows alone. Release: after the loud wave, a quiet one (−40 dB,
// under the threshold); once the detector has fallen under the threshold the gain climbs back to 1 alone.
TEST_P(KompresorCzasy, AtakIZwolnienie) {
    const double fs = GetParam();
    Kompresor k = kompresorDla(45.0f, fs);
    const float glosny = 0.5f, cichy = 0.01f;
    k.sredniKwadrat = glosny * glosny;
    std::vector<double> wzm;
    for (int n = 0; n < int(0.3 * fs); ++n)
        wzm.push_back(std::fabs(double(k.krok(n % 2 ? glosny : -glosny))) / (glosny * double(k.wyrownanie)));
    const double ustalone = wzm.back();
    ASSERT_LT(ustalone, 0.9); // the loud wave is compressed
    std::vector<double> atak;
    for (const double g : wzm)
        atak.push_back(g - ustalone);
    EXPECT_NEAR(stalaCzasowa(atak) / fs, 0.006, 0.006 * 0.005) << fs;

    std::vector<double> zwolnienie;
    for (int n = 0; n < int(1.5 * fs); ++n) {
        const double g = std::fabs(double(k.krok(n % 2 ? cichy : -cichy))) / (cichy * double(k.wyrownanie));
        if (n >= 5000) zwolnienie.push_back(1.0 - g); // the detector under the threshold by now
    }
    EXPECT_GT(zwolnienie.front(), 0.05); // still well on its way back
    EXPECT_NEAR(stalaCzasowa(zwolnienie) / fs, 0.12, 0.12 * 0.005) << fs;
}

INSTANTIATE_TEST_SUITE_P(Czestotliwosci, KompresorCzasy, ::testing::Values(48000.0, 44100.0, 96000.0));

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
// rises with the 120 ms release: after one time constant it has gone 1 − 1/e of its way. The attack's end is
// where the gain settles, read from the output.
TEST(Kompresor, AtakOpadaSzybkoZwolnienieWracaWolno) {
    const double fs = 48000.0;
    Kompresor k = kompresorDla(45.0f, fs);
    const float glosny = 0.5f;
    k.sredniKwadrat = glosny * glosny;
    auto wzmocnienieZWyjscia = [&](float x) { return double(k.krok(x)) / (double(x) * k.wyrownanie); };
    std::vector<double> wzm;
    for (int i = 0; i < int(0.2 * fs); ++i)
        wzm.push_back(wzmocnienieZWyjscia(glosny));
    const double celGlosny = wzm.back();
    const double startAtaku = 1.0 - celGlosny;
    ASSERT_GT(startAtaku, 0.1);
    EXPECT_NEAR((wzm[size_t(0.006 * fs) - 1] - celGlosny) / startAtaku, std::exp(-1.0), 0.01);

    k.wzmocnienie = 0.5;
    k.sredniKwadrat = 0.0f;
    for (int i = 0; i < int(0.12 * fs); ++i)
        k.krok(0.0f);
    EXPECT_NEAR((1.0 - k.wzmocnienie) / 0.5, std::exp(-1.0), 0.01);
}
