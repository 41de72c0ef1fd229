// What the editor's pointer handling (TembrioOkno.cpp) and its drawing (RysowanieOkna.cpp) both need: where
// the reverb source buttons stand, in design units (880 × 374), and how a switch's value reads.
#pragma once

#include "OpisParametru.hpp"

#include <cstdint>

// The output controls in the header, by parameter index.
constexpr uint32_t indeksGlosnosci = uint32_t(indeksParametru("glosnosc"));
constexpr uint32_t indeksSuchego = uint32_t(indeksParametru("suchy"));
constexpr uint32_t indeksEfektu = uint32_t(indeksParametru("efekt"));
static_assert(indeksGlosnosci < liczbaParametrow && indeksSuchego < liczbaParametrow &&
                  indeksEfektu < liczbaParametrow,
              "the header's controls are in the parameter table");

// The row of source buttons.
constexpr float gornaPrzyciskow = 332.0f, dolnaPrzyciskow = 354.0f;
struct PrzyciskZrodla {
    const char* tekst;
    const char* slowo; // value of "poglos_zrodlo"
    float lewa, szerokosc, srodekTekstu;
};
constexpr PrzyciskZrodla przyciskiZrodla[3] = {
    {"Serafa", "serafa", 672.0f, 52.0f, 698.0f},
    {"Hall", "hall", 728.0f, 46.0f, 751.0f},
    {"Wczytaj IR", "plik", 778.0f, 78.0f, 817.0f},
};

// A switch is on above one half.
inline bool wlaczony(float v) {
    return v > 0.5f;
}
