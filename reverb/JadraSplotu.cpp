#include "JadraSplotu.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

// The vector sets are builds of the same template code: SSE2 (every x86-64), AVX and AVX-512F on x86-64, NEON
// (Advanced SIMD, every aarch64 processor) on 64-bit ARM. Every lane performs the same IEEE operations in the
// same order as the plain per-sample formulas (no fused multiply-adds anywhere: the build forbids contraction,
// which GCC would otherwise do by default on aarch64), so all sets give the same bits; they differ only in how
// many outputs, bins or butterflies one instruction carries. The plain set runs the FFT and the head on the
// narrowest generic vectors (GCC and clang lower them on any target) and the spectral sums in scalar C++.

#pragma GCC diagnostic ignored "-Wpsabi" // vector helpers are always inlined; no vector crosses a call

#if defined(__x86_64__) && !defined(TEMBRIO_JADRO_PRZENOSNE)
#define TEMBRIO_WEKTORY_X86 1
#endif
#if defined(__aarch64__) && !defined(TEMBRIO_JADRO_PRZENOSNE)
#define TEMBRIO_WEKTORY_NEON 1
#include <arm_neon.h>
#endif

namespace jadra {
namespace {

template <class T, int W> struct Wektor { typedef T V __attribute__((vector_size(sizeof(T) * W))); };

template <class V, class T> inline __attribute__((always_inline)) V wczytaj(const T* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof(V));
    return v;
}
template <class V, class T> inline __attribute__((always_inline)) void zapisz(T* p, const V& v) {
    __builtin_memcpy(p, &v, sizeof(V));
}

template <int W> using Vd = typename Wektor<double, W>::V;

constexpr long long odwrocBity(long long x, int bity) {
    long long r = 0;
    for (int b = 0; b < bity; ++b)
        r |= ((x >> b) & 1) << (bity - 1 - b);
    return r;
}
constexpr int bityIndeksu(int x) {
    return x <= 1 ? 0 : 1 + bityIndeksu(x / 2);
}

// Lane permutation that reverses the bits of the lane index (constant indices: GCC and clang alike).
template <int W, size_t... t>
inline __attribute__((always_inline)) Vd<W> odwrocPasy(const Vd<W>& v, std::index_sequence<t...>) {
    return __builtin_shufflevector(
        v, v, static_cast<int>(odwrocBity(static_cast<long long>(t), bityIndeksu(W)))...);
}

// One step of a W×W transpose: rows j and j + d (j mod 2d < d) swap their off-diagonal d×d blocks.
constexpr long long indeksTranspozycji(int W, int d, bool drugi, int t) {
    return (t % (2 * d)) < d ? (drugi ? t + d : t) : (drugi ? W + t : W + t - d);
}
template <int W, int d, bool drugi, size_t... t>
inline __attribute__((always_inline)) Vd<W> przestaw(const Vd<W>& a, const Vd<W>& b,
                                                     std::index_sequence<t...>) {
    return __builtin_shufflevector(a, b,
                                   static_cast<int>(indeksTranspozycji(W, d, drugi, static_cast<int>(t)))...);
}
template <int W, int d> inline __attribute__((always_inline)) void transponuj(Vd<W>* X) {
    if constexpr (d >= 1) {
#pragma GCC unroll 8
        for (int q = 0; q < W / 2; ++q) {
            const int j = q / d * 2 * d + q % d;
            const Vd<W> a = przestaw<W, d, false>(X[j], X[j + d], std::make_index_sequence<W>{});
            const Vd<W> b = przestaw<W, d, true>(X[j], X[j + d], std::make_index_sequence<W>{});
            X[j] = a;
            X[j + d] = b;
        }
        transponuj<W, d / 2>(X);
    }
}

// The FFT's twiddles laid out per stage (stage of half h at h … 2h−1, taken from c[k] = cos(2πk/1024) and
// s[k] = −sin(2πk/1024), s[0] = −0.0) and the 10-bit index reversal: the same for every engine, computed
// once, on first use (the first preparation), in static storage.
struct TabliceFft {
    alignas(64) double czynnikRe[N];
    alignas(64) double czynnikIm[N];
    int32_t odwrot[N];

