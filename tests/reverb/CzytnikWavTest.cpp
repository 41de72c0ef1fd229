/*
 * Checks the WAV reader with images built byte by byte in memory, then with real files in a
 * temporary folder. Many tests join a format chunk and sample bytes with obrazWav, run the image
 * through the local parsuj and look at the collected Wynik: samples, rate and error. Where the
 * point is what happens to outputs that already hold something, the reader is called directly on a
 * prefilled Wynik. With no chunk placed before the format, the header is 44 bytes long, and
 * several tests overwrite fields in it at fixed offsets, so they depend on that layout. Sample
 * values are compared exactly.
 */
#include "reverb/CzytnikWav.hpp"
#include "resources/Zasoby.hpp"
#include "tests/reverb/PomocnikWav.hpp"
#include "wspolne/PlikiNieregularne.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <unistd.h>

using namespace testy;
using CzytnikWav::BladWav;

namespace {

// The defaults double as markers: 48000 differs from the 44100 in the images that must be refused,
// so a rate written by a failed read would show.
struct Wynik {
    bool ok = false;
    BladWav blad = BladWav::brak;
    std::vector<float> lewa, prawa;
    double czestotliwosc = 48000.0;
};

Wynik parsuj(const std::vector<uint8_t>& b) {
    Wynik w;
    w.ok = CzytnikWav::parsuj(b.data(), b.size(), w.lewa, w.prawa, w.czestotliwosc, &w.blad);
    return w;
}

} // namespace

TEST(CzytnikWav, SzerokosciIFormatyProbek) {
    // The expected integer samples are whole numbers over a power of two, exact in float: 24-bit
    // FF FF FF is -1 and gives -1/8388608, and 00 00 C0 is -4194304 and gives -0.5. Rows with
    // format 0 ask for an extensible header, whose real format is the sub-format.
    struct Przypadek {
        const char* opis;
        uint16_t format, bity, podformat;
        std::vector<uint8_t> probka; // one sample, left channel; the right one is all zero bytes
        float oczekiwana;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Przypadek> przypadki = {
        {"16-bit minimum", 1, 16, 0, {0x00, 0x80}, -1.0f},
        {"16-bit maximum", 1, 16, 0, {0xFF, 0x7F}, 32767.0f / 32768.0f},
        {"24-bit negative, sign-extended", 1, 24, 0, {0xFF, 0xFF, 0xFF}, -1.0f / 8388608.0f},
        {"24-bit maximum", 1, 24, 0, {0xFF, 0xFF, 0x7F}, 8388607.0f / 8388608.0f},
        {"32-bit integer minimum", 1, 32, 0, {0x00, 0x00, 0x00, 0x80}, -1.0f},
        {"32-bit integer", 1, 32, 0, {0x00, 0x00, 0x00, 0x40}, 0.5f},
        {"32-bit float", 3, 32, 0, probkiFloat({-0.3f}), -0.3f},
        {"float denormal kept", 3, 32, 0, probkiFloat({1e-40f}), 1e-40f},
        {"float above full scale kept", 3, 32, 0, probkiFloat({3.5f}), 3.5f},
        {"float NaN", 3, 32, 0, probkiFloat({nan}), 0.0f},
        {"float +inf", 3, 32, 0, probkiFloat({inf}), 0.0f},
        {"float -inf", 3, 32, 0, probkiFloat({-inf}), 0.0f},
        {"extensible float", 0, 32, 3, probkiFloat({0.75f}), 0.75f},
        {"extensible PCM 24-bit", 0, 24, 1, {0x00, 0x00, 0xC0}, -0.5f},
        {"float tag with 16 bits reads as integer", 3, 16, 0, {0x00, 0x40}, 0.5f},
        {"8-bit is silence", 1, 8, 0, {0xFF}, 0.0f},
        {"64-bit float is silence", 3, 64, 0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 0.0f},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        std::vector<uint8_t> dane = p.probka;
        // The zero bytes complete the stereo frame: a 3-byte sample becomes a 6-byte frame. In the
        // 8-bit row they also test the silence, since an unsigned 8-bit 0 would decode to -1.
        dane.resize(dane.size() * 2, 0); // right channel 0
        const Wynik w = parsuj(obrazWav(trescFormatu(p.format, 2, 44100, p.bity, p.podformat), dane));
        ASSERT_TRUE(w.ok);
        ASSERT_EQ(w.lewa.size(), 1u);
        ASSERT_EQ(w.prawa.size(), 1u);
        EXPECT_EQ(w.lewa[0], p.oczekiwana);
        EXPECT_EQ(w.prawa[0], 0.0f);
        EXPECT_EQ(w.czestotliwosc, 44100.0);
    }
}

TEST(CzytnikWav, MonoTrafiaNaObieStrony) {
    const Wynik w = parsuj(obrazWav(trescFormatu(1, 1, 22050, 16), probki16({16384, -8192, 1})));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.lewa, (std::vector<float>{0.5f, -0.25f, 1.0f / 32768.0f}));
    EXPECT_EQ(w.prawa, w.lewa);
    EXPECT_EQ(w.czestotliwosc, 22050.0);
}

