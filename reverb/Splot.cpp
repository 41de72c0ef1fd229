#include "Splot.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

// The hot loops come in three builds of the same template code: SSE2 (every x86-64), AVX and AVX-512F,
// picked at run time. Every lane performs the same IEEE operations in the same order as the plain
// per-sample formulas (no fused multiply-adds anywhere), so all three give the same bits; they differ only
// in how many outputs, bins or butterflies one instruction carries.

#pragma GCC diagnostic ignored "-Wpsabi" // vector helpers are always inlined; no vector crosses a call

namespace {

constexpr int32_t N = Splot::N;
constexpr int32_t B = Splot::B;
constexpr int32_t S = Splot::S;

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

// Which outputs an FFT writes besides all of them (0).
constexpr int dolne = 1;            // bins 0 … 512
constexpr int gorneRzeczywiste = 2; // real parts of 512 … 1023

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

// Radix-2 decimation-in-time FFT of size 1024: the butterflies of the in-place algorithm (bit-reversal
// swaps, then stages of half h = 1 … 512, t = w × x[b], x[b] = x[a] − t, x[a] = x[a] + t), each with the
// same operands and twiddle, only in another memory layout. Element i lives at row i mod R, lane i / R
// (R = 1024 / W) while the stages h < R pair rows in whole vectors with one twiddle for all lanes; the
// last log2(W) stages pair lanes, so each block of W rows is transposed in registers and finished there.
// Input in natural order (weIm null means all imaginary parts +0), output in natural order; the output
// may be the input. `wyjscie` says which outputs are written: all, only bins 0 … 512, or only the real
// parts of the upper half.
template <int W>
inline __attribute__((always_inline)) void
fft(const double* weRe, const double* weIm, double* tRe, double* tIm, double* wyRe, double* wyIm,
    const int32_t* odwrot, const double* wRe, const double* wIm, bool odwrotna, int wyjscie) {
    using V = Vd<W>;
    constexpr int32_t R = N / W;
    // The inverse uses the conjugate twiddle: (−s) × x, negating s first is exact.
    const double znak = odwrotna ? -1.0 : 1.0;
    // Row r, lane l holds input element rev(l·R + r) = rev(r) + rev_W(l): W neighbours, lanes permuted.
    for (int32_t r = 0; r < R; ++r) {
        const int32_t baza = odwrot[r];
        zapisz(tRe + r * W, odwrocPasy<W>(wczytaj<V>(weRe + baza), std::make_index_sequence<W>{}));
        zapisz(tIm + r * W,
               weIm ? odwrocPasy<W>(wczytaj<V>(weIm + baza), std::make_index_sequence<W>{}) : V{});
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
            const bool tylkoRe = wyjscie == gorneRzeczywiste && 2 * m == W;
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
            if (wyjscie == gorneRzeczywiste && l < W / 2) continue;
            if (wyjscie == dolne && l >= W / 2) continue;
            zapisz(wyRe + l * R + r0, Yr[l]);
            if (wyjscie != gorneRzeczywiste) zapisz(wyIm + l * R + r0, Yi[l]);
        }
        if (wyjscie == dolne && r0 == 0) { // bin 512
            wyRe[N / 2] = Yr[W / 2][0];
            wyIm[N / 2] = Yi[W / 2][0];
        }
    }
}

// Spectral multiply-accumulate over all partitions, both sides in one pass over the delay line:
// sum[k] += H_p[k] × X_slot[k], p ascending, slot = (position + p) mod P. Partitions go four at a time
// so the sums stay in registers across them; each bin still adds its products in ascending p.
// The first group starts its sums from +0 in registers instead of loading them.
template <int W, int T, bool pierwszy>
inline __attribute__((always_inline)) void mnozKafel(double* sumy, const double* const* H,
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

// wy[k] = z[k] × J in double precision for k < ile, then zeros up to 1024.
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

// `pary` lists the partitions to sum, ascending, each with its delay-line slot: (p, slot), `ile` pairs.
template <int W>
inline __attribute__((always_inline)) void mnozWidma(double* sumy, const double* widma, const double* linia,
                                                     const int32_t* pary, int32_t ile) {
    constexpr int T = 4;
    if (ile == 0) {
        for (int32_t k = 0; k < 4 * S; k += W)
            zapisz(sumy + k, Vd<W>{});
        return;
    }
    const double* H[T];
    const double* X[T];
    int32_t n = 0;
    for (; n + T <= ile; n += T) {
        for (int t = 0; t < T; ++t) {
            H[t] = widma + static_cast<size_t>(pary[2 * (n + t)]) * 4 * S;
            X[t] = linia + static_cast<size_t>(pary[2 * (n + t) + 1]) * 2 * S;
        }
        if (n == 0)
            mnozKafel<W, T, true>(sumy, H, X);
        else
            mnozKafel<W, T, false>(sumy, H, X);
    }
    for (; n < ile; ++n) {
        H[0] = widma + static_cast<size_t>(pary[2 * n]) * 4 * S;
        X[0] = linia + static_cast<size_t>(pary[2 * n + 1]) * 2 * S;
        if (n == 0)
            mnozKafel<W, 1, true>(sumy, H, X);
        else
            mnozKafel<W, 1, false>(sumy, H, X);
    }
}

// Direct head for m consecutive outputs: sum[i] = Σ_j head[j] × x[i − j], j = 0…511 in order, each output
// accumulated in single precision from 0 in its own lane. x points at the send of the first output in the
// linear history. Whole vectors are computed; lanes past m are scratch.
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

} // namespace

