/*
 * Turns three knobs and the sample rate into coefficients for the low cut, presence and air
 * sections. Both gain bands share one knob law and are divided through by a0, so their feedback
 * side needs no division per sample.
 */
#include "Korektor.hpp"

#include "Stale.hpp"

#include <cmath>

void Korektor::aktualizuj(const Ustawienia& u, double fs) noexcept {
    // Low cut: 40 Hz … 250 Hz, quality 0.707.
    const float fc = 2.0999999f * u.niskie + 40.0f;
    dolA.ustawGornoprzepustowy(double(fc) * (2.0 * pi * (1.0 / fs)), 0.7072135785007072);
    dolB.kopiujWspolczynniki(dolA);

    // Presence: peaking section at 3 kHz, quality 0.9, −2 … +8 dB.
    {
        // Knob 20 is flat: 40 gives +2 dB and 100 gives +8 dB.
        const float g = (u.obecnosc - 20.0f) * 0.1f;
        // A is the square root of the linear gain, 10^(g/40); g = 2 gives about 1.122.
        const double A = std::exp(ln10 * 0.025 * double(g));
        const double w0 = 18849.55592153876 / fs;
        const double c = std::cos(w0);
        const double alfa = std::sin(w0) * 0.5555555555555556;
        const double a0 = 1.0 + alfa / A;
        obecnosc.b0 = (1.0 + alfa * A) / a0;
        obecnosc.b1 = -2.0 * c / a0;
        obecnosc.b2 = (1.0 - alfa * A) / a0;
        obecnosc.a1 = -2.0 * c / a0;
        obecnosc.a2 = (1.0 - alfa / A) * (1.0 / a0);
    }

    // Air: high shelf, slope 1, −2 … +8 dB; corner 10 kHz, or 0.4 × fs below 25 kHz.
    {
        const float g = (u.powietrze - 20.0f) * 0.1f;
        const double A = std::exp(ln10 * 0.025 * double(g));
        const double pierwA = std::exp(ln10 * 0.025 * double(g) * 0.5);
        // The fixed value is 0.4 × 2π. Below a 20 kHz rate a 10 kHz corner would lie above half
        // the rate; the two branches meet at 25 kHz.
        const double w0 = fs < 25000.0 ? 2.5132741228718345 : 62831.853071795864 / fs;
        const double c = std::cos(w0);
        const double C = std::sqrt(2.0) * pierwA * std::sin(w0);
        const double a0 = (A + 1.0) - (A - 1.0) * c + C;
        powietrze.b0 = A * ((A + 1.0) + (A - 1.0) * c + C) / a0;
        powietrze.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c) / a0;
        powietrze.b2 = A * ((A + 1.0) + (A - 1.0) * c - C) / a0;
        powietrze.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c) / a0;
        powietrze.a2 = ((A + 1.0) - (A - 1.0) * c - C) / a0;
    }
}
