// Stereo feedback echo on the mono voice: separate left and right lines (the right read at 1.25 × the left
// delay), each feedback loop darkened by a 5 kHz low-pass.
#pragma once

#include "Bikwadrat.hpp"
#include "Ustawienia.hpp"

#include <cstddef>
#include <vector>

struct Echo {
    std::vector<float> liniaL, liniaP;
    size_t indeksL = 0, indeksP = 0;
    double doceloweOpoznienie = 0.0;
    double wygladzoneOpoznienie = -1.0; // below 0 until first set
    float sprzezenie = 0.0f;
    float wzmocnienieWyjscia = 0.0f;
    Bikwadrat filtrL, filtrP;

    // Main thread (restart): two zeroed lines of ⌊1.6 × fs⌋ samples. Allocates.
    void odtworz(double fs);
    // Restart without allocating: both lines zeroed, writing from their starts again.
    void wyczysc() noexcept;
    void aktualizuj(const Ustawienia& u, double fs) noexcept; // audio thread at a block start, or restart
    // Audio thread. When on, adds the repeats of m to L and R; when off, writes silence into the lines.
    void krok(float m, bool wlaczony, float& L, float& R) noexcept;
};
