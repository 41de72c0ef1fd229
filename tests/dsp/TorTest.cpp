#include "dsp/Tor.hpp"
#include "PomocnikDsp.hpp"
#include "wspolne/Alokacje.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace dsp_testy;

namespace {

std::unique_ptr<Tor> torDla(const Ustawienia& u, double fs = 48000.0) {
    auto t = std::make_unique<Tor>();
    t->ustawienia = u;
    t->czestotliwosc = fs;
    t->zrestartuj();
    return t;
}

Ustawienia wszystkoWylaczone() {
    Ustawienia u;
    u.eq_wl = u.des_wl = u.komp_wl = u.ciep_wl = u.dub_wl = u.echo_wl = u.poglos_wl = false;
    return u;
}

// Every stage on, echo and ciepło included; the reverb only where asked for.
Ustawienia wszystkoWlaczone(bool poglos) {
    Ustawienia u;
    u.ciep_wl = u.echo_wl = true;
    u.poglos_wl = poglos;
    return u;
}

struct Stereo {
    std::vector<float> l, p;
};

// A voice-like test signal: noise under a slow swell, with a loud stretch that drives the limiter and the
// compressor, and a silent gap.
Stereo sygnal(size_t n, uint32_t ziarno) {
    Stereo s{szum(n, 1.0f, ziarno), szum(n, 1.0f, ziarno + 1)};
    for (size_t i = 0; i < n; ++i) {
        const float obwiednia = 0.6f * float(0.5 + 0.5 * std::sin(2.0 * M_PI * 3.0 * double(i) / 48000.0));
        const float skala = (i / 9000) % 4 == 3 ? 0.0f : (i / 9000) % 4 == 2 ? 2.0f : obwiednia;
        s.l[i] *= skala;
        s.p[i] = 0.5f * s.p[i] * skala + 0.5f * s.l[i];
    }
    return s;
}

// The chain's own output stage, as its output shows it: a chain with every stage off, the volume at 0 dB and
// the effect fully in gives an input on both sides back through the limiter alone. TorOgranicznik and
// TorWyjscie.OgranicznikNaCalymZakresie hold that curve to the designed one; the tests of the switches and
// the volume use it as the last step of what they expect.
float ogranicz(float y) {
    static const std::unique_ptr<Tor> t = torDla(wszystkoWylaczone());
    float l, p;
    t->przetwarzaj(&y, &y, &l, &p, 1);
    return l;
}

// How far the chain's float limiter may stand from the designed curve: two steps of a float just below 1 (it
// stands one step off at most).
constexpr double kToleranciaOgranicznika = 1.2e-7;

// Processes the whole signal in runs of the given sizes, cycling through them.
Stereo przetworz(Tor& t, const Stereo& we, const std::vector<uint32_t>& bloki) {
    Stereo wy{std::vector<float>(we.l.size()), std::vector<float>(we.l.size())};
    size_t i = 0, k = 0;
    while (i < we.l.size()) {
        const uint32_t n = uint32_t(std::min<size_t>(bloki[k++ % bloki.size()], we.l.size() - i));
        t.przetwarzaj(we.l.data() + i, we.p.data() + i, wy.l.data() + i, wy.p.data() + i, n);
        i += n;
    }
    return wy;
}

} // namespace

// --- Output stage ------------------------------------------------------------------------------------------

struct PrzypadekOgranicznika {
    float y;
    float oczekiwane;
    float tolerancja; // 0: exact
};

class TorOgranicznik : public ::testing::TestWithParam<PrzypadekOgranicznika> {};