    TabliceFft() {
        double c[B], s[B];
        c[0] = 1.0;
        s[0] = -0.0;
        for (int32_t k = 1; k < B; ++k) {
            c[k] = std::cos(k * 0.0061359231515425647);
            s[k] = -std::sin(k * 0.0061359231515425647);
        }
        for (int32_t i = 0; i < N; ++i) {
            int32_t r = 0;
            for (int32_t b = 0; b < 10; ++b)
                r |= ((i >> b) & 1) << (9 - b);
            odwrot[i] = r;
        }
        czynnikRe[0] = czynnikIm[0] = 0.0;
        for (int32_t h = 1; h < N; h *= 2) {
            for (int32_t k = 0; k < h; ++k) {
                czynnikRe[h + k] = c[k * (B / h)];
                czynnikIm[h + k] = s[k * (B / h)];
            }
        }
    }
};

const TabliceFft& tablice() {
    static const TabliceFft t;
    return t;
}

// Radix-2 decimation-in-time FFT of size 1024: the butterflies of the in-place algorithm (bit-reversal
// swaps, then stages of half h = 1 … 512, t = w × x[b], x[b] = x[a] − t, x[a] = x[a] + t), each with the
// same operands and twiddle, only in another memory layout. Element i lives at row i mod R, lane i / R
// (R = 1024 / W) while the stages h < R pair rows in whole vectors with one twiddle for all lanes; the
// last log2(W) stages pair lanes, so each block of W rows is transposed in registers and finished there.
// Forward: real input (imaginary parts +0), bins 0 … 512 to `cel` in blocks of K. Inverse: the real parts
// of outputs 512 … 1023 to wy.
template <int W, bool odwrotna, int K>
inline __attribute__((always_inline)) void fft(const double* weRe, const double* weIm, double* tRe,
                                               double* tIm, const CelWidma* cel, double* wy) {
    static_assert(K % W == 0, "a vector of bins lies in one block");
    using V = Vd<W>;
    constexpr int32_t R = N / W;
    const TabliceFft& t = tablice();
    const double* wRe = t.czynnikRe;
    const double* wIm = t.czynnikIm;
    // The inverse uses the conjugate twiddle: (−s) × x, negating s first is exact.
    constexpr double znak = odwrotna ? -1.0 : 1.0;
    // Row r, lane l holds input element rev(l·R + r) = rev(r) + rev_W(l): W neighbours, lanes permuted.
    for (int32_t r = 0; r < R; ++r) {
        const int32_t baza = t.odwrot[r];
        zapisz(tRe + r * W, odwrocPasy<W>(wczytaj<V>(weRe + baza), std::make_index_sequence<W>{}));
        zapisz(tIm + r * W,
               odwrotna ? odwrocPasy<W>(wczytaj<V>(weIm + baza), std::make_index_sequence<W>{}) : V{});
    }
    for (int32_t h = 1; h < R; h *= 2) {
        for (int32_t g = 0; g < R; g += 2 * h) {
            for (int32_t k = 0; k < h; ++k) {
                const double wr = wRe[h + k];
                const double wi = znak * wIm[h + k];
                double *ar = tRe + (g + k) * W, *ai = tIm + (g + k) * W, *br = ar + h * W, *bi = ai + h * W;
                const V xr = wczytaj<V>(br), xi = wczytaj<V>(bi);
                const V tr = wr * xr - wi * xi;
                const V ti = wr * xi + wi * xr;
                const V yr = wczytaj<V>(ar), yi = wczytaj<V>(ai);
                zapisz(br, yr - tr);
                zapisz(bi, yi - ti);
                zapisz(ar, yr + tr);
                zapisz(ai, yi + ti);
            }
        }
    }
    for (int32_t r0 = 0; r0 < R; r0 += W) {
        V Yr[W], Yi[W];
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j) {
            Yr[j] = wczytaj<V>(tRe + (r0 + j) * W);
            Yi[j] = wczytaj<V>(tIm + (r0 + j) * W);
        }
        transponuj<W, W / 2>(Yr);
        transponuj<W, W / 2>(Yi); // Y[l] lane j = element l·R + r0 + j
#pragma GCC unroll 8
        for (int m = 1; m < W; m *= 2) {
            const int32_t h = m * R;
            const bool tylkoRe = odwrotna && 2 * m == W; // the inverse's last stage: upper real parts only
#pragma GCC unroll 8
            for (int q = 0; q < W / 2; ++q) {
                const int l = q / m * 2 * m + q % m; // lanes l and l + m pair up
                const int32_t k = q % m * R + r0;
                const V wr = wczytaj<V>(wRe + h + k);
                const V wi = znak * wczytaj<V>(wIm + h + k);
                const V tr = wr * Yr[l + m] - wi * Yi[l + m];
                if (tylkoRe) {
                    Yr[l + m] = Yr[l] - tr;
                    continue;
                }
                const V ti = wr * Yi[l + m] + wi * Yr[l + m];
                Yr[l + m] = Yr[l] - tr;
                Yi[l + m] = Yi[l] - ti;
                Yr[l] = Yr[l] + tr;
                Yi[l] = Yi[l] + ti;
            }
        }
#pragma GCC unroll 8
        for (int l = 0; l < W; ++l) {
            if constexpr (odwrotna) {
                if (l >= W / 2) zapisz(wy + (l - W / 2) * R + r0, Yr[l]);
            } else if (l < W / 2) {
                const int32_t k = l * R + r0; // a multiple of W: its W bins lie in one block
                double* re = cel->bloki + static_cast<size_t>(k / K) * cel->krokBloku + k % K;
                zapisz(re, Yr[l]);
                zapisz(re + K, Yi[l]);
            }
        }
        if (!odwrotna && r0 == 0) { // bin 512
            cel->ostatni[0] = Yr[W / 2][0];
            cel->ostatni[1] = Yi[W / 2][0];
        }
    }
}

