#include "reverb/Ladowanie.hpp"
#include "reverb/CzytnikWav.hpp"
#include "reverb/Przycinanie.hpp"
#include "tests/reverb/PomocnikWav.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
