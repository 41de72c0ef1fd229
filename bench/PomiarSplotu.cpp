// Cost of the convolution engine and of the church response, in CPU seconds per second of 48 kHz audio
// (counter cpu_s_per_s) or per computation.
#include "Szum.hpp"
#include "reverb/OdpowiedzKoscielna.hpp"
#include "reverb/Splot.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double FS = 48000.0;
constexpr uint32_t BUFOR = 256;

void przygotujKoscielna(Splot& s, float wielkosc, double fs) {
    std::vector<float> L, R;
    obliczOdpowiedzKoscielna(wielkosc, fs, L, R);
    s.przygotuj(L.data(), R.data(), L.size(), 1.0, fs);
}

// A recorded response of hall length: decaying noise with an active head.
void przygotujSale(Splot& s) {
    const size_t a = 102500;
    std::vector<float> L = szum(a, 1), R = szum(a, 2);
    for (size_t i = 0; i < a; ++i) {
        const float obw = std::exp(-6.0f * static_cast<float>(i) / static_cast<float>(a));
        L[i] *= obw;
        R[i] *= obw;
    }
    s.przygotuj(L.data(), R.data(), a, 1.0, FS);
}

// One second of audio through the engine in host buffers of BUFOR frames, once every slot of the spectrum
// delay line holds a spectrum of noise (silent slots are left out of the sums and would flatter the figure).
void przepuscSekunde(benchmark::State& state, Splot& s) {
    const size_t n = static_cast<size_t>(FS);
    const std::vector<float> wejL = szum(n, 3), wejR = szum(n, 4);
    std::vector<float> L(n), R(n);
    auto sekunda = [&] {
        L = wejL;
        R = wejR;
        for (size_t i = 0; i < n; i += BUFOR)
            s.przetworz(L.data() + i, R.data() + i, static_cast<uint32_t>(std::min<size_t>(BUFOR, n - i)),
                        0.528f);
    };
    for (int32_t bloki = 0; bloki <= s.liczbaPartycji(); bloki += static_cast<int32_t>(n / Splot::B))
        sekunda();
    for (auto _ : state) {
        sekunda();
        benchmark::DoNotOptimize(L.data());
        benchmark::DoNotOptimize(R.data());
    }
    state.counters["cpu_s_per_s"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Second argument: the widest code allowed (0 plain C++, 1 SSE2, 2 AVX, 3 AVX-512F), to compare the sets.
void SplotKoscielny(benchmark::State& state) {
    state.counters["wektory"] = Splot::ograniczSciezke(static_cast<int>(state.range(1)));
    auto s = std::make_unique<Splot>();
    przygotujKoscielna(*s, static_cast<float>(state.range(0)), FS);
    state.counters["P"] = s->liczbaPartycji();
    przepuscSekunde(state, *s);
    Splot::ograniczSciezke(jadra::NAJWYZSZY);
}
BENCHMARK(SplotKoscielny)
    ->ArgsProduct({{0, 33, 100}, {3}})
    ->Args({100, 2})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond);

void SplotSala(benchmark::State& state) {
    state.counters["wektory"] = Splot::ograniczSciezke(static_cast<int>(state.range(0)));
    auto s = std::make_unique<Splot>();
    przygotujSale(*s);
    state.counters["P"] = s->liczbaPartycji();
    przepuscSekunde(state, *s);
    Splot::ograniczSciezke(jadra::NAJWYZSZY);
}
BENCHMARK(SplotSala)->Arg(3)->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// What a size-knob move costs: the church response, the table set-up and the preparation. The sequences
// and the engine are reused between computations, as the engine reuses its own.
void ObliczenieKoscielnej(benchmark::State& state) {
    const float wielkosc = static_cast<float>(state.range(0));
    const double fs = static_cast<double>(state.range(1));
    auto s = std::make_unique<Splot>();
    std::vector<float> L, R;
    for (auto _ : state) {
        obliczOdpowiedzKoscielna(wielkosc, fs, L, R);
        s->przygotuj(L.data(), R.data(), L.size(), 1.0, fs);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ObliczenieKoscielnej)
    ->ArgsProduct({{0, 33, 100}, {44100, 48000, 96000}})
    ->Unit(benchmark::kMillisecond);

// The same with new sequences for every computation (each computation touches fresh pages).
void ObliczenieKoscielnejNoweWektory(benchmark::State& state) {
    const float wielkosc = static_cast<float>(state.range(0));
    auto s = std::make_unique<Splot>();
    for (auto _ : state) {
        std::vector<float> L, R;
        obliczOdpowiedzKoscielna(wielkosc, FS, L, R);
        s->przygotuj(L.data(), R.data(), L.size(), 1.0, FS);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ObliczenieKoscielnejNoweWektory)->Arg(100)->Unit(benchmark::kMillisecond);

// The engine's preparation alone (partition transforms), for the church response of size 100.
void PrzygotowanieSplotu(benchmark::State& state) {
    std::vector<float> L, R;
    obliczOdpowiedzKoscielna(static_cast<float>(state.range(0)), FS, L, R);
    auto s = std::make_unique<Splot>();
    for (auto _ : state) {
        s->przygotuj(L.data(), R.data(), L.size(), 1.0, FS);
        benchmark::ClobberMemory();
    }
    state.counters["P"] = s->liczbaPartycji();
}
BENCHMARK(PrzygotowanieSplotu)->Arg(100)->Unit(benchmark::kMillisecond);

// The church response alone, without the engine's preparation.
void OdpowiedzKoscielnaSama(benchmark::State& state) {
    std::vector<float> L, R;
    for (auto _ : state) {
        obliczOdpowiedzKoscielna(static_cast<float>(state.range(0)), FS, L, R);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(OdpowiedzKoscielnaSama)->Arg(100)->Unit(benchmark::kMillisecond);

// The worst host callback at 64 frames and size 100: the one in which the block step runs. Only that
// callback is timed; cpu_s_per_s is its cost over the 64 frames' duration.
void WywolanieZKrokiemBlokowym(benchmark::State& state) {
    auto s = std::make_unique<Splot>();
    przygotujKoscielna(*s, static_cast<float>(state.range(0)), FS);
    std::vector<float> L = szum(512, 5), R = szum(512, 6);
    for (int32_t k = 0; k <= s->liczbaPartycji(); ++k) // every slot of the delay line filled
        s->przetworz(L.data(), R.data(), 512, 0.528f);
    for (auto _ : state) {
        for (uint32_t i = 0; i < 448; i += 64)
            s->przetworz(L.data() + i, R.data() + i, 64, 0.528f);
        const auto poczatek = std::chrono::steady_clock::now();
        s->przetworz(L.data() + 448, R.data() + 448, 64, 0.528f);
        const auto koniec = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(koniec - poczatek).count());
    }
    state.counters["cpu_s_per_s"] = benchmark::Counter(
        64.0 / FS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(WywolanieZKrokiemBlokowym)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
