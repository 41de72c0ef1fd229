// RIFF/WAVE reader for impulse responses: integer PCM 16/24/32 bit and IEEE float 32 bit, plain or
// extensible, any channel count (the first two are used).
#pragma once

#include "PlikDoOdczytu.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace CzytnikWav {

// Largest file read: reading stops after the 65 536-byte read that takes the total past this.
constexpr size_t maksymalnyRozmiar = 209715200;
constexpr size_t porcjaOdczytu = 65536;

// Why a read failed; lets the loader tell the user more than "it did not work".
enum class BladWav {
    brak,         // success
    otwarcie,     // the file could not be opened
    nieWav,       // no RIFF/WAVE header, no format chunk or no data chunk
    formatProbek, // neither integer PCM nor IEEE float, or fewer than 8 bits per sample
    brakRamek,    // the data chunk holds no whole frame
};

// What the headers said, for callers that report more than success or failure (the renderer). Filled once
// the format and data chunks were found, also when the read then fails on the sample format.
struct OpisDanych {
    uint16_t format = 0;             // 1 integer PCM, 3 IEEE float (the sub-format for an extensible file)
    uint16_t kanaly = 0;             // channels
    uint16_t bityProbki = 0;         // bits per sample
    uint64_t ramkiZapowiedziane = 0; // whole frames the data chunk's size promises
    size_t ramki = 0;                // whole frames present in the input (what is returned)
};

// Whether samples of this width are converted; other widths (8 bits, 64-bit float) read as silence.
constexpr bool szerokoscObslugiwana(uint16_t bityProbki) {
    return bityProbki / 8 >= 2 && bityProbki / 8 <= 4;
}

// Parses a whole WAV image. On success fills both channels (equal length) and the rate. Non-finite float
// samples are read as 0. Main thread (loader) or any thread in tests.
bool parsuj(const uint8_t* dane, size_t rozmiar, std::vector<float>& lewa, std::vector<float>& prawa,
            double& czestotliwosc, BladWav* blad = nullptr, OpisDanych* opis = nullptr);

// Reads a file (up to the cap) and parses it. A file that cannot be opened, or is no regular file (a FIFO,
// a device, a socket, a folder), gives false with BladWav::otwarcie, outputs untouched. Main thread (loader).
bool wczytajPlik(const char* sciezka, std::vector<float>& lewa, std::vector<float>& prawa,
                 double& czestotliwosc, BladWav* blad = nullptr, OpisDanych* opis = nullptr);

// The same for a file just opened (nothing read from it yet): reads at most its size when opened, and no
// further than the cap, then parses what was read. For callers that judge the opened file first (its size).
bool wczytaj(PlikDoOdczytu& plik, std::vector<float>& lewa, std::vector<float>& prawa, double& czestotliwosc,
             BladWav* blad = nullptr, OpisDanych* opis = nullptr);

} // namespace CzytnikWav
