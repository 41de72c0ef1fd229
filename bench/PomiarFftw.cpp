// The same reverb design built on FFTW, as a yardstick for the engine's cost: a 512-tap head convolved
// directly in single precision, then 512-tap partitions in a uniformly partitioned overlap-save with a
// frequency-domain delay line (FFT size 1024, block 512, double precision, zero latency), with FFTW's
// measured r2c/c2r plans writing split real/imaginary arrays and a multiply-accumulate over them written for
// speed, not for bits: this file alone is compiled for this machine's instruction set with fused
// multiply-adds and reassociation allowed (see CMakeLists.txt). Built only where FFTW (libfftw3-dev) is
// found.
//
// PoglosFftw and PoglosSplot run the same response (the church at 48 kHz: size 33 → 276 partitions,
// size 100 → 609; at 96 kHz size 100 → 1218) through one second of audio in 256-frame buffers, after the
// delay line has filled; cpu_s_per_s is CPU seconds per second of audio at that rate. Before the timing the
// two outputs are compared: roznica, the largest difference over the largest output, must stay below 1e−6
// (the outputs agree to the last bit of a float or nearly; a wrong slot or partition gives far more).
#include "Szum.hpp"
#include "reverb/OdpowiedzKoscielna.hpp"
#include "reverb/Splot.hpp"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t N = 1024, B = 512, BINY = 513, WIERSZ = 520; // a row padded to whole 64-byte lines

template <class T> struct PamiecFftw {
    T* p;
    explicit PamiecFftw(size_t n) : p(static_cast<T*>(fftw_malloc(n * sizeof(T)))) {
        std::fill(p, p + n, T{});
    }
    ~PamiecFftw() { fftw_free(p); }
    PamiecFftw(const PamiecFftw&) = delete;
    PamiecFftw& operator=(const PamiecFftw&) = delete;
};

// The yardstick's hot loops, each built for AVX-512, for AVX2 with FMA and for plain x86-64, picked at load
// time; the file is compiled with fused multiply-adds allowed.
#define TEMBRIO_KLONY __attribute__((target_clones("arch=skylake-avx512", "arch=haswell", "default")))

// Two dot products of 512 floats with the same window, in partial sums of 16 lanes.
TEMBRIO_KLONY void glowaFftw(const float* okno, const float* hL, const float* hR, float& sL, float& sR) {
    typedef float V __attribute__((vector_size(64)));
    V aL0{}, aL1{}, aR0{}, aR1{};
    for (int32_t j = 0; j < B; j += 32) {
        V x0, x1, l0, l1, r0, r1;
        std::memcpy(&x0, okno + j, 64);
        std::memcpy(&x1, okno + j + 16, 64);
        std::memcpy(&l0, hL + j, 64);
        std::memcpy(&l1, hL + j + 16, 64);
        std::memcpy(&r0, hR + j, 64);
        std::memcpy(&r1, hR + j + 16, 64);
        aL0 += l0 * x0;
        aL1 += l1 * x1;
        aR0 += r0 * x0;
        aR1 += r1 * x1;
    }
    const V aL = aL0 + aL1, aR = aR0 + aR1;
    sL = sR = 0.0f;
    for (int l = 0; l < 16; ++l) {
        sL += aL[l];
        sR += aR[l];
    }
}

// Both sides' sums over the P partitions in one pass over each slot (split complex, rows of WIERSZ).
TEMBRIO_KLONY void mnozFftw(double* __restrict sumy, const double* __restrict widma,
                            const double* __restrict linia, int32_t P, int32_t slot) {
    double* __restrict sLr = sumy;
    double* __restrict sLi = sumy + WIERSZ;
    double* __restrict sRr = sumy + 2 * WIERSZ;
    double* __restrict sRi = sumy + 3 * WIERSZ;
    std::fill(sLr, sLr + 4 * WIERSZ, 0.0);
    for (int32_t p = 0; p < P; ++p) {
        const double* __restrict H = widma + size_t(p) * 4 * WIERSZ;
        const double* __restrict x = linia + size_t(slot) * 2 * WIERSZ;
        for (int32_t k = 0; k < BINY; ++k) {
            const double xr = x[k], xi = x[WIERSZ + k];
            const double lr = H[k], li = H[WIERSZ + k], rr = H[2 * WIERSZ + k], ri = H[3 * WIERSZ + k];
            sLr[k] += lr * xr - li * xi;
            sLi[k] += lr * xi + li * xr;
            sRr[k] += rr * xr - ri * xi;
            sRi[k] += rr * xi + ri * xr;
        }
        if (++slot == P) slot = 0;
    }
}

