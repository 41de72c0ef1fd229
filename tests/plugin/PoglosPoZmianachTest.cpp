// The reverb in real-time processing after any order and timing of changes: state sets (usable, missing,
// unusable and special files, path and source in both orders), size and other knob changes, processing
// stops and starts on the audio thread, deactivations and rate changes, all while an audio thread runs
// blocks. Once the worker is idle the engine runs exactly the response of an offline instance given the
// final settings, and after a processing restart its output equals that instance's bit for bit.
//
// The random sequences take their seeds from 1 on; TEMBRIO_ZIARNA sets how many (the sanitizer runs ask for
// more), TEMBRIO_ZIARNO runs one seed alone (a failure names its seed).
#include "PluginExporter.hpp"
#include "PomocnikPoglosu.hpp"
#include "reverb/PomocnikWav.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using DISTRHO::PluginExporter;

namespace {

constexpr uint32_t kRamki = 256;
constexpr uint32_t kIndeksWielkosci = 20;

// A decaying stereo noise response of `sekundy` at `fs`, with its own seed.
std::vector<uint8_t> nagranie(uint32_t ziarno, double sekundy, uint32_t fs) {
    const size_t n = size_t(sekundy * fs);
    std::vector<float> l(n), p(n);
    uint32_t s = ziarno;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const float obwiednia = std::exp(-6.0f * float(i) / float(n));
        l[i] = (float(s >> 8) / 8388608.0f - 1.0f) * obwiednia;
        s = s * 1664525u + 1013904223u;
        p[i] = (float(s >> 8) / 8388608.0f - 1.0f) * obwiednia;
    }
    return testy::wavStereoFloat(l, p, fs);
}

