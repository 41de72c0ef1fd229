// Settings record of the chain: the eight switches and seventeen knob values (0…100), named after the
// parameter symbols and set from the parameter table at the start of each block. The initial values are the
// table's defaults; the table checks that they are when the program is built.
#pragma once

struct Ustawienia {
    bool eq_wl = true;
    float niskie = 30.0f;
    float obecnosc = 40.0f;
    float powietrze = 40.0f;
    bool des_wl = true;
    float deesser = 30.0f;
    bool komp_wl = true;
    float kompresja = 45.0f;
    bool ciep_wl = false;
    float cieplo = 30.0f;
    bool dub_wl = true;
    float szerokosc = 80.0f;
    float rozstrojenie = 40.0f;
    float opoznienie = 40.0f;
    float dubler = 55.0f;
    bool echo_wl = false;
    float czas_echa = 35.0f;
    float powtorzenia = 30.0f;
    float echo = 25.0f;
    bool poglos_wl = true;
    float wielkosc = 33.0f;
    float poglos = 25.0f;
    float glosnosc = 80.0f;
    float efekt = 100.0f;
    bool suchy = false;
};
