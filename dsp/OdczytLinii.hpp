// Interpolated read of a circular float delay line, shared by the Dubler and the Echo.
#pragma once

#include <cmath>
#include <cstddef>

// Audio thread. Reads line x of length n at fractional position p (a position below 0 is first moved
// into the line by adding n). The integer index is wrapped after the fraction is taken, so a position
// that rounds up to exactly n reads slot 0 instead of one past the end.
inline float odczytajLinie(const float* x, size_t n, double p) noexcept {
    const double dlugosc = double(n);
    while (p < 0.0)
        p += dlugosc;
    const double calosc = std::floor(p);
    const double f = p - calosc;
    size_t i = size_t(calosc);
    if (i >= n) i %= n;
    const size_t nastepny = i + 1 == n ? 0 : i + 1;
    const float roznica = x[nastepny] - x[i];
    return float(double(x[i]) + double(roznica) * f);
}