// How far ahead of the sums the slots are fetched into the cache (the partition spectra, twice as dense,
// twice as far). The processor's own prefetcher alone leaves the sums 8–24 % slower (measured with the
// AVX-512, AVX and SSE2 sets; 2, 4 and 8 KiB tried).
constexpr int32_t WYPRZEDZENIE = 4096;

// Spectral sums of one block of K bins (M vectors of W, or scalars with V = double), both sides in one pass:
// the sums stay in registers while the runs' partitions are walked in ascending order; h walks the partition
// spectra (4K doubles each) and x the slots (2K doubles each) of this block. The sums start from +0, so the
// first product is added to +0 exactly as in the plain formula.
template <class V, int W, int K, bool zWyprzedzeniem>
inline __attribute__((always_inline)) void sumujBlok(double* sumy, int32_t k0, const double* H,
                                                     const double* X, const Odcinek* odcinki,
                                                     int32_t ileOdcinkow) {
    constexpr int M = K / W;
    V aLr[M], aLi[M], aRr[M], aRi[M];
#pragma GCC unroll 8
    for (int m = 0; m < M; ++m)
        aLr[m] = aLi[m] = aRr[m] = aRi[m] = V{};
    for (int32_t o = 0; o < ileOdcinkow; ++o) {
        const double* h = H + static_cast<size_t>(odcinki[o].p) * 4 * K;
        const double* x = X + static_cast<size_t>(odcinki[o].slot) * 2 * K;
        for (int32_t n = odcinki[o].ile; n > 0; --n, h += 4 * K, x += 2 * K) {
            if constexpr (zWyprzedzeniem) {
#pragma GCC unroll 16
                for (int32_t q = 0; q < 4 * K * 8; q += 64)
                    __builtin_prefetch(reinterpret_cast<const char*>(h) + 2 * WYPRZEDZENIE + q);
#pragma GCC unroll 16
                for (int32_t q = 0; q < 2 * K * 8; q += 64)
                    __builtin_prefetch(reinterpret_cast<const char*>(x) + WYPRZEDZENIE + q);
            }
#pragma GCC unroll 8
            for (int m = 0; m < M; ++m) {
                const V xr = wczytaj<V>(x + m * W), xi = wczytaj<V>(x + K + m * W);
                const V lr = wczytaj<V>(h + m * W), li = wczytaj<V>(h + K + m * W);
                const V rr = wczytaj<V>(h + 2 * K + m * W), ri = wczytaj<V>(h + 3 * K + m * W);
                aLr[m] = aLr[m] + (lr * xr - li * xi);
                aLi[m] = aLi[m] + (lr * xi + li * xr);
                aRr[m] = aRr[m] + (rr * xr - ri * xi);
                aRi[m] = aRi[m] + (rr * xi + ri * xr);
            }
        }
    }
#pragma GCC unroll 8
    for (int m = 0; m < M; ++m) {
        zapisz(sumy + k0 + m * W, aLr[m]);
        zapisz(sumy + WIERSZ + k0 + m * W, aLi[m]);
        zapisz(sumy + 2 * WIERSZ + k0 + m * W, aRr[m]);
        zapisz(sumy + 3 * WIERSZ + k0 + m * W, aRi[m]);
    }
}

