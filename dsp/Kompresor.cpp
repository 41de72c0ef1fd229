/*
 * Sets threshold, ratio, make-up and time constants from one knob, then smooths a gain towards the
 * target they give for the running mean square.
 */
#include "Kompresor.hpp"

#include "MatematykaPrzenosna.hpp"

#include <cmath>

void Kompresor::aktualizuj(const Ustawienia& u, double fs) noexcept {
    progDb = -8.0f - 0.24f * u.kompresja;
    stosunek = 2.0f + 0.03f * u.kompresja;
    // Half the cut at 0 dB is given back: for kompresja 45, threshold −18.8 dB and ratio 3.35 cut
    // 13.2 dB there, so make-up is 6.6 dB.
    wyrownanie = std::exp((1.0f / stosunek - 1.0f) * (progDb * 0.025f) * 2.3025851f);
    atak = std::exp(-166.66666666666666 / fs);      // 6 ms
    zwolnienie = std::exp(-8.333333333333334 / fs); // 120 ms
}

float Kompresor::krok(float x) noexcept {
    sredniKwadrat += (x * x - sredniKwadrat) * 0.002f;
    const float poziom = 10.0f * log10Przenosny(sredniKwadrat + 1e-12f);
    float cel = 1.0f;
    if (poziom > progDb)
        cel = std::exp(0.05f * ((poziom - progDb) / stosunek + (progDb - poziom)) * 2.3025851f);
    const double c = cel;
    wzmocnienie = wzmocnienie > c ? c + (wzmocnienie - c) * atak : c + (wzmocnienie - c) * zwolnienie;
    return x * wyrownanie * float(wzmocnienie);
}
