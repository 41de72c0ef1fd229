// The reverb-response path through the plug-in object in offline processing: states choose the source, the
// loader posts records, the audio callback takes them at the next block start.
#include "PluginExporter.hpp"
#include "Tembrio.hpp"
#include "wspolne/PlikiNieregularne.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using DISTRHO::PluginExporter;

namespace {

const Tor& torZ(const PluginExporter& w) {
    return static_cast<const Tembrio*>(w.getPlugin())->tor();
}

void blok(PluginExporter& w, uint32_t n = 64) {
    std::vector<float> we(n, 0.01f), wyL(n), wyP(n);
    const float* wejscia[2] = {we.data(), we.data()};
    float* wyjscia[2] = {wyL.data(), wyP.data()};
    w.run(wejscia, wyjscia, n);
}

// A 16-bit mono WAV of a decaying noise burst.
void zapiszWav(const std::string& sciezka, uint32_t czestotliwosc, uint32_t ramki) {
    std::string d;
    auto u16 = [&d](uint16_t v) { d.append({char(v & 0xFF), char(v >> 8)}); };
    auto u32 = [&d](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d += char((v >> (8 * i)) & 0xFF);
    };
    d += "RIFF";
    u32(36 + ramki * 2);
    d += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(czestotliwosc);
    u32(czestotliwosc * 2);
    u16(2);
    u16(16);
    d += "data";
    u32(ramki * 2);
    uint32_t s = 99;
    for (uint32_t i = 0; i < ramki; ++i) {
        s = s * 1664525u + 1013904223u;
        const double v = (double(s >> 8) / 8388608.0 - 1.0) * std::exp(-6.0 * i / double(ramki));
        u16(uint16_t(int16_t(std::lround(v * 20000.0))));
    }
    std::ofstream(sciezka, std::ios::binary) << d;
}

class LadowanieOdpowiedzi : public ::testing::Test {
  protected:
    void SetUp() override {
        char wzor[] = "/tmp/tembrio-ladowanie-XXXXXX";
        ASSERT_NE(::mkdtemp(wzor), nullptr);
        katalog = wzor;
    }
    void TearDown() override { std::system(("rm -rf '" + katalog + "'").c_str()); }
    std::string katalog;
};

// Partitions of the hall (94 172 frames at 44.1 kHz) once trimmed and brought to `fs`: the exact count
// depends on the trimming, so compare against what a fresh load at that rate gives.
int32_t partycjeSali(double fs) {
    PluginExporter w(fs, 64);
    w.setOfflineProcessing(true); // each change at the block where it arrives
    w.setState("poglos_zrodlo", "hall");
    blok(w);
    return torZ(w).splot.liczbaPartycji();
}

} // namespace

TEST_F(LadowanieOdpowiedzi, ZrodloWybieraOdpowiedzNaPoczatkuBloku) {
    PluginExporter w(48000.0, 64);
    w.setOfflineProcessing(true); // each change at the block where it arrives
    w.activate();
    blok(w);
    EXPECT_FALSE(torZ(w).odpowiedzZaladowana); // church from the restart
    const int32_t koscielna = torZ(w).splot.liczbaPartycji();
    EXPECT_GT(koscielna, 200); // 2.949 s at size 33

    w.setState("poglos_zrodlo", "hall");
    EXPECT_FALSE(torZ(w).odpowiedzZaladowana); // taken only by the next block
    blok(w);
    EXPECT_TRUE(torZ(w).odpowiedzZaladowana);
    const int32_t sala = torZ(w).splot.liczbaPartycji();
    EXPECT_GT(sala, 100);
    EXPECT_LT(sala, 220);

    // Size moves change nothing while a recording runs.
    w.setParameterValue(20, 100.0f);
    blok(w);
    EXPECT_EQ(torZ(w).splot.liczbaPartycji(), sala);

    // Back to the church: computed for the current size.
    w.setState("poglos_zrodlo", "serafa");
    blok(w);
    EXPECT_FALSE(torZ(w).odpowiedzZaladowana);
    EXPECT_EQ(torZ(w).pamiecWielkosci, 100.0f);
    EXPECT_GT(torZ(w).splot.liczbaPartycji(), koscielna);

    // And the hall again is loaded and trimmed anew.
    w.setState("poglos_zrodlo", "hall");
    blok(w);
    EXPECT_TRUE(torZ(w).odpowiedzZaladowana);
    EXPECT_EQ(torZ(w).splot.liczbaPartycji(), sala);
}