TEST(CzytnikWav, SzescKanalowCzytaDwaPierwszeZKrokiemCalejRamki) {
    // The whole part of each value names the frame and the eighths name the channel. A step of two
    // samples instead of six would put 0.25, channel 2 of frame 0, second on the left.
    std::vector<float> przeplot;
    for (int ramka = 0; ramka < 3; ++ramka)
        for (int kanal = 0; kanal < 6; ++kanal)
            przeplot.push_back(float(ramka) + 0.125f * float(kanal));
    const Wynik w = parsuj(obrazWav(trescFormatu(0, 6, 48000, 32, 3), probkiFloat(przeplot)));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.lewa, (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(w.prawa, (std::vector<float>{0.125f, 1.125f, 2.125f}));
}

TEST(CzytnikWav, NieparzysteFragmentyZBajtemWyrownaniaIOstatniFormat) {
    // A RIFF chunk of odd length is followed by a byte that its size doesn't count. Without
    // skipping it, the search would look for the next id one byte early and miss the chunks
    // behind. If the first format won, the rate would be 8000 and the samples silent.
    std::vector<uint8_t> przed;
    dopiszFragment(przed, "LIST", {'a', 'b', 'c'});                     // 3 bytes + pad
    dopiszFragment(przed, "fmt ", trescFormatu(1, 2, 8000, 8));         // replaced by the later one
    dopiszFragment(przed, "junk", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}); // 11 bytes + pad
    const Wynik w = parsuj(obrazWav(trescFormatu(1, 2, 96000, 16), probki16({-16384, 16384}), przed));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.czestotliwosc, 96000.0);
    EXPECT_EQ(w.lewa, std::vector<float>{-0.5f});
    EXPECT_EQ(w.prawa, std::vector<float>{0.5f});
}

TEST(CzytnikWav, OsmioBitowyDajeCisze) {
    // 8-bit data is accepted without a failure and keeps its frame count, but each sample comes
    // out as 0; szerokoscObslugiwana is how a caller can tell.
    const Wynik w = parsuj(obrazWav(trescFormatu(1, 2, 44100, 8), {0x00, 0xFF, 0x80, 0x7F, 0x10}));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.lewa, std::vector<float>(2, 0.0f)); // 5 bytes: two whole frames
    EXPECT_EQ(w.prawa, std::vector<float>(2, 0.0f));
}

