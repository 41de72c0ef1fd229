// RIFF/WAVE reader for impulse responses: integer PCM 16/24/32 bit and IEEE float 32 bit, plain or
// extensible, any channel count (the first two are used).
#pragma once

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

// Parses a whole WAV image. On success fills both channels (equal length) and the rate. Non-finite float
// samples are read as 0. Main thread (loader) or any thread in tests.
bool parsuj(const uint8_t* dane, size_t rozmiar, std::vector<float>& lewa, std::vector<float>& prawa,
            double& czestotliwosc, BladWav* blad = nullptr);

// Reads a file (up to the cap) and parses it. A file that cannot be opened gives false, outputs untouched.
// Main thread (loader).
bool wczytajPlik(const char* sciezka, std::vector<float>& lewa, std::vector<float>& prawa,
                 double& czestotliwosc, BladWav* blad = nullptr);

} // namespace CzytnikWav