struct JadraSplotu {
    void (*fft)(const double*, const double*, double*, double*, double*, double*, const int32_t*,
                const double*, const double*, bool, int);
    void (*mnozWidma)(double*, const double*, const double*, const int32_t*, int32_t);
    void (*glowa)(const float*, const float*, const float*, float*, float*, int32_t);
    void (*skaluj)(const float*, size_t, double, double*);
};

namespace {

void fftSse2(const double* a, const double* b, double* c, double* d, double* e, double* f, const int32_t* o,
             const double* wr, const double* wi, bool odw, int g) {
    fft<2>(a, b, c, d, e, f, o, wr, wi, odw, g);
}
void mnozSse2(double* s, const double* w, const double* l, const int32_t* pary, int32_t ile) {
    mnozWidma<2>(s, w, l, pary, ile);
}
void glowaSse2(const float* x, const float* hL, const float* hR, float* sL, float* sR, int32_t m) {
    glowa<4>(x, hL, hR, sL, sR, m);
}

void skalujSse2(const float* z, size_t n, double J, double* wy) {
    skaluj<2>(z, n, J, wy);
}

__attribute__((target("avx"))) void skalujAvx(const float* z, size_t n, double J, double* wy) {
    skaluj<4>(z, n, J, wy);
}
__attribute__((target("avx"))) void fftAvx(const double* a, const double* b, double* c, double* d, double* e,
                                           double* f, const int32_t* o, const double* wr, const double* wi,
                                           bool odw, int g) {
    fft<4>(a, b, c, d, e, f, o, wr, wi, odw, g);
}
__attribute__((target("avx"))) void mnozAvx(double* s, const double* w, const double* l, const int32_t* pary,
                                            int32_t ile) {
    mnozWidma<4>(s, w, l, pary, ile);
}
__attribute__((target("avx"))) void glowaAvx(const float* x, const float* hL, const float* hR, float* sL,
                                             float* sR, int32_t m) {
    glowa<8>(x, hL, hR, sL, sR, m);
}

__attribute__((target("avx512f"))) void skalujAvx512(const float* z, size_t n, double J, double* wy) {
    skaluj<8>(z, n, J, wy);
}
__attribute__((target("avx512f"))) void fftAvx512(const double* a, const double* b, double* c, double* d,
                                                  double* e, double* f, const int32_t* o, const double* wr,
                                                  const double* wi, bool odw, int g) {
    fft<8>(a, b, c, d, e, f, o, wr, wi, odw, g);
}
__attribute__((target("avx512f"))) void mnozAvx512(double* s, const double* w, const double* l,
                                                   const int32_t* pary, int32_t ile) {
    mnozWidma<8>(s, w, l, pary, ile);
}
__attribute__((target("avx512f"))) void glowaAvx512(const float* x, const float* hL, const float* hR,
                                                    float* sL, float* sR, int32_t m) {
    glowa<16>(x, hL, hR, sL, sR, m);
}

constexpr JadraSplotu jadra[3] = {{fftSse2, mnozSse2, glowaSse2, skalujSse2},
                                  {fftAvx, mnozAvx, glowaAvx, skalujAvx},
                                  {fftAvx512, mnozAvx512, glowaAvx512, skalujAvx512}};

std::atomic<int> limitSciezki{2};

int dostepnaSciezka() {
    __builtin_cpu_init();
    int poziom = 0;
    if (__builtin_cpu_supports("avx")) poziom = 1;
    if (__builtin_cpu_supports("avx512f")) poziom = 2;
    return std::min(poziom, limitSciezki.load(std::memory_order_relaxed));
}

// The FFT's twiddles laid out per stage (stage of half h at h … 2h−1, taken from c[k] = cos(2πk/1024) and
// s[k] = −sin(2πk/1024), s[0] = −0.0) and the 10-bit index reversal: the same for every engine, computed
// once, on first use, in static storage.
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

} // namespace

