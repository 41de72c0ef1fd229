// The parameter table: one row per parameter, row number = parameter index (host, editor, styles and the
// saved state all use it).
#pragma once

#include "dsp/Ustawienia.hpp"

#include <cstdint>

struct OpisParametru {
    const char* nazwa;  // display name (UTF-8)
    const char* symbol; // short ASCII machine name
    float domyslna;
    bool czyPrzelacznik;
    float Ustawienia::*poleWartosci;    // knob member, or null for a switch
    bool Ustawienia::*polePrzelacznika; // switch member, or null for a knob
};

constexpr uint32_t liczbaParametrow = 25;

extern const OpisParametru opisyParametrow[liczbaParametrow];

// Index of the parameter with this symbol, or −1.
int indeksParametru(const char* symbol);
