#include "reverb/Przycinanie.hpp"
#include "tests/reverb/PrzeprobkowanieWzorcowe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

struct Para {
    std::vector<float> lewa, prawa;
};

// Fills [od, od + ile) of both channels with ±poziom (alternating), whose windows have RMS ≈ poziom.
void wypelnij(Para& x, size_t od, size_t ile, float poziom) {
    for (size_t i = od; i < od + ile; ++i) {
        const float v = (i & 1) ? -poziom : poziom;
        x.lewa[i] = v;
        x.prawa[i] = v;
    }
}

Para przytnij(Para x, double sr) {
    przytnijOdpowiedz(x.lewa, x.prawa, sr);
    EXPECT_EQ(x.lewa.size(), x.prawa.size());
    return x;
}

constexpr double sr48 = 48000.0;
constexpr size_t okno48 = 480, zanik48 = 2400, odcinek48 = 14400; // W, F, T at 48 kHz

} // namespace

TEST(Przycinanie, NaglosNaDowolnymKanaleTnieObaRowno) {
    struct Przypadek {
        const char* opis;
        size_t szczyt;     // index of the peak (1.0 on the left)
        size_t zPrawej;    // index of a 0.2 sample on the right, or 0 for none
        size_t oczekiwany; // onset
    } przypadki[] = {
        {"peak at the first sample", 0, 0, 0},
        {"peak is the onset", 300, 0, 300},
        {"right channel starts earlier", 300, 100, 100},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        Para x{std::vector<float>(48000, 0.0f), std::vector<float>(48000, 0.0f)};
        x.lewa[50] = 0.05f; // exactly 5 % of the peak: not above it
        x.prawa[60] = -0.04f;
        for (size_t i = p.szczyt + 1; i < x.lewa.size(); ++i) {
            const float v = 0.5f * std::exp(-float(i - p.szczyt) / 5000.0f);
            x.lewa[i] = (i & 1) ? v : -v;
            x.prawa[i] = (i & 1) ? -v : v;
        }
        if (p.szczyt == 0) x.lewa[50] = x.prawa[60] = 0.0f;
        x.lewa[p.szczyt] = p.szczyt == 0 ? -1.0f : 1.0f; // a negative peak counts by its size
        if (p.zPrawej != 0) x.prawa[p.zPrawej] = 0.2f;

        const Para y = przytnij(x, sr48);
        ASSERT_GT(y.lewa.size(), 100 + zanik48);
        for (size_t k = 0; k < 100; ++k) {
            ASSERT_EQ(y.lewa[k], x.lewa[p.oczekiwany + k]) << k;
            ASSERT_EQ(y.prawa[k], x.prawa[p.oczekiwany + k]) << k;
        }
    }
}

// More than 250 ms before the onset: the noise floor comes from the lead-in (its last 50 ms left out).
TEST(Przycinanie, DlugiWstepWyznaczaPoziomSzumu) {
    struct Przypadek {
        const char* opis;
        float szumPrzed;
        size_t szumOd; // the lead-in is silent before this sample
        float ogon;
        size_t dlugosc;
    } przypadki[] = {
        {"digital silence before: threshold -66 dB, quiet tail stays", 0.0f, 0, 0.002f, 30 * okno48},
        {"digital silence before: tail below -66 dB goes", 0.0f, 0, 0.0001f, 10 * okno48},
        {"noise before: tail below 2.5 x its level goes", 0.001f, 0, 0.002f, 10 * okno48},
        // 25 windows measured, 11 of them noisy: the median is silence. With the last 50 ms it would not be.
        {"noise only late in the lead-in", 0.004f, 14 * okno48, 0.002f, 30 * okno48},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        const size_t o = 14400; // 300 ms
        Para x{std::vector<float>(o + 30 * okno48), std::vector<float>(o + 30 * okno48)};
        wypelnij(x, p.szumOd, o - p.szumOd, p.szumPrzed);
        wypelnij(x, o, 10 * okno48, 0.01f);
        wypelnij(x, o + 10 * okno48, 20 * okno48, p.ogon);
        x.lewa[o] = 1.0f;

        const Para y = przytnij(x, sr48);
        ASSERT_EQ(y.lewa.size(), p.dlugosc);
        EXPECT_EQ(y.lewa[0], 1.0f);
        // Only the last 50 ms fade; the last sample keeps 1/F of its value.
        const size_t n = p.dlugosc;
        EXPECT_EQ(y.prawa[n - zanik48], x.prawa[o + n - zanik48]);
        EXPECT_FLOAT_EQ(y.prawa[n - zanik48 + 1],
                        x.prawa[o + n - zanik48 + 1] * float(zanik48 - 1) / zanik48);
        EXPECT_FLOAT_EQ(y.lewa[n - 1], x.lewa[o + n - 1] / zanik48);
    }
}

