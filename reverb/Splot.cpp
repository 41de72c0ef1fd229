#include "Splot.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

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
template <class V, class T> inline __attribute__((always_inline)) void zapisz(T* p, V v) {
    __builtin_memcpy(p, &v, sizeof(V));
}

// One radix-2 stage of half-length h < W, lane by lane.
inline __attribute__((always_inline)) void etapSkalarny(double* re, double* im, const double* wRe,
                                                        const double* wIm, int32_t h, double znak) {
    for (int32_t g = 0; g < N; g += 2 * h) {
        for (int32_t k = 0; k < h; ++k) {
            const double wr = wRe[h + k];
            const double wi = znak * wIm[h + k];
            const int32_t a = g + k, b = g + k + h;
            const double tr = wr * re[b] - wi * im[b];
            const double ti = wr * im[b] + wi * re[b];
            re[b] = re[a] - tr;
            im[b] = im[a] - ti;
            re[a] = re[a] + tr;
            im[a] = im[a] + ti;
        }
    }
}

// In-place radix-2 decimation-in-time FFT of size 1024 on data already in bit-reversed order. wRe/wIm hold
// the twiddles per stage (c, s at index h + k for the stage of half h); the inverse uses the conjugate.
// With `tylkoGornaRzeczywista` the last stage writes only the real parts of the upper half.
template <int W>
inline __attribute__((always_inline)) void fft(double* re, double* im, const double* wRe, const double* wIm,
                                               bool odwrotna, bool tylkoGornaRzeczywista) {
    using V = typename Wektor<double, W>::V;
    // wi × x is computed as (±s) × x: negating s first is exact, so the inverse needs no table of its own.
    const double znak = odwrotna ? -1.0 : 1.0;
    int32_t h = 1;
    for (; h < W && h < N / 2; h *= 2)
        etapSkalarny(re, im, wRe, wIm, h, znak);
    for (; h < N / 2; h *= 2) {
        for (int32_t g = 0; g < N; g += 2 * h) {
            for (int32_t k = 0; k < h; k += W) {
                const V wr = wczytaj<V>(wRe + h + k);
                const V wi = wczytaj<V>(wIm + h + k) * znak;
                double *ar = re + g + k, *ai = im + g + k, *br = ar + h, *bi = ai + h;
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
    // Last stage, h = 512, one group.
    for (int32_t k = 0; k < h; k += W) {
        const V wr = wczytaj<V>(wRe + h + k);
        const V wi = wczytaj<V>(wIm + h + k) * znak;
        double *ar = re + k, *ai = im + k, *br = ar + h, *bi = ai + h;
        const V xr = wczytaj<V>(br), xi = wczytaj<V>(bi);
        const V tr = wr * xr - wi * xi;
        const V yr = wczytaj<V>(ar);
        zapisz(br, yr - tr);
        if (!tylkoGornaRzeczywista) {
            const V ti = wr * xi + wi * xr;
            const V yi = wczytaj<V>(ai);
            zapisz(bi, yi - ti);
            zapisz(ar, yr + tr);
            zapisz(ai, yi + ti);
        }
    }
}

// Spectral multiply-accumulate over all partitions, both sides in one pass over the delay line:
// sum[k] += H_p[k] × X_slot[k], p ascending, slot = (position + p) mod P.
template <int W>
inline __attribute__((always_inline)) void mnozWidma(double* sumy, const double* widma, const double* linia,
                                                     int32_t P, int32_t pozycja) {
    using V = typename Wektor<double, W>::V;
    std::memset(sumy, 0, sizeof(double) * 4 * S);
    double *sLr = sumy, *sLi = sumy + S, *sRr = sumy + 2 * S, *sRi = sumy + 3 * S;
    int32_t slot = pozycja;
    for (int32_t p = 0; p < P; ++p) {
        const double* H = widma + static_cast<size_t>(p) * 4 * S;
        const double* X = linia + static_cast<size_t>(slot) * 2 * S;
        for (int32_t k = 0; k < S; k += W) {
            const V xr = wczytaj<V>(X + k), xi = wczytaj<V>(X + S + k);
            const V lr = wczytaj<V>(H + k), li = wczytaj<V>(H + S + k);
            const V rr = wczytaj<V>(H + 2 * S + k), ri = wczytaj<V>(H + 3 * S + k);
            zapisz(sLr + k, wczytaj<V>(sLr + k) + (lr * xr - li * xi));
            zapisz(sLi + k, wczytaj<V>(sLi + k) + (lr * xi + li * xr));
            zapisz(sRr + k, wczytaj<V>(sRr + k) + (rr * xr - ri * xi));
            zapisz(sRi + k, wczytaj<V>(sRi + k) + (rr * xi + ri * xr));
        }
        if (++slot == P) slot = 0;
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
            for (int32_t u = 0; u < U; ++u) {
                const V v = wczytaj<V>(xo + u * W - j);
                aL[u] = aL[u] + hL[j] * v;
                aR[u] = aR[u] + hR[j] * v;
            }
        }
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
    void (*fft)(double*, double*, const double*, const double*, bool, bool);
    void (*mnozWidma)(double*, const double*, const double*, int32_t, int32_t);
    void (*glowa)(const float*, const float*, const float*, float*, float*, int32_t);
};

namespace {

void fftSse2(double* re, double* im, const double* wRe, const double* wIm, bool o, bool t) {
    fft<2>(re, im, wRe, wIm, o, t);
}
void mnozSse2(double* s, const double* w, const double* l, int32_t P, int32_t p) {
    mnozWidma<2>(s, w, l, P, p);
}
void glowaSse2(const float* x, const float* hL, const float* hR, float* sL, float* sR, int32_t m) {
    glowa<4>(x, hL, hR, sL, sR, m);
}

__attribute__((target("avx"))) void fftAvx(double* re, double* im, const double* wRe, const double* wIm,
                                           bool o, bool t) {
    fft<4>(re, im, wRe, wIm, o, t);
}
__attribute__((target("avx"))) void mnozAvx(double* s, const double* w, const double* l, int32_t P,
                                            int32_t p) {
    mnozWidma<4>(s, w, l, P, p);
}
__attribute__((target("avx"))) void glowaAvx(const float* x, const float* hL, const float* hR, float* sL,
                                             float* sR, int32_t m) {
    glowa<8>(x, hL, hR, sL, sR, m);
}

__attribute__((target("avx512f"))) void fftAvx512(double* re, double* im, const double* wRe,
                                                  const double* wIm, bool o, bool t) {
    fft<8>(re, im, wRe, wIm, o, t);
}
__attribute__((target("avx512f"))) void mnozAvx512(double* s, const double* w, const double* l, int32_t P,
                                                   int32_t p) {
    mnozWidma<8>(s, w, l, P, p);
}
__attribute__((target("avx512f"))) void glowaAvx512(const float* x, const float* hL, const float* hR,
                                                    float* sL, float* sR, int32_t m) {
    glowa<16>(x, hL, hR, sL, sR, m);
}

constexpr JadraSplotu jadra[3] = {
    {fftSse2, mnozSse2, glowaSse2}, {fftAvx, mnozAvx, glowaAvx}, {fftAvx512, mnozAvx512, glowaAvx512}};

std::atomic<int> limitSciezki{2};

int dostepnaSciezka() {
    __builtin_cpu_init();
    int poziom = 0;
    if (__builtin_cpu_supports("avx")) poziom = 1;
    if (__builtin_cpu_supports("avx512f")) poziom = 2;
    return std::min(poziom, limitSciezki.load(std::memory_order_relaxed));
}

} // namespace

int Splot::ograniczSciezke(int poziom) {
    limitSciezki.store(std::clamp(poziom, 0, 2), std::memory_order_relaxed);
    return dostepnaSciezka();
}

void Splot::ustawTablice() {
    if (rozmiarFft_ != N) {
        rozmiarFft_ = N;
        cos_.assign(B, 0.0);
        sin_.assign(B, 0.0);
        odwrot_.assign(N, 0);
        cos_[0] = 1.0;
        sin_[0] = -0.0;
        for (int32_t k = 1; k < B; ++k) {
            cos_[k] = std::cos(k * 0.0061359231515425647);
            sin_[k] = -std::sin(k * 0.0061359231515425647);
        }
        for (int32_t i = 0; i < N; ++i) {
            int32_t r = 0;
            for (int32_t b = 0; b < 10; ++b)
                r |= ((i >> b) & 1) << (9 - b);
            odwrot_[i] = r;
        }
        czynnikRe_.assign(N, 0.0);
        czynnikIm_.assign(N, 0.0);
        for (int32_t h = 1; h < N; h *= 2) {
            for (int32_t k = 0; k < h; ++k) {
                czynnikRe_[h + k] = cos_[k * (B / h)];
                czynnikIm_[h + k] = sin_[k * (B / h)];
            }
        }
    }
    jadra_ = &jadra[dostepnaSciezka()];
}

void Splot::przygotuj(const float* lewa, const float* prawa, size_t a, double skala) {
    if (rozmiarFft_ != N) ustawTablice();
    jadra_ = &jadra[dostepnaSciezka()];

    double eL = 0.0, eR = 0.0;
    for (size_t i = 0; i < a; ++i)
        eL += static_cast<double>(lewa[i]) * static_cast<double>(lewa[i]);
    for (size_t i = 0; i < a; ++i)
        eR += static_cast<double>(prawa[i]) * static_cast<double>(prawa[i]);
    const double E = eL + eR;
    const double m = a < 1 ? 0.0 : E * 0.5 / static_cast<double>(a);
    const double K = (a < 1 || m < 1.5625e-8) ? 8000.0 : 1.0 / std::sqrt(m);
    const double J = (44100.0 / czestotliwosc) * skala * K * 0.0012589254117941662;

    std::fill(std::begin(glowaL_), std::end(glowaL_), 0.0f);
    std::fill(std::begin(glowaR_), std::end(glowaR_), 0.0f);
    const size_t naGlowe = std::min<size_t>(a, B);
    for (size_t i = 0; i < naGlowe; ++i) {
        glowaL_[i] = static_cast<float>(lewa[i] * J);
        glowaR_[i] = static_cast<float>(prawa[i] * J);
    }
    glowaAktywna_ = false;
    for (int32_t i = 0; i < B; ++i)
        glowaAktywna_ = glowaAktywna_ || glowaL_[i] != 0.0f || glowaR_[i] != 0.0f;
    std::fill(std::begin(historia_), std::end(historia_), 0.0f);

    P_ = a <= static_cast<size_t>(N) ? 1 : static_cast<int32_t>((a - 1) / B);
    const size_t nP = static_cast<size_t>(P_);
    widma_.assign(nP * 4 * S, 0.0);
    linia_.assign(nP * 2 * S, 0.0);
    const float* strony[2] = {lewa, prawa};
    for (int32_t strona = 0; strona < 2; ++strona) {
        for (size_t p = 0; p < nP; ++p) {
            // Taps go straight to their bit-reversed slots; the upper half and all imaginary parts are zero.
            std::fill(std::begin(roboczeRe_), std::end(roboczeRe_), 0.0);
            std::fill(std::begin(roboczeIm_), std::end(roboczeIm_), 0.0);
            const size_t poczatek = B * (p + 1);
            for (int32_t k = 0; k < B && poczatek + k < a; ++k)
                roboczeRe_[odwrot_[k]] = strony[strona][poczatek + k] * J;
            jadra_->fft(roboczeRe_, roboczeIm_, czynnikRe_.data(), czynnikIm_.data(), false, false);
            double* H = widma_.data() + p * 4 * S + static_cast<size_t>(strona) * 2 * S;
            std::memcpy(H, roboczeRe_, sizeof(double) * (B + 1));
            std::memcpy(H + S, roboczeIm_, sizeof(double) * (B + 1));
        }
    }
    pozycjaLinii_ = 0;
    std::fill(std::begin(ramka_), std::end(ramka_), 0.0);
    std::fill(std::begin(wyjscieL_), std::end(wyjscieL_), 0.0f);
    std::fill(std::begin(wyjscieR_), std::end(wyjscieR_), 0.0f);
    pozycja_ = 0;
}

void Splot::krokBlokowy() noexcept {
    for (int32_t i = 0; i < N; ++i) {
        roboczeRe_[i] = ramka_[odwrot_[i]];
        roboczeIm_[i] = 0.0;
    }
    std::memcpy(ramka_, ramka_ + B, sizeof(double) * B);
    const double* wRe = czynnikRe_.data();
    const double* wIm = czynnikIm_.data();
    jadra_->fft(roboczeRe_, roboczeIm_, wRe, wIm, false, false);

    pozycjaLinii_ = (pozycjaLinii_ + P_ - 1) % P_;
    double* X = linia_.data() + static_cast<size_t>(pozycjaLinii_) * 2 * S;
    std::memcpy(X, roboczeRe_, sizeof(double) * (B + 1));
    std::memcpy(X + S, roboczeIm_, sizeof(double) * (B + 1));

    jadra_->mnozWidma(sumy_, widma_.data(), linia_.data(), P_, pozycjaLinii_);

    float* wyjscia[2] = {wyjscieL_, wyjscieR_};
    for (int32_t strona = 0; strona < 2; ++strona) {
        const double* sRe = sumy_ + strona * 2 * S;
        const double* sIm = sRe + S;
        // Bins 513…1023 mirror 511…1 conjugated; filled straight into bit-reversed order.
        for (int32_t i = 0; i < N; ++i) {
            const int32_t k = odwrot_[i];
            if (k <= B) {
                roboczeRe_[i] = sRe[k];
                roboczeIm_[i] = sIm[k];
            } else {
                roboczeRe_[i] = sRe[N - k];
                roboczeIm_[i] = -sIm[N - k];
            }
        }
        jadra_->fft(roboczeRe_, roboczeIm_, wRe, wIm, true, true);
        float* wy = wyjscia[strona];
        for (int32_t e = 0; e < B; ++e)
            wy[e] = static_cast<float>(roboczeRe_[B + e] * 0.0009765625);
    }
}

void Splot::przetworz(float* L, float* R, uint32_t n, float wysylka) noexcept {
    alignas(64) float sumaL[B + PAS];
    alignas(64) float sumaR[B + PAS];
    while (n > 0) {
        const int32_t m = static_cast<int32_t>(std::min<uint32_t>(n, static_cast<uint32_t>(B - pozycja_)));
        if (glowaAktywna_) {
            float* h = historia_ + (B - 1) + pozycja_;
            for (int32_t i = 0; i < m; ++i) {
                const float wys = 0.5f * wysylka * (L[i] + R[i]);
                ramka_[B + pozycja_ + i] = wys;
                h[i] = wys;
            }
            jadra_->glowa(h, glowaL_, glowaR_, sumaL, sumaR, m);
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
            if (glowaAktywna_) std::memcpy(historia_, historia_ + B, sizeof(float) * (B - 1));
            krokBlokowy();
        }
    }
}
