// The reverb's spectral multiply-accumulate alone, bin-blocked (the engine's) against the layout it replaced
// (per partition: left re, left im, right re, right im, each 520 doubles; per slot re, im; partitions summed
// four at a time through sums kept in memory), on the same spectra in one run. One iteration is one block
// step's sums of P partitions; cpu_s_per_s is its CPU time over the 512 frames' duration at 48 kHz. Before
// the timing both kernels' sums are compared bit for bit.
//   P: 276 (church, default size, 48 kHz), 609 (size 100, 48 kHz), 1218 (size 100, 96 kHz)
//   uklad: 0 the replaced layout, 1 bin-blocked; wektory: 0 plain C++, 1 SSE2, 2 AVX, 3 AVX-512F
#include "reverb/JadraSplotu.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#pragma GCC diagnostic ignored "-Wpsabi" // vector helpers are always inlined; no vector crosses a call

namespace {

constexpr int32_t S = jadra::WIERSZ;
constexpr int32_t BINY = jadra::B + 1;

using jadra::Tablica;

// The replaced kernel, as it ran in the engine: the sums of four partitions at a time in registers, loaded
// and stored between groups; 24 streams per group.
template <int W> struct Wektor { typedef double V __attribute__((vector_size(sizeof(double) * W))); };
template <int W> using Vd = typename Wektor<W>::V;

template <class V> inline __attribute__((always_inline)) V wczytaj(const double* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof(V));
    return v;
}
template <class V> inline __attribute__((always_inline)) void zapisz(double* p, const V& v) {
    __builtin_memcpy(p, &v, sizeof(V));
}

template <int W, int T, bool pierwszy>
inline __attribute__((always_inline)) void staryKafel(double* sumy, const double* const* H,
                                                      const double* const* X) {
    using V = Vd<W>;
    double *sLr = sumy, *sLi = sumy + S, *sRr = sumy + 2 * S, *sRi = sumy + 3 * S;
    for (int32_t k = 0; k < S; k += W) {
        V aLr = {}, aLi = {}, aRr = {}, aRi = {};
        if constexpr (!pierwszy) {
            aLr = wczytaj<V>(sLr + k);
            aLi = wczytaj<V>(sLi + k);
            aRr = wczytaj<V>(sRr + k);
            aRi = wczytaj<V>(sRi + k);
        }
#pragma GCC unroll 8
        for (int t = 0; t < T; ++t) {
            const V xr = wczytaj<V>(X[t] + k), xi = wczytaj<V>(X[t] + S + k);
            const V lr = wczytaj<V>(H[t] + k), li = wczytaj<V>(H[t] + S + k);
            const V rr = wczytaj<V>(H[t] + 2 * S + k), ri = wczytaj<V>(H[t] + 3 * S + k);
            aLr = aLr + (lr * xr - li * xi);
            aLi = aLi + (lr * xi + li * xr);
            aRr = aRr + (rr * xr - ri * xi);
            aRi = aRi + (rr * xi + ri * xr);
        }
        zapisz(sLr + k, aLr);
        zapisz(sLi + k, aLi);
        zapisz(sRr + k, aRr);
        zapisz(sRi + k, aRi);
    }
}

// `pary`: (partition, slot) pairs, ascending.
template <int W>
inline __attribute__((always_inline)) void staryMnoz(double* sumy, const double* widma, const double* linia,
                                                     const int32_t* pary, int32_t ile) {
    constexpr int T = 4;
    const double* H[T];
    const double* X[T];
    int32_t n = 0;
    for (; n + T <= ile; n += T) {
        for (int t = 0; t < T; ++t) {
            H[t] = widma + static_cast<size_t>(pary[2 * (n + t)]) * 4 * S;
            X[t] = linia + static_cast<size_t>(pary[2 * (n + t) + 1]) * 2 * S;
        }
        if (n == 0)
            staryKafel<W, T, true>(sumy, H, X);
        else
            staryKafel<W, T, false>(sumy, H, X);
    }
    for (; n < ile; ++n) {
        H[0] = widma + static_cast<size_t>(pary[2 * n]) * 4 * S;
        X[0] = linia + static_cast<size_t>(pary[2 * n + 1]) * 2 * S;
        if (n == 0)
            staryKafel<W, 1, true>(sumy, H, X);
        else
            staryKafel<W, 1, false>(sumy, H, X);
    }
}

using StaryMnoz = void (*)(double*, const double*, const double*, const int32_t*, int32_t);
void staryProsty(double* s, const double* h, const double* x, const int32_t* p, int32_t ile) {
    staryMnoz<1>(s, h, x, p, ile);
}
#ifdef __x86_64__
void staryMnozSse2(double* s, const double* h, const double* x, const int32_t* p, int32_t ile) {
    staryMnoz<2>(s, h, x, p, ile);
}
__attribute__((target("avx"))) void staryMnozAvx(double* s, const double* h, const double* x,
                                                 const int32_t* p, int32_t ile) {
    staryMnoz<4>(s, h, x, p, ile);
}
__attribute__((target("avx512f"))) void staryMnozAvx512(double* s, const double* h, const double* x,
                                                        const int32_t* p, int32_t ile) {
    staryMnoz<8>(s, h, x, p, ile);
}
constexpr StaryMnoz stare[] = {staryProsty, staryMnozSse2, staryMnozAvx, staryMnozAvx512};
#elif defined(__aarch64__)
void staryMnozNeon(double* s, const double* h, const double* x, const int32_t* p, int32_t ile) {
    staryMnoz<2>(s, h, x, p, ile);
}
constexpr StaryMnoz stare[] = {staryProsty, staryMnozNeon};
#else
constexpr StaryMnoz stare[] = {staryProsty};
#endif

