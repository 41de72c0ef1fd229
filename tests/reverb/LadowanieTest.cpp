#include "reverb/Ladowanie.hpp"
#include "reverb/CzytnikWav.hpp"
#include "reverb/Przycinanie.hpp"
#include "tests/reverb/PomocnikWav.hpp"
#include "tests/reverb/PrzeprobkowanieWzorcowe.hpp"
#include "wspolne/Alokacje.hpp"
#include "wspolne/PlikiNieregularne.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

using namespace testy;

TEST(Ladowanie, RegulaZrodlaIKlucze) {
    const struct {
        const char *zrodlo, *sciezka;
        ZrodloPoglosu oczekiwane;
        const char* klucz;
    } przypadki[] = {
        {"hall", "", ZrodloPoglosu::sala, "hall"},
        {"hall", "/a.wav", ZrodloPoglosu::sala, "hall"},
        {"plik", "/a.wav", ZrodloPoglosu::plik, "plik:/a.wav"},
        {"plik", "", ZrodloPoglosu::koscielna, "serafa"},
        {"serafa", "/a.wav", ZrodloPoglosu::koscielna, "serafa"},
        {"", "/a.wav", ZrodloPoglosu::plik, "plik:/a.wav"},
        {"", "", ZrodloPoglosu::koscielna, "serafa"},
        {"Hall", "", ZrodloPoglosu::koscielna, "serafa"},
        {"cokolwiek", "C:\\IR\\kościół.wav", ZrodloPoglosu::plik, "plik:C:\\IR\\kościół.wav"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.zrodlo) + " / " + p.sciezka);
        const ZrodloPoglosu z = zrodloEfektywne(p.zrodlo, p.sciezka);
        EXPECT_EQ(z, p.oczekiwane);
        EXPECT_EQ(kluczZrodla(z, p.sciezka), p.klucz);
    }
}

namespace {

// A response that trimming keeps whole: peak first, then a tone decaying to a tenth of its level.
std::vector<uint8_t> wavZanikajacy(size_t n, uint32_t czestotliwosc) {
    std::vector<float> lewa(n), prawa(n);
    for (size_t i = 0; i < n; ++i) {
        const float obwiednia = 0.5f * (1.0f - 0.9f * float(i) / float(n));
        lewa[i] = obwiednia * std::sin(0.3f * float(i));
        prawa[i] = obwiednia * std::cos(0.2f * float(i));
    }
    lewa[0] = 1.0f;
    return wavStereoFloat(lewa, prawa, czestotliwosc);
}

} // namespace

class LadowanieZPliku : public ::testing::Test {
  protected:
    KatalogTymczasowy katalog;
    void SetUp() override { ASSERT_TRUE(katalog.gotowy()); }
};

