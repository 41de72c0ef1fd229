// The worst audio callback of the plug-in object in real-time processing, against the buffer's deadline
// (frames / rate): while the size knob is automated every block over 0…100…0, while the reverb source
// switches between the church and the stored hall, in the first blocks after an activation, and in callbacks
// where the host stops and starts processing on its audio thread. Each callback is timed alone, by the wall
// clock and by the calling thread's CPU clock (the latter leaves out time the thread spent preempted on a
// loaded machine); the counters give the maximum over all callbacks:
//   maks_ms, maks_cpu_ms   the worst callback
//   termin_ms              the deadline of one buffer
//   udzial, udzial_cpu     worst callback / deadline
//   bledy_stron            most page faults taken within one callback
#include "PluginExporter.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

double czasWatku() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

long bledyStronWatku() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

// A host driving one instance: a voice-like noise signal, blocks of `ramki` frames, every callback timed.
class Host {
  public:
    // Runs the blocks at a real-time priority, as a host's audio thread does, when the system allows it
    // (counter fifo = 1); otherwise wall times include preemption by every other thread, the worker too.
    Host(double fs, uint32_t ramki) : wtyczka(fs, ramki), fs_(fs), ramki_(ramki), l_(ramki), p_(ramki) {
        sched_param p{};
        p.sched_priority = 10;
        fifo_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    }
    ~Host() {
        sched_param p{};
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &p);
    }

    // One callback; with `wznow` the host stops and starts processing at its start (set processing false,
    // then true, on the audio thread), inside the timed region.
    void blok(bool wznow = false) {
        for (uint32_t i = 0; i < ramki_; ++i) {
            s_ ^= s_ << 13;
            s_ ^= s_ >> 17;
            s_ ^= s_ << 5;
            const double t = double(n_++) / fs_;
            const float obwiednia = float(0.6 + 0.4 * std::sin(6.283185307179586 * 3.0 * t));
            l_[i] = (float(s_ >> 8) * 1.1920929e-07f - 1.0f) * 0.3f * obwiednia;
            p_[i] = 0.8f * l_[i];
        }
        const float* we[2] = {l_.data(), p_.data()};
        float* wy[2] = {l_.data(), p_.data()};
        const long b0 = bledyStronWatku();
        const double c0 = czasWatku();
        const auto t0 = std::chrono::steady_clock::now();
        if (wznow) {
            wtyczka.stopProcessing();
            wtyczka.startProcessing();
        }
        wtyczka.run(we, wy, ramki_);
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = czasWatku();
        const long b1 = bledyStronWatku();
        maks_ = std::max(maks_, std::chrono::duration<double>(t1 - t0).count());
        maksCpu_ = std::max(maksCpu_, c1 - c0);
        bledy_ = std::max(bledy_, b1 - b0);
        // A rest now and then, as a host's audio thread has between buffers, so the system's cap on
        // real-time threads (95 % of each second) never stops this one in the middle of a callback.
        if (++bloki_ % 128 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    void zeruj() {
        maks_ = maksCpu_ = 0.0;
        bledy_ = 0;
    }

    uint32_t blokiNa(double sekundy) const { return uint32_t(sekundy * fs_ / ramki_); }

    void raport(benchmark::State& state) const {
        const double termin = ramki_ / fs_;
        state.counters["maks_ms"] = 1e3 * maks_;
        state.counters["maks_cpu_ms"] = 1e3 * maksCpu_;
        state.counters["termin_ms"] = 1e3 * termin;
        state.counters["udzial"] = maks_ / termin;
        state.counters["udzial_cpu"] = maksCpu_ / termin;
        state.counters["fifo"] = fifo_ ? 1.0 : 0.0;
        state.counters["bledy_stron"] = double(bledy_);
    }

    DISTRHO::PluginExporter wtyczka;

  private:
    double fs_;
    uint32_t ramki_;
    std::vector<float> l_, p_;
    uint32_t s_ = 5;
    uint64_t n_ = 0;
    double maks_ = 0.0, maksCpu_ = 0.0;
    long bledy_ = 0;
    bool fifo_ = false;
    uint32_t bloki_ = 0;
};

// The church response with the size moving every block: 0 → 100 in 3 s of audio, back to 0 in 3 s.
void AutomatyzacjaWielkosci(benchmark::State& state) {
    Host h(double(state.range(0)), uint32_t(state.range(1)));
    h.wtyczka.setState("poglos_zrodlo", "serafa");
    h.wtyczka.setParameterValue(20, 0.0f);
    h.wtyczka.activate();
    const uint32_t polowa = h.blokiNa(3.0);
    for (auto _ : state) {
        for (uint32_t k = 0; k < 2 * polowa; ++k) {
            const float x = float(k < polowa ? k : 2 * polowa - k) / float(polowa);
            h.wtyczka.setParameterValue(20, 100.0f * x); // automation at the block edge, audio thread
            h.blok();
        }
    }
    h.raport(state);
}

// The source switching every 0.25 s of audio: church at size 100 (the longest response), hall, church…
// With `reaktywuj` each switch is made while the plug-in is inactive, and the blocks after the activation
// are measured.
void zmieniajZrodlo(benchmark::State& state, bool reaktywuj) {
    Host h(double(state.range(0)), uint32_t(state.range(1)));
    h.wtyczka.setParameterValue(20, 100.0f);
    h.wtyczka.activate();
    const uint32_t co = h.blokiNa(0.25);
    int zmiana = 0;
    for (auto _ : state) {
        for (int z = 0; z < 8; ++z) {
            if (reaktywuj) h.wtyczka.deactivate();
            h.wtyczka.setState("poglos_zrodlo", ++zmiana % 2 ? "hall" : "serafa"); // the host's main thread
            if (reaktywuj) h.wtyczka.activate();
            for (uint32_t k = 0; k < co; ++k)
                h.blok();
        }
    }
    h.raport(state);
}

void ZmianyZrodla(benchmark::State& state) {
    zmieniajZrodlo(state, false);
}
void PoAktywacji(benchmark::State& state) {
    zmieniajZrodlo(state, true);
}

// No change at all, the church response at size 100 (the longest) after its spectrum delay line has filled:
// what the fixed partitioned design costs by itself. Every 512th frame the block step multiplies every
// partition spectrum with its input spectrum, in the one callback that completes those 512 frames.
void UstalonyKoscielna100(benchmark::State& state) {
    Host h(double(state.range(0)), uint32_t(state.range(1)));
    h.wtyczka.setParameterValue(20, 100.0f);
    h.wtyczka.activate();
    for (uint32_t k = h.blokiNa(6.6); k > 0; --k) // 6.5 s of partitions, plus the head
        h.blok();
    h.zeruj();
    for (auto _ : state)
        for (uint32_t k = h.blokiNa(1.0); k > 0; --k)
            h.blok();
    h.raport(state);
}

// The host stops and starts processing on its audio thread every 0.1 s of audio (transport stops, bypass)
// with nothing else changed, after the reverb's tail and partitions have filled: the church at the default
// size (argument 0) or the stored hall (1). Each such callback restarts the running state (delay lines,
// filters, the reverb's tail) and runs its block.
void ZatrzymanieIWznowienie(benchmark::State& state) {
    Host h(double(state.range(0)), uint32_t(state.range(1)));
    h.wtyczka.setParameterValue(15, 1.0f); // echo on: its lines are cleared too
    if (state.range(2) == 1) h.wtyczka.setState("poglos_zrodlo", "hall");
    h.wtyczka.activate();
    for (uint32_t k = h.blokiNa(3.1); k > 0; --k)
        h.blok();
    h.zeruj();
    const uint32_t co = h.blokiNa(0.1);
    for (auto _ : state)
        for (uint32_t k = 0; k < 20 * co; ++k)
            h.blok(k % co == 0);
    h.raport(state);
}

void Ustawienia(benchmark::internal::Benchmark* b) {
    b->Args({48000, 64})->Args({96000, 512})->Args({96000, 128});
    b->Iterations(2)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(AutomatyzacjaWielkosci)->Apply(Ustawienia);
BENCHMARK(ZmianyZrodla)->Apply(Ustawienia);
BENCHMARK(PoAktywacji)->Apply(Ustawienia);
BENCHMARK(UstalonyKoscielna100)->Apply(Ustawienia);
BENCHMARK(ZatrzymanieIWznowienie)
    ->ArgsProduct({{48000}, {64}, {0, 1}})
    ->ArgsProduct({{96000}, {512}, {0, 1}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
