// Cost of one whole editor frame drawn by the software rasteriser, as the window's repaint draws it: the
// default state and the style list open, at scales 1 and 2; and one step of a knob drag, a motion event with
// the frame its repaint asks for, at scale 2. Reported in milliseconds per frame and as the fraction of the
// 16 ms idle tick that one frame takes.
#include "UIExporter.hpp"
#include "ui/OpisPanelu.hpp"
#include "ui/TembrioOkno.hpp"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double msCzasuWatku() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

void klatka(benchmark::State& state, double skala, bool lista) {
    DISTRHO::NoWindowUIServices uslugi;
    DISTRHO::UIExporter edytor(uslugi, skala, 48000.0);
    TembrioOkno::Widok widok;
    widok.listaOtwarta = lista;
    widok.podswietlonyWiersz = lista ? 3 : -1;
    static_cast<TembrioOkno*>(edytor.getUI())->ustawWidok(widok);
    DGL::PixelBuffer obraz;
    edytor.draw(obraz); // sizes the buffer and fills the glyph cache
    double ms = 0.0;    // CPU time of this thread, so other work on the machine does not count
    for (auto _ : state) {
        const double t0 = msCzasuWatku();
        edytor.draw(obraz);
        benchmark::DoNotOptimize(obraz.rgba.data());
        ms += msCzasuWatku() - t0;
    }
    using C = benchmark::Counter;
    state.counters["ms_na_klatke"] = C(ms, C::kAvgIterations);
    state.counters["czesc_16ms"] = C(ms / 16.0, C::kAvgIterations);
}

// Services that only note whether the editor asked for a repaint, as the window does until its next tick.
class UslugiZOdswiezaniem : public DISTRHO::NoWindowUIServices {
  public:
    void repaint() override { odswiez = true; }
    bool odswiez = false;
};

// A knob held down and dragged: each step is one motion event (a pixel up or down, so the value keeps
// changing) and the whole frame drawn because of it.
void PrzeciaganieGalkiSkala2(benchmark::State& state) {
    constexpr double skala = 2.0;
    UslugiZOdswiezaniem uslugi;
    DISTRHO::UIExporter edytor(uslugi, skala, 48000.0);
    DGL::PixelBuffer obraz;
    edytor.draw(obraz);
    const OpisPanelu& panel = panele[0];
    DISTRHO::MouseEvent nacisk;
    nacisk.button = 1;
    nacisk.press = true;
    nacisk.pos = {double(panel.srodekX(0)) * skala, double(panel.srodekY()) * skala};
    edytor.mouse(nacisk);
    DISTRHO::MotionEvent ruch;
    ruch.pos = nacisk.pos;
    double ms = 0.0;
    int64_t klatki = 0;
    for (auto _ : state) {
        ruch.pos.y = nacisk.pos.y - double(klatki % 2 == 0 ? 1 : 2);
        const double t0 = msCzasuWatku();
        uslugi.odswiez = false;
        edytor.motion(ruch);
        if (uslugi.odswiez) {
            edytor.draw(obraz);
            ++klatki;
        }
        benchmark::DoNotOptimize(obraz.rgba.data());
        ms += msCzasuWatku() - t0;
    }
    if (klatki != int64_t(state.iterations())) state.SkipWithError("a drag step drew no frame");
    using C = benchmark::Counter;
    state.counters["ms_na_krok"] = C(ms, C::kAvgIterations);
    state.counters["czesc_16ms"] = C(ms / 16.0, C::kAvgIterations);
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
BENCHMARK(PrzeciaganieGalkiSkala2)->Unit(benchmark::kMillisecond);
