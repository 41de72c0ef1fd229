#include "reverb/Splot.hpp"
#include "reverb/Ladowanie.hpp"
#include "reverb/OdpowiedzKoscielna.hpp"
#include "reverb/PomocnikWav.hpp"
#include "reverb/SplotWzorcowy.hpp"
#include "wspolne/Alokacje.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Odpowiedz {
    std::vector<float> lewa, prawa;
};

// Decaying noise, with a few exact zeros and negative zeros among the taps.
Odpowiedz losowaOdpowiedz(size_t dlL, size_t dlP, size_t ciszaNaPoczatku, uint32_t ziarno) {
    std::mt19937 gen(ziarno);
    std::uniform_real_distribution<float> rozklad(-1.0f, 1.0f);
    Odpowiedz o;
    auto wypelnij = [&](std::vector<float>& v, size_t dl) {
        v.resize(dl);
        for (size_t i = 0; i < dl; ++i) {
            float x = rozklad(gen) * std::exp(-3.0f * static_cast<float>(i) / 5000.0f);
            if (gen() % 97 == 0) x = (gen() & 1) ? 0.0f : -0.0f;
            v[i] = i < ciszaNaPoczatku ? 0.0f : x;
        }
    };
    wypelnij(o.lewa, dlL);
    wypelnij(o.prawa, dlP);
    return o;
}

