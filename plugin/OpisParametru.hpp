// The parameter table: one row per parameter, row number = parameter index (host, editor, styles and the
// saved state all use it). It is the one place of every parameter's name, symbol, default, range and host
// hints: the plug-in's description to the host, the editor, the tools and the tests read it, and the
// settings record and the styles are checked against it when the program is built.
#pragma once

#include "DistrhoPlugin.hpp"
#include "dsp/Ustawienia.hpp"

#include <cstdint>
#include <string>
#include <string_view>

struct OpisParametru {
    const char* nazwa;  // display name (UTF-8)
    const char* symbol; // short ASCII machine name, the same as the member it sets
    float domyslna;
    bool czyPrzelacznik;
    float Ustawienia::*poleWartosci;    // knob member, or null for a switch
    bool Ustawienia::*polePrzelacznika; // switch member, or null for a knob
    float minimum;
    float maksimum;
    uint32_t wskazowki; // the framework's parameter hints
};

// Row builders: a knob on the 0…100 scale, an on/off switch on 0…1; the host may automate both.
namespace opisy {
constexpr OpisParametru galka(const char* nazwa, const char* symbol, float domyslna,
                              float Ustawienia::*pole) {
    constexpr uint32_t wskazowki = DISTRHO::kParameterIsAutomatable;
    return OpisParametru{nazwa, symbol, domyslna, false, pole, nullptr, 0.0f, 100.0f, wskazowki};
}
constexpr OpisParametru przelacznik(const char* nazwa, const char* symbol, float domyslna,
                                    bool Ustawienia::*pole) {
    constexpr uint32_t wskazowki = DISTRHO::kParameterIsAutomatable | DISTRHO::kParameterIsBoolean;
    return OpisParametru{nazwa, symbol, domyslna, true, nullptr, pole, 0.0f, 1.0f, wskazowki};
}
} // namespace opisy

constexpr uint32_t liczbaParametrow = 25;

inline constexpr OpisParametru opisyParametrow[liczbaParametrow] = {
    opisy::przelacznik("Korektor wł.", "eq_wl", 1.0f, &Ustawienia::eq_wl),
    opisy::galka("Dół (wycięcie)", "niskie", 30.0f, &Ustawienia::niskie),
    opisy::galka("Obecność", "obecnosc", 40.0f, &Ustawienia::obecnosc),
    opisy::galka("Powietrze", "powietrze", 40.0f, &Ustawienia::powietrze),
    opisy::przelacznik("De-esser wł.", "des_wl", 1.0f, &Ustawienia::des_wl),
    opisy::galka("De-esser", "deesser", 30.0f, &Ustawienia::deesser),
    opisy::przelacznik("Kompresor wł.", "komp_wl", 1.0f, &Ustawienia::komp_wl),
    opisy::galka("Kompresja", "kompresja", 45.0f, &Ustawienia::kompresja),
    opisy::przelacznik("Ciepło wł.", "ciep_wl", 0.0f, &Ustawienia::ciep_wl),
    opisy::galka("Ciepło", "cieplo", 30.0f, &Ustawienia::cieplo),
    opisy::przelacznik("Dubler wł.", "dub_wl", 1.0f, &Ustawienia::dub_wl),
    opisy::galka("Szerokość", "szerokosc", 80.0f, &Ustawienia::szerokosc),
    opisy::galka("Rozstrojenie", "rozstrojenie", 40.0f, &Ustawienia::rozstrojenie),
    opisy::galka("Opóźnienie", "opoznienie", 40.0f, &Ustawienia::opoznienie),
    opisy::galka("Dubler ilość", "dubler", 55.0f, &Ustawienia::dubler),
    opisy::przelacznik("Echo wł.", "echo_wl", 0.0f, &Ustawienia::echo_wl),
    opisy::galka("Echo czas", "czas_echa", 35.0f, &Ustawienia::czas_echa),
    opisy::galka("Echo powtórzenia", "powtorzenia", 30.0f, &Ustawienia::powtorzenia),
    opisy::galka("Echo ilość", "echo", 25.0f, &Ustawienia::echo),
    opisy::przelacznik("Pogłos wł.", "poglos_wl", 1.0f, &Ustawienia::poglos_wl),
    opisy::galka("Pogłos wielkość", "wielkosc", 33.0f, &Ustawienia::wielkosc),
    opisy::galka("Pogłos ilość", "poglos", 25.0f, &Ustawienia::poglos),
    opisy::galka("Głośność", "glosnosc", 80.0f, &Ustawienia::glosnosc),
    opisy::przelacznik("Suchy", "suchy", 0.0f, &Ustawienia::suchy),
    opisy::galka("Efekt", "efekt", 100.0f, &Ustawienia::efekt),
};

// Index of the parameter with this symbol, or −1; usable in constant expressions.
constexpr int indeksParametru(std::string_view symbol) {
    for (uint32_t i = 0; i < liczbaParametrow; ++i)
        if (opisyParametrow[i].symbol == symbol) return int(i);
    return -1;
}

// The table as text for tools, one line per parameter, fields separated by tabs:
// index, symbol, minimum, maximum, default, hints, name. Numbers are written so that they read back
// exactly.
std::string spisParametrow();
