/*
 * Scales only the signal minus its twice low-passed copy, so at gain 1 the input comes back
 * unchanged up to rounding.
 */
#include "DeEsser.hpp"

#include <cmath>

void DeEsser::aktualizuj(const Ustawienia& u, double fs) noexcept {
    detektor.ustawGornoprzepustowy(30159.289474462013 / fs, 0.7142857142857143); // 4800 Hz, Q 0.7
    podzialA.ustawDolnoprzepustowy(28274.33388230814 / fs, 0.7072135785007072);  // 4500 Hz, Q 0.707
    podzialB.kopiujWspolczynniki(podzialA);
    // At deesser 50 the threshold is -30 dB, about 0.032, and the exponent 1.25: an envelope twice
    // the threshold gives gain 0.5^1.25, about 0.42.
    prog = std::exp((-22.0f - 0.16f * u.deesser) * 0.05f * 2.3025851f);
    wykladnik = 0.5f + 0.015f * u.deesser;
}

float DeEsser::krok(float x) noexcept {
    const float e = std::fabs(detektor.krok(x));
    if (e > obwiednia)
        obwiednia += (e - obwiednia) * 0.3f;
    else
        obwiednia *= 0.9995f;
    const float g = obwiednia > prog ? std::pow(prog / obwiednia, wykladnik) : 1.0f;
    const float niskie = podzialB.krok(podzialA.krok(x));
    return g * (x - niskie) + niskie;
}