int Splot::ograniczSciezke(int poziom) {
    limitSciezki.store(std::clamp(poziom, 0, 2), std::memory_order_relaxed);
    return dostepnaSciezka();
}

std::unique_ptr<Splot::Przygotowanie> Splot::zbuduj(const float* lewa, const float* prawa, size_t a,
                                                    double skala, double czestotliwosc) {
    const TabliceFft& t = tablice();
    auto wynik = std::make_unique<Przygotowanie>();
    Przygotowanie& r = *wynik;
    r.czestotliwosc = czestotliwosc;
    r.jadra = &jadra[dostepnaSciezka()];

    r.P = a <= static_cast<size_t>(N) ? 1 : static_cast<int32_t>((a - 1) / B);
    const size_t nP = static_cast<size_t>(r.P);
    r.widma.resize(nP * 4 * S); // every element, padding included, is written below
    r.linia.assign(nP * 2 * S, 0.0);

    double eL = 0.0, eR = 0.0;
    for (size_t i = 0; i < a; ++i) {
        eL += static_cast<double>(lewa[i]) * static_cast<double>(lewa[i]);
        eR += static_cast<double>(prawa[i]) * static_cast<double>(prawa[i]);
    }
    const double E = eL + eR;
    const double m = a < 1 ? 0.0 : E * 0.5 / static_cast<double>(a);
    const double K = (a < 1 || m < 1.5625e-8) ? 8000.0 : 1.0 / std::sqrt(m);
    const double J = (44100.0 / czestotliwosc) * skala * K * 0.0012589254117941662;
    // A finite energy means every tap is finite, and so is every partition spectrum.
    r.pomijajCiche = std::isfinite(E) && std::isfinite(J);
    r.cichySlot.assign(nP, 1); // the delay line starts as zeros
    r.pary.resize(2 * nP);

    const size_t naGlowe = std::min<size_t>(a, B);
    for (size_t i = 0; i < naGlowe; ++i) {
        r.glowaL[i] = static_cast<float>(lewa[i] * J);
        r.glowaR[i] = static_cast<float>(prawa[i] * J);
    }
    for (int32_t i = 0; i < B; ++i)
        r.glowaAktywna = r.glowaAktywna || r.glowaL[i] != 0.0f || r.glowaR[i] != 0.0f;

    alignas(64) double wejscie[N];
    alignas(64) double roboczeRe[N];
    alignas(64) double roboczeIm[N];
    const float* strony[2] = {lewa, prawa};
    for (int32_t strona = 0; strona < 2; ++strona) {
        for (size_t p = 0; p < nP; ++p) {
            // Taps 512(p+1) … 512(p+1)+511 scaled, zeros after them; all imaginary parts zero.
            const size_t poczatek = B * (p + 1);
            const size_t ile = poczatek < a ? std::min<size_t>(B, a - poczatek) : 0;
            r.jadra->skaluj(ile > 0 ? strony[strona] + poczatek : nullptr, ile, J, wejscie);
            double* H = r.widma.data() + p * 4 * S + static_cast<size_t>(strona) * 2 * S;
            r.jadra->fft(wejscie, nullptr, roboczeRe, roboczeIm, H, H + S, t.odwrot, t.czynnikRe, t.czynnikIm,
                         false, dolne);
            std::fill(H + B + 1, H + S, 0.0);
            std::fill(H + S + B + 1, H + 2 * S, 0.0);
        }
    }
    return wynik;
}

void Splot::zamien(std::unique_ptr<Przygotowanie>& p) noexcept {
    if (!p) return;
    p_.swap(p);
    P_ = p_->P;
    std::fill(std::begin(historia_), std::end(historia_), 0.0f);
    pozycjaLinii_ = 0;
    std::fill(std::begin(ramka_), std::end(ramka_), 0.0);
    std::fill(std::begin(wyjscieL_), std::end(wyjscieL_), 0.0f);
    std::fill(std::begin(wyjscieR_), std::end(wyjscieR_), 0.0f);
    pozycja_ = 0;
}

void Splot::przygotuj(const float* lewa, const float* prawa, size_t a, double skala, double czestotliwosc) {
    std::unique_ptr<Przygotowanie> p = zbuduj(lewa, prawa, a, skala, czestotliwosc);
    zamien(p);
}

void Splot::fft(const double* weRe, const double* weIm, double* wyRe, double* wyIm, bool odwrotna,
                int wyjscie) noexcept {
    const TabliceFft& t = tablice();
    p_->jadra->fft(weRe, weIm, roboczeRe_, roboczeIm_, wyRe, wyIm, t.odwrot, t.czynnikRe, t.czynnikIm,
                   odwrotna, wyjscie);
}

