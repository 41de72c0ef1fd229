// Three-band voice equaliser: a fourth-order low cut (two identical high-pass sections), a presence bell at
// 3 kHz and an air shelf at 10 kHz (0.4 × fs below 25 kHz).
#pragma once

#include "Bikwadrat.hpp"
#include "Ustawienia.hpp"

struct Korektor {
    Bikwadrat dolA, dolB, obecnosc, powietrze;

    // Audio thread at a block start, or main thread during a restart.
    void aktualizuj(const Ustawienia& u, double fs) noexcept;
    // Audio thread.
    float krok(float m) noexcept { return powietrze.krok(obecnosc.krok(dolB.krok(dolA.krok(m)))); }
    void wyczysc() noexcept {
        dolA.wyczysc();
        dolB.wyczysc();
        obecnosc.wyczysc();
        powietrze.wyczysc();
    }
};
