/*
 * Turns w0 (2π·f/fs) and a factor of 1/(2Q) into coefficients without touching the memories, so a
 * running section can be retuned between samples.
 */
#include "Bikwadrat.hpp"

#include <cmath>

void Bikwadrat::ustawGornoprzepustowy(double w0, double czynnikAlfa) noexcept {
    const double c = std::cos(w0);
    const double alfa = std::sin(w0) * czynnikAlfa;
    const double a0 = 1.0 + alfa;
    b0 = (1.0 + c) / 2.0 / a0;
    b1 = -(1.0 + c) / a0;
    b2 = (1.0 + c) / 2.0 / a0;
    a1 = -2.0 * c / a0;
    a2 = (1.0 - alfa) * (1.0 / a0);
}

void Bikwadrat::ustawDolnoprzepustowy(double w0, double czynnikAlfa, bool a2Dzielone) noexcept {
    const double c = std::cos(w0);
    const double alfa = std::sin(w0) * czynnikAlfa;
    const double a0 = 1.0 + alfa;
    // b0 + b1 + b2 equals 1 + a1 + a2, so a constant input passes at gain 1.
    b0 = (1.0 - c) / 2.0 / a0;
    b1 = (1.0 - c) / a0;
    b2 = (1.0 - c) / 2.0 / a0;
    a1 = -2.0 * c / a0;
    a2 = a2Dzielone ? (1.0 - alfa) / a0 : (1.0 - alfa) * (1.0 / a0);
}