// A frame of zeros transforms to a spectrum of zeros, whose products with finite partition spectra are ±0.
// Every sum starts from +0, and in round-to-nearest a sum is −0 only when both terms are, so a sum is never
// −0 and adding ±0 leaves it unchanged: such slots can be left out without changing a bit. Lists the
// partitions to sum, ascending, with their slots; returns how many.
int32_t Splot::zbierzPary(bool najnowszaCicha) noexcept {
    Przygotowanie& r = *p_;
    r.cichySlot[static_cast<size_t>(pozycjaLinii_)] = najnowszaCicha;
    int32_t ile = 0;
    int32_t slot = pozycjaLinii_;
    for (int32_t p = 0; p < P_; ++p) {
        if (!(r.pomijajCiche && r.cichySlot[static_cast<size_t>(slot)])) {
            r.pary[static_cast<size_t>(2 * ile)] = p;
            r.pary[static_cast<size_t>(2 * ile + 1)] = slot;
            ++ile;
        }
        if (++slot == P_) slot = 0;
    }
    return ile;
}

void Splot::krokBlokowy() noexcept {
    Przygotowanie& r = *p_;
    // The newest spectrum goes straight into the slot of the oldest one.
    pozycjaLinii_ = (pozycjaLinii_ + P_ - 1) % P_;
    double* X = r.linia.data() + static_cast<size_t>(pozycjaLinii_) * 2 * S;
    fft(ramka_, nullptr, X, X + S, false, dolne);
    bool cicha = true;
    for (int32_t i = 0; i < N; ++i)
        cicha &= ramka_[i] == 0.0;
    std::memcpy(ramka_, ramka_ + B, sizeof(double) * B);

    r.jadra->mnozWidma(sumy_, r.widma.data(), r.linia.data(), r.pary.data(), zbierzPary(cicha));

    float* wyjscia[2] = {wyjscieL_, wyjscieR_};
    for (int32_t strona = 0; strona < 2; ++strona) {
        const double* sRe = sumy_ + strona * 2 * S;
        const double* sIm = sRe + S;
        // Bins 513…1023 mirror 511…1 conjugated.
        std::memcpy(widmoRe_, sRe, sizeof(double) * (B + 1));
        std::memcpy(widmoIm_, sIm, sizeof(double) * (B + 1));
        for (int32_t k = B + 1; k < N; ++k) {
            widmoRe_[k] = sRe[N - k];
            widmoIm_[k] = -sIm[N - k];
        }
        fft(widmoRe_, widmoIm_, widmoRe_, widmoIm_, true, gorneRzeczywiste);
        float* wy = wyjscia[strona];
        for (int32_t e = 0; e < B; ++e)
            wy[e] = static_cast<float>(widmoRe_[B + e] * 0.0009765625);
    }
}

// Runs up to the next block edge at a time. A send depends only on its own sample, so all sends of a run
// are taken before any wet sample is added, and the head computes the run's outputs together. The block
// position also serves as the history position: both start at 0 at preparation and advance together.
void Splot::przetworz(float* L, float* R, uint32_t n, float wysylka) noexcept {
    if (P_ == 0) return; // nothing prepared yet: the reverb is silent and nothing moves
    const Przygotowanie& r = *p_;
    float sumaL[B + PAS];
    float sumaR[B + PAS];
    while (n > 0) {
        const int32_t m = static_cast<int32_t>(std::min<uint32_t>(n, static_cast<uint32_t>(B - pozycja_)));
        if (r.glowaAktywna) {
            float* h = historia_ + (B - 1) + pozycja_;
            for (int32_t i = 0; i < m; ++i) {
                const float wys = 0.5f * wysylka * (L[i] + R[i]);
                ramka_[B + pozycja_ + i] = wys;
                h[i] = wys;
            }
            r.jadra->glowa(h, r.glowaL, r.glowaR, sumaL, sumaR, m);
            for (int32_t i = 0; i < m; ++i) {
                L[i] = L[i] + (wyjscieL_[pozycja_ + i] + sumaL[i]);
                R[i] = R[i] + (wyjscieR_[pozycja_ + i] + sumaR[i]);
            }
        } else {
            for (int32_t i = 0; i < m; ++i) {
                ramka_[B + pozycja_ + i] = 0.5f * wysylka * (L[i] + R[i]);
                L[i] = L[i] + wyjscieL_[pozycja_ + i];
                R[i] = R[i] + wyjscieR_[pozycja_ + i];
            }
        }
        L += m;
        R += m;
        n -= static_cast<uint32_t>(m);
        pozycja_ += m;
        if (pozycja_ == B) {
            pozycja_ = 0;
            if (r.glowaAktywna) std::memcpy(historia_, historia_ + B, sizeof(float) * (B - 1));
            krokBlokowy();
        }
    }
}
