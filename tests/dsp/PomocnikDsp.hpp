// Shared helpers of the chain tests: frequency response of a filter section, sine gain of a stage, the soft
// limiter's designed curve, deterministic noise and bit comparison.
#pragma once

#include "dsp/Bikwadrat.hpp"
#include "dsp/Ustawienia.hpp"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace dsp_testy {

// A stage whose settings were computed with one knob changed from its default.
template <class Stopien> Stopien stopienDla(float Ustawienia::*pokretlo, float wartosc, double fs = 48000.0) {
    Ustawienia u;
    u.*pokretlo = wartosc;
    Stopien s;
    s.aktualizuj(u, fs);
    return s;
}

// Magnitude response of a section at f Hz, in dB, from its coefficients.
inline double wzmocnienieDb(const Bikwadrat& b, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (b.b0 + b.b1 * z1 + b.b2 * z2) / (1.0 + b.a1 * z1 + b.a2 * z2);
    return 20.0 * std::log10(std::abs(h));
}

// Gain in dB of a per-sample step for a steady sine: runs `sekundy` of the sine and compares the RMS of the
// last half with that of the input.
template <class Krok>
double wzmocnienieSinusaDb(Krok krok, double f, double fs, float amplituda, double sekundy) {
    const size_t n = size_t(sekundy * fs);
    double wej = 0.0, wyj = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const float x = amplituda * float(std::sin(2.0 * M_PI * f * double(i) / fs));
        const float y = krok(x);
        if (i >= n / 2) {
            wej += double(x) * x;
            wyj += double(y) * y;
        }
    }
    return 10.0 * std::log10(wyj / wej);
}

// The output stage's soft limiter as designed, in double precision: the signal itself up to the knee at 0.8,
// above it a tanh shoulder that leaves the knee with slope 1 and approaches 1.
inline double ogranicznikAnalityczny(double y) {
    const double a = std::fabs(y);
    if (a <= 0.8) return y;
    const double z = 0.8 + 0.2 * std::tanh((a - 0.8) / 0.2);
    return y < 0.0 ? -z : z;
}

inline std::vector<float> szum(size_t n, float amplituda, uint32_t ziarno) {
    std::mt19937 gen(ziarno);
    std::uniform_real_distribution<float> rozklad(-amplituda, amplituda);
    std::vector<float> v(n);
    for (float& x : v)
        x = rozklad(gen);
    return v;
}

inline bool jednakoweBity(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Index of the first sample whose bits differ, or −1.
inline long pierwszaRoznica(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (!jednakoweBity(a[i], b[i])) return long(i);
    return -1;
}

} // namespace dsp_testy
