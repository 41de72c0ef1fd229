// The renderer's second mode: draws the editor window in a chosen state into a PNG, without any window. The
// editor is driven through UIExporter exactly as a host drives it (values through parameterChanged, states
// through stateChanged); only what the window shows apart from those (the flip, the about page, the style
// list) is set directly. Every message is Polish.
#pragma once

#include "Renderer.hpp"
#include "dgl/NanoVG.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace render {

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

// Parses argv[1..] of the window mode. On an error returns false and sets `blad` to a Polish message.
bool parsujOpcjeOkna(const std::vector<std::string>& argumenty, OpcjeOkna& opcje, std::string& blad);

// The help text of the window mode (follows tekstPomocy()).
std::string tekstPomocyOkna();

// Draws one frame of a new editor in the state the options give into `obraz` (sized by the editor).
void rysujOkno(const OpcjeOkna& opcje, DGL::PixelBuffer& obraz);

// PNG of an RGBA buffer (same buffer, same bytes).
std::vector<uint8_t> zakodujPng(const DGL::PixelBuffer& obraz);

// Writes the PNG atomically (a temporary file renamed into place). False with a Polish message on failure.
bool zapiszPng(const std::string& sciezka, const DGL::PixelBuffer& obraz, std::string& blad);

// The whole window mode; returns the exit status.
int uruchomOkno(const std::vector<std::string>& argumenty);

} // namespace render