// Every block of bins 0 … 511 (V of W doubles, K bins a block), then bin 512 in scalars.
template <class V, int W, int K>
inline __attribute__((always_inline)) void mnozWidma(double* sumy, const double* widma, const double* linia,
                                                     int32_t P, const Odcinek* odcinki, int32_t ile) {
    const Uklad uH{K, 2, P}, uX{K, 1, P};
    for (int32_t b = 0; b < B / K; ++b)
        sumujBlok<V, W, K, true>(sumy, b * K, widma + static_cast<size_t>(b) * uH.krokBloku(),
                                 linia + static_cast<size_t>(b) * uX.krokBloku(), odcinki, ile);
    sumujBlok<double, 1, 1, false>(sumy, B, widma + uH.ostatni(0, 0), linia + uX.ostatni(0, 0), odcinki, ile);
}

template <int W>
inline __attribute__((always_inline)) void skaluj(const float* z, size_t ile, double J, double* wy) {
    using Vf = typename Wektor<float, W>::V;
    size_t k = 0;
    for (; k + W <= ile; k += W)
        zapisz(wy + k, __builtin_convertvector(wczytaj<Vf>(z + k), Vd<W>) * J);
    for (; k < ile; ++k)
        wy[k] = z[k] * J;
    for (; k % W != 0; ++k)
        wy[k] = 0.0;
    for (; k < static_cast<size_t>(N); k += W)
        zapisz(wy + k, Vd<W>{});
}

// Each output accumulates in its own lane; four vectors of outputs share every tap's load.
template <int W>
inline __attribute__((always_inline)) void glowa(const float* x, const float* hL, const float* hR, float* sL,
                                                 float* sR, int32_t m) {
    using V = typename Wektor<float, W>::V;
    constexpr int32_t U = 4;
    int32_t o = 0;
    for (; o + U * W <= m; o += U * W) {
        V aL[U] = {}, aR[U] = {};
        const float* xo = x + o;
        for (int32_t j = 0; j < B; ++j) {
#pragma GCC unroll 4
            for (int32_t u = 0; u < U; ++u) {
                const V v = wczytaj<V>(xo + u * W - j);
                aL[u] = aL[u] + hL[j] * v;
                aR[u] = aR[u] + hR[j] * v;
            }
        }
#pragma GCC unroll 4
        for (int32_t u = 0; u < U; ++u) {
            zapisz(sL + o + u * W, aL[u]);
            zapisz(sR + o + u * W, aR[u]);
        }
    }
    for (; o < m; o += W) {
        V aL = {}, aR = {};
        const float* xo = x + o;
        for (int32_t j = 0; j < B; ++j) {
            const V v = wczytaj<V>(xo - j);
            aL = aL + hL[j] * v;
            aR = aR + hR[j] * v;
        }
        zapisz(sL + o, aL);
        zapisz(sR + o, aR);
    }
}