TEST_F(LadowanieZPliku, PorazkaDajePustyRekordIPowod) {
    const struct {
        const char* nazwa;
        std::vector<uint8_t> bajty; // empty: the file is not created
        const char* powod;
    } przypadki[] = {
        {"brak.wav", {}, "nie można otworzyć pliku"},
        {"tekst.wav", {'t', 'o', ' ', 'n', 'i', 'e', ' ', 'W', 'A', 'V'}, "to nie jest plik WAV"},
        {"adpcm.wav", obrazWav(trescFormatu(2, 1, 44100, 4), std::vector<uint8_t>(64, 0x11)),
         "nieobsługiwany format próbek"},
        {"pusty.wav", obrazWav(trescFormatu(1, 2, 44100, 16), {}), "plik nie zawiera danych dźwiękowych"},
        {"cisza.wav", obrazWav(trescFormatu(1, 2, 44100, 16), std::vector<uint8_t>(4000, 0)),
         "nagranie jest ciche"},
        {"8bit.wav", obrazWav(trescFormatu(1, 1, 44100, 8), std::vector<uint8_t>(4000, 0xC0)),
         "nagranie jest ciche"},
        {"zero_hz.wav", obrazWav(trescFormatu(1, 1, 0, 16), probki16({1000, -1000, 500})),
         "nieprawidłowa częstotliwość próbkowania"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const std::string sciezka =
            p.bajty.empty() ? katalog.sciezka(p.nazwa) : katalog.zapisz(p.nazwa, p.bajty);
        OdpowiedzImpulsowa wynik{{1.0f, 2.0f}, {3.0f}};
        std::string powod;
        EXPECT_FALSE(zbudujOdpowiedz(ZrodloPoglosu::plik, sciezka, 48000.0, wynik, &powod));
        EXPECT_TRUE(wynik.lewa.empty());
        EXPECT_TRUE(wynik.prawa.empty());
        EXPECT_EQ(powod, p.powod);
    }
}

TEST_F(LadowanieZPliku, PlikOPolowieCzestotliwosciPodwajaDlugosc) {
    const std::string sciezka = katalog.zapisz("22k.wav", wavZanikajacy(22050, 22050));
    OdpowiedzImpulsowa wynik;
    ASSERT_TRUE(zbudujOdpowiedz(ZrodloPoglosu::plik, sciezka, 44100.0, wynik));
    EXPECT_EQ(wynik.lewa.size(), 44100u);
    EXPECT_EQ(wynik.prawa.size(), 44100u);
    EXPECT_EQ(wynik.lewa[0], 1.0f);
}

TEST_F(LadowanieZPliku, RoznicaPonizejHercaBezPrzeprobkowania) {
    const auto bajty = wavZanikajacy(48000, 48000);
    const std::string sciezka = katalog.zapisz("48k.wav", bajty);
    OdpowiedzImpulsowa wynik;
    ASSERT_TRUE(zbudujOdpowiedz(ZrodloPoglosu::plik, sciezka, 48000.5, wynik));

    std::vector<float> lewa, prawa;
    double czestotliwosc = 0.0;
    ASSERT_TRUE(CzytnikWav::parsuj(bajty.data(), bajty.size(), lewa, prawa, czestotliwosc));
    przytnijOdpowiedz(lewa, prawa, 48000.5);
    EXPECT_EQ(wynik.lewa.size(), 48000u);
    EXPECT_EQ(wynik.lewa, lewa);
    EXPECT_EQ(wynik.prawa, prawa);
}

TEST(Ladowanie, KoscielnaNicNieBuduje) {
    OdpowiedzImpulsowa wynik{{1.0f}, {1.0f}};
    std::string powod = "x";
    EXPECT_FALSE(zbudujOdpowiedz(ZrodloPoglosu::koscielna, "/a.wav", 48000.0, wynik, &powod));
    EXPECT_TRUE(wynik.pusta());
    EXPECT_TRUE(wynik.prawa.empty());
    EXPECT_EQ(powod, "");
}

TEST(Ladowanie, WbudowanaSalaPrzy48kHz) {
    OdpowiedzImpulsowa wynik;
    ASSERT_TRUE(zbudujOdpowiedz(ZrodloPoglosu::sala, "", 48000.0, wynik));
    ASSERT_FALSE(wynik.pusta());
    ASSERT_EQ(wynik.lewa.size(), wynik.prawa.size());
    EXPECT_LE(wynik.lewa.size(), 102500u); // ⌊94 172 × 48 000 / 44 100⌋ before trimming
    EXPECT_GT(wynik.lewa.size(), 48000u);

    float szczyt = 0.0f;
    for (size_t i = 0; i < wynik.lewa.size(); ++i)
        szczyt = std::max({szczyt, std::fabs(wynik.lewa[i]), std::fabs(wynik.prawa[i])});
    EXPECT_GT(std::max(std::fabs(wynik.lewa[0]), std::fabs(wynik.prawa[0])),
              0.05f * szczyt);                                // starts at onset
    EXPECT_LT(std::fabs(wynik.lewa.back()), 0.001f * szczyt); // faded out

    OdpowiedzImpulsowa znowu;
    ASSERT_TRUE(zbudujOdpowiedz(ZrodloPoglosu::sala, "", 48000.0, znowu));
    EXPECT_EQ(znowu.lewa, wynik.lewa);
    EXPECT_EQ(znowu.prawa, wynik.prawa);
}

// A FIFO, a device, a socket or a folder named as the response file: refused at once, the church response
// plays and the reason is the one of a file that cannot be opened. A FIFO once hung the loader for ever.
TEST_F(LadowanieZPliku, PlikSpecjalnyDajeKoscielnaOdRazu) {
    const std::string fifo = katalog.sciezka("fifo.wav");
    ASSERT_TRUE(utworzFifo(fifo));
    GniazdoUnix gniazdo(katalog.sciezka("gniazdo.wav"));
    ASSERT_TRUE(gniazdo.gotowe());
    std::filesystem::create_directory(katalog.sciezka("katalog.wav"));
    for (const std::string& sciezka :
         {fifo, std::string("/dev/zero"), katalog.sciezka("gniazdo.wav"), katalog.sciezka("katalog.wav")}) {
        SCOPED_TRACE(sciezka);
        OdpowiedzImpulsowa wynik;
        std::string powod;
        bool zbudowana = true;
        ASSERT_TRUE(konczySieSamo(
            [&] { zbudowana = zbudujOdpowiedz(ZrodloPoglosu::plik, sciezka, 48000.0, wynik, &powod); },
            {fifo}));
        EXPECT_FALSE(zbudowana);
        EXPECT_TRUE(wynik.pusta());
        EXPECT_EQ(powod, "nie można otworzyć pliku");
    }
}

// An 11 KB file claiming 1 Hz resampled to 44.1 kHz would be 123 million samples a channel (a gigabyte);
// only the 12 s that are kept are built. A stereo 16-bit response of 2 800 frames of noise ending in a zero
// frame: the end is digital silence, so the whole 12 s after the onset stay.
TEST_F(LadowanieZPliku, JedenHercBudujeTylkoToCoZostaje) {
    std::mt19937 gen(11);
    std::vector<int16_t> probki(2 * 2800);
    for (int16_t& p : probki)
        p = int16_t(int(gen() % 20001) - 10000);
    probki[0] = 32767;
    probki[2 * 2798] = probki[2 * 2798 + 1] = 5000;
    probki[2 * 2799] = probki[2 * 2799 + 1] = 0;
    const auto bajty = obrazWav(trescFormatu(1, 2, 1, 16), probki16(probki));
    ASSERT_LT(bajty.size(), 11500u);
    const std::string sciezka = katalog.zapisz("1hz.wav", bajty);

    OdpowiedzImpulsowa wynik;
    wlaczPomiarNajwiekszego();
    const bool zbudowana = zbudujOdpowiedz(ZrodloPoglosu::plik, sciezka, 44100.0, wynik);
    const size_t najwiekszy = wylaczPomiarNajwiekszego();
    ASSERT_TRUE(zbudowana);
    EXPECT_EQ(wynik.lewa.size(), 529200u);                  // 12 s at 44.1 kHz
    EXPECT_LE(najwiekszy, 529200u * sizeof(float) + 65536); // one channel of what is kept (or the file)

    // Its first second is the plain resampling of the first two source frames (the onset is at 0).
    std::vector<float> l = {float(probki[0]) * 3.0517578125e-05f, float(probki[2]) * 3.0517578125e-05f};
    testy::przeprobkujWzorcowo(l, 1.0, 44100.0);
    ASSERT_EQ(l.size(), 88200u);
    EXPECT_EQ(std::memcmp(wynik.lewa.data(), l.data(), 44100 * sizeof(float)), 0);
}