TEST(CzytnikWav, DaneKrotszeNizRamkaDajaPusteWyjscia) {
    // Here the header is good and only the frame count, 5 / 6 = 0, makes the parse fail, so the
    // old outputs are emptied. The failures in ZleNaglowkiIFormatyZawodza come earlier and leave
    // them as they were.
    Wynik w;
    w.lewa = {1.0f, 2.0f};
    w.prawa = {3.0f};
    const auto b = obrazWav(trescFormatu(1, 2, 44100, 24), {1, 2, 3, 4, 5}); // frame is 6 bytes
    EXPECT_FALSE(CzytnikWav::parsuj(b.data(), b.size(), w.lewa, w.prawa, w.czestotliwosc, &w.blad));
    EXPECT_EQ(w.blad, BladWav::brakRamek);
    EXPECT_TRUE(w.lewa.empty());
    EXPECT_TRUE(w.prawa.empty());
}

TEST(CzytnikWav, DaneDluzszeNizPlikCzytaneDoKonca) {
    auto b = obrazWav(trescFormatu(1, 1, 44100, 16), probki16({100, 200, 300, 400}));
    b.pop_back(); // half a sample at the end
    for (uint32_t zadeklarowane : {1000u, 0xFFFFFFFFu}) {
        // Offset 40 is 12 bytes of RIFF header, 24 of format chunk and 4 of the data id. Both
        // sizes are clipped to the 7 bytes present, which hold three whole samples. The memcpy
        // writes the host's byte order, so it suits WAV on little-endian machines only.
        std::memcpy(b.data() + 40, &zadeklarowane, 4); // the data chunk's size field
        const Wynik w = parsuj(b);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.lewa.size(), 3u);
        EXPECT_EQ(w.lewa[2], 300.0f / 32768.0f);
    }
}

