// The command-line renderer's work, kept apart from main() so the tests can drive it: option parsing, running
// a stereo signal through the plug-in object exactly as a host would, the built-in demo phrase and the WAV
// writer. Every message is Polish.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace render {

enum class FormatProbek { f32, s24, s16 };

struct Opcje {
    std::string wejscie;                                   // input WAV path (empty with --demo)
    std::string wyjscie;                                   // output WAV path
    bool demo = false;                                     // render the built-in phrase instead of a file
    std::vector<std::pair<std::string, float>> ustawienia; // --ustaw, in the order given
    uint32_t blok = 512;                                   // frames per audio callback
    double ogon = 3.0;                                     // seconds of silence rendered after the input
    FormatProbek format = FormatProbek::f32;
    std::string styl;   // --styl NAZWA (empty: none)
    std::string zrodlo; // --zrodlo SLOWO (empty: none)
    std::string ir;     // --ir SCIEZKA (empty: none)
    bool pomoc = false;
};

// Parses argv[1..]. On an error returns false and sets `blad` to a Polish message.
bool parsujOpcje(const std::vector<std::string>& argumenty, Opcje& opcje, std::string& blad);

// The help text.
std::string tekstPomocy();

struct Sygnal {
    double czestotliwosc = 48000.0;
    std::vector<float> lewy, prawy;
};

// Reads an input WAV (mono gives both sides). False with a Polish message on failure, also for a sample
// width the reader turns into silence (8-bit, 64-bit float). A file shorter than its header promises is
// read as far as it goes, with a Polish warning added to `ostrzezenia` when given.
bool wczytajWejscie(const std::string& sciezka, Sygnal& sygnal, std::string& blad,
                    std::vector<std::string>* ostrzezenia = nullptr);

// The built-in test phrase: a few seconds of a synthetic sung voice with sibilants, at 48 kHz.
Sygnal frazaDemo();

// Runs `wejscie` (plus `opcje.ogon` seconds of silence) through a new plug-in object at the input's rate:
// states, then parameters in order, activation, blocks of `opcje.blok` frames. `postep` (may be empty) is
// called with the fraction done. Returns false with a Polish message on an option the plug-in refuses
// (unknown style). `ostrzezenia` collects Polish warnings (a reverb file that cannot be used, a value
// outside its range).
bool renderuj(const Sygnal& wejscie, const Opcje& opcje, Sygnal& wyjscie, std::string& blad,
              std::vector<std::string>& ostrzezenia, const std::function<void(double)>& postep = {});

// Writes a stereo WAV atomically (a temporary file renamed into place), so a failure never leaves a partial
// or corrupt output. False with a Polish message on failure.
bool zapiszWav(const std::string& sciezka, const Sygnal& sygnal, FormatProbek format, std::string& blad);

// Writes a whole file atomically (a temporary file next to it renamed into place). False with a Polish
// message on failure.
bool zapiszPlik(const std::string& sciezka, const void* dane, size_t rozmiar, std::string& blad);

// The reason for a failed file operation (an errno value), in Polish.
std::string powodBledu(int kod);

// The whole program; returns the exit status.
int uruchom(const std::vector<std::string>& argumenty);

} // namespace render
