// The chain engine: korektor → de-esser → kompresor → ciepło → dubler → echo → pogłos → output stage, on
// the mono mix of the two inputs, ending in a stereo pair.
#pragma once

#include "Cieplo.hpp"
#include "DeEsser.hpp"
#include "Dubler.hpp"
#include "Echo.hpp"
#include "Kompresor.hpp"
#include "Korektor.hpp"
#include "Ustawienia.hpp"
#include "reverb/Splot.hpp"

#include <cstdint>

class Tor {
  public:
    Ustawienia ustawienia;
    double czestotliwosc = 48000.0;

    Korektor korektor;
    DeEsser deEsser;
    Kompresor kompresor;
    Cieplo cieplo;
    Dubler dubler;
    Echo echo;
    Splot splot;

    bool odpowiedzZaladowana = false; // a recorded response runs in `splot`
    float pamiecWielkosci = -1.0f;    // size of the last church computation; −1 forces one
    // `aktualizuj` computes the church response itself when the size moved. The plug-in clears it in
    // real-time processing, where the church response is computed off the audio thread and handed in.
    bool liczKoscielna = true;
    float wysylkaPoglosu = 0.0f;
    float wspolczynnikGlosnosci = 1.0f;
    float celEfektu = 1.0f;
    float iloscEfektu = -1.0f; // glides towards `celEfektu`; −1 until set

    // Recomputes every coefficient from `ustawienia` and the rate; computes the church response when
    // `liczKoscielna` is set, no recorded one is loaded and the size moved by more than 0.5 (that allocates).
    // Audio thread at a block start, or main thread inside `zrestartuj`.
    void aktualizuj();

    // Main thread (activation, sample-rate change), while no block runs. Re-creates the delay lines for
    // `czestotliwosc`, clears all running state and runs `aktualizuj` with the size memory reset. Allocates.
    void zrestartuj();

    // The same restart for delay lines already made for `czestotliwosc`: zeroes them, clears every filter,
    // detector and smoothed quantity and the reverb's running state (its tail is cut, its response kept),
    // runs `aktualizuj` with the size memory as it is. Allocates nothing unless `aktualizuj` computes the
    // church response (only with `liczKoscielna`). Audio thread at a block start, or while no block runs.
    void wyczysc();

    // Audio thread. Processes n frames; in1 may be null (in0 then stands in for it). Outputs may alias the
    // inputs. No allocation.
    void przetwarzaj(const float* in0, const float* in1, float* out0, float* out1, uint32_t n) noexcept;

  private:
    static constexpr uint32_t odcinek = 256; // frames the stages run ahead of the reverb and output stage

    void przetworzOdcinek(const float* in0, const float* in1, float* out0, float* out1, uint32_t n) noexcept;

    float suchyL_[odcinek];
    float suchyP_[odcinek];
    float mokryL_[odcinek];
    float mokryP_[odcinek];
};
