#include "reverb/Przeprobkowanie.hpp"
#include "reverb/Przycinanie.hpp"
#include "tests/reverb/PrzeprobkowanieWzorcowe.hpp"
#include "wspolne/Alokacje.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

using testy::przeprobkujWzorcowo;
using testy::przytnijWzorcowo;

namespace {

std::vector<float> calosc(const Przeprobkowanie& r, int kanal) {
    std::vector<float> l, p;
    r.wytnij(0, r.dlugosc(), l, p);
    return kanal == 0 ? l : p;
}

} // namespace

TEST(Przeprobkowanie, PodwojeniePowtarzaOstatniaProbke) {
    const std::vector<float> x = {0.0f, 1.0f, -2.0f, 3.0f};
    const Przeprobkowanie r(x, x, 22050.0, 44100.0);
    EXPECT_EQ(calosc(r, 0), (std::vector<float>{0.0f, 0.5f, 1.0f, -0.5f, -2.0f, 0.5f, 3.0f, 3.0f}));
}

TEST(Przeprobkowanie, PolowienieBierzeCoDrugaProbke) {
    const std::vector<float> x = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    const Przeprobkowanie r(x, x, 44100.0, 22050.0);
    EXPECT_EQ(calosc(r, 1), (std::vector<float>{0.0f, 2.0f})); // ⌊5 × 0.5⌋ samples
}

TEST(Przeprobkowanie, Dlugosci) {
    const struct {
        size_t stara;
        double plik, silnik;
        size_t nowa;
    } przypadki[] = {
        {94172, 44100.0, 48000.0, 102500}, // the stored hall at 48 kHz
        {48000, 48000.0, 44100.0, 44100},
        {1, 8000.0, 192000.0, 24},
        {2796, 1.0, 48000.0, 134208000}, // the largest length accepted is 2^27 = 134 217 728
        {2797, 1.0, 48000.0, 0},         // 134 256 000: refused
        {1000, 0.0, 48000.0, 0},         // no rate: nothing left
        {0, 0.0, 48000.0, 0},
        {200000, 1.0, 48000.0, 0}, // would need 9.6e9 samples: refused
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::to_string(p.stara) + " @ " + std::to_string(p.plik) + " -> " +
                     std::to_string(p.silnik));
        EXPECT_EQ(dlugoscPoPrzeprobkowaniu(p.stara, p.plik, p.silnik), p.nowa);
        const std::vector<float> x(p.stara, 0.25f);
        const Przeprobkowanie r(x, x, p.plik, p.silnik);
        EXPECT_EQ(r.dlugosc(), p.nowa);
        for (size_t i : {size_t(0), p.nowa / 2, p.nowa - 1}) {
            if (i < p.nowa) {
                EXPECT_EQ(r.probka(0, i), 0.25f) << i; // a constant stays constant
            }
        }
    }
}

