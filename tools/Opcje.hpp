// The command line of both of the renderer's modes, read by one parser: the audio mode (a file or the demo
// phrase through the chain) and the window mode (--okno: the editor drawn into a PNG). The options that set
// the plug-in's state (--ustaw, --styl, --zrodlo, --ir) are the same in both. Every message is Polish.
#pragma once

#include "WyjscieWav.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace render {

// A setting changed during the render (--od): from frame `ramka` on, a parameter (symbol, value) or, with
// symbol "zrodlo", the reverb source (`slowo`: serafa, hall, plik).
struct Zmiana {
    double sekundy = 0.0;
    std::string symbol;
    float wartosc = 0.0f;
    std::string slowo;
};

// What the audio mode's options ask for; the window mode keeps its state options in one too.
struct Opcje {
    std::string wejscie;              // input WAV path (empty with --demo)
    std::string wyjscie;              // output WAV path ("-": standard output)
    std::string katalogWyjsciowy;     // --do KATALOG: many inputs, outputs in this folder
    std::vector<std::string> wejscia; // the inputs with --do
    uint32_t watki = 0;               // -j N: files rendered at once (0: one per core)
    bool demo = false;                // render the built-in phrase instead of a file
    std::vector<std::pair<std::string, float>> ustawienia; // --ustaw, in the order given
    uint32_t blok = 512;                                   // frames per audio callback
    double ogon = 3.0;                                     // seconds of silence rendered after the input
    FormatProbek format = FormatProbek::f32;
    std::string styl;           // --styl NAZWA (empty: none)
    std::string zrodlo;         // --zrodlo SLOWO (empty: none)
    std::string ir;             // --ir SCIEZKA (empty: none)
    bool mono = false;          // --mono: the LV2 mono variant's output (one channel)
    std::vector<Zmiana> zmiany; // --od, in the order given
    bool pomoc = false;
};

// Parses argv[1..] of the audio mode. On an error returns false and sets `blad` to a Polish message.
bool parsujOpcje(const std::vector<std::string>& argumenty, Opcje& opcje, std::string& blad);

// The help text.
std::string tekstPomocy();

// What the window mode's options ask for.
struct OpcjeOkna {
    std::string plik;          // --okno PLIK.png
    double skala = 1.0;        // --skala S: the host's scale factor
    Opcje stan;                // --ustaw, --styl, --zrodlo, --ir, as the audio mode reads them
    bool oProgramie = false;   // --o-programie
    float obrot = -1.0f;       // --obrot X (0…1); below 0: follows --o-programie (0 or 1)
    bool lista = false;        // --lista
    int32_t podswietlony = -1; // --podswietl N
    bool pomoc = false;
};

// True when the arguments ask for the window picture (they hold --okno).
bool czyTrybOkna(const std::vector<std::string>& argumenty);

// True when an argument is one of the help options, wherever it stands.
bool czyPomoc(const std::vector<std::string>& argumenty);

// Parses argv[1..] of the window mode. Its own options are checked first; the state options and the picture's
// path then as the audio mode reads them (the path as the output of --demo). On an error returns false and
// sets `blad` to a Polish message.
bool parsujOpcjeOkna(const std::vector<std::string>& argumenty, OpcjeOkna& opcje, std::string& blad);

// The help text of the window mode (follows tekstPomocy()).
std::string tekstPomocyOkna();

} // namespace render
