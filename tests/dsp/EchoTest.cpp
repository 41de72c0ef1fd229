#include "dsp/Echo.hpp"
#include "PomocnikDsp.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace dsp_testy;

namespace {

Echo echoPoRestarcie(const Ustawienia& u, double fs = 48000.0) {
    Echo e;
    e.odtworz(fs);
    e.wygladzoneOpoznienie = -1.0;
    e.aktualizuj(u, fs);
    return e;
}

// Runs an impulse (1 at sample 0) through the stage with silent L and R; returns what was added to them.
void odpowiedzImpulsowa(Echo& e, size_t n, std::vector<float>& L, std::vector<float>& R) {
    L.assign(n, 0.0f);
    R.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        e.krok(i == 0 ? 1.0f : 0.0f, true, L[i], R[i]);
}

size_t ostatniNiezerowy(const std::vector<float>& v) {
    size_t k = 0;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f) k = i;
    return k;
}

} // namespace

TEST(Echo, LinieINastawy) {
    Ustawienia u;
    const Echo e = echoPoRestarcie(u, 44100.0);
    EXPECT_EQ(e.liniaL.size(), 70560u);
    EXPECT_EQ(e.liniaP.size(), 70560u);
    EXPECT_NEAR(e.doceloweOpoznienie, (8.4 * 35 + 60) * 0.001 * 44100.0, 1e-3);
    EXPECT_EQ(e.wygladzoneOpoznienie, e.doceloweOpoznienie);
    EXPECT_NEAR(e.sprzezenie, 0.225f, 1e-7f);
    EXPECT_NEAR(e.wzmocnienieWyjscia, 0.15f, 1e-7f);
    EXPECT_NEAR(wzmocnienieDb(e.filtrL, 5000.0, 44100.0), -3.0103, 0.01);
    EXPECT_NEAR(wzmocnienieDb(e.filtrL, 100.0, 44100.0), 0.0, 1e-4);
    EXPECT_EQ(e.filtrP.b0, e.filtrL.b0);
    EXPECT_EQ(e.filtrP.a2, e.filtrL.a2);
}

// Time knob at 0: the left repeat comes 0.06 × fs + 1 samples after the sound, the right one 0.075 × fs + 1.
// The delay D is not a whole number (0.06 in single precision, times fs): a repeat at D + 1 falls between
// two samples, ⌊D⌋ + 1 getting 1 − frac(D) of it and ⌊D⌋ + 2 the rest, through the read that wraps from the
// last slot of the line to slot 0.
class EchoCzas : public ::testing::TestWithParam<double> {};