class SplotFftw {
  public:
    SplotFftw(const float* lewa, const float* prawa, size_t a, double fs)
        : P_(a <= static_cast<size_t>(N) ? 1 : static_cast<int32_t>((a - 1) / B)), ramka_(N), czas_(N),
          widma_(static_cast<size_t>(P_) * 4 * WIERSZ), linia_(static_cast<size_t>(P_) * 2 * WIERSZ),
          sumy_(4 * WIERSZ), historia_(2 * B) {
        fftw_iodim wymiar{N, 1, 1};
        naprzod_ = fftw_plan_guru_split_dft_r2c(1, &wymiar, 0, nullptr, czas_.p, linia_.p, linia_.p + WIERSZ,
                                                FFTW_MEASURE);
        wstecz_ = fftw_plan_guru_split_dft_c2r(1, &wymiar, 0, nullptr, sumy_.p, sumy_.p + WIERSZ, czas_.p,
                                               FFTW_MEASURE);
        // Same level rule as the engine: RMS brought to −58 dB, scaled for the rate.
        double E = 0.0;
        for (size_t i = 0; i < a; ++i)
            E += double(lewa[i]) * lewa[i] + double(prawa[i]) * prawa[i];
        const double m = a < 1 ? 0.0 : E * 0.5 / double(a);
        const double J =
            (44100.0 / fs) * ((a < 1 || m < 1.5625e-8) ? 8000.0 : 1.0 / std::sqrt(m)) * 0.0012589254117941662;
        // The head reversed, so that it is a plain dot product with the window of the history.
        for (size_t i = 0; i < std::min<size_t>(a, B); ++i) {
            glowaL_[B - 1 - i] = float(lewa[i] * J);
            glowaR_[B - 1 - i] = float(prawa[i] * J);
        }
        const float* strony[2] = {lewa, prawa};
        for (int s = 0; s < 2; ++s)
            for (int32_t p = 0; p < P_; ++p) {
                std::fill(czas_.p, czas_.p + N, 0.0);
                for (size_t k = 0; k < B && B * (size_t(p) + 1) + k < a; ++k)
                    czas_.p[k] = strony[s][B * (size_t(p) + 1) + k] * J;
                double* H = widma_.p + (size_t(p) * 4 + 2 * s) * WIERSZ;
                fftw_execute_split_dft_r2c(naprzod_, czas_.p, H, H + WIERSZ);
            }
        std::fill(linia_.p, linia_.p + size_t(P_) * 2 * WIERSZ, 0.0);
    }
    ~SplotFftw() {
        fftw_destroy_plan(naprzod_);
        fftw_destroy_plan(wstecz_);
    }

    void przetworz(float* L, float* R, uint32_t n, float wysylka) {
        for (uint32_t i = 0; i < n; ++i) {
            const float x = 0.5f * wysylka * (L[i] + R[i]);
            ramka_.p[B + pozycja_] = x;
            // The history twice over, so the last 512 sends are always contiguous.
            historia_.p[pozycja_] = historia_.p[pozycja_ + B] = x;
            float sL, sR;
            glowaFftw(historia_.p + pozycja_ + 1, glowaL_, glowaR_, sL, sR);
            L[i] += wyjscieL_[pozycja_] + sL;
            R[i] += wyjscieR_[pozycja_] + sR;
            if (++pozycja_ == B) {
                pozycja_ = 0;
                krokBlokowy();
            }
        }
    }

  private:
    void krokBlokowy() {
        slot_ = (slot_ + P_ - 1) % P_;
        double* X = linia_.p + size_t(slot_) * 2 * WIERSZ;
        fftw_execute_split_dft_r2c(naprzod_, ramka_.p, X, X + WIERSZ);
        std::memmove(ramka_.p, ramka_.p + B, sizeof(double) * B);
        mnozFftw(sumy_.p, widma_.p, linia_.p, P_, slot_);
        float* wyjscia[2] = {wyjscieL_, wyjscieR_};
        for (int st = 0; st < 2; ++st) {
            fftw_execute_split_dft_c2r(wstecz_, sumy_.p + 2 * st * WIERSZ, sumy_.p + (2 * st + 1) * WIERSZ,
                                       czas_.p);
            for (int32_t e = 0; e < B; ++e)
                wyjscia[st][e] = float(czas_.p[B + e] * (1.0 / N));
        }
    }

