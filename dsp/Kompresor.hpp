// Feed-forward hard-knee compressor with an RMS detector, attack/release gain smoothing and automatic
// make-up; one knob sets threshold, ratio and make-up together.
#pragma once

#include "Ustawienia.hpp"

struct Kompresor {
    float sredniKwadrat = 0.0f;
    float progDb = -20.0f;
    float stosunek = 3.0f;
    float wyrownanie = 1.0f;
    double wzmocnienie = 1.0;
    double atak = 0.0;
    double zwolnienie = 0.0;

    void aktualizuj(const Ustawienia& u, double fs) noexcept; // audio thread at a block start, or restart
    float krok(float x) noexcept;                             // audio thread
};
