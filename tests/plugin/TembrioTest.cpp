// The plug-in object as the framework sees it: description, parameter handling, the audio callback's
// block-start rules, real-time safety and the cross-thread parameter path.
#include "Tembrio.hpp"
#include "OpisParametru.hpp"
#include "PluginExporter.hpp"
#include "PomocnikPoglosu.hpp"
#include "wspolne/Alokacje.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using DISTRHO::PluginExporter;

namespace {

// One stereo block with its inputs and outputs. The constructor gives all four vectors n samples,
// and uruchom hands out their raw pointers with the frame count of lewy alone, so none of them may
// be resized later. Left is a sine and right a cosine of another frequency, so swapped channels
// would show.
struct Blok {
    explicit Blok(uint32_t n, float poziom = 0.1f) : lewy(n), prawy(n), wyL(n), wyP(n) {
        for (uint32_t i = 0; i < n; ++i) {
            lewy[i] = poziom * std::sin(0.05f * float(i));
            prawy[i] = poziom * std::cos(0.031f * float(i));
        }
    }
    void uruchom(PluginExporter& w) {
        const float* we[2] = {lewy.data(), prawy.data()};
        float* wy[2] = {wyL.data(), wyP.data()};
        w.run(we, wy, uint32_t(lewy.size()));
    }
    std::vector<float> lewy, prawy, wyL, wyP;
};

bool wszystkieSkonczone(const std::vector<float>& v) {
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// Reads parameter i back out of the engine's settings through the member pointer in its
// description. Switches become 0 or 1 so that both kinds compare as floats. The index isn't
// checked here, so callers stay below 25.
float wartoscUstawienia(const Ustawienia& u, uint32_t i) {
    const OpisParametru& o = opisyParametrow[i];
    return o.czyPrzelacznik ? (u.*o.polePrzelacznika ? 1.0f : 0.0f) : u.*o.poleWartosci;
}

} // namespace

TEST(Tembrio, OpisujeSieJakWtyczka) {
    PluginExporter w(44100.0, 512);
    EXPECT_STREQ(w.getName(), "Tembrio");
    EXPECT_STREQ(w.getLabel(), "Tembrio");
    EXPECT_STREQ(w.getDescription(),
                 "Tembrio: korektor, de-esser, kompresor, ciepło, dubler, echo i pogłos.");
    EXPECT_STREQ(w.getMaker(), "Zorvela");
    EXPECT_STREQ(w.getLicense(), "Zorvela");
    EXPECT_EQ(w.getUniqueId(), 0x546D6272);
    const uint32_t v = w.getVersion();
    char tekst[32];
    // The version holds one byte per part, the major number in bits 16 to 23: 1.2.0 is packed as
    // 0x010200.
    std::snprintf(tekst, sizeof tekst, "%d.%d.%d", int((v >> 16) & 0xFF), int((v >> 8) & 0xFF),
                  int(v & 0xFF));
    EXPECT_STREQ(tekst, "1.2.0");

    ASSERT_EQ(w.getAudioPortCount(true), 2u);
    ASSERT_EQ(w.getAudioPortCount(false), 2u);
    EXPECT_EQ(w.getAudioPort(true, 1).name, "Audio Input 2");
    EXPECT_EQ(w.getAudioPort(false, 0).symbol, "audio_out_1");

    ASSERT_EQ(w.getParameterCount(), 25u);
    for (uint32_t i = 0; i < 25; ++i) {
        const auto& p = w.getParameter(i);
        const OpisParametru& o = opisyParametrow[i];
        SCOPED_TRACE(o.symbol);
        EXPECT_EQ(p.name, o.nazwa);
        EXPECT_EQ(p.symbol, o.symbol);
        EXPECT_EQ(p.hints, o.czyPrzelacznik ? 3u : 1u);
        EXPECT_EQ(p.ranges.min, 0.0f);
        EXPECT_EQ(p.ranges.max, o.czyPrzelacznik ? 1.0f : 100.0f);
        EXPECT_EQ(p.ranges.def, o.domyslna);
        // Read before any activation or block: the object must hold its defaults from
        // construction.
        EXPECT_EQ(w.getParameterValue(i), o.domyslna);
        EXPECT_TRUE(p.shortName.empty() && p.unit.empty());
    }
    EXPECT_EQ(w.getParameter(23).name, "Suchy");
    EXPECT_EQ(w.getParameter(24).name, "Efekt");
    // The loop above compares with the description table, so a wrong default there would pass it;
    // these three are pinned to 0 independently of the table.
    for (uint32_t i : {8u, 15u, 23u})
        EXPECT_EQ(w.getParameter(i).ranges.def, 0.0f) << i;

    ASSERT_EQ(w.getStateCount(), 2u);
    EXPECT_EQ(w.getState(0).key, "poglos_wav");
    EXPECT_EQ(w.getState(0).label, "Nagranie pogłosu (WAV)");
    EXPECT_EQ(w.getState(0).hints, 7u);
    EXPECT_EQ(w.getState(1).key, "poglos_zrodlo");
    EXPECT_EQ(w.getState(1).label, "Pogłos: serafa / hall / plik");
    EXPECT_EQ(w.getState(1).hints, 0u);
    EXPECT_TRUE(w.getState(0).defaultValue.empty() && w.getState(1).defaultValue.empty());
}

TEST(Tembrio, PierwszyBlokUzywaWartosciDomyslnych) {
    PluginExporter w(48000.0, 256);
    Blok b(256);
    b.uruchom(w); // activates on its own, like a host that never called activate
    const Ustawienia& u = testy::silnikZ(w).ustawienia;
    for (uint32_t i = 0; i < 25; ++i)
        EXPECT_EQ(wartoscUstawienia(u, i), opisyParametrow[i].domyslna) << opisyParametrow[i].symbol;
    EXPECT_TRUE(wszystkieSkonczone(b.wyL) && wszystkieSkonczone(b.wyP));
}

TEST(Tembrio, WartosciParametrowNaGranicachIPozaZakresem) {
    // Each row follows one value through two stages: what getParameterValue returns straight after
    // the set, and what the engine holds after a block. Given 3, switch 15 already reads back as
    // 1, while 0.51 on switch 0 stays 0.51 and turns into 1 only in the engine.
    struct Przypadek {
        uint32_t indeks;
        float podana;
        float zapisana;
        float wUstawieniach; // after the next block (switches as 0/1)
    };
    const float nan = std::nanf("");
    const float niskie = opisyParametrow[1].domyslna, suchy = opisyParametrow[23].domyslna;
    const Przypadek przypadki[] = {
        {0, 0.5f, 0.5f, 0.0f},        // exactly 0.5 counts as off
        {0, 0.51f, 0.51f, 1.0f},      // anything above is on
        {8, 0.7f, 0.7f, 1.0f},        // the object decides on/off, the value is kept as given
        {16, 1e30f, 100.0f, 100.0f},  // echo time kept inside its range
        {16, -5.0f, 0.0f, 0.0f},      //
        {1, nan, niskie, niskie},     // NaN falls back to the default
        {23, nan, suchy, suchy},      //
        {24, 250.0f, 100.0f, 100.0f}, //
        {15, 3.0f, 1.0f, 1.0f},       // switches kept within 0…1
        {7, 66.6f, 66.6f, 66.6f},     // values inside the range are untouched
    };
    for (const Przypadek& p : przypadki) {
        PluginExporter w(48000.0, 64);
        w.activate();
        w.setParameterValue(p.indeks, p.podana);
        SCOPED_TRACE(opisyParametrow[p.indeks].symbol);
        EXPECT_EQ(w.getParameterValue(p.indeks), p.zapisana);
        Blok b(64);
        b.uruchom(w);
        EXPECT_EQ(wartoscUstawienia(testy::silnikZ(w).ustawienia, p.indeks), p.wUstawieniach);
        EXPECT_TRUE(wszystkieSkonczone(b.wyL) && wszystkieSkonczone(b.wyP));
    }
}

TEST(Tembrio, IndeksPoza25NicNieZmienia) {
    PluginExporter w(48000.0, 64);
    Tembrio* t = static_cast<Tembrio*>(w.getPlugin());
    std::vector<float> przed;
    for (uint32_t i = 0; i < 25; ++i)
        przed.push_back(w.getParameterValue(i));
    // Straight into the hook, past the framework's own index check.
    struct Dostep : Tembrio {
        // C++ lets a derived class name an inherited protected member through itself, and the
        // resulting pointer belongs to the base, so it can be applied to a plain Tembrio. No
        // Dostep object is ever made.
        static void ustaw(Tembrio* t, uint32_t i, float v) { (t->*(&Dostep::setParameterValue))(i, v); }
    };
    // 25 is the first index past the end and catches an off-by-one bound; 1000 lies far outside.
    Dostep::ustaw(t, 25, 7.0f);
    Dostep::ustaw(t, 1000, 7.0f);
    for (uint32_t i = 0; i < 25; ++i)
        EXPECT_EQ(w.getParameterValue(i), przed[i]);
}

TEST(Tembrio, ZmianyWJednymBlokuLiczySieOstatnia) {
    PluginExporter w(48000.0, 64);
    w.activate();
    Blok b(64);
    b.uruchom(w);
    // The three sets fall between two blocks: the engine keeps the default until the next block
    // runs and then holds 55, the last of them.
    w.setParameterValue(22, 10.0f);
    w.setParameterValue(22, 90.0f);
    w.setParameterValue(22, 55.0f);
    // Nothing changes before the next block.
    EXPECT_EQ(testy::silnikZ(w).ustawienia.glosnosc, opisyParametrow[22].domyslna);
    b.uruchom(w);
    EXPECT_EQ(testy::silnikZ(w).ustawienia.glosnosc, 55.0f);
}

TEST(Tembrio, WartosciSkrajneNieZawieszajaINieDajaNaN) {
    PluginExporter w(48000.0, 512);
    w.activate();
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // Index modulo 3 picks NaN, +inf or -inf. Echo parameters 15 and 16 get NaN and +inf here and
    // are overwritten below, because the echo has to be running.
    for (uint32_t i = 0; i < 25; ++i)
        w.setParameterValue(i, (i % 3 == 0) ? nan : (i % 3 == 1 ? inf : -inf));
    w.setParameterValue(15, 1.0f); // echo on, with its time at the top of the range
    w.setParameterValue(16, 1e30f);
    Blok b(512, 0.5f);
    // 50 blocks of 512 frames are about 0.53 s at 48 kHz, so bad values that build up in the
    // effects' state over several blocks show too.
    for (int k = 0; k < 50; ++k) {
        b.uruchom(w);
        ASSERT_TRUE(wszystkieSkonczone(b.wyL) && wszystkieSkonczone(b.wyP));
    }
}

TEST(Tembrio, ZwykleBlokiNiczegoNieAlokuja) {
    PluginExporter w(48000.0, 512);
    w.setOfflineProcessing(true);  // the hall is taken at the next block
    w.setParameterValue(15, 1.0f); // echo on
    w.setParameterValue(8, 1.0f);  // ciepło on
    w.activate();
    Blok b(512, 0.3f);
    for (int k = 0; k < 4; ++k)
        b.uruchom(w);

    wlaczLiczenieAlokacji();
    for (int k = 0; k < 200; ++k) {
        // k is a multiple of 10 here, so the knobs move in steps of 10 and switch 10 flips each
        // time: k / 10 % 2 gives 0, 1, 0, 1.
        if (k % 10 == 0) {
            // Ordinary knob moves and switches; the reverb size stays, so no church recomputation.
            w.setParameterValue(2, float(k % 100));
            w.setParameterValue(10, float(k / 10 % 2));
            w.setParameterValue(16, float(k % 100));
            w.setParameterValue(24, float(100 - k % 100));
        }
        b.uruchom(w);
    }
    EXPECT_EQ(wylaczLiczenieAlokacji(), 0);

    // The same with the stored hall running in the reverb: taking it allocates, the blocks after do not.
    w.setState("poglos_zrodlo", "hall");
    // In offline mode this single block takes the hall over, outside the counted stretch. If it
    // didn't, the loop below would measure the church again, hence the ASSERT.
    b.uruchom(w);
    ASSERT_TRUE(testy::silnikZ(w).odpowiedzZaladowana);
    wlaczLiczenieAlokacji();
    for (int k = 0; k < 200; ++k) {
        if (k % 10 == 0) w.setParameterValue(20, float(k % 100)); // size has no effect while a recording runs
        b.uruchom(w);
    }
    EXPECT_EQ(wylaczLiczenieAlokacji(), 0);
}

TEST(Tembrio, ZmianyZDrugiegoWatkuNieGina) {
    PluginExporter w(48000.0, 64);
    w.activate();
    std::atomic<bool> koniec{false};
    std::thread audio([&] {
        Blok b(64);
        while (!koniec.load())
            b.uruchom(w);
    });
    std::mt19937 los(7);
    std::uniform_real_distribution<float> rozklad(0.0f, 100.0f);
    for (int k = 0; k < 20000; ++k) {
        const uint32_t i = uint32_t(k % 25);
        if (i == 20 || i == 19)
            continue; // keep the reverb as it is: resizing it recomputes the church response
        // 25 is odd, so k & 1 changes with each pass for the same switch: index 0 gets 0 at k = 0
        // and 1 at k = 25.
        w.setParameterValue(i, opisyParametrow[i].czyPrzelacznik ? float(k & 1) : rozklad(los));
    }
    std::vector<float> koncowe(25);
    for (uint32_t i = 0; i < 25; ++i) {
        if (i == 20 || i == 19) {
            koncowe[i] = w.getParameterValue(i);
            continue;
        }
        // Each knob gets its own final value, 7.25 for index 7, so one landing in another's place
        // would show. Quarters are exact in float, which the exact comparison at the end needs.
        koncowe[i] = opisyParametrow[i].czyPrzelacznik ? float(i & 1) : float(i) + 0.25f;
        w.setParameterValue(i, koncowe[i]);
    }
    // The audio thread may pass its last block start before the final values are set, so one more
    // block runs here after the join. The join also has to come before the engine is read, as the
    // audio thread changes it while running.
    koniec.store(true);
    audio.join();
    Blok b(64);
    b.uruchom(w);
    for (uint32_t i = 0; i < 25; ++i)
        EXPECT_EQ(wartoscUstawienia(testy::silnikZ(w).ustawienia, i), koncowe[i]) << opisyParametrow[i].symbol;
}

TEST(Tembrio, SuchyKopiujeWejsciaBitWBit) {
    PluginExporter w(44100.0, 100);
    w.setParameterValue(23, 1.0f);
    Blok b(100, 0.9f);
    b.uruchom(w);
    // memcmp compares the bits: == would take -0 for 0, and a tolerance would hide a dry path that
    // still passes through arithmetic.
    EXPECT_EQ(0, std::memcmp(b.lewy.data(), b.wyL.data(), 100 * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(b.prawy.data(), b.wyP.data(), 100 * sizeof(float)));
}