// One set: vectors of W doubles (2W floats in the head), blocks of K bins. `Sumy` is the type the spectral
// sums run on: double in the plain set, the W-double vector elsewhere. The functions take the target
// attribute of the set they are instantiated in.
#define TEMBRIO_ZESTAW(nazwaZestawu, atrybut, W, K, Sumy, WS)                                                \
    constexpr int32_t bloki##nazwaZestawu = K;                                                               \
    atrybut void naprzod##nazwaZestawu(const double* we, double* tRe, double* tIm, const CelWidma& cel) {    \
        fft<W, false, K>(we, nullptr, tRe, tIm, &cel, nullptr);                                              \
    }                                                                                                        \
    atrybut void wstecz##nazwaZestawu(const double* weRe, const double* weIm, double* tRe, double* tIm,      \
                                      double* wy) {                                                          \
        fft<W, true, K>(weRe, weIm, tRe, tIm, nullptr, wy);                                                  \
    }                                                                                                        \
    atrybut void mnoz##nazwaZestawu(double* s, const double* h, const double* x, int32_t P,                  \
                                    const Odcinek* o, int32_t ile) {                                         \
        mnozWidma<Sumy, WS, K>(s, h, x, P, o, ile);                                                          \
    }                                                                                                        \
    atrybut void glowa##nazwaZestawu(const float* x, const float* hL, const float* hR, float* sL, float* sR, \
                                     int32_t m) {                                                            \
        glowa<2 * W>(x, hL, hR, sL, sR, m);                                                                  \
    }                                                                                                        \
    atrybut void skaluj##nazwaZestawu(const float* z, size_t n, double J, double* wy) {                      \
        skaluj<W>(z, n, J, wy);                                                                              \
    }

TEMBRIO_ZESTAW(Proste, , 2, 4, double, 1)
#ifdef TEMBRIO_WEKTORY_X86
TEMBRIO_ZESTAW(Sse2, , 2, 4, Vd<2>, 2)
TEMBRIO_ZESTAW(Avx, __attribute__((target("avx"))), 4, 8, Vd<4>, 4)
TEMBRIO_ZESTAW(Avx512, __attribute__((target("avx512f"))), 8, 16, Vd<8>, 8)
#endif
#ifdef TEMBRIO_WEKTORY_NEON
// The sums on NEON's two-double registers, blocks of 4 bins: with 8 bins GCC keeps part of the 16 sums on the
// stack inside the loop (a sixth more instructions executed, counted under qemu); with 4, the 8 sums and every
// operand stay in registers, and the sums execute 2.2 times fewer instructions than the plain set's.
TEMBRIO_ZESTAW(Neon, , 2, 4, float64x2_t, 2)
#endif
#undef TEMBRIO_ZESTAW

#define TEMBRIO_WPIS(nazwa, opis)                                                                            \
    { opis, bloki##nazwa, naprzod##nazwa, wstecz##nazwa, mnoz##nazwa, glowa##nazwa, skaluj##nazwa }

constexpr Zestaw zestawy[] = {
    TEMBRIO_WPIS(Proste, "proste"),
#ifdef TEMBRIO_WEKTORY_X86
    TEMBRIO_WPIS(Sse2, "sse2"),
    TEMBRIO_WPIS(Avx, "avx"),
    TEMBRIO_WPIS(Avx512, "avx512f"),
#endif
#ifdef TEMBRIO_WEKTORY_NEON
    TEMBRIO_WPIS(Neon, "neon"),
#endif
};
#undef TEMBRIO_WPIS

} // namespace

int dostepny() {
#ifdef TEMBRIO_WEKTORY_X86
    __builtin_cpu_init();
    int poziom = 1;
    if (__builtin_cpu_supports("avx")) poziom = 2;
    if (__builtin_cpu_supports("avx512f")) poziom = 3;
    return poziom;
#elif defined(TEMBRIO_WEKTORY_NEON)
    return NEON;
#else
    return PROSTE;
#endif
}

const Zestaw& zestaw(int poziom) {
    return zestawy[std::clamp(poziom, 0, dostepny())];
}

} // namespace jadra
