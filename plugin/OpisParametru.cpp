#include "OpisParametru.hpp"

#include <cstring>

namespace {
constexpr OpisParametru galka(const char* nazwa, const char* symbol, float domyslna,
                              float Ustawienia::*pole) {
    return OpisParametru{nazwa, symbol, domyslna, false, pole, nullptr};
}
constexpr OpisParametru przelacznik(const char* nazwa, const char* symbol, float domyslna,
                                    bool Ustawienia::*pole) {
    return OpisParametru{nazwa, symbol, domyslna, true, nullptr, pole};
}
} // namespace

const OpisParametru opisyParametrow[liczbaParametrow] = {
    przelacznik("Korektor wł.", "eq_wl", 1.0f, &Ustawienia::eq_wl),
    galka("Dół (wycięcie)", "niskie", 30.0f, &Ustawienia::niskie),
    galka("Obecność", "obecnosc", 40.0f, &Ustawienia::obecnosc),
    galka("Powietrze", "powietrze", 40.0f, &Ustawienia::powietrze),
    przelacznik("De-esser wł.", "des_wl", 1.0f, &Ustawienia::des_wl),
    galka("De-esser", "deesser", 30.0f, &Ustawienia::deesser),
    przelacznik("Kompresor wł.", "komp_wl", 1.0f, &Ustawienia::komp_wl),
    galka("Kompresja", "kompresja", 45.0f, &Ustawienia::kompresja),
    przelacznik("Ciepło wł.", "ciep_wl", 0.0f, &Ustawienia::ciep_wl),
    galka("Ciepło", "cieplo", 30.0f, &Ustawienia::cieplo),
    przelacznik("Dubler wł.", "dub_wl", 1.0f, &Ustawienia::dub_wl),
    galka("Szerokość", "szerokosc", 80.0f, &Ustawienia::szerokosc),
    galka("Rozstrojenie", "rozstrojenie", 40.0f, &Ustawienia::rozstrojenie),
    galka("Opóźnienie", "opoznienie", 40.0f, &Ustawienia::opoznienie),
    galka("Dubler ilość", "dubler", 55.0f, &Ustawienia::dubler),
    przelacznik("Echo wł.", "echo_wl", 0.0f, &Ustawienia::echo_wl),
    galka("Echo czas", "czas_echa", 35.0f, &Ustawienia::czas_echa),
    galka("Echo powtórzenia", "powtorzenia", 30.0f, &Ustawienia::powtorzenia),
    galka("Echo ilość", "echo", 25.0f, &Ustawienia::echo),
    przelacznik("Pogłos wł.", "poglos_wl", 1.0f, &Ustawienia::poglos_wl),
    galka("Pogłos wielkość", "wielkosc", 33.0f, &Ustawienia::wielkosc),
    galka("Pogłos ilość", "poglos", 25.0f, &Ustawienia::poglos),
    galka("Głośność", "glosnosc", 80.0f, &Ustawienia::glosnosc),
    przelacznik("Suchy", "suchy", 0.0f, &Ustawienia::suchy),
    galka("Efekt", "efekt", 100.0f, &Ustawienia::efekt),
};

int indeksParametru(const char* symbol) {
    for (uint32_t i = 0; i < liczbaParametrow; ++i)
        if (std::strcmp(opisyParametrow[i].symbol, symbol) == 0) return int(i);
    return -1;
}
