// Cost of the drawing layer's pieces on a 1760 × 748 target (the editor at scale 2): large fills (opaque,
// translucent, gradient), long thin curves, gradient circles and text runs. Milliseconds per frame of each.
#include "dgl/NanoVG.hpp"

#include <benchmark/benchmark.h>

namespace {

using DGL::Color;
using DGL::NanoVG;

// Runs one scene per iteration on a single shared target. The buffer isn't cleared between frames,
// so each frame is drawn over the previous one.
void rysuj(benchmark::State& state, void (*scena)(NanoVG&)) {
    DGL::PixelBuffer obraz;
    obraz.resize(1760, 748);
    // Byte 3 of each pixel is its alpha. The four-pixel blends stop at the first group that isn't
    // opaque, and blending over an opaque pixel keeps it opaque, so this holds for later frames
    // too.
    for (size_t i = 3; i < obraz.rgba.size(); i += 4)
        obraz.rgba[i] = 255;
    NanoVG vg;
    vg.loadSharedResources();
    for (auto _ : state) {
        vg.beginFrame(obraz);
        scena(vg);
        vg.endFrame();
        benchmark::DoNotOptimize(obraz.rgba.data());
    }
    using C = benchmark::Counter;
    // The inverted rate is time / (iterations × 0.001): 100 frames in 0.5 s give 5 ms.
    state.counters["ms_na_klatke"] = C(0.001, C::kIsIterationInvariantRate | C::kInvert);
}

void ProstokatKryjacy(benchmark::State& state) {
    rysuj(state, [](NanoVG& vg) {
        vg.beginPath();
        vg.rect(0, 0, 1760, 748);
        vg.fillColor(Color(92, 52, 26));
        vg.fill();
    });
}

void ProstokatPolprzezroczysty(benchmark::State& state) {
    rysuj(state, [](NanoVG& vg) {
        vg.beginPath();
        vg.roundedRect(10, 10, 1740, 728, 12);
        // Alpha 200 makes the blend read the target, which a fully covered opaque fill needn't do.
        vg.fillColor(Color(28, 16, 8, 200));
        vg.fill();
    });
}

void ProstokatGradient(benchmark::State& state) {
    rysuj(state, [](NanoVG& vg) {
        vg.beginPath();
        vg.rect(0, 0, 1760, 748);
        // The gradient runs down y, so a row has one colour and Compositor::span can hand it to
        // fillSolid.
        vg.fillPaint(vg.linearGradient(0, 0, 0, 748, Color(92, 52, 26), Color(52, 28, 14)));
        vg.fill();
    });
}

void KrzyweCienkie(benchmark::State& state) {
    rysuj(state, [](NanoVG& vg) {
        vg.strokeColor(Color(0, 0, 0, 28));
        vg.strokeWidth(4.0f);
        // Curves 16 to 21 lie wholly below row 748: they cost path work but compose no pixels.
        for (int i = 0; i < 22; ++i) {
            const float c = float(48 * i);
            vg.beginPath();
            vg.moveTo(0.0f, c + 24.0f);
            vg.bezierTo(528.0f, c + 8.0f + float(12 * (i % 3)), 1056.0f, c + 40.0f - float(16 * (i % 2)),
                        1760.0f, c + 20.0f);
            vg.stroke();
        }
    });
}

void GalkiZGradientem(benchmark::State& state) {
    rysuj(state, [](NanoVG& vg) {
        for (int i = 0; i < 20; ++i) {
            const float cx = 80.0f + 84.0f * i, cy = 300.0f;
            vg.beginPath();
            // From 2.4 to 7.0 rad is about 264°, with the gap at the bottom.
            vg.arc(cx, cy, 46.0f, 2.4f, 7.0f, NanoVG::CW);
            vg.strokeWidth(8.0f);
            vg.strokeColor(Color(216, 180, 106));
            vg.stroke();
            vg.beginPath();
            vg.circle(cx, cy, 36.0f);
            vg.fillPaint(
                vg.radialGradient(cx - 10, cy - 12, 4, 40, Color(255, 250, 232), Color(200, 182, 138)));
            vg.fill();
        }
    });
}

void Napisy(benchmark::State& state) {
    rysuj(state, [](NanoVG& vg) {
        vg.fontFace(DGL::NANOVG_DEJAVU_SANS_TTF);
        vg.fillColor(Color(240, 228, 200));
        vg.textAlign(NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE);
        for (int i = 0; i < 80; ++i) {
            vg.fontSize(i % 2 ? 22.0f : 26.0f);
            // Eight columns by ten rows: i = 79 lands at x 1500, y 670, inside the target.
            vg.text(100.0f + 200.0f * (i % 8), 40.0f + 70.0f * (i / 8),
                    i % 3 ? "Obecność" : "Rozstrojenie 40");
        }
    });
}

// The unit affects the reported times only; ms_na_klatke is in milliseconds regardless.
BENCHMARK(ProstokatKryjacy)->Unit(benchmark::kMillisecond);
BENCHMARK(ProstokatPolprzezroczysty)->Unit(benchmark::kMillisecond);
BENCHMARK(ProstokatGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(KrzyweCienkie)->Unit(benchmark::kMillisecond);
BENCHMARK(GalkiZGradientem)->Unit(benchmark::kMillisecond);
BENCHMARK(Napisy)->Unit(benchmark::kMillisecond);

} // namespace
