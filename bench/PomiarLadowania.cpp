// Cost of bringing a recorded response to the engine rate (resampling and trimming), in seconds per load:
// a stored-hall-sized response at 44.1 kHz for a 48 kHz engine (the usual case), the same through the plain
// path that resamples whole channels first, and an 11 KB response claiming 1 Hz for a 44.1 kHz engine
// (123 million samples a channel once resampled; 12 s of them are kept).
#include "reverb/Przycinanie.hpp"
#include "tests/reverb/PrzeprobkowanieWzorcowe.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct Para {
    std::vector<float> lewa, prawa;
};

// Decaying noise of n samples with its peak first; `koniec` samples of digital silence after it.
Para zanik(size_t n, size_t koniec) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> rozklad(-0.5f, 0.5f);
    Para x{std::vector<float>(n + koniec), std::vector<float>(n + koniec)};
    for (size_t i = 0; i < n; ++i) {
        const float obwiednia = std::exp(-6.0f * float(i) / float(n));
        x.lewa[i] = obwiednia * rozklad(gen);
        x.prawa[i] = obwiednia * rozklad(gen);
    }
    x.lewa[0] = 1.0f;
    return x;
}

// One load of `x`, through the loader's path or through the plain one.
void zmierz(benchmark::State& state, const Para& x, double plik, double silnik, bool wzorcowo) {
    for (auto _ : state) {
        Para y = x;
        if (wzorcowo) {
            testy::przeprobkujWzorcowo(y.lewa, plik, silnik);
            testy::przeprobkujWzorcowo(y.prawa, plik, silnik);
            testy::przytnijWzorcowo(y.lewa, y.prawa, silnik);
        } else {
            przeprobkujIPrzytnij(y.lewa, y.prawa, plik, silnik);
        }
        benchmark::DoNotOptimize(y.lewa.data());
    }
}

void BM_PrzeprobkowanieSali(benchmark::State& state) {
    zmierz(state, zanik(94172, 0), 44100.0, 48000.0, false);
}
BENCHMARK(BM_PrzeprobkowanieSali)->Unit(benchmark::kMillisecond);

void BM_PrzeprobkowanieSaliWzorcowe(benchmark::State& state) {
    zmierz(state, zanik(94172, 0), 44100.0, 48000.0, true);
}
BENCHMARK(BM_PrzeprobkowanieSaliWzorcowe)->Unit(benchmark::kMillisecond);

// 2 800 stereo frames: 2 700 of decay, 100 of silence at the end (whose walk back is skipped at once). The
// plain path takes about 5 s and 1 GB for it, so it is not measured here.
void BM_PrzeprobkowanieJednegoHerca(benchmark::State& state) {
    zmierz(state, zanik(2700, 100), 1.0, 44100.0, false);
}
BENCHMARK(BM_PrzeprobkowanieJednegoHerca)->Unit(benchmark::kMillisecond);

} // namespace