TEST_F(LadowanieOdpowiedzi, NieudanyPlikGraKoscielnaINiePonawiaTegoSamegoKlucza) {
    const std::string sciezka = katalog + "/ir.wav";
    PluginExporter w(44100.0, 64);
    w.setOfflineProcessing(true); // each change at the block where it arrives
    w.activate();
    w.setState("poglos_wav", sciezka.c_str()); // no such file yet; empty source → file rule
    blok(w);
    EXPECT_FALSE(torZ(w).odpowiedzZaladowana);

    zapiszWav(sciezka, 44100, 30000);
    w.setState("poglos_wav", sciezka.c_str()); // same key: not read again
    w.setState("poglos_zrodlo", "plik");       // still the same key
    blok(w);
    EXPECT_FALSE(torZ(w).odpowiedzZaladowana);

    // A rate change forces the load even though the key is unchanged.
    w.setSampleRate(48000.0);
    blok(w);
    EXPECT_TRUE(torZ(w).odpowiedzZaladowana);
}

TEST_F(LadowanieOdpowiedzi, ZmianaCzestotliwosciPrzeprobkowujeNagranie) {
    PluginExporter w(44100.0, 64);
    w.setOfflineProcessing(true); // each change at the block where it arrives
    w.setState("poglos_zrodlo", "hall");
    w.activate();
    blok(w);
    const int32_t przy44 = torZ(w).splot.liczbaPartycji();
    w.setSampleRate(96000.0);
    blok(w);
    EXPECT_TRUE(torZ(w).odpowiedzZaladowana);
    EXPECT_EQ(torZ(w).czestotliwosc, 96000.0);
    EXPECT_EQ(torZ(w).splot.czestotliwosc(), 96000.0);
    EXPECT_EQ(torZ(w).splot.liczbaPartycji(), partycjeSali(96000.0));
    EXPECT_GT(torZ(w).splot.liczbaPartycji(), 2 * przy44 - 2);
}

TEST_F(LadowanieOdpowiedzi, DwaWpisyPrzedBlokiemDzialaTylkoDrugi) {
    PluginExporter w(48000.0, 64);
    w.setOfflineProcessing(true); // each change at the block where it arrives
    w.activate();
    blok(w);
    w.setState("poglos_zrodlo", "hall");   // posted, never taken
    w.setState("poglos_zrodlo", "serafa"); // displaces it
    blok(w);
    EXPECT_FALSE(torZ(w).odpowiedzZaladowana);

    const std::string sciezka = katalog + "/krotki.wav";
    zapiszWav(sciezka, 48000, 2000); // 2000 taps → 3 partitions after trimming at most
    w.setState("poglos_zrodlo", "serafa");
    w.setState("poglos_wav", sciezka.c_str());
    w.setState("poglos_zrodlo", "plik");
    blok(w);
    EXPECT_TRUE(torZ(w).odpowiedzZaladowana);
    EXPECT_LE(torZ(w).splot.liczbaPartycji(), 3);
}

TEST_F(LadowanieOdpowiedzi, InnyKluczStanuNicNieRobi) {
    PluginExporter w(48000.0, 64);
    w.setOfflineProcessing(true); // each change at the block where it arrives
    w.activate();
    blok(w);
    w.setState("poglos", "hall");
    w.setState("zrodlo", "hall");
    blok(w);
    EXPECT_FALSE(torZ(w).odpowiedzZaladowana);
}

// Under AddressSanitizer and ThreadSanitizer: a loader posting many records while blocks run; every record
// is destroyed exactly once, none leaks, nothing races.
TEST_F(LadowanieOdpowiedzi, PrzekazanieMiedzyWatkamiBezWyciekowIWyscigow) {
    const std::string a = katalog + "/a.wav", b = katalog + "/b.wav";
    zapiszWav(a, 48000, 3000);
    zapiszWav(b, 44100, 1500);
    PluginExporter w(48000.0, 64);
    w.setOfflineProcessing(true);  // each change at the block where it arrives
    w.setParameterValue(20, 0.0f); // the shortest church response keeps the church computations cheap
    w.activate();
    std::atomic<bool> koniec{false};
    std::atomic<long> bloki{0};
    std::thread audio([&] {
        std::vector<float> we(64, 0.01f), wyL(64), wyP(64);
        const float* wejscia[2] = {we.data(), we.data()};
        float* wyjscia[2] = {wyL.data(), wyP.data()};
        while (!koniec.load()) {
            w.run(wejscia, wyjscia, 64);
            bloki.fetch_add(1);
        }
    });
    w.setState("poglos_zrodlo", "plik");
    for (int k = 0; k < 300; ++k) {
        w.setState("poglos_wav", (k % 2 ? a : b).c_str());
        if (k % 50 == 49) w.setState("poglos_zrodlo", k % 100 == 49 ? "serafa" : "plik");
    }
    while (bloki.load() < 20)
        std::this_thread::yield();
    koniec.store(true);
    audio.join();
    blok(w);
    EXPECT_TRUE(torZ(w).odpowiedzZaladowana);
}