TEST_P(EchoCzas, PowtorzeniePoCzasie) {
    const double fs = GetParam();
    Ustawienia u;
    u.czas_echa = 0.0f;
    u.powtorzenia = 0.0f;
    u.echo = 100.0f;
    Echo e = echoPoRestarcie(u, fs);
    std::vector<float> L, R;
    odpowiedzImpulsowa(e, size_t(0.2 * fs), L, R);

    const double D = double((8.4f * 0.0f + 60.0f) * 0.001f) * fs;
    EXPECT_NEAR(D, 0.06 * fs, 1e-3);
    struct Strona {
        const std::vector<float>& wyjscie;
        double opoznienie;
    };
    for (const Strona s : {Strona{L, D}, Strona{R, 1.25 * D}}) {
        const size_t K = size_t(std::floor(s.opoznienie));
        const double f = s.opoznienie - double(K);
        EXPECT_NEAR(s.wyjscie[K + 1], 0.6 * (1.0 - f), 1e-6) << s.opoznienie;
        EXPECT_NEAR(s.wyjscie[K + 2], 0.6 * f, 1e-6) << s.opoznienie;
        EXPECT_GT(s.wyjscie[K + 1], 0.29f);
        float reszta = 0.0f;
        for (size_t i = 0; i < s.wyjscie.size(); ++i)
            if (i != K + 1 && i != K + 2) reszta = std::max(reszta, std::fabs(s.wyjscie[i]));
        EXPECT_EQ(reszta, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Czestotliwosci, EchoCzas, ::testing::Values(44100.0, 48000.0, 96000.0));

// Repeats knob at 0: no feedback, exactly one repeat per side; above 0 the repeats go on, each one darker.
TEST(Echo, PowtorzeniaZeroDajaJednoPowtorzenie) {
    Ustawienia u;
    u.czas_echa = 0.0f;
    u.powtorzenia = 0.0f;
    u.echo = 100.0f;
    Echo e = echoPoRestarcie(u);
    std::vector<float> L, R;
    odpowiedzImpulsowa(e, 48000, L, R);
    EXPECT_EQ(ostatniNiezerowy(L), 2882u); // D = 2880.0001: the repeat covers samples 2881 and 2882
    EXPECT_EQ(ostatniNiezerowy(R), 3602u);

    u.powtorzenia = 30.0f;
    Echo z = echoPoRestarcie(u);
    odpowiedzImpulsowa(z, 48000, L, R);
    EXPECT_GT(ostatniNiezerowy(L), 3u * 2881u);
    EXPECT_GT(std::fabs(L[2 * 2881 + 1]) + std::fabs(L[2 * 2881]) + std::fabs(L[2 * 2881 + 2]), 0.01f);
}

TEST(Echo, IloscZeroNicNieDodajeALinieBiegna) {
    Ustawienia u;
    u.echo = 0.0f;
    Echo e = echoPoRestarcie(u);
    const std::vector<float> x = szum(48000, 0.5f, 41);
    for (float m : x) {
        float L = 0.25f, R = -0.25f;
        e.krok(m, true, L, R);
        ASSERT_EQ(L, 0.25f);
        ASSERT_EQ(R, -0.25f);
    }
    EXPECT_TRUE(std::any_of(e.liniaL.begin(), e.liniaL.end(), [](float v) { return v != 0.0f; }));
    EXPECT_NE(e.filtrL.y1, 0.0); // the feedback runs
}

// Off: L and R pass unchanged, delay and filters stand still, and the lines are overwritten with silence; on
// again after 1.6 s, nothing comes out until new input has gone through the delay.
TEST(Echo, WylaczoneWyciszaLinieIPrzepuszcza) {
    Ustawienia u;
    u.czas_echa = 50.0f;
    Echo e = echoPoRestarcie(u);
    u.czas_echa = 10.0f; // a glide in progress when the stage goes off
    e.aktualizuj(u, 48000.0);
    const std::vector<float> x = szum(48000, 0.5f, 42);
    for (float m : x) {
        float L = 0.0f, R = 0.0f;
        e.krok(m, true, L, R);
    }
    const Echo przed = e;
    const std::vector<float> y = szum(e.liniaL.size(), 0.7f, 43);
    for (size_t i = 0; i < y.size(); ++i) {
        float L = y[i], R = -y[i];
        e.krok(x[i % x.size()], false, L, R);
        ASSERT_TRUE(jednakoweBity(L, y[i]) && jednakoweBity(R, -y[i])) << i;
    }
    EXPECT_EQ(e.wygladzoneOpoznienie, przed.wygladzoneOpoznienie);
    EXPECT_EQ(e.filtrL.y1, przed.filtrL.y1);
    EXPECT_EQ(e.filtrP.x1, przed.filtrP.x1);
    EXPECT_TRUE(std::all_of(e.liniaL.begin(), e.liniaL.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(e.liniaP.begin(), e.liniaP.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(e.indeksL, przed.indeksL);

    // Switched on with only silence in the lines: the first output comes one delay after new input.
    const size_t opoznienie = size_t(e.doceloweOpoznienie); // the glide is still above its target
    for (size_t i = 0; i < opoznienie; ++i) {
        float L = 0.0f, R = 0.0f;
        e.krok(i == 0 ? 1.0f : 0.0f, true, L, R);
        ASSERT_EQ(L, 0.0f) << i;
        ASSERT_EQ(R, 0.0f) << i;
    }
}
