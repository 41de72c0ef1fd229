// Cost of the chain engine in CPU seconds per second of 48 kHz stereo audio (counter cpu_s_per_s), in host
// blocks of 512 frames: default settings, each stage alone, and everything on.
#include "dsp/Tor.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double FS = 48000.0;
constexpr uint32_t BLOK = 512;

// One second of a voice-like test signal: noise under a 3 Hz swell, the right side partly the left.
struct Sekunda {
    std::vector<float> l, p;
    Sekunda() : l(size_t(FS)), p(size_t(FS)) {
        std::mt19937 gen(17);
        std::uniform_real_distribution<float> rozklad(-0.5f, 0.5f);
        for (size_t i = 0; i < l.size(); ++i) {
            const float obwiednia = float(0.5 + 0.5 * std::sin(2.0 * M_PI * 3.0 * double(i) / FS));
            l[i] = rozklad(gen) * obwiednia;
            p[i] = 0.5f * rozklad(gen) * obwiednia + 0.5f * l[i];
        }
    }
};

void przepuscSekundy(benchmark::State& state, const Ustawienia& u) {
    auto tor = std::make_unique<Tor>();
    tor->ustawienia = u;
    tor->czestotliwosc = FS;
    tor->zrestartuj();
    const Sekunda we;
    std::vector<float> l(we.l.size()), p(we.l.size());
    for (auto _ : state) {
        for (size_t i = 0; i < we.l.size(); i += BLOK)
            tor->przetwarzaj(we.l.data() + i, we.p.data() + i, l.data() + i, p.data() + i,
                             uint32_t(std::min<size_t>(BLOK, we.l.size() - i)));
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(p.data());
    }
    state.counters["cpu_s_per_s"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

Ustawienia wszystkoWylaczone() {
    Ustawienia u;
    u.eq_wl = u.des_wl = u.komp_wl = u.ciep_wl = u.dub_wl = u.echo_wl = u.poglos_wl = false;
    return u;
}

// Default settings: korektor, de-esser, kompresor, dubler and the church reverb on.
void TorDomyslny(benchmark::State& state) {
    przepuscSekundy(state, Ustawienia{});
}
BENCHMARK(TorDomyslny)->Unit(benchmark::kMillisecond);

// Argument: 0 nothing on (the frame, the lines and the output stage), then one stage alone, reverb off.
void TorJedenStopien(benchmark::State& state) {
    Ustawienia u = wszystkoWylaczone();
    static const char* const nazwy[] = {"nic",    "korektor", "deesser", "kompresor",
                                        "cieplo", "dubler",   "echo"};
    bool* const przelaczniki[] = {nullptr,    &u.eq_wl,  &u.des_wl, &u.komp_wl,
                                  &u.ciep_wl, &u.dub_wl, &u.echo_wl};
    const auto k = size_t(state.range(0));
    if (przelaczniki[k] != nullptr) *przelaczniki[k] = true;
    state.SetLabel(nazwy[k]);
    przepuscSekundy(state, u);
}
BENCHMARK(TorJedenStopien)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// Every stage on, echo and ciepło included; argument 1 with the church reverb, 0 without it.
void TorWszystko(benchmark::State& state) {
    Ustawienia u;
    u.ciep_wl = u.echo_wl = true;
    u.poglos_wl = state.range(0) != 0;
    state.SetLabel(u.poglos_wl ? "z pogłosem" : "bez pogłosu");
    przepuscSekundy(state, u);
}
BENCHMARK(TorWszystko)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