TEST(CzytnikWav, OpisMowiCoZapowiadaNaglowekICoJestWPliku) {
    const auto dane = probki16({1, 2, 3, 4, 5, 6, 7, 8}); // 16 bytes
    auto uciety = obrazWav(trescFormatu(1, 2, 44100, 16), dane);
    const uint32_t zapowiedziane = 4 * 1000;
    std::memcpy(uciety.data() + 40, &zapowiedziane, 4); // the data chunk's size field
    // The opis columns are format, channels, bits, frames announced and frames present. The cut
    // file announces 4000 / 4 = 1000 frames and holds 16 / 4 = 4. An extensible header is reported
    // by its sub-format, 3, and ADPCM still gets its format fields although the parse fails.
    const struct {
        const char* nazwa;
        std::vector<uint8_t> bajty;
        bool ok;
        CzytnikWav::OpisDanych opis;
        bool szerokoscObslugiwana;
    } przypadki[] = {
        {"cały", obrazWav(trescFormatu(1, 2, 44100, 16), dane), true, {1, 2, 16, 4, 4}, true},
        {"ucięty", uciety, true, {1, 2, 16, 1000, 4}, true},
        {"8 bitów", obrazWav(trescFormatu(1, 1, 44100, 8), dane), true, {1, 1, 8, 16, 16}, false},
        {"float 64", obrazWav(trescFormatu(3, 1, 44100, 64), dane), true, {3, 1, 64, 2, 2}, false},
        {"rozszerzony float", obrazWav(trescFormatu(0, 1, 44100, 32, 3), dane), true, {3, 1, 32, 4, 4}, true},
        {"ADPCM", obrazWav(trescFormatu(2, 1, 44100, 4), dane), false, {2, 1, 4, 0, 0}, false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::vector<float> l, r;
        double fs = 0.0;
        CzytnikWav::OpisDanych opis;
        EXPECT_EQ(CzytnikWav::parsuj(p.bajty.data(), p.bajty.size(), l, r, fs, nullptr, &opis), p.ok);
        EXPECT_EQ(opis.format, p.opis.format);
        EXPECT_EQ(opis.kanaly, p.opis.kanaly);
        EXPECT_EQ(opis.bityProbki, p.opis.bityProbki);
        EXPECT_EQ(opis.ramkiZapowiedziane, p.opis.ramkiZapowiedziane);
        EXPECT_EQ(opis.ramki, p.opis.ramki);
        EXPECT_EQ(l.size(), p.ok ? opis.ramki : 0u);
        EXPECT_EQ(CzytnikWav::szerokoscObslugiwana(opis.bityProbki), p.szerokoscObslugiwana);
    }
    // No format chunk: nothing to describe.
    std::vector<uint8_t> bezFormatu = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    dopiszFragment(bezFormatu, "data", dane);
    // Header and data take only 36 bytes; the padding takes the image past the 44 bytes of a
    // complete header, so that its length isn't the reason for the failure.
    bezFormatu.resize(60, 0);
    std::vector<float> l, r;
    double fs = 0.0;
    CzytnikWav::OpisDanych opis;
    EXPECT_FALSE(CzytnikWav::parsuj(bezFormatu.data(), bezFormatu.size(), l, r, fs, nullptr, &opis));
    EXPECT_EQ(opis.bityProbki, 0);
    EXPECT_EQ(opis.ramki, 0u);
}

TEST(CzytnikWav, KazdeUciecieDobregoPliku) {
    const auto cala = obrazWav(trescFormatu(1, 2, 44100, 16), probki16({1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(cala.size(), 56u); // 44-byte header, three frames
    for (size_t n = 0; n < cala.size(); ++n) {
        SCOPED_TRACE(n);
        // An exact-size copy, so a read past its end shows under the address sanitizer.
        const std::vector<uint8_t> czesc(cala.begin(), cala.begin() + std::ptrdiff_t(n));
        const Wynik w = parsuj(czesc);
        // 44 bytes are a complete header with no frame, so n = 44 gives brakRamek and anything
        // shorter nieWav. Beyond that a partial frame is dropped: n = 51 leaves 7 bytes and one
        // frame.
        const size_t ramki = n > 44 ? (n - 44) / 4 : 0;
        EXPECT_EQ(w.ok, ramki > 0);
        EXPECT_EQ(w.lewa.size(), ramki);
        EXPECT_EQ(w.blad, ramki > 0 ? BladWav::brak : n < 44 ? BladWav::nieWav : BladWav::brakRamek);
    }
}

TEST(CzytnikWav, ZleNaglowkiIFormatyZawodza) {
    const auto pcm = trescFormatu(1, 2, 44100, 16);
    const auto dane = probki16({1, 2});
    auto obraz = [&](auto zmien) {
        auto b = obrazWav(pcm, dane);
        zmien(b);
        return b;
    };
    std::vector<uint8_t> bezFormatu = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    dopiszFragment(bezFormatu, "data", std::vector<uint8_t>(40, 1));
    std::vector<uint8_t> ogromnyFragment = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    dopiszFragment(ogromnyFragment, "fmt ", pcm);
    // The 16 zero bytes read as two empty chunks of 8 bytes. If the size 0xFFFFFFFF wrapped to 0
    // when rounded up, the search would walk through them to the good data chunk behind and
    // wrongly succeed.
    dopiszFragment(ogromnyFragment, "JUNK", std::vector<uint8_t>(16, 0));
    std::vector<uint8_t> drugiOgromny = ogromnyFragment;
    // The second size is even, so rounding leaves it alone, but in 32 bits the position would
    // wrap: 44 + 0xFFFFFFF0 is 28, back inside the format chunk.
    const uint32_t prawie4G = 0xFFFFFFFFu, rownoPo = 0xFFFFFFF0u;
    std::memcpy(ogromnyFragment.data() + 40, &prawie4G, 4); // odd: rounded up past 2^32
    std::memcpy(drugiOgromny.data() + 40, &rownoPo, 4);
    dopiszFragment(ogromnyFragment, "data", dane);
    dopiszFragment(drugiOgromny, "data", dane);

    const struct {
        const char* opis;
        std::vector<uint8_t> bajty;
        BladWav blad;
    } przypadki[] = {
        {"empty", {}, BladWav::nieWav},
        {"43 bytes", obraz([](auto& b) { b.resize(43); }), BladWav::nieWav},
        {"RIFX", obraz([](auto& b) { b[3] = 'X'; }), BladWav::nieWav},
        {"AVI ", obraz([](auto& b) { std::memcpy(b.data() + 8, "AVI ", 4); }), BladWav::nieWav},
        {"no data chunk", obraz([](auto& b) { std::memcpy(b.data() + 36, "dat?", 4); }), BladWav::nieWav},
        {"no format chunk", bezFormatu, BladWav::nieWav},
        {"chunk size 0xFFFFFFFF", ogromnyFragment, BladWav::nieWav},
        {"chunk size 0xFFFFFFF0", drugiOgromny, BladWav::nieWav},
        {"ADPCM", obrazWav(trescFormatu(2, 2, 44100, 16), dane), BladWav::formatProbek},
        // The sub-format would lie past the chunk, in the first sample (1): the tag stays 0xFFFE.
        {"extensible tag in a 16-byte chunk", obrazWav(trescFormatu(0xFFFE, 2, 44100, 16), dane),
         BladWav::formatProbek},
        {"extensible ADPCM", obrazWav(trescFormatu(0, 2, 44100, 16, 2), dane), BladWav::formatProbek},
        {"zero channels", obrazWav(trescFormatu(1, 0, 44100, 16), dane), BladWav::formatProbek},
        {"4 bits", obrazWav(trescFormatu(1, 2, 44100, 4), dane), BladWav::formatProbek},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        Wynik w;
        w.lewa = {7.0f};
        w.ok = CzytnikWav::parsuj(p.bajty.data(), p.bajty.size(), w.lewa, w.prawa, w.czestotliwosc, &w.blad);
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(w.blad, p.blad);
        EXPECT_EQ(w.lewa, std::vector<float>{7.0f}); // untouched before the frame count is known
    }
}

TEST(CzytnikWav, WbudowanaOdpowiedzSali) {
    ASSERT_EQ(poglosSalaWavRozmiar, 577320u);
    Wynik w;
    w.ok = CzytnikWav::parsuj(poglosSalaWav, poglosSalaWavRozmiar, w.lewa, w.prawa, w.czestotliwosc);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.czestotliwosc, 44100.0);
    // 94172 frames at 44.1 kHz are about 2.14 s. The channels must differ, since equal ones would
    // mean one side copied to both.
    EXPECT_EQ(w.lewa.size(), 94172u);
    EXPECT_EQ(w.prawa.size(), 94172u);
    EXPECT_NE(w.lewa, w.prawa);
}

// Gives each test its own temporary folder, as GoogleTest builds a new fixture per test. A failed
// ASSERT in SetUp keeps the test body from running, so no test goes on without its folder.
class CzytnikWavPlik : public ::testing::Test {
  protected:
    KatalogTymczasowy katalog;
    void SetUp() override { ASSERT_TRUE(katalog.gotowy()); }
};

TEST_F(CzytnikWavPlik, PlikCzytanyJakTeSameBajtyWPamieci) {
    std::vector<int16_t> probki;
    // 200 000 bytes of samples and the 44-byte header take four reads. The values wrap around the
    // int16 range, and samples 32 768 apart, one read's worth, differ by half of it, so
    // neighbouring reads swapped by mistake would show.
    for (int i = 0; i < 100000; ++i) // several 65 536-byte reads
        probki.push_back(int16_t(i * 37));
    const auto b = obrazWav(trescFormatu(1, 2, 32000, 16), probki16(probki));
    const std::string sciezka = katalog.zapisz("a.wav", b);
    Wynik zPliku;
    ASSERT_TRUE(CzytnikWav::wczytajPlik(sciezka.c_str(), zPliku.lewa, zPliku.prawa, zPliku.czestotliwosc));
    const Wynik zPamieci = parsuj(b);
    EXPECT_EQ(zPliku.lewa, zPamieci.lewa);
    EXPECT_EQ(zPliku.prawa, zPamieci.prawa);
    EXPECT_EQ(zPliku.czestotliwosc, 32000.0);
}

TEST_F(CzytnikWavPlik, BrakPlikuNieRuszaWyjsc) {
    Wynik w;
    w.lewa = {1.0f};
    w.prawa = {2.0f};
    EXPECT_FALSE(CzytnikWav::wczytajPlik(katalog.sciezka("brak.wav").c_str(), w.lewa, w.prawa,
                                         w.czestotliwosc, &w.blad));
    EXPECT_EQ(w.blad, BladWav::otwarcie);
    EXPECT_EQ(w.lewa, std::vector<float>{1.0f});
    EXPECT_EQ(w.prawa, std::vector<float>{2.0f});
    EXPECT_EQ(w.czestotliwosc, 48000.0);
    EXPECT_FALSE(CzytnikWav::wczytajPlik(katalog.sciezka("").c_str(), w.lewa, w.prawa, w.czestotliwosc));
    EXPECT_FALSE(CzytnikWav::wczytajPlik(nullptr, w.lewa, w.prawa, w.czestotliwosc));
}

// A sparse 300 MiB file: reading stops after the 65 536-byte read that passes 200 MiB, and the data chunk
// (declared as 4 GiB) is clipped there. 64 float channels keep the parsed channels small.
TEST_F(CzytnikWavPlik, PlikPonad200MiBJestUciety) {
    const size_t kanaly = 64, ramka = kanaly * 4;
    auto b = obrazWav(trescFormatu(3, uint16_t(kanaly), 48000, 32), {});
    const uint32_t ogromny = 0xFFFFFFFFu;
    std::memcpy(b.data() + 40, &ogromny, 4);
    ASSERT_EQ(b.size(), 44u);

    // 3200 reads make exactly 209 715 200 bytes, which isn't above the limit yet, so one more
    // follows: 209 780 736 bytes. Less the header, that is 819 455 frames of 256 bytes, with 212
    // bytes of the next.
    const size_t przeczytane = 3201 * CzytnikWav::porcjaOdczytu; // first total above 209 715 200
    const size_t ramki = (przeczytane - 44) / ramka;
    const std::string sciezka = katalog.zapisz("duzy.wav", b);
    {
        std::FILE* f = std::fopen(sciezka.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // The 0.5 lies within the bytes that are read, but its frame is incomplete. It would be
        // the last left sample if the frame count were rounded up; 0.25 must be.
        const float ostatniaCala = 0.25f, pierwszaUcieta = 0.5f;
        std::fseek(f, long(44 + (ramki - 1) * ramka), SEEK_SET); // left channel of the last whole frame
        std::fwrite(&ostatniaCala, 4, 1, f);
        std::fseek(f, long(44 + ramki * ramka), SEEK_SET); // the frame cut by the limit
        std::fwrite(&pierwszaUcieta, 4, 1, f);
        std::fclose(f);
        // truncate lengthens the file with a hole that reads as zeros, so where sparse files are
        // supported the 300 MiB take hardly any disk space. The stream is closed first so that its
        // buffered writes are in the file.
        ASSERT_EQ(truncate(sciezka.c_str(), 300L << 20), 0);
    }
    Wynik w;
    ASSERT_TRUE(CzytnikWav::wczytajPlik(sciezka.c_str(), w.lewa, w.prawa, w.czestotliwosc));
    ASSERT_EQ(w.lewa.size(), ramki);
    EXPECT_EQ(w.lewa.back(), 0.25f);
    EXPECT_EQ(w.lewa[ramki / 2], 0.0f);
}

// A FIFO (with or without a writer), a device, a socket or a folder is no file to read: refused at once
// with the "cannot open" error, the outputs untouched. /dev/zero was once read for 200 MiB.
TEST_F(CzytnikWavPlik, PlikiNieregularneOdrzuconeOdRazu) {
    const std::string fifo = katalog.sciezka("fifo.wav"), fifoPisane = katalog.sciezka("pisane.wav");
    ASSERT_TRUE(utworzFifo(fifo));
    ASSERT_TRUE(utworzFifo(fifoPisane));
    // Opened for both reading and writing, the FIFO doesn't wait for another end on Linux and
    // keeps its contents while pisarz stays open, so it is closed only after the loop.
    const int pisarz = ::open(fifoPisane.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pisarz, 0);
    const auto wav = obrazWav(trescFormatu(1, 1, 44100, 16), probki16({1000, 2000}));
    ASSERT_EQ(::write(pisarz, wav.data(), wav.size()), ssize_t(wav.size())); // a whole WAV waits in it
    GniazdoUnix gniazdo(katalog.sciezka("gniazdo.wav"));
    ASSERT_TRUE(gniazdo.gotowe());
    std::filesystem::create_directory(katalog.sciezka("katalog.wav"));
    for (const std::string& sciezka : {fifo, fifoPisane, std::string("/dev/zero"),
                                       katalog.sciezka("gniazdo.wav"), katalog.sciezka("katalog.wav")}) {
        SCOPED_TRACE(sciezka);
        Wynik w;
        w.lewa = {1.0f};
        // Opening a FIFO for reading normally blocks until a writer appears, so the call is
        // wrapped rather than made directly: a plain one could hang the whole run.
        ASSERT_TRUE(konczySieSamo(
            [&] {
                w.ok = CzytnikWav::wczytajPlik(sciezka.c_str(), w.lewa, w.prawa, w.czestotliwosc, &w.blad);
            },
            {fifo, fifoPisane}));
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(w.blad, BladWav::otwarcie);
        EXPECT_EQ(w.lewa, std::vector<float>{1.0f});
        EXPECT_EQ(w.czestotliwosc, 48000.0);
    }
    ::close(pisarz);
}

// What is read is bounded by the size the file had when it was opened: a file that grows meanwhile (being
// written while it is loaded) is read as it was.
TEST_F(CzytnikWavPlik, CzytaRozmiarZChwiliOtwarcia) {
    std::vector<int16_t> probki(1000, 1000);
    auto b = obrazWav(trescFormatu(1, 1, 44100, 16), probki16(probki));
    const uint32_t zapowiedziane = 4000 * 2; // the data chunk claims 4000 frames
    std::memcpy(b.data() + 40, &zapowiedziane, 4);
    const std::string sciezka = katalog.zapisz("rosnie.wav", b);
    PlikDoOdczytu plik;
    // The order matters: open, append, read. At opening the file holds 1000 frames; the 3000
    // appended make the header's claim of 4000 true, so a reader that went by the header or the
    // current size would return 4000.
    ASSERT_TRUE(plik.otworz(sciezka.c_str()));
    EXPECT_EQ(plik.rozmiar(), b.size());
    {
        std::ofstream dopisz(sciezka, std::ios::binary | std::ios::app);
        const std::vector<uint8_t> reszta = probki16(std::vector<int16_t>(3000, 2000));
        dopisz.write(reinterpret_cast<const char*>(reszta.data()), std::streamsize(reszta.size()));
    }
    Wynik w;
    CzytnikWav::OpisDanych opis;
    ASSERT_TRUE(CzytnikWav::wczytaj(plik, w.lewa, w.prawa, w.czestotliwosc, &w.blad, &opis));
    EXPECT_EQ(w.lewa.size(), 1000u);
    EXPECT_EQ(opis.ramkiZapowiedziane, 4000u);

    // An object that was never opened is refused with the same error as a missing file.
    PlikDoOdczytu zamkniety;
    EXPECT_FALSE(CzytnikWav::wczytaj(zamkniety, w.lewa, w.prawa, w.czestotliwosc, &w.blad));
    EXPECT_EQ(w.blad, BladWav::otwarcie);
}
