// The renderer's input: only regular files are read (a FIFO, a device or a socket is refused at once, a huge
// file from its size), the headers and samples come out exactly as the impulse-response reader gives them,
// a file cut while it is read is reported, and a render holds a few blocks of the input, not all of it.
#include "tools/WejscieWav.hpp"

#include "tests/reverb/PomocnikWav.hpp"
#include "tests/tools/PomocnikRenderera.hpp"
#include "tools/Renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <random>

using namespace render;
using CzytnikWav::BladWav;
using CzytnikWav::OpisDanych;

namespace {

// A stereo 16-bit WAV of `ramki` frames of a slow ramp.
std::vector<uint8_t> wavRampa(size_t ramki, uint32_t fs = 48000) {
    std::vector<int16_t> probki;
    for (size_t i = 0; i < ramki; ++i) {
        probki.push_back(int16_t(int(i % 20000) - 10000));
        probki.push_back(int16_t(10000 - int(i % 15000)));
    }
    return testy::obrazWav(testy::trescFormatu(1, 2, fs, 16), testy::probki16(probki));
}

} // namespace

TEST(WejscieWav, CzytaTylkoZwyklePliki) {
    testy::KatalogTymczasowy katalog;
    ASSERT_TRUE(katalog.gotowy());
    const std::string fifo = katalog.sciezka("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string gniazdo = katalog.sciezka("gniazdo.wav");
    const int g = testy::gniazdo(gniazdo);
    ASSERT_GE(g, 0);
    // Larger than 200 MiB, but sparse: refused from its size without being read.
    const std::string wielki = katalog.sciezka("wielki.wav");
    {
        const std::vector<uint8_t> poczatek = wavRampa(100);
        katalog.zapisz("wielki.wav", poczatek);
        ASSERT_EQ(::truncate(wielki.c_str(), off_t(CzytnikWav::maksymalnyRozmiar) + 1), 0);
    }
    const std::string dobry = katalog.zapisz("dobry.wav", wavRampa(1000));
    const std::string dowiazanie = katalog.sciezka("dowiazanie.wav");
    ASSERT_EQ(::symlink(dobry.c_str(), dowiazanie.c_str()), 0);

    const struct {
        std::string wejscie;
        int kod;
        std::string fragment;
    } przypadki[] = {
        {fifo, 1, "\"" + fifo + "\" nie jest zwykłym plikiem (potok FIFO), a tylko takie czytam"},
        {"/dev/zero", 1, "\"/dev/zero\" nie jest zwykłym plikiem (urządzenie)"},
        {gniazdo, 1, "\"" + gniazdo + "\" nie jest zwykłym plikiem (gniazdo)"},
        {katalog.sciezka(""), 1, "jest katalogiem, a nie plikiem WAV"},
        {wielki, 1, "jest większy niż 200 MiB; podziel go na części"},
        {"-", 1, "czytanie ze standardowego wejścia (\"-\") nie jest obsługiwane; podaj plik WAV"},
        {katalog.sciezka("brak.wav"), 1, "nie można otworzyć pliku wejściowego"},
        {dowiazanie, 0, ""}, // a link to a regular file is read through
    };
    // Refused at once, not after waiting or reading: the run ends by itself (a wait for a FIFO's writer or
    // a device's data would last until the time limit kills it, and the status would be -1) having read
    // less than a mebibyte in all, counted by the system (/proc/PID/io), not timed.
    constexpr uint64_t prawieNic = 1 << 20;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.wejscie);
        const std::string wyjscie = katalog.sciezka("wy.wav");
        std::string bledy;
        testy::Liczniki liczniki;
        bool licznikiZnane = false;
        const int kod = testy::uruchomZLimitem(20.0, katalog.sciezka("bledy.txt"),
                                               {"--ogon", "0", p.wejscie, wyjscie}, &bledy, &liczniki,
                                               &licznikiZnane);
        EXPECT_EQ(kod, p.kod) << bledy;
        if (p.kod != 0) {
            EXPECT_TRUE(licznikiZnane) << "the system counts no process's bytes (/proc/PID/io)";
            EXPECT_LT(liczniki.przeczytane, prawieNic) << "refused at once, not after reading";
            EXPECT_EQ(bledy.rfind("tembrio: błąd: ", 0), 0u) << bledy;
            EXPECT_NE(bledy.find(p.fragment), std::string::npos) << bledy;
            EXPECT_FALSE(testy::istnieje(wyjscie));
        }
        std::remove(wyjscie.c_str());
    }
    ::close(g);
}