// Onset within 250 ms: the last 300 ms against the 300 ms before them decide whether the end is noise.
TEST(Przycinanie, KoniecNagraniaWyznaczaPoziomSzumu) {
    struct Przypadek {
        const char* opis;
        float przedOstatnimi, ostatnie;
        float
            coDrugieOkno; // when non-zero, every second window of the stretch before the last has this level
        size_t dlugosc;
    } przypadki[] = {
        {"stationary noise at the end is cut", 0.002f, 0.002f, 0.0f, 10 * okno48},
        {"still decaying at the end: nothing is cut", 0.004f, 0.002f, 0.0f, 10 * okno48 + 2 * odcinek48},
        {"ends in digital silence: only the silence goes", 0.002f, 0.0f, 0.0f, 10 * okno48 + odcinek48},
        // Levels exact in binary: 0.75 is exactly 1.5 x 0.5; the floor 1.25 then takes all but the first
        // window.
        {"exactly 1.5 times louder before: still stationary", 0.75f, 0.5f, 0.0f, okno48},
        // 30 windows, half 0.001 and half 0.003: the median is the upper middle one, 0.003 (> 1.5 x 0.001).
        {"even window count: upper middle level", 0.001f, 0.001f, 0.003f, 10 * okno48 + 2 * odcinek48},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        const size_t n = 10 * okno48 + 2 * odcinek48, oknaOdcinka = odcinek48 / okno48;
        Para x{std::vector<float>(n), std::vector<float>(n)};
        wypelnij(x, 0, 10 * okno48, 0.01f);
        for (size_t k = 0; k < 2 * oknaOdcinka; ++k) {
            float poziom = k < oknaOdcinka ? p.przedOstatnimi : p.ostatnie;
            if (k < oknaOdcinka && (k & 1) && p.coDrugieOkno != 0.0f) poziom = p.coDrugieOkno;
            wypelnij(x, (10 + k) * okno48, okno48, poziom);
        }
        x.prawa[0] = -1.0f;
        EXPECT_EQ(przytnij(x, sr48).lewa.size(), p.dlugosc);
    }
}

// 200 ms of silence, then the response: both measured stretches start at the onset at the earliest.
TEST(Przycinanie, KrotkieNagranieMierzyKoniecOdNaglosu) {
    struct Przypadek {
        const char* opis;
        std::vector<std::pair<size_t, float>> odcinki; // (windows, level) after the onset
        size_t dlugosc;
    } przypadki[] = {
        // 20 windows after the onset, none before the last 300 ms: N1 = 0.01, N2 = 0, floor 0.025.
        {"no stretch before the last", {{10, 0.01f}, {10, 0.003f}}, okno48},
        // The stretch before holds the 20 windows after the onset only: N2 = 0.006 > 1.5 x N1 = 0.0045.
        {"stretch before starts at the onset", {{10, 0.006f}, {10, 0.002f}, {30, 0.003f}}, 50 * okno48},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        const size_t o = 20 * okno48;
        Para x{std::vector<float>(o), std::vector<float>(o)};
        for (const auto& [okna, poziom] : p.odcinki) {
            const size_t od = x.lewa.size();
            x.lewa.resize(od + okna * okno48);
            x.prawa.resize(od + okna * okno48);
            wypelnij(x, od, okna * okno48, poziom);
        }
        x.lewa[o] = 1.0f;
        const Para y = przytnij(x, sr48);
        ASSERT_EQ(y.lewa.size(), p.dlugosc);
        EXPECT_EQ(y.lewa[0], 1.0f);
    }
}

