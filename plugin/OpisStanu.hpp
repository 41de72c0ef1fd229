// The state table: one row per text state, row number = state index. The plug-in's description of its states
// to the framework, and what a host binding needs to know of them without building a plug-in object (the
// LV2 editor module: keys, and which one holds a file).
#pragma once

#include "DistrhoPlugin.hpp"

#include <cstdint>

struct OpisStanu {
    const char* klucz;    // the key the host, the editor and the saved state know it by
    const char* etykieta; // display name (UTF-8)
    uint32_t wskazowki;   // the framework's state hints
};

constexpr uint32_t liczbaStanow = 2;

inline constexpr OpisStanu opisyStanow[liczbaStanow] = {
    {"poglos_wav", "Nagranie pogłosu (WAV)",
     DISTRHO::kStateIsFilenamePath | DISTRHO::kStateIsHostReadable | DISTRHO::kStateIsHostWritable},
    {"poglos_zrodlo", "Pogłos: serafa / hall / plik", 0},
};
