// The ready-made styles: each sets the 22 effect parameters (0…21) and the reverb source. Plain data, read
// by the editor's style list, the command-line renderer, the LV2 bundle's presets and the VST3 program list.
#pragma once

#include <cstdint>
#include <string>

// A style sets the parameters 0…21, everything before the output controls.
constexpr uint32_t liczbaWartosciStylu = 22;

struct Styl {
    const char* nazwa;
    const char* zrodlo; // value for the state "poglos_zrodlo": "serafa" or "hall"
    float wartosci[liczbaWartosciStylu];
};

constexpr uint32_t liczbaStylow = 7;
extern const Styl style[liczbaStylow];

// Index of the style with this name, or −1.
int indeksStylu(const char* nazwa);

// The name folded for comparison: lower case, Polish letters without diacritics, only letters and digits
// kept ("Disco / pop" → "discopop"). Other non-ASCII characters are kept as they are. The renderer matches
// style names with it; the LV2 presets' URIs are made from it.
std::string zlozNazwe(const std::string& nazwa);
