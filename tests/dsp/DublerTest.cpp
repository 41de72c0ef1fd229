#include "dsp/Dubler.hpp"
#include "PomocnikDsp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace dsp_testy;

namespace {

// A doubler as the engine's restart leaves it.
Dubler dublerPoRestarcie(const Ustawienia& u, double fs = 48000.0) {
    Dubler d;
    d.odtworz(fs);
    d.aktualizuj(u, fs);
    d.resetujGlosy();
    return d;
}

double centy(const GlosDublera& g) {
    return 1200.0 * std::log2(1.0 - g.przyrostFazy * g.okno);
}

} // namespace

TEST(Dubler, LiniaIGlosyPoRestarcie) {
    const Ustawienia u;
    for (double fs : {44100.0, 48000.0}) {
        const Dubler d = dublerPoRestarcie(u, fs);
        EXPECT_EQ(d.linia.size(), size_t(0.25 * fs));
        EXPECT_EQ(d.zapis, 0u);
        EXPECT_NEAR(d.glosy[0].fazaLfo, 0.634602, 1e-6);
        EXPECT_NEAR(d.glosy[1].fazaLfo, 3.625398, 1e-6);
        for (const GlosDublera& g : d.glosy) {
            EXPECT_EQ(g.faza, 0.0);
            EXPECT_EQ(g.wygladzoneOpoznienie, g.doceloweOpoznienie);
            EXPECT_NEAR(g.okno, 0.045 * fs, 1e-9);
        }
        // Delay knob 40: 20.8 ms for voice 1, 1.37 times that for voice 2.
        EXPECT_NEAR(d.glosy[0].doceloweOpoznienie, 0.0208 * fs, 1e-4);
        EXPECT_NEAR(d.glosy[1].doceloweOpoznienie, 0.0208 * 1.37 * fs, 1e-4);
    }
}

// Voice 1 sounds c cents lower, voice 2 0.85 × c higher; c = 2 … 20, never 0.
struct PrzypadekRozstrojenia {
    float rozstrojenie;
    double centyGlosu1, centyGlosu2;
};

class DublerRozstrojenie : public ::testing::TestWithParam<PrzypadekRozstrojenia> {};

