// The hand-off of reverb responses from the loader and the size knob to the audio callback.
//
// What travels:
//  - a record (`OdpowiedzImpulsowa`), conditioned by the loader on the main thread; an empty one asks for the
//    church response;
//  - the size the church response is wanted for, noticed by the audio callback;
//  - a prepared engine state (`Splot::Przygotowanie`), the response in the form the engine runs.
//
// Real-time processing. The loader posts a record in `nowa_` and wakes the worker. The audio callback, at a
// block start, writes a size that changed into `zadanaWielkosc_` and wakes the worker when it moved by more
// than 0.5 from the newest church the worker built. The worker (one thread per instance, asleep on a
// semaphore while idle) builds a prepared state for the newest record, or for the newest size while the
// church is the source, and posts it in `gotowa_`. At a later block start the audio callback takes it by an
// atomic exchange, swaps it into the engine and posts the engine's previous state in `zuzyta_`, which the
// worker frees. The audio side takes no lock, allocates nothing and frees nothing; it keeps convolving with
// the current response until the new one is ready.
//
// The worker keeps one description of the newest state it handed on (`zbudowana_`), written only when a
// state is really posted: a build dropped because a newer record waits, or one that failed, changes nothing
// there, so the next look compares the wish with what the engine will really run. Once the worker is idle
// the engine therefore runs what offline processing with the same settings runs: the newest record, or the
// church for the current size (a size moved by 0.5 or less keeps it, as offline) and the current rate.
//
// Offline processing. Nothing is deferred: the audio callback takes a posted record at the next block start
// and prepares the engine for it there (`odbierzOffline`), and the engine computes the church response
// itself when the size moves (`Tor::liczKoscielna`), exactly at the block where the size changed.
//
// Activation (main thread, no block running): `wyrownaj` lets the worker prepare a waiting recording (the
// main thread waits), holds it and brings what it built into the engine, so that the first blocks have
// nothing to take over; `uruchom` tells it what the engine runs after the restart and lets it go. A restart
// of processing (`wznow`, possibly on the audio thread) takes no lock and only asks the worker for the church
// at exactly the current size, as a full restart computes it.
#pragma once

