// Cost of one whole editor frame drawn by the software rasteriser, as the window's repaint draws it: the
// default state and the style list open, at scales 1 and 2. Reported in milliseconds per frame and as the
// fraction of the 16 ms idle tick that one frame takes.
#include "UIExporter.hpp"
#include "ui/TembrioOkno.hpp"

#include <benchmark/benchmark.h>

namespace {

class UslugiPomiaru : public DISTRHO::UIServices {
  public:
    void editParameter(uint32_t, bool) override {}
    void setParameterValue(uint32_t, float) override {}
    void setState(const char*, const char*) override {}
    bool requestStateFile(const char*) override { return false; }
    void repaint() override {}
    void setSize(uint32_t, uint32_t) override {}
};

void klatka(benchmark::State& state, double skala, bool lista) {
    UslugiPomiaru uslugi;
    DISTRHO::UIExporter edytor(uslugi, skala, 48000.0);
    TembrioOkno::Widok widok;
    widok.listaOtwarta = lista;
    widok.podswietlonyWiersz = lista ? 3 : -1;
    static_cast<TembrioOkno*>(edytor.getUI())->ustawWidok(widok);
    DGL::PixelBuffer obraz;
    edytor.draw(obraz); // sizes the buffer and fills the glyph cache
    for (auto _ : state) {
        edytor.draw(obraz);
        benchmark::DoNotOptimize(obraz.rgba.data());
    }
    using C = benchmark::Counter;
    state.counters["ms_na_klatke"] = C(0.001, C::kIsIterationInvariantRate | C::kInvert);
    state.counters["czesc_16ms"] = C(0.016, C::kIsIterationInvariantRate | C::kInvert);
}

void KlatkaDomyslnaSkala1(benchmark::State& state) {
    klatka(state, 1.0, false);
}
void KlatkaDomyslnaSkala2(benchmark::State& state) {
    klatka(state, 2.0, false);
}
void KlatkaZListaSkala1(benchmark::State& state) {
    klatka(state, 1.0, true);
}
void KlatkaZListaSkala2(benchmark::State& state) {
    klatka(state, 2.0, true);
}

} // namespace

BENCHMARK(KlatkaDomyslnaSkala1)->Unit(benchmark::kMillisecond);
BENCHMARK(KlatkaDomyslnaSkala2)->Unit(benchmark::kMillisecond);
BENCHMARK(KlatkaZListaSkala1)->Unit(benchmark::kMillisecond);
BENCHMARK(KlatkaZListaSkala2)->Unit(benchmark::kMillisecond);