// The headers by the reader's rules: for each image the same result, error kind, description and rate as
// CzytnikWav::parsuj, and for a readable one the same samples, bit for bit.
TEST(WejscieWav, NaglowkiIProbkiJakCzytnikWav) {
    using testy::dopisz16;
    using testy::dopisz32;
    using testy::dopiszFragment;
    using testy::obrazWav;
    using testy::trescFormatu;
    std::vector<std::pair<const char*, std::vector<uint8_t>>> obrazy;
    auto dodaj = [&obrazy](const char* opis, std::vector<uint8_t> b) {
        obrazy.emplace_back(opis, std::move(b));
    };
    std::vector<uint8_t> probki(6 * 3 * 50);
    for (size_t i = 0; i < probki.size(); ++i)
        probki[i] = uint8_t(i * 37 + 11);
    const float nan = std::nanf("");
    dodaj("stereo 16", wavRampa(300, 44100));
    dodaj("mono 24", obrazWav(trescFormatu(1, 1, 22050, 24),
                              std::vector<uint8_t>(probki.begin(), probki.begin() + 300)));
    dodaj("six channels 24", obrazWav(trescFormatu(1, 6, 48000, 24), probki));
    dodaj("PCM 32", obrazWav(trescFormatu(1, 2, 96000, 32), probki));
    dodaj("float with NaN and inf",
          obrazWav(trescFormatu(3, 2, 48000, 32),
                   testy::probkiFloat({0.5f, nan, INFINITY, -0.25f, 1e-40f, 3.0f})));
    dodaj("extensible float", obrazWav(trescFormatu(3, 2, 48000, 32, 3), testy::probkiFloat({0.1f, 0.2f})));
    dodaj("extensible PCM 24", obrazWav(trescFormatu(1, 3, 8000, 24, 1), probki));
    dodaj("8-bit", obrazWav(trescFormatu(1, 1, 44100, 8), probki));
    dodaj("float 64", obrazWav(trescFormatu(3, 2, 44100, 64), probki));
    dodaj("ADPCM", obrazWav(trescFormatu(2, 1, 44100, 4), probki));
    dodaj("no channels", obrazWav(trescFormatu(1, 0, 44100, 16), probki));
    dodaj("half a frame", obrazWav(trescFormatu(1, 2, 44100, 16), {1, 2}));
    dodaj("rate 0", obrazWav(trescFormatu(1, 2, 0, 16), probki));
    {
        std::vector<uint8_t> przed; // an odd chunk, then thousands of empty ones, then one past the window
        dopiszFragment(przed, "odd ", {1, 2, 3});
        for (int i = 0; i < 5000; ++i)
            dopiszFragment(przed, "PAD ", {});
        dopiszFragment(przed, "LIST", std::vector<uint8_t>(100001, 7));
        dodaj("many chunks before", obrazWav(trescFormatu(1, 2, 48000, 16), probki, przed));
    }
    {
        std::vector<uint8_t> przed; // "fmt " begins 4 bytes before the end of the first 64 KiB read
        dopiszFragment(przed, "LIST", std::vector<uint8_t>(65512, 7));
        dodaj("chunk across the first read", obrazWav(trescFormatu(1, 2, 48000, 16), probki, przed));
    }
    {
        std::vector<uint8_t> b = wavRampa(50);
        const uint32_t duzo = 0xFFFFFFF0u; // the data chunk claims far more than there is
        std::memcpy(b.data() + 40, &duzo, 4);
        dodaj("truncated", b);
    }
    {
        std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        dopiszFragment(b, "fmt ", trescFormatu(1, 2, 48000, 16));
        b.insert(b.end(), {'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0xFF}); // a size past the end
        b.resize(b.size() + 40, 0);
        dodaj("chunk past the end", b);
    }
    {
        std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        dopiszFragment(b, "data", probki);
        dodaj("data before fmt", b);
    }
    {
        std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        b.resize(40, 0);
        b.insert(b.end(), {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0}); // "fmt " with under 24 bytes left
        dodaj("fmt at the end", b);
    }
    {
        std::vector<uint8_t> fmt = trescFormatu(3, 2, 48000, 32, 3);
        fmt.resize(24); // extensible tag, chunk too short for the sub-format
        std::vector<uint8_t> b = obrazWav(fmt, testy::probkiFloat({0.5f, 0.25f}));
        dodaj("short extensible", b);
    }
    dodaj("not RIFF", std::vector<uint8_t>(100, 'x'));
    {
        std::vector<uint8_t> b = wavRampa(1);
        b.resize(43);
        dodaj("43 bytes", b);
    }

    // And random damage to a few of them, the same every run.
    std::mt19937 los(20240517);
    const size_t wzorce = obrazy.size();
    for (int k = 0; k < 400; ++k) {
        std::vector<uint8_t> b = obrazy[los() % wzorce].second;
        if (b.empty()) continue;
        const int zmiany = 1 + int(los() % 4);
        for (int z = 0; z < zmiany; ++z) {
            const size_t i = los() % std::min<size_t>(b.size(), 80);
            b[i] = uint8_t(los());
        }
        if (los() % 3 == 0) b.resize(los() % b.size() + 1);
        dodaj("damaged", b);
    }

    testy::KatalogTymczasowy katalog;
    ASSERT_TRUE(katalog.gotowy());
    size_t czytelne = 0;
    for (size_t k = 0; k < obrazy.size(); ++k) {
        const auto& [opis, b] = obrazy[k];
        SCOPED_TRACE(std::string(opis) + " #" + std::to_string(k));
        std::vector<float> lewa, prawa;
        double fsWzorca = 12345.0;
        BladWav bladWzorca = BladWav::brak;
        OpisDanych opisWzorca;
        const bool wzorzec =
            CzytnikWav::parsuj(b.data(), b.size(), lewa, prawa, fsWzorca, &bladWzorca, &opisWzorca);

        BladWav blad = BladWav::brak;
        OpisDanych opisNaglowka;
        double fs = 12345.0;
        uint64_t poczatek = 0;
        const int kod = WejscieWav::czytajNaglowki(
            b.size(),
            [&b](uint64_t od, uint8_t* cel, size_t n) {
                EXPECT_LE(od + n, b.size());
                std::memcpy(cel, b.data() + od, n);
                return 0;
            },
            blad, opisNaglowka, fs, poczatek);
        ASSERT_EQ(kod, 0);
        EXPECT_EQ(blad, bladWzorca);
        EXPECT_EQ(blad == BladWav::brak, wzorzec);
        EXPECT_EQ(opisNaglowka.format, opisWzorca.format);
        EXPECT_EQ(opisNaglowka.kanaly, opisWzorca.kanaly);
        EXPECT_EQ(opisNaglowka.bityProbki, opisWzorca.bityProbki);
        EXPECT_EQ(opisNaglowka.ramki, opisWzorca.ramki);
        EXPECT_EQ(opisNaglowka.ramkiZapowiedziane, opisWzorca.ramkiZapowiedziane);
        EXPECT_EQ(fs, fsWzorca);

        // Through a file, where the renderer takes it: the same floats.
        const std::string plik = katalog.zapisz("we.wav", b);
        WejscieWav wejscie;
        std::string bladTekst;
        const bool otwarte = wejscie.otworz(plik, bladTekst);
        const bool renderowalne = wzorzec && CzytnikWav::szerokoscObslugiwana(opisWzorca.bityProbki) &&
                                  fsWzorca >= 1000.0 && fsWzorca <= 768000.0;
        EXPECT_EQ(otwarte, renderowalne) << bladTekst;
        if (!otwarte || !renderowalne) continue;
        ++czytelne;
        ASSERT_EQ(wejscie.ramki(), lewa.size());
        std::vector<float> l(lewa.size()), p(lewa.size());
        // In uneven pieces, as blocks ask for them.
        for (size_t i = 0, n = 1; i < l.size(); i += n, n = n * 3 + 1) {
            n = std::min(n, l.size() - i);
            ASSERT_TRUE(wejscie.czytaj(l.data() + i, p.data() + i, n, bladTekst)) << bladTekst;
        }
        EXPECT_EQ(0, std::memcmp(l.data(), lewa.data(), l.size() * 4));
        EXPECT_EQ(0, std::memcmp(p.data(), prawa.data(), p.size() * 4));
        EXPECT_FALSE(wejscie.czytaj(l.data(), p.data(), 1, bladTekst)) << "nothing past the end";
    }
    EXPECT_GE(czytelne, 15u);
}

TEST(WejscieWav, PlikSkroconyWTrakcieOdczytu) {
    testy::KatalogTymczasowy katalog;
    ASSERT_TRUE(katalog.gotowy());
    const std::string plik = katalog.zapisz("we.wav", wavRampa(200000));
    WejscieWav wejscie;
    std::string blad;
    ASSERT_TRUE(wejscie.otworz(plik, blad)) << blad;
    std::vector<float> l(100000), p(100000);
    ASSERT_TRUE(wejscie.czytaj(l.data(), p.data(), 100000, blad)) << blad;
    ASSERT_EQ(::truncate(plik.c_str(), 44 + 4 * 150000), 0);
    EXPECT_FALSE(wejscie.czytaj(l.data(), p.data(), 100000, blad));
    EXPECT_EQ(blad, "plik wejściowy \"" + plik + "\" zmienił się w trakcie odczytu");
}

// A render streams: the heap it holds does not grow with the recording's length (a whole input or output in
// memory would add 8 bytes per frame and more).
TEST(WejscieWav, PamiecRenderuNieRosnieZDlugoscia) {
    testy::KatalogTymczasowy katalog;
    ASSERT_TRUE(katalog.gotowy());
    auto szczyt = [&](size_t ramki) {
        const std::string we = katalog.zapisz("we.wav", wavRampa(ramki));
        const auto wUzyciu = [] {
            const struct mallinfo2 m = ::mallinfo2();
            return int64_t(m.uordblks + m.hblkhd);
        };
        const int64_t przed = wUzyciu();
        int64_t najwiecej = przed;
        Opcje o;
        o.ogon = 1.0;
        std::string blad;
        std::vector<std::string> ostrzezenia;
        EXPECT_TRUE(renderujPlik(we, katalog.sciezka("wy.wav"), o, blad, ostrzezenia,
                                 [&](uint64_t, uint64_t) { najwiecej = std::max(najwiecej, wUzyciu()); }))
            << blad;
        return najwiecej - przed;
    };
    const int64_t krotki = szczyt(48000 * 2);
    const int64_t dlugi = szczyt(48000 * 20); // 7.7 MB of input, 7.7 MB of output
    EXPECT_LT(dlugi - krotki, 1 << 20) << krotki << " bytes for 2 s, " << dlugi << " for 20 s";
}