// With every stage off, volume at 0 dB and the effect fully in, the output is the limited mono mix: the
// designed curve, mirrored for negative inputs.
TEST_P(TorOgranicznik, WartosciILustroDlaUjemnych) {
    const PrzypadekOgranicznika c = GetParam();
    auto t = torDla(wszystkoWylaczone());
    float dodatnie = 0.0f;
    for (float znak : {1.0f, -1.0f}) {
        const float we = znak * c.y;
        float l, p;
        t->przetwarzaj(&we, &we, &l, &p, 1);
        EXPECT_NEAR(l, znak * c.oczekiwane, c.tolerancja) << we;
        EXPECT_NEAR(l, ogranicznikAnalityczny(we), kToleranciaOgranicznika) << we;
        EXPECT_TRUE(jednakoweBity(l, p));
        if (znak > 0.0f) {
            dodatnie = l;
        } else {
            EXPECT_TRUE(jednakoweBity(l, -dodatnie)) << we;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wartosci, TorOgranicznik,
    ::testing::Values(PrzypadekOgranicznika{0.5f, 0.5f, 0.0f}, PrzypadekOgranicznika{0.8f, 0.8f, 0.0f},
                      PrzypadekOgranicznika{0.9f, 0.8924f, 0.0001f},
                      PrzypadekOgranicznika{1.0f, 0.9523f, 0.0001f},
                      PrzypadekOgranicznika{2.0f, 0.9999976f, 1e-7f},
                      PrzypadekOgranicznika{2.41f, 1.0f, 0.0f}, PrzypadekOgranicznika{3.0f, 1.0f, 0.0f},
                      PrzypadekOgranicznika{1e30f, 1.0f, 0.0f},
                      PrzypadekOgranicznika{std::numeric_limits<float>::infinity(), 1.0f, 0.0f}));

// A dense sweep through the curve: the input itself up to the knee, then the designed shoulder to within two
// float steps (its exact bits, from h = 0.19999999 and k = 5.0000005 in float, are held by the renders'
// digests in RendererSkrotyTest), the same mirrored, rising, never above 1, slope 1 at the knee.
TEST(TorWyjscie, OgranicznikNaCalymZakresie) {
    auto t = torDla(wszystkoWylaczone());
    std::vector<float> we;
    for (float y = 0.75f; y < 3.0f; y = std::nextafter(y, 4.0f) + 1e-5f)
        we.push_back(y);
    std::vector<float> minus(we.size());
    for (size_t i = 0; i < we.size(); ++i)
        minus[i] = -we[i];
    std::vector<float> l(we.size()), p(we.size()), lm(we.size()), pm(we.size());
    t->przetwarzaj(we.data(), we.data(), l.data(), p.data(), uint32_t(we.size()));
    t->przetwarzaj(minus.data(), minus.data(), lm.data(), pm.data(), uint32_t(we.size()));
    for (size_t i = 0; i < we.size(); ++i) {
        if (we[i] <= 0.8f) {
            ASSERT_TRUE(jednakoweBity(l[i], we[i])) << we[i];
        }
        ASSERT_NEAR(l[i], ogranicznikAnalityczny(we[i]), kToleranciaOgranicznika) << we[i];
        ASSERT_TRUE(jednakoweBity(lm[i], -l[i])) << we[i];
        ASSERT_LE(l[i], 1.0f);
        if (i > 0) {
            ASSERT_GE(l[i], l[i - 1]);
        }
    }
    const float tuzPoKolanie = std::nextafter(0.8f, 1.0f);
    float wy;
    t->przetwarzaj(&tuzPoKolanie, &tuzPoKolanie, &wy, &wy, 1);
    EXPECT_NEAR(wy, tuzPoKolanie, 1e-7f); // slope 1 at the knee
}

struct PrzypadekGlosnosci {
    float glosnosc;
    float czynnik;
    float tolerancja;
};

class TorGlosnosc : public ::testing::TestWithParam<PrzypadekGlosnosci> {};

TEST_P(TorGlosnosc, CzynnikGlosnosci) {
    const PrzypadekGlosnosci c = GetParam();
    Ustawienia u = wszystkoWylaczone();
    u.glosnosc = c.glosnosc;
    auto t = torDla(u);
    EXPECT_NEAR(t->wspolczynnikGlosnosci, c.czynnik, c.tolerancja);
    EXPECT_NEAR(t->wspolczynnikGlosnosci, std::pow(10.0, 0.015 * (c.glosnosc - 80.0)), 3e-7 * c.czynnik);
    const float we = 0.1f;
    float l, p;
    t->przetwarzaj(&we, &we, &l, &p, 1);
    EXPECT_TRUE(jednakoweBity(l, we * t->wspolczynnikGlosnosci));
}

INSTANTIATE_TEST_SUITE_P(Pokretlo, TorGlosnosc,
                         ::testing::Values(PrzypadekGlosnosci{80.0f, 1.0f, 0.0f},
                                           PrzypadekGlosnosci{100.0f, 1.9953f, 0.0001f},
                                           PrzypadekGlosnosci{0.0f, 0.0631f, 0.0001f},
                                           PrzypadekGlosnosci{90.0f, 1.41254f, 0.00001f}));

TEST(TorWyjscie, WszystkoWylaczoneDajeMonoRazyGlosnoscZOgranicznikiem) {
    Ustawienia u = wszystkoWylaczone();
    u.glosnosc = 90.0f;
    auto t = torDla(u);
    const Stereo we{szum(5000, 1.3f, 51), szum(5000, 0.9f, 52)};
    Stereo wy{std::vector<float>(5000), std::vector<float>(5000)};
    t->przetwarzaj(we.l.data(), we.p.data(), wy.l.data(), wy.p.data(), 5000);
    for (size_t i = 0; i < 5000; ++i) {
        const float oczekiwane = ogranicz(((we.p[i] + we.l[i]) * 0.5f) * t->wspolczynnikGlosnosci);
        ASSERT_TRUE(jednakoweBity(wy.l[i], oczekiwane)) << i;
        ASSERT_TRUE(jednakoweBity(wy.p[i], oczekiwane)) << i;
    }
}

// Effect at 0 from the restart on: each output is its own input times the volume, limited, while the whole
// chain keeps running unheard. Without a right input both outputs follow the left one.
TEST(TorWyjscie, EfektZeroDajeWejsciaRazyGlosnosc) {
    Ustawienia u = wszystkoWlaczone(false);
    u.efekt = 0.0f;
    u.glosnosc = 95.0f;
    auto t = torDla(u);
    const Stereo we = sygnal(20000, 53);
    const Stereo wy = przetworz(*t, we, {512});
    // Compared as values: a dry −0 may come out as +0 after (L − x) × 0 + x.
    for (size_t i = 0; i < we.l.size(); ++i) {
        ASSERT_EQ(wy.l[i], ogranicz(we.l[i] * t->wspolczynnikGlosnosci)) << i;
        ASSERT_EQ(wy.p[i], ogranicz(we.p[i] * t->wspolczynnikGlosnosci)) << i;
    }
    std::vector<float> l(we.l.size()), p(we.l.size());
    t->przetwarzaj(we.l.data(), nullptr, l.data(), p.data(), uint32_t(we.l.size()));
    for (size_t i = 0; i < we.l.size(); ++i) {
        ASSERT_EQ(l[i], ogranicz(we.l[i] * t->wspolczynnikGlosnosci)) << i;
        ASSERT_TRUE(jednakoweBity(p[i], l[i])) << i;
    }
    EXPECT_NE(t->kompresor.wzmocnienie, 1.0); // the chain did run
}

// 100 → 0: a glide of a few thousand samples (coefficient 0.002), falling all the way, then exactly 0.
TEST(TorWyjscie, EfektSchodziPlynnieIZatrzaskujeSieNaZerze) {
    Ustawienia u = wszystkoWlaczone(false);
    auto t = torDla(u);
    EXPECT_EQ(t->iloscEfektu, 1.0f);
    t->ustawienia.efekt = 0.0f;
    t->aktualizuj();
    EXPECT_EQ(t->iloscEfektu, 1.0f); // only the target moves at the update
    const Stereo we = sygnal(10000, 54);
    float poprzednia = 1.0f;
    size_t zatrzask = 0;
    for (size_t i = 0; i < we.l.size(); ++i) {
        float l, p;
        t->przetwarzaj(&we.l[i], &we.p[i], &l, &p, 1);
        const float s = t->iloscEfektu;
        ASSERT_LE(s, poprzednia) << i;
        ASSERT_GE(s, 0.0f);
        if (s == 0.0f && zatrzask == 0) {
            zatrzask = i;
            EXPECT_GE(poprzednia, 0.0001f);
            EXPECT_LT(poprzednia, 0.0002f);
        }
        if (zatrzask && i > zatrzask) {
            ASSERT_EQ(l, ogranicz(we.l[i])) << i;
        }
        poprzednia = s;
    }
    EXPECT_GT(zatrzask, 4000u);
    EXPECT_LT(zatrzask, 5000u);
}

// --- Switches ----------------------------------------------------------------------------------------------

// Bit for bit copies of the inputs, whatever they hold; no volume, no limiter.
TEST(TorSuchy, WyjsciaSaKopiamiWejsc) {
    Ustawienia u = wszystkoWlaczone(true);
    u.suchy = true;
    u.glosnosc = 100.0f;
    auto t = torDla(u);
    std::vector<float> l = szum(3000, 4.0f, 55), p = szum(3000, 4.0f, 56);
    l[0] = -0.0f;
    l[1] = std::numeric_limits<float>::denorm_min();
    l[2] = std::numeric_limits<float>::infinity();
    p[3] = std::numeric_limits<float>::quiet_NaN();
    p[4] = -1e30f;
    std::vector<float> wl(3000), wp(3000);
    t->przetwarzaj(l.data(), p.data(), wl.data(), wp.data(), 3000);
    EXPECT_EQ(std::memcmp(wl.data(), l.data(), 3000 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(wp.data(), p.data(), 3000 * sizeof(float)), 0);
    t->przetwarzaj(l.data(), nullptr, wl.data(), wp.data(), 3000);
    EXPECT_EQ(std::memcmp(wl.data(), l.data(), 3000 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(wp.data(), l.data(), 3000 * sizeof(float)), 0);
}

// Two engines take the same signal; one spends a stretch in the dry mode in between, with the effect amount
// and the echo delay both gliding. Once it leaves the dry mode it continues exactly as the other: nothing
// moved meanwhile, not even the reverb.
TEST(TorSuchy, PoWylaczeniuKazdyStopienWznawiaTamGdzieStal) {
    Ustawienia u = wszystkoWlaczone(true);
    auto a = torDla(u), b = torDla(u);
    const Stereo we = sygnal(30000, 57);
    const Stereo pierwszy{std::vector<float>(we.l.begin(), we.l.begin() + 10000),
                          std::vector<float>(we.p.begin(), we.p.begin() + 10000)};
    const Stereo drugi{std::vector<float>(we.l.begin() + 10000, we.l.end()),
                       std::vector<float>(we.p.begin() + 10000, we.p.end())};
    for (Tor* t : {a.get(), b.get()}) {
        przetworz(*t, pierwszy, {300});
        t->ustawienia.efekt = 40.0f;
        t->ustawienia.czas_echa = 80.0f;
        t->aktualizuj();
        przetworz(*t, {szum(700, 0.5f, 58), szum(700, 0.5f, 59)}, {300});
    }
    a->ustawienia.suchy = true;
    a->aktualizuj();
    przetworz(*a, sygnal(20000, 60), {512});
    a->ustawienia.suchy = false;
    a->aktualizuj();
    b->aktualizuj();
    const Stereo wyA = przetworz(*a, drugi, {512}), wyB = przetworz(*b, drugi, {512});
    EXPECT_EQ(pierwszaRoznica(wyA.l, wyB.l), -1);
    EXPECT_EQ(pierwszaRoznica(wyA.p, wyB.p), -1);
}

// One stage on for a while, then off: the output is the limited mono mix exactly and the stage's state does
// not move; back on, the stage continues from the frozen state.
namespace {

enum class Stopien { korektor, deesser, kompresor, cieplo };

std::vector<double> stan(const Tor& t, Stopien s) {
    auto sekcja = [](std::vector<double>& v, const Bikwadrat& b) {
        v.insert(v.end(), {b.x1, b.x2, b.y1, b.y2});
    };
    std::vector<double> v;
    switch (s) {
    case Stopien::korektor:
        for (const Bikwadrat* b :
             {&t.korektor.dolA, &t.korektor.dolB, &t.korektor.obecnosc, &t.korektor.powietrze})
            sekcja(v, *b);
        break;
    case Stopien::deesser:
        for (const Bikwadrat* b : {&t.deEsser.detektor, &t.deEsser.podzialA, &t.deEsser.podzialB})
            sekcja(v, *b);
        v.push_back(t.deEsser.obwiednia);
        break;
    case Stopien::kompresor:
        v = {t.kompresor.sredniKwadrat, t.kompresor.wzmocnienie};
        break;
    case Stopien::cieplo:
        v = {t.cieplo.drive};
        break;
    }
    return v;
}

bool& przelacznik(Ustawienia& u, Stopien s) {
    switch (s) {
    case Stopien::korektor:
        return u.eq_wl;
    case Stopien::deesser:
        return u.des_wl;
    case Stopien::kompresor:
        return u.komp_wl;
    case Stopien::cieplo:
        return u.ciep_wl;
    }
    return u.eq_wl;
}

float krokStopnia(Tor& t, Stopien s, float m) {
    switch (s) {
    case Stopien::korektor:
        return t.korektor.krok(m);
    case Stopien::deesser:
        return t.deEsser.krok(m);
    case Stopien::kompresor:
        return t.kompresor.krok(m);
    case Stopien::cieplo:
        return t.cieplo.krok(m);
    }
    return m;
}

} // namespace

class TorStopien : public ::testing::TestWithParam<Stopien> {};

TEST_P(TorStopien, WylaczonyPrzepuszczaIZamrazaStan) {
    const Stopien s = GetParam();
    Ustawienia u = wszystkoWylaczone();
    u.kompresja = 100.0f;
    u.cieplo = 100.0f;
    przelacznik(u, s) = true;
    auto t = torDla(u);
    przetworz(*t, sygnal(20000, 61), {256});
    const std::vector<double> przed = stan(*t, s);
    if (s != Stopien::cieplo) {
        EXPECT_NE(przed, stan(*torDla(u), s)) << "the stage should have moved while on";
    }

    przelacznik(t->ustawienia, s) = false;
    t->aktualizuj();
    const Stereo we = sygnal(20000, 62);
    const Stereo wy = przetworz(*t, we, {256});
    for (size_t i = 0; i < we.l.size(); ++i) {
        const float oczekiwane = ogranicz((we.p[i] + we.l[i]) * 0.5f);
        ASSERT_TRUE(jednakoweBity(wy.l[i], oczekiwane) && jednakoweBity(wy.p[i], oczekiwane)) << i;
    }
    EXPECT_EQ(stan(*t, s), przed);

    // Back on: the first samples are what the frozen stage makes of them.
    auto wzor = torDla(u);
    wzor->korektor = t->korektor;
    wzor->deEsser = t->deEsser;
    wzor->kompresor = t->kompresor;
    przelacznik(t->ustawienia, s) = true;
    t->aktualizuj();
    for (float x : szum(100, 0.7f, 63)) {
        float l, p;
        t->przetwarzaj(&x, &x, &l, &p, 1);
        ASSERT_TRUE(jednakoweBity(l, ogranicz(krokStopnia(*wzor, s, x))));
    }
}

INSTANTIATE_TEST_SUITE_P(Stopnie, TorStopien,
                         ::testing::Values(Stopien::korektor, Stopien::deesser, Stopien::kompresor,
                                           Stopien::cieplo));

// The doubler and the echo are transparent when off (their lines still run); the doubler gives both sides
// the mono mix.
TEST(TorPrzelaczniki, DublerIEchoWylaczonePrzepuszczajaMono) {
    Ustawienia u = wszystkoWylaczone();
    auto t = torDla(u);
    const Stereo we = sygnal(12000, 64);
    const Stereo wy = przetworz(*t, we, {512});
    for (size_t i = 0; i < we.l.size(); ++i)
        ASSERT_TRUE(jednakoweBity(wy.l[i], ogranicz((we.p[i] + we.l[i]) * 0.5f))) << i;
    EXPECT_EQ(t->dubler.zapis, we.l.size() % t->dubler.linia.size());
    EXPECT_EQ(t->echo.indeksL, we.l.size() % t->echo.liniaL.size());
}

// --- Frame
// ---------------------------------------------------------------------------------------------------

// The stages run ahead of the reverb and the output stage in stretches; how the host cuts its blocks must
// not change one bit of the output, in place or not.
class TorBloki : public ::testing::TestWithParam<bool> {};

TEST_P(TorBloki, PodzialNaBlokiNieZmieniaWyniku) {
    const Ustawienia u = wszystkoWlaczone(GetParam());
    const Stereo we = sygnal(48000, 65);
    auto wzor = torDla(u);
    const Stereo oczekiwane = przetworz(*wzor, we, {uint32_t(we.l.size())});
    const std::vector<std::vector<uint32_t>> podzialy = {
        {1}, {7}, {256}, {257}, {512}, {4096}, {1, 7, 256, 257, 512, 4096, 300}};
    for (const auto& bloki : podzialy) {
        auto t = torDla(u);
        const Stereo wy = przetworz(*t, we, bloki);
        EXPECT_EQ(pierwszaRoznica(wy.l, oczekiwane.l), -1) << bloki[0] << " (" << bloki.size() << ")";
        EXPECT_EQ(pierwszaRoznica(wy.p, oczekiwane.p), -1) << bloki[0] << " (" << bloki.size() << ")";
    }
    // In place: the outputs are the input buffers.
    auto t = torDla(u);
    Stereo bufor = we;
    for (size_t i = 0; i < bufor.l.size(); i += 333) {
        const uint32_t n = uint32_t(std::min<size_t>(333, bufor.l.size() - i));
        t->przetwarzaj(bufor.l.data() + i, bufor.p.data() + i, bufor.l.data() + i, bufor.p.data() + i, n);
    }
    EXPECT_EQ(pierwszaRoznica(bufor.l, oczekiwane.l), -1);
    EXPECT_EQ(pierwszaRoznica(bufor.p, oczekiwane.p), -1);
}

INSTANTIATE_TEST_SUITE_P(ZPoglosemIBez, TorBloki, ::testing::Values(false, true));

// A restart forgets everything the engine heard and every glide it was in: it then sounds exactly like a
// fresh engine, at the same rate or a new one.
class TorRestart : public ::testing::TestWithParam<double> {};

TEST_P(TorRestart, PoRestarcieJakNowy) {
    const double fs = GetParam();
    const Ustawienia u = wszystkoWlaczone(true);
    auto uzywany = torDla(u);
    uzywany->ustawienia.efekt = 30.0f;
    uzywany->ustawienia.czas_echa = 90.0f;
    uzywany->ustawienia.opoznienie = 100.0f;
    uzywany->aktualizuj();
    przetworz(*uzywany, sygnal(30000, 66), {512});
    uzywany->ustawienia = u;
    uzywany->czestotliwosc = fs;
    uzywany->zrestartuj();
    auto nowy = torDla(u, fs);
    const Stereo we = sygnal(30000, 67);
    const Stereo a = przetworz(*uzywany, we, {512}), b = przetworz(*nowy, we, {512});
    EXPECT_EQ(pierwszaRoznica(a.l, b.l), -1);
    EXPECT_EQ(pierwszaRoznica(a.p, b.p), -1);
}

INSTANTIATE_TEST_SUITE_P(Czestotliwosci, TorRestart, ::testing::Values(48000.0, 44100.0));

// Without a right input the left one stands in for it everywhere: in the mono mix and as the dry right side.
TEST(TorRamka, BrakPrawegoWejsciaToLeweNaObu) {
    Ustawienia u = wszystkoWlaczone(true);
    u.efekt = 60.0f;
    auto a = torDla(u), b = torDla(u);
    const Stereo we = sygnal(10000, 68);
    std::vector<float> la(10000), pa(10000), lb(10000), pb(10000);
    a->przetwarzaj(we.l.data(), nullptr, la.data(), pa.data(), 10000);
    b->przetwarzaj(we.l.data(), we.l.data(), lb.data(), pb.data(), 10000);
    EXPECT_EQ(pierwszaRoznica(la, lb), -1);
    EXPECT_EQ(pierwszaRoznica(pa, pb), -1);
}

// Loud input through every stage: bounded by the limiter, no allocation in the processing call.
TEST(TorRamka, GlosneWejscieOgraniczoneBezAlokacji) {
    Ustawienia u = wszystkoWlaczone(true);
    u.glosnosc = 100.0f;
    auto t = torDla(u);
    Stereo we = sygnal(20000, 69);
    for (float& x : we.l)
        x *= 10.0f;
    Stereo wy{std::vector<float>(20000), std::vector<float>(20000)};
    wlaczLiczenieAlokacji();
    for (size_t i = 0; i < 20000; i += 500)
        t->przetwarzaj(we.l.data() + i, we.p.data() + i, wy.l.data() + i, wy.p.data() + i, 500);
    EXPECT_EQ(wylaczLiczenieAlokacji(), 0);
    for (size_t i = 0; i < 20000; ++i) {
        ASSERT_LE(std::fabs(wy.l[i]), 1.0f) << i;
        ASSERT_LE(std::fabs(wy.p[i]), 1.0f) << i;
    }
}
