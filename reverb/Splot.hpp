// Zero-latency stereo convolution of a mono send: a 512-tap head convolved directly and 512-tap partitions
// convolved block-wise in the frequency domain (FFT size 1024, frequency-domain delay line).
#pragma once

#include "JadraSplotu.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Splot {
    using Tablica = jadra::Tablica;

  public:
    static constexpr int32_t N = 1024;          // FFT size
    static constexpr int32_t B = 512;           // block, head and partition length
    static constexpr int32_t S = jadra::WIERSZ; // stride of one row of spectral sums: bins 0…512, padded
    static constexpr int32_t PAS = jadra::PAS;  // slack after the history: whole vectors read past its end

    // One response made ready for the engine: the scaled head, the partition spectra and a cleared spectrum
    // delay line of the matching size. Built by `zbuduj` on any thread; a running engine takes it over by
    // `zamien`. Used by one engine once.
    struct Przygotowanie {
        double czestotliwosc = 48000.0; // engine rate it was scaled for
        int32_t P = 0;                  // partitions after the head
        bool pomijajCiche = false;      // the partition spectra are finite, so silent slots may be left out
        bool glowaAktywna = false;
        const jadra::Zestaw* jadra = nullptr; // vector code chosen for this machine; it fixes the layout
        alignas(64) float glowaL[B] = {};
        alignas(64) float glowaR[B] = {};
        // Partition spectra (two channels: left, right) and the delay line's slots (one channel), both
        // bin-blocked with the set's block of bins (jadra::Uklad), so one block's sums read two streams.
        Tablica widma;
        Tablica linia;
        std::vector<uint8_t> cichySlot;      // per slot: its input frame was all zeros
        std::vector<jadra::Odcinek> odcinki; // scratch: the runs of partitions to sum in the block step
    };

    // Builds the engine's form of a stereo response of `a` taps per side, scaled by `skala`, for an engine
    // running at `czestotliwosc`. Any thread; allocates and may take long (P forward FFTs per side).
    static std::unique_ptr<Przygotowanie> zbuduj(const float* lewa, const float* prawa, size_t a,
                                                 double skala, double czestotliwosc);

    // Takes over `p` (when not null) and hands back the one in use before (null at first) in the same
    // pointer; clears all running state, so the tail of the previous response is cut. Neither allocates nor
    // frees. Audio thread at a block start, or any thread while no block runs.
    void zamien(std::unique_ptr<Przygotowanie>& p) noexcept;

    // Clears all running state (history, input frame, spectrum delay line, block outputs), as a fresh
    // `zamien` of the same response would: the tail is cut. No allocation; work bounded by the delay line's
    // length. Audio thread at a block start, or any thread while no block runs.
    void wyczysc() noexcept;

    // `zbuduj` and `zamien` at once; frees the previous response. Main thread while no block runs, or the
    // audio thread in offline processing.
    void przygotuj(const float* lewa, const float* prawa, size_t a, double skala, double czestotliwosc);

    // Number of 512-tap partitions after the head; 0 until the first preparation (reverb silent).
    int32_t liczbaPartycji() const noexcept { return P_; }
    // The response in use (null before the first), for tests comparing two engines.
    const Przygotowanie* przygotowanie() const noexcept { return p_.get(); }
    // Engine rate the response in use was scaled for (48 000 before the first).
    double czestotliwosc() const noexcept { return p_ ? p_->czestotliwosc : 48000.0; }

    // Audio thread. Runs n consecutive samples: the send of sample i is 0.5 × wysylka × (L[i] + R[i]) and
    // the wet signal is added to L[i] and R[i]. No allocation.
    void przetworz(float* L, float* R, uint32_t n, float wysylka) noexcept;

    // Tests and benchmarks: caps the code used from the next preparation on (0 plain C++, 1 SSE2, 2 AVX,
    // 3 AVX-512F; only 0 in a portable build); returns the level that will run. Any thread, before
    // processing.
    static int ograniczSciezke(int poziom);
    // Tests: the spectral sums of the last block step, four rows of S doubles (bins 0…512 of left re, left
    // im, right re, right im).
    const double* sumyWidm() const noexcept { return sumy_; }

  private:
    void wyczyscBiezacy() noexcept; // history, frame, block outputs and positions
    void krokBlokowy() noexcept;
    int32_t zbierzOdcinki(bool najnowszaCicha) noexcept;

    // The response in use; created by `zbuduj`, passed in and out by `zamien`, freed with the engine (main
    // thread) or by whoever holds it after `zamien`.
    std::unique_ptr<Przygotowanie> p_;
    int32_t P_ = 0; // p_->P, or 0 while there is none

    // The last 511 sends of the previous block at 0 … 510, then those of the current block from 511 on:
    // the send of block position q sits at 511 + q, so the taps of one output are contiguous.
    alignas(64) float historia_[2 * B + PAS] = {};
    int32_t pozycjaLinii_ = 0;
    alignas(64) double ramka_[N] = {};
    alignas(64) float wyjscieL_[B] = {};
    alignas(64) float wyjscieR_[B] = {};
    int32_t pozycja_ = 0;

    alignas(64) double roboczeRe_[N] = {}; // FFT work, in its own layout
    alignas(64) double roboczeIm_[N] = {};
    alignas(64) double widmoRe_[N] = {}; // inverse FFT input in natural order; output at 0 … 511
    alignas(64) double widmoIm_[N] = {};
    alignas(64) double sumy_[4 * S] = {}; // left re, left im, right re, right im
};
