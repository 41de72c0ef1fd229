#include "dsp/DeEsser.hpp"
#include "PomocnikDsp.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsp_testy;

namespace {

DeEsser deEsserDla(float deesser, double fs = 48000.0) {
    return stopienDla<DeEsser>(&Ustawienia::deesser, deesser, fs);
}

} // namespace

struct PrzypadekDeEssera {
    float deesser;
    double progDb;
    float wykladnik;
};

class DeEsserNastawy : public ::testing::TestWithParam<PrzypadekDeEssera> {};

TEST_P(DeEsserNastawy, ProgIWykladnik) {
    const PrzypadekDeEssera c = GetParam();
    const DeEsser d = deEsserDla(c.deesser);
    EXPECT_NEAR(d.prog, std::pow(10.0, c.progDb / 20.0), 1e-6 * d.prog);
    EXPECT_NEAR(d.wykladnik, c.wykladnik, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Pokretlo, DeEsserNastawy,
                         ::testing::Values(PrzypadekDeEssera{0.0f, -22.0, 0.5f},
                                           PrzypadekDeEssera{30.0f, -26.8, 0.95f},
                                           PrzypadekDeEssera{100.0f, -38.0, 2.0f}));

TEST(DeEsser, ProgDlaDomyslnej) {
    EXPECT_NEAR(deEsserDla(30.0f).prog, 0.0457, 0.00005);
}

TEST(DeEsser, FiltryDetektoraIPodzialu) {
    const DeEsser d = deEsserDla(30.0f);
    EXPECT_NEAR(wzmocnienieDb(d.detektor, 4800.0, 48000.0), 20.0 * std::log10(0.7), 1e-6); // |H| = Q at w0
    EXPECT_LT(wzmocnienieDb(d.detektor, 500.0, 48000.0), -35.0);
    EXPECT_NEAR(wzmocnienieDb(d.podzialA, 4500.0, 48000.0), -3.0103, 0.01);
    EXPECT_NEAR(wzmocnienieDb(d.podzialA, 100.0, 48000.0), 0.0, 1e-4);
    EXPECT_EQ(d.podzialB.b0, d.podzialA.b0);
    EXPECT_EQ(d.podzialB.a2, d.podzialA.a2);
}

// The envelope is updated before the gain is taken; an envelope landing exactly on the threshold leaves the
// signal as with the gain 1, one just above it does not.
TEST(DeEsser, ObwiedniaDokladnieNaProguDajeWzmocnienieJeden) {
    DeEsser d = deEsserDla(100.0f);
    for (float x : szum(200, 0.3f, 5))
        d.krok(x);
    const float x = 0.4f;
    DeEsser probna = d;
    probna.krok(x);
    const float obwiedniaPoKroku = probna.obwiednia;

    DeEsser naProgu = d, bezProgu = d, ponizej = d;
    naProgu.prog = obwiedniaPoKroku;
    bezProgu.prog = 1e30f;
    ponizej.prog = obwiedniaPoKroku * 0.5f;
    const float yNa = naProgu.krok(x);
    const float yBez = bezProgu.krok(x);
    EXPECT_EQ(naProgu.obwiednia, obwiedniaPoKroku);
    EXPECT_TRUE(jednakoweBity(yNa, yBez));
    EXPECT_NE(ponizej.krok(x), yBez);
}

// Envelope: attack 0.3 of the rise per sample, release by the factor 0.9995 per sample, both exact.
TEST(DeEsser, ObwiedniaAtakIZwolnienie) {
    DeEsser d = deEsserDla(30.0f);
    const float e = std::fabs(Bikwadrat(d.detektor).krok(0.5f));
    d.krok(0.5f);
    EXPECT_EQ(d.obwiednia, (e - 0.0f) * 0.3f);

    for (int i = 0; i < 2000; ++i)
        d.krok(i % 2 ? 0.5f : -0.5f); // 24 kHz: right in the detector's band
    for (int i = 0; i < 100; ++i)
        d.krok(0.0f); // the detector's tail dies out
    for (int i = 0; i < 1000; ++i) {
        const float przed = d.obwiednia;
        d.krok(0.0f);
        ASSERT_EQ(d.obwiednia, przed * 0.9995f) << i;
    }
}

// Loud hiss is lowered: the high band (the signal minus the stage's own low band, followed here by copies of
// the split sections) comes out lowered by exponent × (envelope level − threshold level) in dB.
struct PrzypadekSyku {
    float deesser;
};

class DeEsserSyk : public ::testing::TestWithParam<PrzypadekSyku> {};

TEST_P(DeEsserSyk, SykObnizonyOWykladnikRazyNadmiar) {
    DeEsser d = deEsserDla(GetParam().deesser);
    Bikwadrat podzialA = d.podzialA, podzialB = d.podzialB;
    const double fs = 48000.0, f = 9000.0;
    const size_t n = 24000;
    double wej = 0.0, wyj = 0.0, nadmiarDb = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const float x = 0.5f * float(std::sin(2.0 * M_PI * f * double(i) / fs));
        const float y = d.krok(x);
        const float niskie = podzialB.krok(podzialA.krok(x));
        if (i >= n / 2) {
            wej += double(x - niskie) * (x - niskie);
            wyj += double(y - niskie) * (y - niskie);
            nadmiarDb += 20.0 * std::log10(double(d.obwiednia) / d.prog);
        }
    }
    const double obnizenieDb = 10.0 * std::log10(wyj / wej);
    EXPECT_LT(obnizenieDb, -3.0);
    EXPECT_NEAR(obnizenieDb, -d.wykladnik * nadmiarDb / double(n - n / 2), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Pokretlo, DeEsserSyk,
                         ::testing::Values(PrzypadekSyku{0.0f}, PrzypadekSyku{30.0f}, PrzypadekSyku{100.0f}));

TEST(DeEsser, MocniejszyWykladnikTnieGlebiej) {
    double poprzednie = 1.0;
    for (float nastawa : {0.0f, 30.0f, 100.0f}) {
        DeEsser d = deEsserDla(nastawa);
        const double db = wzmocnienieSinusaDb([&](float x) { return d.krok(x); }, 9000.0, 48000.0, 0.5f, 0.5);
        EXPECT_LT(db, poprzednie) << nastawa;
        poprzednie = db;
    }
}

TEST(DeEsser, NiskiTonPrzechodziBezZmian) {
    DeEsser d = deEsserDla(100.0f);
    const double db = wzmocnienieSinusaDb([&](float x) { return d.krok(x); }, 200.0, 48000.0, 0.5f, 0.5);
    EXPECT_NEAR(db, 0.0, 0.01);
    EXPECT_LT(d.obwiednia, d.prog);
}