    int32_t P_;
    PamiecFftw<double> ramka_, czas_, widma_, linia_, sumy_;
    PamiecFftw<float> historia_;
    fftw_plan naprzod_, wstecz_;
    alignas(64) float glowaL_[B] = {};
    alignas(64) float glowaR_[B] = {};
    alignas(64) float wyjscieL_[B] = {};
    alignas(64) float wyjscieR_[B] = {};
    int32_t pozycja_ = 0, slot_ = 0;
};

// Runs `s` over `sekundy` of noise at `fs` in 256-frame buffers.
template <class Poglos>
void przepusc(Poglos& s, double fs, double sekundy, std::vector<float>& L, std::vector<float>& R) {
    const size_t n = size_t(fs * sekundy);
    L = szum(n, 3);
    R = szum(n, 4);
    for (size_t i = 0; i < n; i += 256)
        s.przetworz(L.data() + i, R.data() + i, uint32_t(std::min<size_t>(256, n - i)), 0.528f);
}

// Arguments: church size, rate; the second template argument says which engine is timed.
template <bool fftw> void Poglos(benchmark::State& state) {
    const double fs = double(state.range(1));
    std::vector<float> lewa, prawa;
    obliczOdpowiedzKoscielna(float(state.range(0)), fs, lewa, prawa);
    SplotFftw f(lewa.data(), prawa.data(), lewa.size(), fs);
    auto s = std::make_unique<Splot>();
    s->przygotuj(lewa.data(), prawa.data(), lewa.size(), 1.0, fs);
    state.counters["P"] = s->liczbaPartycji();
    // Long enough for every slot of the delay line to hold a spectrum of noise; both outputs compared.
    const double rozbieg = (s->liczbaPartycji() + 2) * double(B) / fs;
    std::vector<float> Lf, Rf, Ls, Rs;
    przepusc(f, fs, rozbieg, Lf, Rf);
    przepusc(*s, fs, rozbieg, Ls, Rs);
    double roznica = 0.0, szczyt = 0.0;
    for (size_t i = 0; i < Lf.size(); ++i) {
        roznica = std::max({roznica, double(std::fabs(Lf[i] - Ls[i])), double(std::fabs(Rf[i] - Rs[i]))});
        szczyt = std::max({szczyt, double(std::fabs(Ls[i])), double(std::fabs(Rs[i]))});
    }
    state.counters["roznica"] = roznica / szczyt;
    if (!(roznica / szczyt < 1e-6)) {
        state.SkipWithError("wyniki rozne");
        return;
    }
    const size_t n = size_t(fs);
    const std::vector<float> wejL = szum(n, 5), wejR = szum(n, 6);
    std::vector<float> L(n), R(n);
    for (auto _ : state) {
        L = wejL;
        R = wejR;
        for (size_t i = 0; i < n; i += 256) {
            const uint32_t m = uint32_t(std::min<size_t>(256, n - i));
            if constexpr (fftw)
                f.przetworz(L.data() + i, R.data() + i, m, 0.528f);
            else
                s->przetworz(L.data() + i, R.data() + i, m, 0.528f);
        }
        benchmark::DoNotOptimize(L.data());
        benchmark::DoNotOptimize(R.data());
    }
    state.counters["cpu_s_per_s"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PoglosFftw(benchmark::State& state) {
    Poglos<true>(state);
}
void PoglosSplot(benchmark::State& state) {
    Poglos<false>(state);
}
// Each response through both engines in turn.
#define TEMBRIO_OBA(wielkosc, fs)                                                                            \
    BENCHMARK(PoglosFftw)                                                                                    \
        ->ArgNames({"wielkosc", "fs"})                                                                       \
        ->Args({wielkosc, fs})                                                                               \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK(PoglosSplot)->ArgNames({"wielkosc", "fs"})->Args({wielkosc, fs})->Unit(benchmark::kMillisecond)
TEMBRIO_OBA(33, 48000);
TEMBRIO_OBA(100, 48000);
TEMBRIO_OBA(100, 96000);

} // namespace
