// De-esser: a fast-attack, slow-release envelope of the band above 4.8 kHz turns down the band above
// 4.5 kHz (the signal minus its low-passed copy) while it is above the threshold.
#pragma once

#include "Bikwadrat.hpp"
#include "Ustawienia.hpp"

struct DeEsser {
    Bikwadrat detektor, podzialA, podzialB;
    float obwiednia = 0.0f;
    float prog = 0.05f;
    float wykladnik = 1.0f;

    void aktualizuj(const Ustawienia& u, double fs) noexcept; // audio thread at a block start, or restart
    float krok(float x) noexcept;                             // audio thread
    void wyczysc() noexcept {
        detektor.wyczysc();
        podzialA.wyczysc();
        podzialB.wyczysc();
        obwiednia = 0.0f;
    }
};