// The files a sequence may name: two usable recordings, a missing file, a text file, a folder and a FIFO. A
// thread of the fixture answers whoever opens the FIFO with a few bytes that are no WAV file, so a reader
// that opens it gets an unusable file instead of waiting for ever.
class Pliki {
  public:
    Pliki() {
        nagranie1 = katalog.zapisz("pierwsze.wav", nagranie(11, 0.25, 44100));
        nagranie2 = katalog.zapisz("drugie.wav", nagranie(23, 0.4, 22050));
        brak = katalog.sciezka("nie-ma.wav");
        tekst = katalog.zapisz("tekst.wav",
                               std::vector<uint8_t>{'t', 'o', ' ', 'n', 'i', 'e', ' ', 'w', 'a', 'v'});
        folder = katalog.sciezka("folder.wav");
        mkdir(folder.c_str(), 0700);
        fifo = katalog.sciezka("fifo.wav");
        mkfifo(fifo.c_str(), 0600);
        pisarz_ = std::thread([this] {
            // A reader may close the FIFO between this open and the write (the plug-in refuses it at once):
            // the write then fails with EPIPE, and the SIGPIPE it raises, sent to this thread alone, stays
            // blocked here instead of ending the test program.
            sigset_t potok;
            sigemptyset(&potok);
            sigaddset(&potok, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &potok, nullptr);
            while (!koniec_.load()) {
                const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    const char bajty[] = "to nie wav";
                    (void)!write(fd, bajty, sizeof bajty);
                    close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Pliki() {
        koniec_.store(true);
        pisarz_.join();
    }

    bool gotowe() const { return katalog.gotowy(); }
    std::vector<std::string> wszystkie() const {
        return {nagranie1, nagranie2, brak, tekst, folder, fifo, ""};
    }

    testy::KatalogTymczasowy katalog;
    std::string nagranie1, nagranie2, brak, tekst, folder, fifo;

  private:
    std::atomic<bool> koniec_{false};
    std::thread pisarz_;
};

// The settings a sequence ends in, as an offline instance is given them.
struct Stan {
    double fs = 48000.0;
    float wartosci[liczbaParametrow];
    std::string sciezka, zrodlo;

    Stan() {
        for (uint32_t i = 0; i < liczbaParametrow; ++i)
            wartosci[i] = opisyParametrow[i].domyslna;
    }
};

std::unique_ptr<PluginExporter> wzorzecOffline(const Stan& s) {
    auto w = std::make_unique<PluginExporter>(s.fs, kRamki);
    w->setOfflineProcessing(true);
    for (uint32_t i = 0; i < liczbaParametrow; ++i)
        w->setParameterValue(i, s.wartosci[i]);
    w->setState("poglos_wav", s.sciezka.c_str());
    w->setState("poglos_zrodlo", s.zrodlo.c_str());
    w->activate();
    return w;
}

// A real-time instance whose blocks run on an audio thread of the fixture, paced loosely. The main thread
// may set values and states at any time; what a host does only between blocks (a processing stop and
// start, which may come on the audio thread) the audio thread does on request; what a host does only while
// no block runs (deactivation, rate change) happens while the audio thread waits.
class HostCzasuRzeczywistego {
  public:
    HostCzasuRzeczywistego(double fs, uint32_t ziarno) : w(fs, kRamki), los_(ziarno) {
        w.activate();
        audio_ = std::thread([this] { petla(); });
    }
    ~HostCzasuRzeczywistego() { zakoncz(); }

    // Main thread: `co` runs while no block runs.
    void miedzyBlokami(const std::function<void()>& co) {
        wstrzymaj_.store(true);
        while (!wstrzymany_.load())
            std::this_thread::yield();
        co();
        wstrzymaj_.store(false);
        while (wstrzymany_.load())
            std::this_thread::yield();
    }
    // Main thread: the audio thread stops processing and starts it again between two of its blocks, with
    // or without a block of zero frames in between.
    void zatrzymajIWznowNaWatkuAudio(bool zBlokiem) {
        const long przed = wznowienia_.load();
        zadanieWznowienia_.store(zBlokiem ? 2 : 1);
        while (wznowienia_.load() == przed)
            std::this_thread::yield();
    }
    void zakoncz() {
        if (!audio_.joinable()) return;
        koniec_.store(true);
        audio_.join();
    }

    PluginExporter w;

  private:
    void petla() {
        std::vector<float> wyL, wyP;
        std::uniform_int_distribution<int> przerwa(0, 1500);
        for (uint64_t k = 0; !koniec_.load(); ++k) {
            if (wstrzymaj_.load()) {
                wstrzymany_.store(true);
                while (wstrzymaj_.load())
                    std::this_thread::yield();
                wstrzymany_.store(false);
            }
            if (const int zadanie = zadanieWznowienia_.exchange(0)) {
                w.stopProcessing();
                if (zadanie == 2) { // a host's block of zero frames starts processing too
                    float cisza[1] = {0.0f};
                    const float* we[2] = {cisza, cisza};
                    float* wy[2] = {cisza, cisza};
                    w.run(we, wy, 0);
                }
                w.startProcessing();
                wznowienia_.fetch_add(1);
            }
            testy::blok(w, k, kRamki, wyL, wyP);
            std::this_thread::sleep_for(std::chrono::microseconds(przerwa(los_)));
        }
    }

    std::mt19937 los_;
    std::thread audio_;
    std::atomic<bool> koniec_{false}, wstrzymaj_{false}, wstrzymany_{false};
    std::atomic<int> zadanieWznowienia_{0};
    std::atomic<long> wznowienia_{0};
};

// After the last change: the worker idle and every built state taken, then a processing restart. The
// engine must run the offline instance's response, and the same input must give the same output.
::testing::AssertionResult jakOffline(PluginExporter& rt, const Stan& s) {
    if (::testing::AssertionResult r = testy::uspokoj(rt); !r) return r;
    rt.stopProcessing();
    rt.startProcessing();
    PrzekazaniePoglosu& p = testy::tembrioZ(rt).przekazanie();
    if (!p.czekajNaBezczynnosc(120.0)) return ::testing::AssertionFailure() << "the worker never got idle";

    std::unique_ptr<PluginExporter> offline = wzorzecOffline(s);
    std::vector<float> aL, aP, bL, bP;
    for (uint64_t k = 0; k < 24; ++k) {
        testy::blok(rt, 1000 + k, kRamki, aL, aP);
        testy::blok(*offline, 1000 + k, kRamki, bL, bP);
        if (k == 0) {
            ::testing::AssertionResult r =
                testy::takaSamaOdpowiedz(testy::silnikZ(rt), testy::silnikZ(*offline));
            if (!r)
                return r << " (source \"" << s.zrodlo << "\", file \"" << s.sciezka << "\", size "
                         << s.wartosci[kIndeksWielkosci] << ", " << s.fs << " Hz)";
        }
        if (std::memcmp(aL.data(), bL.data(), kRamki * sizeof(float)) != 0 ||
            std::memcmp(aP.data(), bP.data(), kRamki * sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "output differs in block " << k << " after the restart";
    }
    return ::testing::AssertionSuccess();
}

long zmiennaSrodowiska(const char* nazwa, long domyslna) {
    const char* tekst = std::getenv(nazwa);
    return tekst != nullptr && *tekst != '\0' ? std::strtol(tekst, nullptr, 10) : domyslna;
}

} // namespace

// The recall that showed the fault: the user's file plays, then a state recall sets "poglos_wav" to an
// unusable file and "poglos_zrodlo" to "serafa" while blocks run. The worker used to drop the church built
// for the first set (a newer request waited) while noting it as built, so the second built nothing and the
// file went on playing.
TEST(PoglosPoZmianach, PrzywolanieStanuZNieuzytecznymPlikiemGraKoscielna) {
    Pliki pliki;
    ASSERT_TRUE(pliki.gotowe());
    for (int proba = 0; proba < 20; ++proba) {
        SCOPED_TRACE("try " + std::to_string(proba));
        Stan s;
        HostCzasuRzeczywistego host(s.fs, uint32_t(proba));
        host.w.setState("poglos_wav", pliki.nagranie1.c_str());
        host.w.setState("poglos_zrodlo", "plik");
        std::this_thread::sleep_for(std::chrono::milliseconds(proba % 7));
        host.w.setState("poglos_wav", pliki.tekst.c_str());
        host.w.setState("poglos_zrodlo", "serafa");
        s.sciezka = pliki.tekst;
        s.zrodlo = "serafa";
        host.zakoncz();
        ASSERT_TRUE(jakOffline(host.w, s));
    }
}

// The other face of it: the size moves to 100 while a church response is built, and a church request from a
// state set (a missing file with no source named) arrives before that build is posted. The engine used to
// stay at the old size until the knob moved again.
TEST(PoglosPoZmianach, WielkoscZmienionaPodczasBudowyNieGinie) {
    for (int proba = 0; proba < 20; ++proba) {
        SCOPED_TRACE("try " + std::to_string(proba));
        Stan s;
        s.fs = 32000.0; // the longest church, built in two thirds of the time it takes at 48 kHz
        HostCzasuRzeczywistego host(s.fs, uint32_t(proba));
        host.w.setParameterValue(kIndeksWielkosci, 100.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(700 * proba));
        host.w.setState("poglos_wav", "/nie/ma/takiego.wav");
        s.wartosci[kIndeksWielkosci] = 100.0f;
        s.sciezka = "/nie/ma/takiego.wav";
        host.zakoncz();
        ASSERT_TRUE(jakOffline(host.w, s));
        EXPECT_EQ(testy::silnikZ(host.w).pamiecWielkosci, 100.0f);
    }
}

// Random sequences of everything a host and a user do, with random timing.
TEST(PoglosPoZmianach, LosoweSekwencjeKonczaSieOdpowiedziaOffline) {
    Pliki pliki;
    ASSERT_TRUE(pliki.gotowe());
    const std::vector<std::string> sciezki = pliki.wszystkie();
    const std::vector<std::string> zrodla = {"serafa", "hall", "plik", ""};
    const std::vector<double> czestotliwosci = {32000.0, 44100.0, 48000.0};
    const long jedno = zmiennaSrodowiska("TEMBRIO_ZIARNO", 0);
    const long ile = jedno > 0 ? 1 : zmiennaSrodowiska("TEMBRIO_ZIARNA", 40);
    for (long n = 0; n < ile; ++n) {
        const uint32_t ziarno = uint32_t(jedno > 0 ? jedno : n + 1);
        SCOPED_TRACE("seed " + std::to_string(ziarno) + " (TEMBRIO_ZIARNO=" + std::to_string(ziarno) +
                     " runs it alone)");
        std::mt19937 los(ziarno);
        auto losowa = [&](size_t ile) {
            return size_t(std::uniform_int_distribution<size_t>(0, ile - 1)(los));
        };
        Stan s;
        s.fs = czestotliwosci[losowa(czestotliwosci.size())];
        HostCzasuRzeczywistego host(s.fs, ziarno);
        auto ustaw = [&](uint32_t indeks, float wartosc) {
            host.w.setParameterValue(indeks, wartosc);
            s.wartosci[indeks] = wartosc;
        };
        auto stan = [&](const char* klucz, const std::string& wartosc) {
            host.w.setState(klucz, wartosc.c_str());
            (std::string(klucz) == "poglos_wav" ? s.sciezka : s.zrodlo) = wartosc;
        };

        const size_t kroki = 3 + losowa(8);
        for (size_t krok = 0; krok < kroki; ++krok) {
            switch (losowa(9)) {
            case 0:
            case 1: // the size knob, on a whole-number grid (a move of 0.5 or less keeps the church as it is)
                ustaw(kIndeksWielkosci, float(losowa(101)));
                break;
            case 2: { // another knob or switch
                const uint32_t i = uint32_t(losowa(liczbaParametrow));
                if (i == kIndeksWielkosci) break;
                ustaw(i, opisyParametrow[i].czyPrzelacznik ? float(losowa(2)) : float(losowa(101)));
                break;
            }
            case 3: // a recalled state: path and source, in either order
            case 4: {
                const std::string sciezka = sciezki[losowa(sciezki.size())];
                const std::string zrodlo = zrodla[losowa(zrodla.size())];
                if (losowa(2) == 0) {
                    stan("poglos_wav", sciezka);
                    stan("poglos_zrodlo", zrodlo);
                } else {
                    stan("poglos_zrodlo", zrodlo);
                    stan("poglos_wav", sciezka);
                }
                break;
            }
            case 5: // the source buttons
                stan("poglos_zrodlo", zrodla[losowa(zrodla.size())]);
                break;
            case 6: // a processing stop and start on the audio thread
                host.zatrzymajIWznowNaWatkuAudio(losowa(2) == 0);
                break;
            case 7: // a rate change, or a deactivation with a state set before the activation
                host.miedzyBlokami([&] {
                    if (losowa(2) == 0) {
                        s.fs = czestotliwosci[losowa(czestotliwosci.size())];
                        host.w.setSampleRate(s.fs);
                    } else {
                        host.w.deactivate();
                        if (losowa(2) == 0) stan("poglos_zrodlo", zrodla[losowa(zrodla.size())]);
                        host.w.activate();
                    }
                });
                break;
            default: // time for the worker to get somewhere, or not
                std::this_thread::sleep_for(std::chrono::microseconds(losowa(20000)));
                break;
            }
        }
        host.zakoncz();
        ASSERT_TRUE(jakOffline(host.w, s));
    }
}
