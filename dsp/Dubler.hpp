// Doubler: the mono voice plus two delayed, detuned, slowly wobbling copies placed left and right. Each
// copy is a two-head delay-line pitch shifter with half-sine windows.
#pragma once

#include "Ustawienia.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

struct GlosDublera {
    double wygladzoneOpoznienie = -1.0; // samples; below 0 until first set
    double doceloweOpoznienie = 0.0;
    double okno = 0.0; // window length G, samples
    double faza = 0.0;
    double przyrostFazy = 0.0;
    double fazaLfo = 0.0;
    double czestotliwoscLfo = 0.0;
    double glebokoscLfo = 0.0;
    float wzmocnienie = 0.0f;
    float wzmocnienieL = 0.0f;
    float wzmocnienieP = 0.0f;
    int32_t numerStartowy = 0;
};

struct Dubler {
    std::vector<float> linia;
    size_t zapis = 0;
    GlosDublera glosy[2];

    // Main thread (restart): a zeroed line of ⌊0.25 × fs⌋ samples. Allocates.
    void odtworz(double fs);
    // Restart without allocating: the line zeroed, writing from its start again.
    void wyczysc() noexcept;
    // Audio thread at a block start, or restart.
    void aktualizuj(const Ustawienia& u, double fs) noexcept;
    // Restart, after `aktualizuj`.
    void resetujGlosy() noexcept;
    // Audio thread. Records m; when on, returns the doubled pair, else L = R = m.
    void krok(float m, bool wlaczony, double fs, float& L, float& R) noexcept;
};
