// The reverb in real-time processing: responses are prepared off the audio thread and taken over at a later
// block start. No audio callback allocates or frees, whatever the size knob, the source and the activation
// do; a change is heard a bounded number of blocks later, and from then on exactly as offline processing
// would give it had the change come at that block; an instance destroyed mid-computation leaves nothing.
#include "PluginExporter.hpp"
#include "PomocnikPoglosu.hpp"
#include "Tembrio.hpp"
#include "reverb/PomocnikWav.hpp"
#include "wspolne/Alokacje.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using DISTRHO::PluginExporter;

namespace {

// A recorded response at 44.1 kHz, so the loader resamples it: decaying stereo noise of 0.3 s.
std::vector<uint8_t> nagranie() {
    std::vector<float> l(13230), p(13230);
    uint32_t s = 17;
    for (size_t i = 0; i < l.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        const float obw = std::exp(-8.0f * float(i) / float(l.size()));
        l[i] = (float(s >> 8) / 8388608.0f - 1.0f) * obw;
        p[i] = 0.7f * l[i];
    }
    return testy::wavStereoFloat(l, p, 44100);
}

bool czekaj(const std::function<bool()>& warunek, double sekundy = 60.0) {
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::duration<double>(sekundy);
    while (!warunek()) {
        if (std::chrono::steady_clock::now() > koniec) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

// A host's audio thread runs blocks back to back with the size automated every block (0 → 100 → 0 over 600
// blocks) and stops and starts processing now and then, counting allocations and frees inside every audio
// callback (the stop and start included), while the main thread switches the source serafa → hall → a user
// file → serafa and deactivates and reactivates the plug-in with a source change in between.
TEST(PoglosWTle, ZadneWywolanieNieAlokujeINieZwalnia) {
    testy::KatalogTymczasowy katalog;
    ASSERT_TRUE(katalog.gotowy());
    const std::string plik = katalog.zapisz("ir.wav", nagranie());

    PluginExporter w(48000.0, 64);
    w.setParameterValue(20, 0.0f);
    w.activate();

    std::atomic<bool> koniec{false}, wstrzymaj{false}, wstrzymany{false};
    std::atomic<long> bloki{0}, zle{0}, zamianyKoscielnej{0};
    std::atomic<int32_t> partycje{0};
    std::atomic<bool> nagrana{false};
    std::thread audio([&] {
        std::vector<float> l(64), p(64), wyL(64), wyP(64);
        float pamiec = testy::silnikZ(w).pamiecWielkosci;
        for (uint64_t k = 0; !koniec.load(); ++k) {
            if (wstrzymaj.load()) {
                wstrzymany.store(true);
                while (wstrzymaj.load())
                    std::this_thread::yield();
                wstrzymany.store(false);
            }
            const uint64_t faza = k % 600;
            w.setParameterValue(20, float(faza < 300 ? faza : 600 - faza) / 3.0f); // automation, block edge
            testy::sygnal(k, 64, l, p);
            const float* we[2] = {l.data(), p.data()};
            float* wy[2] = {wyL.data(), wyP.data()};
            wlaczLiczenieWatku();
            if (k % 97 == 50) {
                // The host stops and starts processing on this thread (transport stop, bypass).
                w.stopProcessing();
                w.startProcessing();
            }
            w.run(we, wy, 64);
            const AlokacjeWatku a = wylaczLiczenieWatku();
            if (a.przydzialy != 0 || a.zwolnienia != 0) zle.fetch_add(1);
            // The engine is this thread's between blocks.
            const Tor& t = testy::silnikZ(w);
            if (!t.odpowiedzZaladowana && t.pamiecWielkosci != pamiec) zamianyKoscielnej.fetch_add(1);
            pamiec = t.pamiecWielkosci;
            nagrana.store(t.odpowiedzZaladowana);
            partycje.store(t.splot.liczbaPartycji());
            bloki.fetch_add(1);
        }
    });
    auto przerwa = [&](const std::function<void()>& co) {
        wstrzymaj.store(true);
        while (!wstrzymany.load())
            std::this_thread::yield();
        co();
        wstrzymaj.store(false);
    };

    // The church follows the automated size.
    EXPECT_TRUE(czekaj([&] { return zamianyKoscielnej.load() >= 3; }));
    // Hall, then the user's file (a different length), then the church again.
    w.setState("poglos_zrodlo", "hall");
    EXPECT_TRUE(czekaj([&] { return nagrana.load(); }));
    const int32_t sala = partycje.load();
    w.setState("poglos_wav", plik.c_str());
    w.setState("poglos_zrodlo", "plik");
    EXPECT_TRUE(czekaj([&] { return nagrana.load() && partycje.load() != sala; }));
    EXPECT_TRUE(static_cast<const Tembrio*>(w.getPlugin())->czyNagranie());
    w.setState("poglos_zrodlo", "serafa");
    EXPECT_TRUE(czekaj([&] { return !nagrana.load(); }));

    // Reactivation with a change posted while inactive: the activation prepares it, the blocks after it
    // prepare nothing.
    przerwa([&] {
        w.deactivate();
        w.setState("poglos_zrodlo", "hall");
        w.activate();
        EXPECT_TRUE(testy::silnikZ(w).odpowiedzZaladowana);
    });
    const long poAktywacji = bloki.load();
    EXPECT_TRUE(czekaj([&] { return bloki.load() > poAktywacji + 200; }));
    przerwa([&] {
        w.deactivate();
        w.setState("poglos_zrodlo", "serafa");
        w.activate();
        EXPECT_FALSE(testy::silnikZ(w).odpowiedzZaladowana);
    });
    const long zamiany = zamianyKoscielnej.load();
    EXPECT_TRUE(czekaj([&] { return zamianyKoscielnej.load() >= zamiany + 3; }));

    koniec.store(true);
    audio.join();
    EXPECT_EQ(zle.load(), 0) << "of " << bloki.load() << " callbacks";
}

// A change made before block s is taken over at a block t ≥ s (the worker may be done before block s
// starts), with blocks paced as a host plays them. Every
// output up to the end equals, bit for bit, that of an offline instance given the same change at block t.
TEST(PoglosWTle, ZmianaSlychacPoOgraniczonejLiczbieBlokow) {
    struct Przypadek {
        const char* nazwa;
        double fs;
        uint32_t ramki;
        std::function<void(PluginExporter&)> zmiana;
        std::function<bool(const Tor&)> przejeta;
    };
    const Przypadek przypadki[] = {
        {"wielkość 100, 48 kHz / 64", 48000.0, 64, [](PluginExporter& w) { w.setParameterValue(20, 100.0f); },
         [](const Tor& t) { return t.pamiecWielkosci == 100.0f; }},
        {"wielkość 0, 96 kHz / 128", 96000.0, 128, [](PluginExporter& w) { w.setParameterValue(20, 0.0f); },
         [](const Tor& t) { return t.pamiecWielkosci == 0.0f; }},
        {"sala, 48 kHz / 64", 48000.0, 64, [](PluginExporter& w) { w.setState("poglos_zrodlo", "hall"); },
         [](const Tor& t) { return t.odpowiedzZaladowana; }},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const uint64_t s = 20;
        const double okres = p.ramki / p.fs;
        // Ten seconds of audio: a release build on an idle machine takes a size-100 church response over in
        // about 10 ms (8 blocks at 48 kHz / 64), but sanitizer builds on a busy machine run far slower.
        const uint64_t limit = uint64_t(10.0 / okres);
        std::vector<std::vector<float>> wyjscia;
        std::vector<float> wyL, wyP;

        PluginExporter rt(p.fs, p.ramki);
        rt.activate();
        uint64_t t = 0;
        const auto start = std::chrono::steady_clock::now();
        for (uint64_t k = 0; k < t + 100 || t == 0; ++k) {
            std::this_thread::sleep_until(start + std::chrono::duration<double>(double(k) * okres));
            if (k == s) p.zmiana(rt);
            testy::blok(rt, k, p.ramki, wyL, wyP);
            wyjscia.push_back(wyL);
            wyjscia.push_back(wyP);
            if (t == 0 && k >= s && p.przejeta(testy::silnikZ(rt))) t = k;
            ASSERT_LT(k, s + limit) << "not taken over within ten seconds";
        }
        std::printf("[ %s ] taken over %d blocks after the change\n", p.nazwa, int(t - s));

        PluginExporter offline(p.fs, p.ramki);
        offline.setOfflineProcessing(true);
        offline.activate();
        for (uint64_t k = 0; k < wyjscia.size() / 2; ++k) {
            if (k == t) p.zmiana(offline);
            testy::blok(offline, k, p.ramki, wyL, wyP);
            ASSERT_EQ(0, std::memcmp(wyL.data(), wyjscia[2 * k].data(), p.ramki * sizeof(float))) << k;
            ASSERT_EQ(0, std::memcmp(wyP.data(), wyjscia[2 * k + 1].data(), p.ramki * sizeof(float))) << k;
        }
    }
}

// Under AddressSanitizer (leaks) and ThreadSanitizer: instances destroyed while their worker computes a
// long church response, with a recording waiting behind it or not, at different moments.
TEST(PoglosWTle, ZniszczenieWTrakcieObliczen) {
    std::vector<float> wyL, wyP;
    for (int k = 0; k < 6; ++k) {
        auto w = std::make_unique<PluginExporter>(96000.0, 128);
        w->activate();
        testy::blok(*w, 0, 128, wyL, wyP);
        w->setParameterValue(20, 100.0f);
        testy::blok(*w, 1, 128, wyL, wyP); // the worker starts the longest church response
        if (k % 2 == 1) w->setState("poglos_zrodlo", "hall");
        if (k % 3 == 2) std::this_thread::sleep_for(std::chrono::milliseconds(2 * k));
        w.reset();
    }
}

// A processing stop and start (which a host may make on its audio thread) restarts the running state without
// allocating: the blocks after it equal, bit for bit, those of an instance just activated with the same
// settings, whatever tails the echo, the doubler and the reverb carried. A church computed for a size within
// 0.5 of the current one is computed again for exactly the current one, as an activation computes it.
TEST(PoglosWTle, ZatrzymanieIWznowienieJakNowaAktywacja) {
    testy::KatalogTymczasowy katalog;
    ASSERT_TRUE(katalog.gotowy());
    const std::string plik = katalog.zapisz("ir.wav", nagranie());
    struct Przypadek {
        const char* nazwa;
        const char* zrodlo;
        float wielkosc;      // before the blocks
        float wielkoscPotem; // set after the blocks, before the stop (no new church: within 0.5)
        bool offline;
    };
    const Przypadek przypadki[] = {
        {"kościół 33", "serafa", 33.0f, 33.0f, false},
        {"kościół 60 → 60.4", "serafa", 60.0f, 60.4f, false},
        {"sala", "hall", 33.0f, 33.0f, false},
        {"plik", "plik", 33.0f, 33.0f, false},
        {"offline: kościół 60 → 60.4", "serafa", 60.0f, 60.4f, true},
        {"offline: plik", "plik", 33.0f, 33.0f, true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        auto ustaw = [&](PluginExporter& w, float wielkosc) {
            w.setParameterValue(15, 1.0f);  // echo
            w.setParameterValue(16, 80.0f); // its time
            w.setParameterValue(10, 1.0f);  // doubler
            w.setParameterValue(20, wielkosc);
            w.setState("poglos_wav", plik.c_str());
            w.setState("poglos_zrodlo", p.zrodlo);
        };
        PluginExporter rt(48000.0, 128);
        rt.setOfflineProcessing(p.offline);
        ustaw(rt, p.wielkosc);
        rt.activate();
        std::vector<float> wyL, wyP, l, pr, oL, oP;
        for (uint64_t k = 0; k < 200; ++k) // a second and more: full tails
            testy::blok(rt, k, 128, wyL, wyP);
        rt.setParameterValue(20, p.wielkoscPotem);
        ASSERT_TRUE(testy::uspokoj(rt, 128));
        if (std::string(p.zrodlo) == "serafa") {
            EXPECT_EQ(testy::silnikZ(rt).pamiecWielkosci, p.wielkosc);
        } else {
            EXPECT_TRUE(testy::silnikZ(rt).odpowiedzZaladowana);
        }

        // Stop and start between two blocks, on this thread, counted (offline the engine computes the
        // church for the new size right there, as offline blocks do).
        wlaczLiczenieWatku();
        rt.stopProcessing();
        rt.startProcessing();
        const AlokacjeWatku a = wylaczLiczenieWatku();
        if (!p.offline || p.wielkosc == p.wielkoscPotem) {
            EXPECT_EQ(a.przydzialy, 0);
            EXPECT_EQ(a.zwolnienia, 0);
        }
        ASSERT_TRUE(testy::tembrioZ(rt).przekazanie().czekajNaBezczynnosc(60.0));

        PluginExporter nowa(48000.0, 128);
        nowa.setOfflineProcessing(p.offline);
        ustaw(nowa, p.wielkoscPotem);
        nowa.activate();
        for (uint64_t k = 0; k < 100; ++k) {
            testy::blok(rt, 500 + k, 128, wyL, wyP);
            testy::blok(nowa, 500 + k, 128, oL, oP);
            if (k == 0) {
                ASSERT_TRUE(testy::takaSamaOdpowiedz(testy::silnikZ(rt), testy::silnikZ(nowa)));
            }
            ASSERT_EQ(0, std::memcmp(wyL.data(), oL.data(), 128 * sizeof(float))) << k;
            ASSERT_EQ(0, std::memcmp(wyP.data(), oP.data(), 128 * sizeof(float))) << k;
        }
    }
}

// The worker runs out of memory (an address-space limit that no church or hall spectra fit under) for a new
// size and then for the hall: each failure is one "[dpf] " line, the engine keeps the response it had, the
// host lives on and the plug-in works again once memory is there.
TEST(PoglosWTle, BrakPamieciNaWatkuRoboczymZostawiaPoprzedniaOdpowiedz) {
    PluginExporter w(48000.0, 128);
    w.activate();
    ASSERT_TRUE(testy::uspokoj(w, 128));
    ASSERT_EQ(testy::silnikZ(w).pamiecWielkosci, 33.0f);
    const int32_t partycje = testy::silnikZ(w).splot.liczbaPartycji();

    testing::internal::CaptureStderr();
    ustawLimitAlokacji(size_t(1) << 20);
    w.setParameterValue(20, 100.0f);
    const bool poWielkosci = testy::uspokoj(w, 128);
    w.setState("poglos_zrodlo", "hall"); // read and conditioned here, under the limit; its spectra are not
    const bool poSali = testy::uspokoj(w, 128);
    ustawLimitAlokacji(0);
    const std::string bledy = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(poWielkosci && poSali);

    EXPECT_FALSE(testy::silnikZ(w).odpowiedzZaladowana);
    EXPECT_EQ(testy::silnikZ(w).pamiecWielkosci, 33.0f);
    EXPECT_EQ(testy::silnikZ(w).splot.liczbaPartycji(), partycje);
    size_t linie = 0;
    for (size_t at = bledy.find("[dpf] reverb worker: out of memory\n"); at != std::string::npos;
         at = bledy.find("[dpf] reverb worker: out of memory\n", at + 1))
        ++linie;
    EXPECT_EQ(linie, 2u) << bledy;

    // Memory again: the next size and source requests are built.
    w.setParameterValue(20, 99.0f);
    ASSERT_TRUE(testy::uspokoj(w, 128));
    EXPECT_EQ(testy::silnikZ(w).pamiecWielkosci, 99.0f);
    w.setState("poglos_zrodlo", "serafa");
    w.setState("poglos_zrodlo", "hall");
    ASSERT_TRUE(testy::uspokoj(w, 128));
    EXPECT_TRUE(testy::silnikZ(w).odpowiedzZaladowana);
}