TEST(Przycinanie, DlugoscNajwyzej12Sekund) {
    const double sr = 44100.0;
    const size_t n = 20 * 44100, t = 13230, f = 2205;
    Para x{std::vector<float>(n), std::vector<float>(n)};
    wypelnij(x, 0, n - t, 0.5f);
    wypelnij(x, n - t, t, 0.1f); // decaying end: no noise floor
    x.lewa[0] = 1.0f;
    const Para y = przytnij(x, sr);
    ASSERT_EQ(y.lewa.size(), 529200u);
    EXPECT_EQ(y.lewa[0], 1.0f);
    EXPECT_EQ(std::fabs(y.lewa[529200 - f]), 0.5f);
    EXPECT_FLOAT_EQ(std::fabs(y.lewa[529199]), 0.5f / f);
}

TEST(Przycinanie, KrotkaOdpowiedzWygaszanaOdDrugiejProbki) {
    // At 1 kHz: 10 ms windows are 10 samples, the fade is 50 samples.
    Para x{{}, {}};
    for (int k = 0; k < 10; ++k) {
        x.lewa.push_back(1.0f - 0.05f * float(k));
        x.prawa.push_back(-0.5f);
    }
    const Para y = przytnij(x, 1000.0);
    ASSERT_EQ(y.lewa.size(), 10u);
    EXPECT_EQ(y.lewa[0], 1.0f);
    EXPECT_EQ(y.prawa[0], -0.5f);
    for (int k = 1; k < 10; ++k) {
        EXPECT_FLOAT_EQ(y.lewa[k], x.lewa[k] * float(10 - k) / 50.0f) << k;
        EXPECT_FLOAT_EQ(y.prawa[k], -0.5f * float(10 - k) / 50.0f) << k;
    }
}

TEST(Przycinanie, CiszaPustaIJednaProbka) {
    Para zera{std::vector<float>(1000, 0.0f), std::vector<float>(1000, 0.0f)};
    EXPECT_TRUE(przytnij(zera, sr48).lewa.empty());
    EXPECT_TRUE(przytnij(Para{}, sr48).lewa.empty());
    const Para jedna = przytnij(Para{{0.0f}, {-0.25f}}, sr48);
    EXPECT_EQ(jedna.lewa, std::vector<float>{0.0f});
    EXPECT_EQ(jedna.prawa, std::vector<float>{-0.25f});
}

namespace {

// Responses of the shapes that steer the trimming's branches, `n` samples at any rate; `ziarno` varies the
// noise.
enum class Ksztalt { zanik, dlugiWstep, ciszaNaKoncu, szumNaKoncu, rzadkieTrzaski, stalaNaProgu, bezKonca };

Para odpowiedz(Ksztalt k, size_t n, uint32_t ziarno) {
    std::mt19937 gen(ziarno);
    std::uniform_real_distribution<float> szum(-1.0f, 1.0f);
    Para x{std::vector<float>(n), std::vector<float>(n)};
    const size_t wstep = k == Ksztalt::dlugiWstep ? n * 3 / 10 : 0;
    const size_t koniec =
        k == Ksztalt::ciszaNaKoncu || k == Ksztalt::rzadkieTrzaski || k == Ksztalt::stalaNaProgu
            ? wstep + n / 5 + 1
            : n;
    for (size_t i = 0; i < n; ++i) {
        float l = 0.0f, p = 0.0f;
        if (i < wstep) {
            l = 0.001f * szum(gen);
            p = 0.001f * szum(gen);
        } else if (i < koniec) {
            const float t = float(i - wstep) / float(std::max<size_t>(koniec - wstep, 1));
            const float obwiednia = k == Ksztalt::bezKonca ? 0.3f : std::exp(-8.0f * t);
            l = obwiednia * szum(gen);
            p = obwiednia * szum(gen);
            if (k == Ksztalt::szumNaKoncu) {
                l += 0.002f * szum(gen);
                p += 0.002f * szum(gen);
            }
        } else if (k == Ksztalt::rzadkieTrzaski && gen() % 50 == 0) {
            l = 0.0008f; // single samples near the −66 dB threshold in silence
        } else if (k == Ksztalt::stalaNaProgu) {
            l = p = 0.0005f; // a constant at the threshold of a peak of 1
        }
        x.lewa[i] = l;
        x.prawa[i] = p;
    }
    x.lewa[wstep] = 1.0f;
    return x;
}

const char* nazwa(Ksztalt k) {
    const char* nazwy[] = {"decay",
                           "long lead-in",
                           "digital silence at the end",
                           "noise at the end",
                           "sparse clicks in silence",
                           "constant at the threshold",
                           "never decays"};
    return nazwy[int(k)];
}

} // namespace