// A FIFO, a device, a socket or a folder as the response file, set on the plug-in object as a host restoring
// a project does (path, then source): refused at once, the church plays (offline bit for bit as without the
// file), and the object goes away at once. A FIFO once hung the host's main thread in the state set for ever.
TEST_F(LadowanieOdpowiedzi, PlikSpecjalnyOdrzuconyOdRazu) {
    const std::string fifo = katalog + "/fifo.wav";
    ASSERT_TRUE(testy::utworzFifo(fifo));
    testy::GniazdoUnix gniazdo(katalog + "/gniazdo.wav");
    ASSERT_TRUE(gniazdo.gotowe());
    ASSERT_EQ(::mkdir((katalog + "/katalog.wav").c_str(), 0755), 0);

    auto graj = [](PluginExporter& w) {
        std::vector<float> we(512), wyL(512), wyP(512);
        for (size_t i = 0; i < we.size(); ++i)
            we[i] = i % 100 == 0 ? 0.5f : 0.0f;
        const float* wejscia[2] = {we.data(), we.data()};
        float* wyjscia[2] = {wyL.data(), wyP.data()};
        std::vector<float> wynik;
        for (int k = 0; k < 8; ++k) {
            w.run(wejscia, wyjscia, 512);
            wynik.insert(wynik.end(), wyL.begin(), wyL.end());
            wynik.insert(wynik.end(), wyP.begin(), wyP.end());
        }
        return wynik;
    };
    for (const bool offline : {true, false}) {
        PluginExporter wzor(48000.0, 512);
        wzor.setOfflineProcessing(offline);
        wzor.activate();
        const std::vector<float> koscielna = graj(wzor);
        for (const std::string& sciezka :
             {fifo, std::string("/dev/zero"), katalog + "/gniazdo.wav", katalog + "/katalog.wav"}) {
            SCOPED_TRACE(sciezka + (offline ? ", offline" : ", real time"));
            ASSERT_TRUE(testy::konczySieSamo(
                [&] {
                    PluginExporter w(48000.0, 512);
                    w.setOfflineProcessing(offline);
                    w.activate();
                    w.setState("poglos_wav", sciezka.c_str());
                    w.setState("poglos_zrodlo", "plik");
                    const std::vector<float> wynik = graj(w);
                    EXPECT_FALSE(torZ(w).odpowiedzZaladowana);
                    // In real time the church may be prepared again and taken over at any block.
                    if (offline) {
                        EXPECT_EQ(std::memcmp(wynik.data(), koscielna.data(), wynik.size() * sizeof(float)),
                                  0);
                    }
                },
                {fifo}));
        }
    }
}

// A float WAV whose samples come near the float limit (±3e38, finite as the reader requires): once the
// trimming's fade and the resampling's difference overflowed to infinities there, which the reverb's level
// normalisation turned into NaN in the audio. Played as it is and resampled, the output stays finite.
TEST_F(LadowanieOdpowiedzi, ProbkiBliskieGranicyFloatGrajaSkonczenie) {
    for (const uint32_t czestotliwosc : {48000u, 22050u}) {
        SCOPED_TRACE(czestotliwosc);
        std::string d = "RIFF0000WAVEfmt ";
        auto u16 = [&d](uint16_t v) { d.append({char(v & 0xFF), char(v >> 8)}); };
        auto u32 = [&d](uint32_t v) { d.append(reinterpret_cast<const char*>(&v), 4); };
        const uint32_t ramki = 4000;
        u32(16), u16(3), u16(2), u32(czestotliwosc), u32(czestotliwosc * 8), u16(8), u16(32);
        d += "data";
        u32(ramki * 8);
        for (uint32_t i = 0; i < ramki; ++i) {
            const float l = (i & 1) ? -3.0e38f : 3.0e38f, p = 0.5f * std::sin(float(i));
            d.append(reinterpret_cast<const char*>(&l), 4).append(reinterpret_cast<const char*>(&p), 4);
        }
        const std::string sciezka = katalog + "/ogromne.wav";
        std::ofstream(sciezka, std::ios::binary) << d;

        PluginExporter w(48000.0, 512);
        w.setOfflineProcessing(true);
        w.activate();
        w.setState("poglos_zrodlo", "plik");
        w.setState("poglos_wav", sciezka.c_str());
        std::vector<float> we(512), wyL(512), wyP(512);
        for (size_t i = 0; i < we.size(); ++i)
            we[i] = i % 64 == 0 ? 0.5f : 0.0f;
        const float* wejscia[2] = {we.data(), we.data()};
        float* wyjscia[2] = {wyL.data(), wyP.data()};
        bool skonczone = true;
        for (int k = 0; k < 40; ++k) {
            w.run(wejscia, wyjscia, 512);
            for (size_t i = 0; i < 512; ++i)
                skonczone = skonczone && std::isfinite(wyL[i]) && std::isfinite(wyP[i]);
        }
        EXPECT_TRUE(torZ(w).odpowiedzZaladowana);
        EXPECT_TRUE(skonczone);
    }
}