// The questions the trimming asks (largest sample and where it first occurs, first sample above a level,
// where the quiet end begins) are answered per source interval without visiting every sample; they must
// give what a visit of every sample of the channel resampled in memory gives. Random signals with long
// equal stretches and steps of one float unit (ties, and plateaus that start inside a segment), both
// directions of resampling and rates close to each other.
TEST(Przeprobkowanie, OdpowiedziJakPrzegladKazdejProbki) {
    const struct {
        double plik, silnik;
        size_t stara;
    } przypadki[] = {
        {1.0, 48000.0, 12},        {3.0, 44100.0, 40},       {8000.0, 48000.0, 2000},
        {8000.0, 44100.0, 2000},   {22050.0, 44100.0, 2000}, {44100.0, 48000.0, 2000},
        {47999.0, 48000.0, 2000},  {48001.0, 48000.0, 2000}, {96000.0, 48000.0, 2000},
        {192000.0, 44100.0, 4000},
    };
    for (uint32_t ziarno = 1; ziarno <= 6; ++ziarno)
        for (const auto& p : przypadki) {
            SCOPED_TRACE("seed " + std::to_string(ziarno) + ", " + std::to_string(p.plik) + " -> " +
                         std::to_string(p.silnik));
            std::mt19937 gen(ziarno);
            std::vector<float> x[2];
            for (auto& kanal : x) {
                kanal.resize(p.stara);
                float v = 0.0f;
                for (float& s : kanal) {
                    const uint32_t los = gen() % 8;
                    if (los == 0) v = float(int(gen() % 201) - 100) / 128.0f; // a jump, equal values recur
                    if (los == 1) v = -v;
                    if (los == 2) v = 0.0f;
                    if (los == 3) v = std::nextafter(v, 2.0f); // one step up: plateaus inside a segment
                    s = v;
                }
            }
            const Przeprobkowanie r(x[0], x[1], p.plik, p.silnik);
            std::vector<float> y[2] = {x[0], x[1]};
            przeprobkujWzorcowo(y[0], p.plik, p.silnik);
            przeprobkujWzorcowo(y[1], p.plik, p.silnik);
            ASSERT_EQ(r.dlugosc(), y[0].size());
            ASSERT_TRUE(testy::teSameBity(calosc(r, 0), y[0]));
            ASSERT_TRUE(testy::teSameBity(calosc(r, 1), y[1]));

            for (int k = 0; k < 2; ++k) {
                float szczyt = 0.0f;
                size_t gdzie = 0;
                for (size_t i = 0; i < y[k].size(); ++i)
                    if (std::fabs(y[k][i]) > szczyt) {
                        szczyt = std::fabs(y[k][i]);
                        gdzie = i;
                    }
                float s;
                size_t g;
                r.szczyt(k, s, g);
                EXPECT_EQ(s, szczyt) << "channel " << k;
                EXPECT_EQ(g, gdzie) << "channel " << k;
            }
            for (const float prog : {0.0f, 0.1f, 0.3f, 0.5f, 0.78125f, 0.78126f})
                for (const size_t koniec : {y[0].size(), y[0].size() / 3, size_t(1)}) {
                    size_t pierwszy = koniec;
                    for (size_t i = 0; i < koniec && i < y[0].size(); ++i)
                        if (std::fabs(y[0][i]) > prog || std::fabs(y[1][i]) > prog) {
                            pierwszy = i;
                            break;
                        }
                    EXPECT_EQ(r.pierwszaPowyzej(koniec, prog), pierwszy)
                        << "level " << prog << ", end " << koniec;
                }
            for (const double prog : {0.0001, 0.2, 0.5, 0.79, 2.0}) {
                const size_t cisza = r.poczatekCiszy(prog);
                ASSERT_LE(cisza, y[0].size());
                for (size_t i = cisza; i < y[0].size(); ++i) {
                    ASSERT_LT(std::fabs(y[0][i]), prog * 0.999999) << i;
                    ASSERT_LT(std::fabs(y[1][i]), prog * 0.999999) << i;
                }
            }
        }
}

// Samples near the float limit of opposite signs: their difference overflows single precision. Resampled
// and trimmed they stay finite (the plain formula gives ±infinity and NaN, and the fade of such a sample an
// infinity, which the reverb's level normalisation turned into NaN in the audio).
TEST(Przeprobkowanie, ProbkiBliskieGranicyFloatZostajaSkonczone) {
    std::vector<float> l(4000), p(4000);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = (i & 1) ? -3.0e38f : 3.0e38f;
        p[i] = 0.5f * std::sin(float(i));
    }
    for (const double plik : {22050.0, 48000.0}) {
        SCOPED_TRACE(plik);
        std::vector<float> a = l, b = p;
        if (plik == 48000.0)
            przytnijOdpowiedz(a, b, 48000.0);
        else
            ASSERT_TRUE(przeprobkujIPrzytnij(a, b, plik, 48000.0));
        ASSERT_FALSE(a.empty());
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE(std::isfinite(a[i]) && std::isfinite(b[i])) << i;
        EXPECT_EQ(std::fabs(a[0]), 3.0e38f);
    }
}