// Resampling reads only what the trimming needs and builds only what it keeps, yet gives the very bits of
// resampling both whole channels in memory and then trimming them; trimming without resampling gives the
// bits of the plain trimming. Every shape at every file rate, for two engine rates.
TEST(Przycinanie, PrzeprobkowanieITrymowanieJakNaCalychKanalach) {
    const double pliki[] = {1.0, 8000.0, 22050.0, 44100.0, 47999.0, 48000.5, 48001.0, 96000.0, 192000.0};
    const Ksztalt ksztalty[] = {Ksztalt::zanik,       Ksztalt::dlugiWstep,     Ksztalt::ciszaNaKoncu,
                                Ksztalt::szumNaKoncu, Ksztalt::rzadkieTrzaski, Ksztalt::stalaNaProgu,
                                Ksztalt::bezKonca};
    size_t przyciete = 0;
    for (const double silnik : {44100.0, 48000.0})
        for (const Ksztalt k : ksztalty)
            for (const double plik : pliki) {
                // 2 s of the engine's time (12.5 s for the response that never decays), at least 8 samples.
                const double sekundy = k == Ksztalt::bezKonca ? 12.5 : 2.0;
                const size_t n = std::max<size_t>(8, size_t(sekundy * plik));
                const uint32_t ziarno = uint32_t(plik) + uint32_t(k) * 7;
                SCOPED_TRACE(std::string(nazwa(k)) + ", " + std::to_string(n) + " samples at " +
                             std::to_string(plik) + " Hz, engine " + std::to_string(silnik) + " Hz");
                const Para x = odpowiedz(k, n, ziarno);

                Para wzor = x;
                testy::przeprobkujWzorcowo(wzor.lewa, plik, silnik);
                testy::przeprobkujWzorcowo(wzor.prawa, plik, silnik);
                const size_t dlugoscPrzed = wzor.lewa.size();
                testy::przytnijWzorcowo(wzor.lewa, wzor.prawa, silnik);
                Para y = x;
                ASSERT_TRUE(przeprobkujIPrzytnij(y.lewa, y.prawa, plik, silnik));
                ASSERT_FALSE(wzor.lewa.empty());
                EXPECT_TRUE(testy::teSameBity(y.lewa, wzor.lewa)) << y.lewa.size() << " vs " << wzor.lewa.size();
                EXPECT_TRUE(testy::teSameBity(y.prawa, wzor.prawa));
                if (wzor.lewa.size() < dlugoscPrzed) ++przyciete;

                Para bez = x, bezWzor = x;
                przytnijOdpowiedz(bez.lewa, bez.prawa, silnik);
                testy::przytnijWzorcowo(bezWzor.lewa, bezWzor.prawa, silnik);
                EXPECT_TRUE(testy::teSameBity(bez.lewa, bezWzor.lewa));
                EXPECT_TRUE(testy::teSameBity(bez.prawa, bezWzor.prawa));
            }
    EXPECT_GT(przyciete, 100u); // the tails were cut, not just passed through
}

// A larger response claiming 1 Hz: 200 samples, 9.6 million at 48 kHz, of which 12 s are kept.
TEST(Przycinanie, JedenHercBezUtratyBitow) {
    const Para x = odpowiedz(Ksztalt::zanik, 200, 3);
    Para wzor = x;
    testy::przeprobkujWzorcowo(wzor.lewa, 1.0, 48000.0);
    testy::przeprobkujWzorcowo(wzor.prawa, 1.0, 48000.0);
    testy::przytnijWzorcowo(wzor.lewa, wzor.prawa, 48000.0);
    Para y = x;
    ASSERT_TRUE(przeprobkujIPrzytnij(y.lewa, y.prawa, 1.0, 48000.0));
    EXPECT_TRUE(testy::teSameBity(y.lewa, wzor.lewa));
    EXPECT_TRUE(testy::teSameBity(y.prawa, wzor.prawa));
    EXPECT_EQ(y.lewa.size(), 576000u); // 12 s: the 200 s response never sinks below its threshold
}
