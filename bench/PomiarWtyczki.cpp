// Cost of the whole plug-in object as a host drives it (audio callback with parameter and response
// hand-off), in CPU seconds per second of 48 kHz stereo audio, host blocks of 512 frames: the default
// style with the church at size 33 and 100, and the stored hall.
#include "PluginExporter.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double FS = 48000.0;
constexpr uint32_t BLOK = 512;

void przepusc(benchmark::State& state, const char* zrodlo, float wielkosc) {
    DISTRHO::PluginExporter wtyczka(FS, BLOK);
    wtyczka.setState("poglos_zrodlo", zrodlo);
    wtyczka.setParameterValue(20, wielkosc);
    wtyczka.activate();
    const size_t n = static_cast<size_t>(FS);
    std::vector<float> l(n), p(n), wyL(n), wyP(n);
    uint32_t s = 5;
    for (size_t i = 0; i < l.size(); ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const float obwiednia = float(0.5 + 0.5 * std::sin(6.283185307179586 * 3.0 * double(i) / FS));
        l[i] = (float(s >> 8) * 1.1920929e-07f - 1.0f) * 0.3f * obwiednia;
        p[i] = 0.8f * l[i];
    }
    // Take the posted response and settle before measuring.
    for (int k = 0; k < 2; ++k) {
        const float* we[2] = {l.data(), p.data()};
        float* wy[2] = {wyL.data(), wyP.data()};
        wtyczka.run(we, wy, BLOK);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < l.size(); i += BLOK) {
            const uint32_t ile = uint32_t(std::min<size_t>(BLOK, n - i));
            const float* we[2] = {l.data() + i, p.data() + i};
            float* wy[2] = {wyL.data() + i, wyP.data() + i};
            wtyczka.run(we, wy, ile);
        }
        benchmark::DoNotOptimize(wyL.data());
    }
    state.counters["cpu_s_per_s"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void WtyczkaKoscielna33(benchmark::State& state) {
    przepusc(state, "serafa", 33.0f);
}
void WtyczkaKoscielna100(benchmark::State& state) {
    przepusc(state, "serafa", 100.0f);
}
void WtyczkaSala(benchmark::State& state) {
    przepusc(state, "hall", 33.0f);
}

} // namespace

BENCHMARK(WtyczkaKoscielna33)->Unit(benchmark::kMillisecond);
BENCHMARK(WtyczkaKoscielna100)->Unit(benchmark::kMillisecond);
BENCHMARK(WtyczkaSala)->Unit(benchmark::kMillisecond);