TEST_P(DublerRozstrojenie, PrzyrostyFaz) {
    const PrzypadekRozstrojenia c = GetParam();
    Ustawienia u;
    u.rozstrojenie = c.rozstrojenie;
    const Dubler d = dublerPoRestarcie(u);
    EXPECT_GT(d.glosy[0].przyrostFazy, 0.0);
    EXPECT_LT(d.glosy[1].przyrostFazy, 0.0);
    EXPECT_NEAR(centy(d.glosy[0]), c.centyGlosu1, 1e-6);
    EXPECT_NEAR(centy(d.glosy[1]), c.centyGlosu2, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Pokretlo, DublerRozstrojenie,
                         ::testing::Values(PrzypadekRozstrojenia{0.0f, -2.0, 1.7},
                                           PrzypadekRozstrojenia{40.0f, -9.2, 7.82},
                                           PrzypadekRozstrojenia{100.0f, -20.0, 17.0}));

struct PrzypadekSzerokosci {
    float szerokosc;
    float l1, p1, l2, p2;
    float tolerancja;
};

class DublerSzerokosc : public ::testing::TestWithParam<PrzypadekSzerokosci> {};

TEST_P(DublerSzerokosc, WzmocnieniaStron) {
    const PrzypadekSzerokosci c = GetParam();
    Ustawienia u;
    u.szerokosc = c.szerokosc;
    const Dubler d = dublerPoRestarcie(u);
    EXPECT_NEAR(d.glosy[0].wzmocnienieL, c.l1, c.tolerancja);
    EXPECT_NEAR(d.glosy[0].wzmocnienieP, c.p1, c.tolerancja);
    EXPECT_NEAR(d.glosy[1].wzmocnienieL, c.l2, c.tolerancja);
    EXPECT_NEAR(d.glosy[1].wzmocnienieP, c.p2, c.tolerancja);
}

INSTANTIATE_TEST_SUITE_P(
    Pokretlo, DublerSzerokosc,
    ::testing::Values(PrzypadekSzerokosci{0.0f, 0.70710677f, 0.70710677f, 0.70710677f, 0.70710677f, 0.0f},
                      // fully apart: voice 1 exactly left, voice 2 right with cos(π/2) ≈ 6.1e-17 on the left
                      PrzypadekSzerokosci{100.0f, 1.0f, 0.0f, 6.123234e-17f, 1.0f, 0.0f}));

TEST(Dubler, WzmocnienieGlosow) {
    for (float ilosc : {0.0f, 55.0f, 100.0f}) {
        Ustawienia u;
        u.dubler = ilosc;
        const Dubler d = dublerPoRestarcie(u);
        EXPECT_NEAR(d.glosy[0].wzmocnienie, ilosc * 0.008f, 1e-7f);
        EXPECT_EQ(d.glosy[1].wzmocnienie, d.glosy[0].wzmocnienie);
    }
}

// Right after the restart the heads read the zeroed line: nothing but the dry sample comes out until the
// input reaches the shortest read offset (8 ms + vibrato, well over 300 samples at 48 kHz).
TEST(Dubler, PoRestarcieGlosyCzytajaCisze) {
    Ustawienia u;
    u.opoznienie = 0.0f;
    u.dubler = 100.0f;
    Dubler d = dublerPoRestarcie(u);
    const std::vector<float> x = szum(2000, 0.5f, 31);
    bool glosySlychac = false;
    for (size_t i = 0; i < x.size(); ++i) {
        float L, R;
        d.krok(x[i], true, 48000.0, L, R);
        if (i < 300) {
            ASSERT_TRUE(jednakoweBity(L, x[i])) << i;
            ASSERT_TRUE(jednakoweBity(R, x[i])) << i;
        } else if (L != x[i] || R != x[i]) {
            glosySlychac = true;
        }
    }
    EXPECT_TRUE(glosySlychac);
}

TEST(Dubler, IloscZeroDajeWejscieNaObuStronach) {
    Ustawienia u;
    u.dubler = 0.0f;
    Dubler d = dublerPoRestarcie(u);
    for (float m : szum(20000, 0.8f, 32)) {
        float L, R;
        d.krok(m, true, 48000.0, L, R);
        ASSERT_TRUE(jednakoweBity(L, m));
        ASSERT_TRUE(jednakoweBity(R, m));
    }
    EXPECT_NE(d.glosy[0].faza, 0.0); // the voices ran
}

// Off: L = R = m, the voices stand still, the line keeps recording; back on, the voices resume from where
// they stood with the latest input already in the line.
TEST(Dubler, WylaczonyZamrazaGlosyALiniaNagrywa) {
    const Ustawienia u;
    Dubler d = dublerPoRestarcie(u);
    const std::vector<float> x = szum(30000, 0.5f, 33);
    float L, R;
    for (size_t i = 0; i < 10000; ++i)
        d.krok(x[i], true, 48000.0, L, R);
    const Dubler zamrozony = d;
    for (size_t i = 10000; i < 20000; ++i) {
        d.krok(x[i], false, 48000.0, L, R);
        ASSERT_TRUE(jednakoweBity(L, x[i]));
        ASSERT_TRUE(jednakoweBity(R, x[i]));
    }
    for (int v = 0; v < 2; ++v) {
        EXPECT_EQ(d.glosy[v].faza, zamrozony.glosy[v].faza);
        EXPECT_EQ(d.glosy[v].fazaLfo, zamrozony.glosy[v].fazaLfo);
        EXPECT_EQ(d.glosy[v].wygladzoneOpoznienie, zamrozony.glosy[v].wygladzoneOpoznienie);
    }
    EXPECT_EQ(d.zapis, (10000u + 10000u) % d.linia.size());
    for (size_t j = 0; j < 10000; ++j)
        ASSERT_EQ(d.linia[(10000 + j) % d.linia.size()], x[10000 + j]);

    // Resuming: the frozen voices on the line as it is now give the same output.
    Dubler wzor = zamrozony;
    wzor.linia = d.linia;
    wzor.zapis = d.zapis;
    for (size_t i = 20000; i < x.size(); ++i) {
        float L2, R2;
        d.krok(x[i], true, 48000.0, L, R);
        wzor.krok(x[i], true, 48000.0, L2, R2);
        ASSERT_TRUE(jednakoweBity(L, L2) && jednakoweBity(R, R2)) << i;
    }
}

// Each voice alone on its side (full width) on a steady sine: the read heads move at r samples per sample,
// so the left side carries the tone c cents lower and the right 0.85 × c higher. The frequency is read from
// the phase drift of the voice against the input frequency, window by window.
namespace {

double przesuniecieHz(const std::vector<double>& glos, double f, double fs) {
    const size_t okno = 2400;
    std::vector<double> fazy;
    for (size_t start = 0; start + okno <= glos.size(); start += okno) {
        std::complex<double> s = 0.0;
        for (size_t i = start; i < start + okno; ++i)
            s += glos[i] * std::polar(1.0, -2.0 * M_PI * f * double(i) / fs);
        double faza = std::arg(s);
        if (!fazy.empty()) // unwrap
            while (faza - fazy.back() > M_PI)
                faza -= 2.0 * M_PI;
        if (!fazy.empty())
            while (faza - fazy.back() < -M_PI)
                faza += 2.0 * M_PI;
        fazy.push_back(faza);
    }
    return (fazy.back() - fazy.front()) / (2.0 * M_PI * double((fazy.size() - 1) * okno) / fs);
}

} // namespace

TEST(Dubler, GlosyBrzmiaNizejIWyzejOCenty) {
    Ustawienia u;
    u.szerokosc = 100.0f;
    u.dubler = 100.0f;
    u.rozstrojenie = 100.0f; // 20 cents down, 17 up
    Dubler d = dublerPoRestarcie(u);
    d.glosy[0].glebokoscLfo = d.glosy[1].glebokoscLfo = 0.0; // no vibrato: the shifter's pitch alone
    const double fs = 48000.0, f = 500.0;
    std::vector<double> lewy, prawy;
    for (size_t i = 0; i < size_t(1.5 * fs); ++i) {
        const float m = 0.5f * float(std::sin(2.0 * M_PI * f * double(i) / fs));
        float L, R;
        d.krok(m, true, fs, L, R);
        if (i >= size_t(0.5 * fs)) {
            lewy.push_back(double(L) - m);
            prawy.push_back(double(R) - m);
        }
    }
    // 0.3 Hz is about one cent at 500 Hz.
    EXPECT_NEAR(przesuniecieHz(lewy, f, fs), f * (std::pow(2.0, -20.0 / 1200.0) - 1.0), 0.3);
    EXPECT_NEAR(przesuniecieHz(prawy, f, fs), f * (std::pow(2.0, 17.0 / 1200.0) - 1.0), 0.3);
}

// An impulse through each voice alone, the vibrato held still: head B, at full window from the restart on,
// brings it back after half a window plus the base delay, stretched by 1/r; head A, its window still near
// zero, lets almost nothing through. The centroid of the echo pins the read position to the sample.
TEST(Dubler, ImpulsWracaPoPolOknaIOpoznieniu) {
    Ustawienia u;
    u.szerokosc = 100.0f;
    u.dubler = 100.0f;
    u.opoznienie = 0.0f; // 8 ms
    u.rozstrojenie = 0.0f;
    const double fs = 48000.0;
    Dubler d = dublerPoRestarcie(u, fs);
    d.glosy[0].glebokoscLfo = d.glosy[1].glebokoscLfo = 0.0;
    std::vector<float> glos[2];
    for (size_t i = 0; i < 3000; ++i) {
        const float m = i == 0 ? 1.0f : 0.0f;
        float L, R;
        d.krok(m, true, fs, L, R);
        glos[0].push_back(L - m);
        glos[1].push_back(R - m);
    }
    for (int v = 0; v < 2; ++v) {
        const GlosDublera& g = d.glosy[v];
        const double r = 1.0 - g.okno * g.przyrostFazy;
        const double oczekiwany = (g.okno * g.przyrostFazy + 0.5 * g.okno + g.doceloweOpoznienie) / r;
        double suma = 0.0, moment = 0.0, przedtem = 0.0;
        for (size_t i = 0; i < glos[v].size(); ++i) {
            if (std::fabs(double(i) - oczekiwany) < 20.0) {
                suma += glos[v][i];
                moment += double(i) * glos[v][i];
            } else {
                przedtem = std::max(przedtem, double(std::fabs(glos[v][i])));
            }
        }
        EXPECT_NEAR(moment / suma, oczekiwany, 0.02) << v;
        EXPECT_NEAR(suma, 0.8, 0.01) << v; // the voice's gain, the window at its peak
        EXPECT_LT(przedtem, 0.01) << v;
    }
}

TEST(Dubler, LfoObiegaZeSwojaCzestotliwoscia) {
    Dubler d = dublerPoRestarcie(Ustawienia{}, 44100.0);
    const double start[2] = {d.glosy[0].fazaLfo, d.glosy[1].fazaLfo};
    float L, R;
    for (int i = 0; i < 44100; ++i)
        d.krok(0.0f, true, 44100.0, L, R);
    EXPECT_NEAR(d.glosy[0].fazaLfo - start[0], 2.0 * M_PI * 0.31, 1e-9);
    EXPECT_NEAR(d.glosy[1].fazaLfo - start[1], 2.0 * M_PI * 0.23, 1e-9);
}