// P random partition spectra and P random delay-line spectra (no silent slot), in both layouts.
struct Dane {
    int32_t P;
    Tablica widmaStare, liniaStara, widmaNowe, liniaNowa;
    std::vector<int32_t> pary;
    std::vector<jadra::Odcinek> odcinki;
    int32_t ileOdcinkow = 0;

    Dane(int32_t P_, int32_t K, int32_t pozycja) : P(P_) {
        const jadra::Uklad uH{K, 2, P}, uX{K, 1, P};
        widmaStare.assign(static_cast<size_t>(P) * 4 * S, 0.0);
        liniaStara.assign(static_cast<size_t>(P) * 2 * S, 0.0);
        widmaNowe.assign(uH.rozmiar(), 0.0);
        liniaNowa.assign(uX.rozmiar(), 0.0);
        std::mt19937 gen(static_cast<uint32_t>(P));
        std::uniform_real_distribution<double> rozklad(-1.0, 1.0);
        auto wstaw = [](double* stary, double* nowy, const jadra::Uklad& u, int32_t e, int32_t c, int32_t k,
                        double re, double im) {
            stary[k] = re;
            stary[S + k] = im;
            const size_t i = k < jadra::B
                                 ? u.bloki(e, c) + static_cast<size_t>(k / u.K) * u.krokBloku() + k % u.K
                                 : u.ostatni(e, c);
            const size_t krok = k < jadra::B ? static_cast<size_t>(u.K) : 1;
            nowy[i] = re;
            nowy[i + krok] = im;
        };
        for (int32_t p = 0; p < P; ++p)
            for (int32_t k = 0; k < BINY; ++k) {
                for (int32_t c = 0; c < 2; ++c)
                    wstaw(widmaStare.data() + (static_cast<size_t>(p) * 4 + 2 * c) * S, widmaNowe.data(), uH,
                          p, c, k, rozklad(gen), rozklad(gen));
                wstaw(liniaStara.data() + static_cast<size_t>(p) * 2 * S, liniaNowa.data(), uX, p, 0, k,
                      rozklad(gen), rozklad(gen));
            }
        for (int32_t p = 0; p < P; ++p) {
            pary.push_back(p);
            pary.push_back((pozycja + p) % P);
        }
        // The slots from the position to the end, then from 0.
        odcinki.push_back({0, pozycja, P - pozycja});
        if (pozycja > 0) odcinki.push_back({P - pozycja, 0, pozycja});
        ileOdcinkow = static_cast<int32_t>(odcinki.size());
    }
};

void JadroSplotu(benchmark::State& state) {
    const int32_t P = static_cast<int32_t>(state.range(0));
    const bool blokowy = state.range(1) != 0;
    const int poziom = static_cast<int>(state.range(2));
    if (poziom > jadra::dostepny()) {
        state.SkipWithError("brak tych instrukcji");
        return;
    }
    const jadra::Zestaw& z = jadra::zestaw(poziom);
    auto d = std::make_unique<Dane>(P, z.K, P / 3);
    alignas(64) static double sumyStare[4 * S], sumyNowe[4 * S];
    std::memset(sumyStare, 0xff, sizeof sumyStare);
    std::memset(sumyNowe, 0xfe, sizeof sumyNowe);
    stare[poziom](sumyStare, d->widmaStare.data(), d->liniaStara.data(), d->pary.data(), P);
    z.mnozWidma(sumyNowe, d->widmaNowe.data(), d->liniaNowa.data(), P, d->odcinki.data(), d->ileOdcinkow);
    for (int32_t r = 0; r < 4; ++r)
        if (std::memcmp(sumyStare + r * S, sumyNowe + r * S, sizeof(double) * BINY) != 0) {
            state.SkipWithError("sumy rozne");
            return;
        }
    for (auto _ : state) {
        if (blokowy)
            z.mnozWidma(sumyNowe, d->widmaNowe.data(), d->liniaNowa.data(), P, d->odcinki.data(),
                        d->ileOdcinkow);
        else
            stare[poziom](sumyStare, d->widmaStare.data(), d->liniaStara.data(), d->pary.data(), P);
        benchmark::ClobberMemory();
    }
    state.counters["MB"] = static_cast<double>(P) * BINY * 6 * sizeof(double) / 1e6;
    state.counters["cpu_s_per_s"] = benchmark::Counter(
        512.0 / 48000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(JadroSplotu)
    ->ArgNames({"P", "uklad", "wektory"})
    ->ArgsProduct({{276, 609, 1218}, {0, 1}, {3}})
    ->ArgsProduct({{609}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