#include "Semafor.hpp"
#include "dsp/Tor.hpp"
#include "reverb/OdpowiedzImpulsowa.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class PrzekazaniePoglosu {
  public:
    PrzekazaniePoglosu() = default; // main thread; starts no thread
    // Main thread. Stops the worker, waiting for a computation in flight, and frees every record and state.
    ~PrzekazaniePoglosu();

    // The loader's thread (main thread, or the LV2 worker). Posts a record; frees the one it displaces,
    // which nobody took.
    void wyslij(std::unique_ptr<OdpowiedzImpulsowa> odpowiedz);

    // Main thread, while no block runs, before the engine's restart (activation). Real time (`wTle`): starts
    // the worker the first time, waits while it prepares a waiting recording, holds it and takes what it
    // built into the engine; a waiting church request leaves the response to the restart. Offline: holds a
    // worker started earlier and takes what it built. May throw (out of memory, no thread): the activation
    // then fails and nothing is lost (a record stays in its slot).
    void wyrownaj(Tor& tor, bool wTle);
    // Main thread, after the engine's restart. Real time: tells the worker what the engine now runs and lets
    // it work; the engine stops computing the church response itself. Offline: the worker stays held and the
    // engine computes it.
    void uruchom(Tor& tor, bool wTle);
    // Any thread, the audio thread included, while no block runs, after the engine's `Tor::wyczysc` in
    // real-time processing: the worker is asked for the church response for exactly the current size when the
    // newest one differs. No lock, no allocation.
    void wznow(const Tor& tor) noexcept;
    // Audio thread, block start, after the host switched from offline back to real-time processing while
    // active (the worker was started by a real-time activation and held by `wyrownaj` for offline
    // processing): as `uruchom` in real time, without a lock. Without a started worker the engine keeps
    // computing the church response itself.
    void wrocWTle(Tor& tor) noexcept;

    // Audio thread, block start, real-time processing, after the parameters were applied. Swaps a ready state
    // into the engine and tells the worker a size that changed. No lock, no allocation, no free.
    void odbierz(Tor& tor) noexcept;
    // Audio thread, block start, offline processing, before the parameters are applied. Takes a posted record
    // and prepares the engine for it at once (an empty one: the church response for the current size).
    // Allocates and frees.
    void odbierzOffline(Tor& tor);

    // Tests and benchmarks, any thread but the audio thread: waits (up to `sekundy`) until the worker has
    // looked at everything posted before the call and found nothing left to do; true when it got there (or
    // the worker is held or not started).
    bool czekajNaBezczynnosc(double sekundy);
    // Any thread: a built state waits for the audio callback to take it, or a taken one to be freed.
    bool czekaNaBlok() const noexcept { return gotowa_.load() != nullptr || zuzyta_.load() != nullptr; }

  private:
    // A prepared state on its way to the engine, and after the swap the engine's previous one on its way
    // back.
    struct Gotowa {
        std::unique_ptr<Splot::Przygotowanie> widma;
        bool nagrana = false;   // a recorded response, not the church
        float wielkosc = -1.0f; // the size a church response was computed for
    };
    // What a prepared state holds, as the worker compares wishes with it.
    struct Opis {
        bool znany = false; // false: nothing known, any wish is built
        bool nagrana = false;
        float wielkosc = -1.0f;
        double czestotliwosc = 0.0;
        bool operator==(const Opis& o) const noexcept {
            return znany == o.znany && nagrana == o.nagrana && wielkosc == o.wielkosc &&
                   czestotliwosc == o.czestotliwosc;
        }
    };

    void petla(); // the worker thread's body
    bool krok();  // worker: one piece of work; false when there was nothing to do
    void opublikuj(std::unique_ptr<Gotowa> g, const Opis& opis); // worker
    void obudz() noexcept;                                       // any thread
    void uruchomWatek();                                         // main thread: starts the worker once
    void wstrzymaj();                                            // main thread: holds the worker once idle
    void dokonczIWstrzymaj(); // main thread: lets the worker do all there is, then holds it
    static void przejmij(Tor& tor, Gotowa& g) noexcept;
    void opiszSilnik(const Tor& tor) noexcept; // while the worker is held

    // Slots; each is read and replaced only by atomic exchange, so every object has one owner at a time.
    // Record posted by the loader (created on its thread), taken by the worker in real time or by the audio
    // callback offline, which free it once prepared; the loader frees one it displaces.
    std::atomic<OdpowiedzImpulsowa*> nowa_{nullptr};
    // State built by the worker (created on the worker thread), taken by the audio callback, or by `wyrownaj`
    // on the main thread while the worker is held; the worker frees one it displaces.
    std::atomic<Gotowa*> gotowa_{nullptr};
    // The engine's previous state, posted by the audio callback, freed by the worker (or by the main thread
    // while the worker is held, and at destruction). The audio callback takes a new state only while this is
    // empty.
    std::atomic<Gotowa*> zuzyta_{nullptr};
    // The current size, written by the audio callback when it changes (and by the main thread while no
    // block runs).
    std::atomic<float> zadanaWielkosc_{-1.0f};
    // Size of the newest church state the worker posted (NaN while that is a recording): the audio callback
    // wakes the worker only for a size that moved by more than 0.5 from it.
    std::atomic<float> wielkoscZbudowana_{-1.0f};
    // A restart asks for the church at exactly the current size.
    std::atomic<bool> dokladnie_{false};
    // A wake-up is posted and the worker has not looked at the slots since.
    std::atomic<bool> sygnal_{false};

    float ostatniaZadana_ =
        -1.0f; // audio thread (or a restart): the size last written into `zadanaWielkosc_`

    // The worker's own view (changed by the main thread only while the worker is held).
    bool koscielna_ = true;          // the church is the source
    double czestotliwosc_ = 48000.0; // engine rate for church responses
    Opis zbudowana_;                 // the newest state posted (or running in the engine)
    Opis nieudana_;                  // a church build that failed; not tried again until the wish changes

    // The worker thread and its wake-up; created by `uruchomWatek` (main thread), ended and freed by the
    // destructor (main thread). `dziala_` is set once both exist.
    std::unique_ptr<Semafor> semafor_;
    std::thread watek_;
    std::atomic<bool> dziala_{false};
    // Between the main thread and the worker only, never the audio thread.
    std::mutex mutex_;
    std::condition_variable bezczynny_;
    bool koniec_ = false;
    bool zakonczony_ = false; // the worker thread has left its body
    // Written under the mutex, except by `wrocWTle` (the audio thread, while the worker is held and idle),
    // which then wakes the worker.
    std::atomic<bool> wstrzymany_{false};
    bool zajety_ = false;
    uint64_t epoka_ = 0;      // raised by the main thread when it waits for the worker to do all there is
    uint64_t przejrzana_ = 0; // the epoch of the worker's last look that found nothing to do
};
