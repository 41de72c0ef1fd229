// Tube-style saturation: tanh(x · drive) / drive, unity gain for quiet signals.
#pragma once

#include "MatematykaPrzenosna.hpp"
#include "Ustawienia.hpp"

struct Cieplo {
    float drive = 1.0f;

    void aktualizuj(const Ustawienia& u) noexcept { drive = 1.0f + 0.03f * u.cieplo; }
    float krok(float x) const noexcept { return tanhPrzenosny(x * drive) / drive; } // audio thread
};