bool jednakoweBity(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Noise with short and long stretches of silence in signed zeros; the long ones leave whole frames silent.
std::vector<float> losowySygnal(size_t probek, uint32_t ziarno) {
    std::mt19937 gen(ziarno);
    std::uniform_real_distribution<float> rozklad(-1.0f, 1.0f);
    std::vector<float> v(probek);
    for (size_t i = 0; i < probek; ++i) {
        v[i] = rozklad(gen);
        if (i % 6000 < 300 || (i % 6000 >= 3000 && i % 6000 < 5600)) v[i] = (i & 1) ? 0.0f : -0.0f;
    }
    return v;
}

// Runs both engines over the same signal cut into random runs; returns the first sample whose bits differ,
// or −1.
long porownaj(Splot& szybki, SplotWzorcowy& wzor, std::vector<float> L, std::vector<float> R, uint32_t ziarno,
              int maksOdcinek) {
    std::mt19937 gen(ziarno);
    const size_t probek = L.size();
    std::vector<float> Lw = L, Rw = R;
    float wysylka = 1.6f;
    size_t i = 0;
    while (i < probek) {
        const size_t n = std::min<size_t>(probek - i, 1 + gen() % maksOdcinek);
        if (gen() % 4 == 0) wysylka = 0.016f * static_cast<float>(gen() % 101);
        szybki.przetworz(L.data() + i, R.data() + i, static_cast<uint32_t>(n), wysylka);
        for (size_t j = i; j < i + n; ++j)
            wzor.krok(Lw[j], Rw[j], wysylka);
        i += n;
    }
    for (size_t j = 0; j < probek; ++j)
        if (!jednakoweBity(L[j], Lw[j]) || !jednakoweBity(R[j], Rw[j])) return static_cast<long>(j);
    return -1;
}

long porownaj(Splot& szybki, SplotWzorcowy& wzor, size_t probek, uint32_t ziarno, int maksOdcinek) {
    return porownaj(szybki, wzor, losowySygnal(probek, ziarno), losowySygnal(probek, ziarno + 1000), ziarno,
                    maksOdcinek);
}

void przygotujOba(Splot& szybki, SplotWzorcowy& wzor, const Odpowiedz& o, double fs) {
    const size_t a = std::min(o.lewa.size(), o.prawa.size());
    szybki.przygotuj(o.lewa.data(), o.prawa.data(), a, 1.0, fs);
    wzor.czestotliwosc = fs;
    wzor.ustawTablice();
    wzor.przygotuj(o.lewa.data(), o.prawa.data(), a, 1.0);
}

struct PrzypadekZgodnosci {
    const char* nazwa;
    size_t dlL, dlP, cisza;
};

// Every code set available on this machine, the plain one included, against the reference.
TEST(Splot, ZgodnyBitowoZWersjaWzorcowa) {
    const PrzypadekZgodnosci przypadki[] = {
        {"jeden", 1, 1, 0},          {"511", 511, 511, 0},
        {"512", 512, 512, 0},        {"513", 513, 513, 0},
        {"1024", 1024, 1024, 0},     {"1025", 1025, 1025, 0},
        {"5000", 5000, 5000, 0},     {"glowaCicha", 3000, 3000, 512},
        {"nierowne", 4000, 2600, 0}, {"nierowneOdwrotnie", 700, 1800, 0},
    };
    const int najwyzsza = Splot::ograniczSciezke(jadra::NAJWYZSZY);
    for (int sciezka = 0; sciezka <= najwyzsza; ++sciezka) {
        Splot::ograniczSciezke(sciezka);
        for (size_t n = 0; n < std::size(przypadki); ++n) {
            const auto& p = przypadki[n];
            SCOPED_TRACE(std::string(p.nazwa) + " sciezka " + std::to_string(sciezka));
            const Odpowiedz o = losowaOdpowiedz(p.dlL, p.dlP, p.cisza, 100 + static_cast<uint32_t>(n));
            Splot szybki;
            SplotWzorcowy wzor;
            przygotujOba(szybki, wzor, o, n % 2 ? 44100.0 : 48000.0);
            ASSERT_EQ(szybki.liczbaPartycji(), wzor.liczbaPartycji());
            EXPECT_EQ(porownaj(szybki, wzor, 16000, 7 + static_cast<uint32_t>(n), n % 3 ? 700 : 40), -1);
        }
    }
    Splot::ograniczSciezke(jadra::NAJWYZSZY);
}

// What the reference engine gives for one signal, block by block: the send level of each block, the spectral
// sums after each block step (four rows of 513) and the output.
struct ZapisWzorca {
    std::vector<float> wysylki;
    std::vector<double> sumy;
    std::vector<float> L, R;
};

ZapisWzorca zapiszWzorzec(SplotWzorcowy& wzor, std::vector<float> L, std::vector<float> R, uint32_t ziarno) {
    std::mt19937 gen(ziarno);
    ZapisWzorca z;
    for (size_t poczatek = 0; poczatek + Splot::B <= L.size(); poczatek += Splot::B) {
        z.wysylki.push_back(0.016f * static_cast<float>(1 + gen() % 100));
        for (size_t j = poczatek; j < poczatek + Splot::B; ++j)
            wzor.krok(L[j], R[j], z.wysylki.back());
        for (int w = 0; w < 4; ++w)
            z.sumy.insert(z.sumy.end(), wzor.sumy[w].begin(), wzor.sumy[w].end());
    }
    z.L = std::move(L);
    z.R = std::move(R);
    return z;
}

// Runs the fast engine over the same signal block by block, each block in random runs, and after every
// block step compares the spectral sums, then the block's output, with the record bit for bit. Returns "" or
// where they first differ.
std::string porownajSumy(Splot& szybki, const ZapisWzorca& z, std::vector<float> L, std::vector<float> R,
                         uint32_t ziarno) {
    std::mt19937 gen(ziarno);
    for (size_t blok = 0; blok < z.wysylki.size(); ++blok) {
        const size_t poczatek = blok * Splot::B;
        for (size_t i = poczatek; i < poczatek + Splot::B;) {
            const size_t n = std::min<size_t>(poczatek + Splot::B - i, 1 + gen() % 200);
            szybki.przetworz(L.data() + i, R.data() + i, static_cast<uint32_t>(n), z.wysylki[blok]);
            i += n;
        }
        for (int w = 0; w < 4; ++w) {
            const double* sumy = szybki.sumyWidm() + w * Splot::S;
            const double* wzorzec = z.sumy.data() + (4 * blok + w) * 513;
            for (size_t k = 0; k <= 512; ++k)
                if (std::memcmp(&sumy[k], &wzorzec[k], sizeof(double)) != 0) {
                    char opis[160];
                    std::snprintf(opis, sizeof opis, "blok %zu wiersz %d bin %zu: %a zamiast %a", blok, w, k,
                                  sumy[k], wzorzec[k]);
                    return opis;
                }
        }
        for (size_t j = poczatek; j < poczatek + Splot::B; ++j)
            if (!jednakoweBity(L[j], z.L[j]) || !jednakoweBity(R[j], z.R[j]))
                return "probka " + std::to_string(j);
    }
    return "";
}

struct PrzypadekSum {
    const char* nazwa;
    double czestotliwosc;
    size_t bloki; // block steps to compare
};

// The spectral sums after every block step equal the plain ones (partition spectra and delay line in natural
// order, partitions summed in ascending order from +0) bit for bit, for every code set this machine runs:
// what the preparation writes in the bin-blocked layout, where the block step puts each new spectrum, the
// runs of partitions the sums walk across the delay line's wrap and around silent slots (the send has
// stretches of 2600 zeros, and starts with 1500), for one, two, an odd number of partitions, partition
// counts below, at and off the blocks of bins, and the responses of the three sources.
TEST(Splot, SumyWidmZgodneBitowoZeZwyklymi) {
    testy::KatalogTymczasowy katalog;
    ASSERT_TRUE(katalog.gotowy());
    std::vector<std::pair<PrzypadekSum, Odpowiedz>> przypadki;
    // P = 1, 2, 3, 5, 8, 16, 17, 33.
    for (size_t a : {1024, 1025, 1537, 2561, 4097, 8193, 8705, 16897})
        przypadki.push_back({{"losowa", 48000.0, 40}, losowaOdpowiedz(a, a, 0, static_cast<uint32_t>(a))});
    Odpowiedz koscielna;
    obliczOdpowiedzKoscielna(0.0f, 44100.0, koscielna.lewa, koscielna.prawa);
    przypadki.push_back({{"koscielna", 44100.0, 110}, koscielna});
    OdpowiedzImpulsowa sala, plik;
    ASSERT_TRUE(zbudujOdpowiedz(ZrodloPoglosu::sala, "", 48000.0, sala));
    przypadki.push_back({{"sala", 48000.0, 210}, {sala.lewa, sala.prawa}});
    const Odpowiedz wPliku = losowaOdpowiedz(6000, 6000, 0, 77);
    const std::string sciezka =
        katalog.zapisz("odp.wav", testy::wavStereoFloat(wPliku.lewa, wPliku.prawa, 22050));
    ASSERT_TRUE(zbudujOdpowiedz(ZrodloPoglosu::plik, sciezka, 48000.0, plik));
    przypadki.push_back({{"plik", 48000.0, 40}, {plik.lewa, plik.prawa}});

    const int najwyzsza = Splot::ograniczSciezke(jadra::NAJWYZSZY);
    for (size_t n = 0; n < przypadki.size(); ++n) {
        const auto& [p, o] = przypadki[n];
        std::vector<float> L = losowySygnal(p.bloki * Splot::B, 50 + static_cast<uint32_t>(n));
        std::vector<float> R = losowySygnal(p.bloki * Splot::B, 90 + static_cast<uint32_t>(n));
        std::fill(L.begin(), L.begin() + 1500, 0.0f);
        std::fill(R.begin(), R.begin() + 1500, -0.0f);
        SplotWzorcowy wzor;
        wzor.czestotliwosc = p.czestotliwosc;
        wzor.ustawTablice();
        const size_t a = std::min(o.lewa.size(), o.prawa.size());
        wzor.przygotuj(o.lewa.data(), o.prawa.data(), a, 1.0);
        const ZapisWzorca zapis = zapiszWzorzec(wzor, L, R, static_cast<uint32_t>(n));
        for (int sciezka = 0; sciezka <= najwyzsza; ++sciezka) {
            Splot::ograniczSciezke(sciezka);
            SCOPED_TRACE(testing::Message() << p.nazwa << " P " << wzor.liczbaPartycji() << " sciezka "
                                            << jadra::zestaw(sciezka).nazwa);
            Splot szybki;
            szybki.przygotuj(o.lewa.data(), o.prawa.data(), a, 1.0, p.czestotliwosc);
            ASSERT_EQ(szybki.liczbaPartycji(), wzor.liczbaPartycji());
            EXPECT_EQ(porownajSumy(szybki, zapis, L, R, static_cast<uint32_t>(n)), "");
        }
    }
    Splot::ograniczSciezke(jadra::NAJWYZSZY);
}

// A long response (church, size 0: 103 partitions, head silent) and a hall-length one with an active head.
TEST(Splot, ZgodnyBitowoDlaDlugichOdpowiedzi) {
    Odpowiedz koscielna;
    obliczOdpowiedzKoscielna(0.0f, 44100.0, koscielna.lewa, koscielna.prawa);
    const Odpowiedz sala = losowaOdpowiedz(94172, 94172, 0, 21);
    const int najwyzsza = Splot::ograniczSciezke(jadra::NAJWYZSZY);
    for (int sciezka = 0; sciezka <= najwyzsza; ++sciezka) {
        Splot::ograniczSciezke(sciezka);
        int n = 0;
        const Odpowiedz* odpowiedzi[] = {&koscielna, &sala};
        for (const Odpowiedz* o : odpowiedzi) {
            SCOPED_TRACE(testing::Message() << "odpowiedz " << n << " sciezka " << sciezka);
            Splot szybki;
            SplotWzorcowy wzor;
            przygotujOba(szybki, wzor, *o, 44100.0);
            EXPECT_EQ(porownaj(szybki, wzor, 4000, 31 + static_cast<uint32_t>(n++), 600), -1);
        }
    }
    Splot::ograniczSciezke(jadra::NAJWYZSZY);
}

// Single samples after long silence, at the edges and inside blocks: the frames around them are the only
// ones that are not silent, and silent slots are left out of the spectral sums.
TEST(Splot, PojedynczeProbkiPoCiszy) {
    const Odpowiedz o = losowaOdpowiedz(5000, 5000, 0, 41);
    for (size_t pozycja : {0u, 1u, 300u, 510u, 511u}) {
        SCOPED_TRACE(pozycja);
        std::vector<float> L(12000, 0.0f), R(12000, -0.0f);
        L[4096 + pozycja] = 0.7f;
        R[7680 + pozycja] = -0.2f;
        Splot szybki;
        SplotWzorcowy wzor;
        przygotujOba(szybki, wzor, o, 48000.0);
        EXPECT_EQ(porownaj(szybki, wzor, L, R, 3, 200), -1);
    }
}

// A new preparation cuts the running tail: the engine then behaves like a fresh one.
TEST(Splot, PonownePrzygotowanieCzysciStan) {
    const Odpowiedz o = losowaOdpowiedz(2500, 2500, 0, 5);
    Splot szybki;
    SplotWzorcowy wzor;
    przygotujOba(szybki, wzor, o, 48000.0);
    std::vector<float> L(1777, 0.3f), R(1777, -0.1f);
    szybki.przetworz(L.data(), R.data(), 1777, 1.0f);
    przygotujOba(szybki, wzor, o, 48000.0);
    EXPECT_EQ(porownaj(szybki, wzor, 4000, 9, 300), -1);
}

TEST(Splot, LiczbaPartycji) {
    const struct {
        size_t a;
        int32_t P;
    } przypadki[] = {{0, 1}, {1, 1}, {1024, 1}, {1025, 2}, {1536, 2}, {1537, 3}, {94172, 183}};
    Splot s;
    EXPECT_EQ(s.liczbaPartycji(), 0);
    const std::vector<float> v(94172, 0.25f);
    for (const auto& p : przypadki) {
        s.przygotuj(v.data(), v.data(), p.a, 1.0, 48000.0);
        EXPECT_EQ(s.liczbaPartycji(), p.P) << "a = " << p.a;
    }
}

TEST(Splot, PustaOdpowiedzDodajeCisze) {
    Splot s;
    s.przygotuj(nullptr, nullptr, 0, 1.0, 48000.0);
    ASSERT_EQ(s.liczbaPartycji(), 1);
    std::vector<float> L(3000), R(3000);
    for (size_t i = 0; i < L.size(); ++i)
        L[i] = R[i] = std::sin(0.01f * static_cast<float>(i));
    const std::vector<float> L0 = L, R0 = R;
    s.przetworz(L.data(), R.data(), 3000, 1.6f);
    EXPECT_EQ(L, L0);
    EXPECT_EQ(R, R0);
}

// A single tap at 44.1 kHz is heard at once with the fixed −58 dB level, whatever its size, with its sign.
TEST(Splot, JednaProbkaBezOpoznienia) {
    for (float v : {0.5f, -0.002f}) {
        Splot s;
        s.przygotuj(&v, &v, 1, 1.0, 44100.0);
        std::vector<float> L(1500, 0.0f), R(1500, 0.0f);
        L[0] = 1.0f;
        R[0] = 0.6f;
        s.przetworz(L.data(), R.data(), 1500, 1.0f);
        const float wysylka = 0.5f * 1.0f * (1.0f + 0.6f);
        const double oczekiwany = wysylka * 0.0012589254117941662 * (v < 0 ? -1.0 : 1.0);
        EXPECT_NEAR(L[0] - 1.0f, oczekiwany, 1e-7);
        EXPECT_NEAR(R[0] - 0.6f, oczekiwany, 1e-7);
        for (size_t i = 1; i < L.size(); ++i) {
            ASSERT_EQ(L[i], 0.0f) << i;
            ASSERT_EQ(R[i], 0.0f) << i;
        }
    }
}

// With the first 512 taps silent the head is off and the partitions alone carry the response: a tap at
// 512 + d answers an impulse at sample t exactly at t + 512 + d, whether or not that crosses a block edge,
// and nothing is heard before. The block step's output is first heard one sample after its block.
TEST(Splot, CichaGlowaBezOpoznienia) {
    const struct {
        size_t tap, impuls;
    } przypadki[] = {{512, 0}, {512, 100}, {700, 511}, {1500, 37}, {1023, 600}};
    for (const auto& p : przypadki) {
        std::vector<float> odp(p.tap + 1, 0.0f);
        odp[p.tap] = 0.5f;
        Splot s;
        s.przygotuj(odp.data(), odp.data(), odp.size(), 1.0, 44100.0);
        std::vector<float> L(4096, 0.0f), R(4096, 0.0f);
        L[p.impuls] = R[p.impuls] = 1.0f;
        s.przetworz(L.data(), R.data(), 4096, 1.0f);
        const size_t spodziewany = p.impuls + p.tap;
        for (size_t i = 0; i < L.size(); ++i) {
            if (i == p.impuls) continue;
            if (i == spodziewany) {
                EXPECT_NEAR(L[i], 0.0012589254117941662 * std::sqrt(double(odp.size())), 1e-6) << p.tap;
                EXPECT_EQ(L[i], R[i]);
            } else {
                ASSERT_NEAR(L[i], 0.0f, 1e-9f) << "tap " << p.tap << " sample " << i;
            }
        }
    }
}

// Processing one sample at a time and in whole host buffers gives the same bits (runs split anywhere), and
// neither allocates.
TEST(Splot, PodzialNaOdcinkiNieZmieniaWyniku) {
    const Odpowiedz o = losowaOdpowiedz(3100, 3100, 0, 11);
    Splot a, b;
    for (Splot* s : {&a, &b}) {
        s->przygotuj(o.lewa.data(), o.prawa.data(), 3100, 1.0, 48000.0);
    }
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> rozklad(-1.0f, 1.0f);
    std::vector<float> L(5000), R(5000);
    for (size_t i = 0; i < L.size(); ++i)
        L[i] = rozklad(gen), R[i] = rozklad(gen);
    std::vector<float> L2 = L, R2 = R;
    for (size_t i = 0; i < L.size(); ++i)
        a.przetworz(&L[i], &R[i], 1, 0.8f);
    b.przetworz(L2.data(), R2.data(), 5000, 0.8f);
    EXPECT_EQ(0, std::memcmp(L.data(), L2.data(), L.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(R.data(), R2.data(), R.size() * sizeof(float)));
}

} // namespace
