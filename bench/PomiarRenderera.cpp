// The renderer's whole path on 60 s of 48 kHz voice (the demo phrase over and over, 24-bit stereo WAV):
// the program reading the file, running the default chain and writing the output (`tembrio --ogon 0 WE WY`),
// the same chain without the files, and the reverb alone as the chain runs it (the default church, 256-frame
// pieces, the default send), all in CPU seconds per second of audio (counter cpu_s_per_s, process CPU time).
#include "dsp/Ustawienia.hpp"
#include "reverb/OdpowiedzKoscielna.hpp"
#include "reverb/Splot.hpp"
#include "tools/Renderer.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr double FS = 48000.0;
constexpr double SEKUNDY = 60.0;

// The input, written once per run into a folder of its own.
struct Nagranie {
    render::Sygnal sygnal;
    std::string katalog, wejscie, wyjscie;

    Nagranie() {
        const render::Sygnal fraza = render::frazaDemo();
        const size_t n = size_t(SEKUNDY * FS);
        sygnal.czestotliwosc = FS;
        sygnal.lewy.resize(n);
        for (size_t i = 0; i < n; ++i)
            sygnal.lewy[i] = fraza.lewy[i % fraza.lewy.size()];
        sygnal.prawy = sygnal.lewy;
        char wzor[] = "/tmp/tembrio-pomiar-XXXXXX";
        if (::mkdtemp(wzor) == nullptr) std::abort();
        katalog = wzor;
        wejscie = katalog + "/mowa.wav";
        wyjscie = katalog + "/wynik.wav";
        std::string blad;
        if (!render::zapiszWav(wejscie, sygnal, render::FormatProbek::s24, blad)) std::abort();
        // What the program reads back from 24 bits, for the runs without files.
        if (!render::wczytajWejscie(wejscie, sygnal, blad)) std::abort();
    }
    ~Nagranie() {
        std::remove(wejscie.c_str());
        std::remove(wyjscie.c_str());
        ::rmdir(katalog.c_str());
    }
};

const Nagranie& nagranie() {
    static const Nagranie n;
    return n;
}

void licznik(benchmark::State& state) {
    state.counters["cpu_s_per_s"] = benchmark::Counter(
        SEKUNDY, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The program as a user runs it: file in, default chain, file out (f32).
void RendererCalaSciezka(benchmark::State& state) {
    const Nagranie& n = nagranie();
    for (auto _ : state)
        if (render::uruchom({"--ogon", "0", n.wejscie, n.wyjscie}) != 0) state.SkipWithError("render failed");
    licznik(state);
}
BENCHMARK(RendererCalaSciezka)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Takes the frames and keeps nothing.
class Odrzuc : public render::UjscieRamek {
  public:
    bool zapisz(const float* lewy, const float* prawy, size_t, std::string&) override {
        benchmark::DoNotOptimize(lewy);
        benchmark::DoNotOptimize(prawy);
        return true;
    }
};

// The same chain and plug-in object from a held signal into nothing: the path without the files.
void RendererBezPlikow(benchmark::State& state) {
    const Nagranie& n = nagranie();
    render::Opcje opcje;
    opcje.ogon = 0.0;
    for (auto _ : state) {
        render::ZrodloSygnalu zrodlo(n.sygnal.lewy.data(), n.sygnal.prawy.data(), n.sygnal.lewy.size(), FS);
        Odrzuc odrzuc;
        std::string blad;
        std::vector<std::string> ostrzezenia;
        if (!render::renderuj(zrodlo, opcje, odrzuc, blad, ostrzezenia)) state.SkipWithError("render failed");
    }
    licznik(state);
}
BENCHMARK(RendererBezPlikow)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The reverb alone as the chain drives it: the default church at 48 kHz, 256-frame pieces, the default send
// (0.016 × 25), on the same voice.
void RendererPoglosSam(benchmark::State& state) {
    const Nagranie& n = nagranie();
    const Ustawienia domyslne;
    auto splot = std::make_unique<Splot>();
    std::unique_ptr<Splot::Przygotowanie> p = przygotujKoscielna(domyslne.wielkosc, FS);
    splot->zamien(p);
    const float wysylka = 0.016f * domyslne.poglos;
    constexpr size_t odcinek = 256;
    std::vector<float> l(odcinek), r(odcinek);
    for (auto _ : state) {
        for (size_t i = 0; i < n.sygnal.lewy.size(); i += odcinek) {
            const size_t k = std::min(odcinek, n.sygnal.lewy.size() - i);
            std::copy_n(n.sygnal.lewy.data() + i, k, l.data());
            std::copy_n(n.sygnal.prawy.data() + i, k, r.data());
            splot->przetworz(l.data(), r.data(), uint32_t(k), wysylka);
        }
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["P"] = splot->liczbaPartycji();
    licznik(state);
}
BENCHMARK(RendererPoglosSam)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
