// The hand-off of reverb responses from the loader and the size knob to the audio callback.
//
// What travels:
//  - a record (`OdpowiedzImpulsowa`), conditioned by the loader on the main thread; an empty one asks for the
//    church response;
//  - the size the church response is wanted for, noticed by the audio callback;
//  - a prepared engine state (`Splot::Przygotowanie`), the response in the form the engine runs.
//
// Real-time processing. The loader posts a record in `nowa_` and wakes the worker. The audio callback, at a
// block start, writes a size that moved by more than 0.5 into `zadanaWielkosc_` and wakes the worker. The
// worker (one thread per instance, asleep on a semaphore while idle) builds a prepared state for the newest
// record, or for the newest size while the church is the source, and posts it in `gotowa_`. At a later block
// start the audio callback takes it by an atomic exchange, swaps it into the engine and posts the engine's
// previous state in `zuzyta_`, which the worker frees. The audio side takes no lock, allocates nothing and
// frees nothing; it keeps convolving with the current response until the new one is ready.
//
// Offline processing. Nothing is deferred: the audio callback takes a posted record at the next block start
// and prepares the engine for it there (`odbierzOffline`), and the engine computes the church response
// itself when the size moves (`Tor::liczKoscielna`), exactly at the block where the size changed.
//
// Activation (main thread, no block running): `wyrownaj` waits until the worker is idle and brings whatever
// is pending into the engine at once, so that the first blocks have nothing to prepare.
#pragma once

#include "Semafor.hpp"
#include "dsp/Tor.hpp"
#include "reverb/OdpowiedzImpulsowa.hpp"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class PrzekazaniePoglosu {
  public:
    PrzekazaniePoglosu() = default; // main thread; starts no thread
    // Main thread. Stops the worker, waiting for a computation in flight, and frees every record and state.
    ~PrzekazaniePoglosu();

    // Main thread (the loader). Posts a record; frees the one it displaces, which nobody took.
    void wyslij(std::unique_ptr<OdpowiedzImpulsowa> odpowiedz);

    // Main thread, while no block runs, before the engine's restart (activation). Waits until the worker is
    // idle, then takes a prepared state into the engine; in real-time processing (`wTle`) a posted record
    // too, prepared here. The restart that follows computes the church response when that is the source.
    void wyrownaj(Tor& tor, bool wTle);
    // Main thread, after the engine's restart. Real time: tells the worker what the engine now runs, starts
    // it the first time and lets it work; the engine stops computing the church response itself. Offline: the
    // worker stays asleep and the engine computes it.
    void uruchom(Tor& tor, bool wTle);

    // Audio thread, block start, real-time processing, after the parameters were applied. Swaps a ready state
    // into the engine and asks for a church response when the size moved by more than 0.5. No lock, no
    // allocation, no free.
    void odbierz(Tor& tor) noexcept;
    // Audio thread, block start, offline processing, before the parameters are applied. Takes a posted record
    // and prepares the engine for it at once (an empty one: the church response for the current size).
    // Allocates and frees.
    void odbierzOffline(Tor& tor);

  private:
    // A prepared state on its way to the engine, and after the swap the engine's previous one on its way
    // back.
    struct Gotowa {
        std::unique_ptr<Splot::Przygotowanie> widma;
        bool nagrana = false;   // a recorded response, not the church
        float wielkosc = -1.0f; // the size a church response was computed for
    };

    void petla(); // the worker thread's body
    bool krok();  // worker: one piece of work; false when there was nothing to do
    void opublikuj(std::unique_ptr<Gotowa> g); // worker
    void obudz() noexcept;                     // any thread
    void wstrzymaj();                          // main thread: waits until the worker is idle and holds it
    static void przejmij(Tor& tor, Gotowa& g) noexcept;

    // Slots; each is read and replaced only by atomic exchange, so every object has one owner at a time.
    // Record posted by the loader (created on the main thread), taken by the worker in real time or by the
    // audio callback offline, which free it once prepared; the loader frees one it displaces.
    std::atomic<OdpowiedzImpulsowa*> nowa_{nullptr};
    // State built by the worker (created on the worker thread), taken by the audio callback, or by `wyrownaj`
    // on the main thread while the worker is held; the worker frees one it displaces.
    std::atomic<Gotowa*> gotowa_{nullptr};
    // The engine's previous state, posted by the audio callback, freed by the worker (or by the main thread
    // while the worker is held, and at destruction). The audio callback takes a new state only while this is
    // empty.
    std::atomic<Gotowa*> zuzyta_{nullptr};
    // Church size asked for by the audio callback.
    std::atomic<float> zadanaWielkosc_{-1.0f};
    // A wake-up is posted and the worker has not looked at the slots since.
    std::atomic<bool> sygnal_{false};

    float ostatniaZadana_ = -1.0f; // audio thread: the size last written into `zadanaWielkosc_`

    // The worker's own view (changed by the main thread only while the worker is held by `wstrzymaj`).
    bool koscielna_ = true;           // the church is the source
    float wielkoscZbudowana_ = -1.0f; // size of the church state last built; NaN forces a build
    double czestotliwosc_ = 48000.0;  // engine rate for church responses

    // The worker thread and its wake-up; created by `uruchom` (main thread), ended and freed by the
    // destructor (main thread). `dziala_` is set before the first block that may wake it.
    std::unique_ptr<Semafor> semafor_;
    std::thread watek_;
    bool dziala_ = false;
    // Between the main thread and the worker only, never the audio thread.
    std::mutex mutex_;
    std::condition_variable bezczynny_;
    bool koniec_ = false;
    bool wstrzymany_ = false;
    bool zajety_ = false;
};
