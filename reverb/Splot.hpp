// Zero-latency stereo convolution of a mono send: a 512-tap head convolved directly and 512-tap partitions
// convolved block-wise in the frequency domain (FFT size 1024, frequency-domain delay line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class Splot {
  public:
    double czestotliwosc = 48000.0; // engine rate, set by the caller before each preparation

    // Table set-up; callers run it right before `przygotuj`. Allocates once.
    void ustawTablice();
    // Preparation from a stereo response of `a` taps per side, scaled by `skala`. Allocates; clears all
    // running state. Audio thread at a block start, or main thread during a restart.
    void przygotuj(const float* lewa, const float* prawa, size_t a, double skala);

    // Number of 512-tap partitions after the head; 0 until the first preparation (reverb silent).
    int32_t liczbaPartycji() const noexcept { return P_; }

    // Audio thread. Runs n consecutive samples: the send of sample i is 0.5 × wysylka × (L[i] + R[i]) and
    // the wet signal is added to L[i] and R[i]. No allocation.
    void przetworz(float* L, float* R, uint32_t n, float wysylka) noexcept;

    // Tests and benchmarks: caps the vector code used from the next preparation on (0 SSE2, 1 AVX,
    // 2 AVX-512F); returns the level that will run on this machine. Any thread, before processing.
    static int ograniczSciezke(int poziom);

    static constexpr int32_t N = 1024; // FFT size
    static constexpr int32_t B = 512;  // block, head and partition length
    static constexpr int32_t S = 520;  // stride of one spectrum: bins 0…512, padded for whole vectors
    static constexpr int32_t PAS = 16; // slack after the history so whole vectors may be read past its end

  private:
    template <class T> struct Wyrownany {
        using value_type = T;
        Wyrownany() = default;
        template <class U> Wyrownany(const Wyrownany<U>&) {}
        T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
        void deallocate(T* p, size_t) noexcept { ::operator delete(p, std::align_val_t(64)); }
        template <class U> bool operator==(const Wyrownany<U>&) const noexcept { return true; }
        template <class U> bool operator!=(const Wyrownany<U>&) const noexcept { return false; }
    };
    using Tablica = std::vector<double, Wyrownany<double>>;

    void krokBlokowy() noexcept;
    int32_t zbierzPary(bool najnowszaCicha) noexcept;
    void fft(const double* weRe, const double* weIm, double* wyRe, double* wyIm, bool odwrotna,
             int wyjscie) noexcept;

    const struct JadraSplotu* jadra_ = nullptr; // vector code chosen for this machine
    int32_t rozmiarFft_ = 0;
    std::vector<double> cos_;       // c[k] = cos(2πk/1024), k = 0…511
    std::vector<double> sin_;       // s[k] = −sin(2πk/1024); s[0] = −0.0
    std::vector<int32_t> odwrot_;   // 10-bit reversal of the index
    Tablica czynnikRe_, czynnikIm_; // the same twiddles laid out per stage: stage of half h at h … 2h−1

    alignas(64) float glowaL_[B] = {};
    alignas(64) float glowaR_[B] = {};
    bool glowaAktywna_ = false;
    // The last 511 sends of the previous block at 0 … 510, then those of the current block from 511 on:
    // the send of block position q sits at 511 + q, so the taps of one output are contiguous.
    alignas(64) float historia_[2 * B + PAS] = {};

    int32_t P_ = 0;
    Tablica widma_; // per partition: left re, left im, right re, right im, each S doubles
    Tablica linia_; // per slot: re, im, each S doubles
    int32_t pozycjaLinii_ = 0;
    std::vector<uint8_t> cichySlot_; // per slot: its input frame was all zeros
    bool pomijajCiche_ = false;      // the partition spectra are finite, so silent slots may be left out
    std::vector<int32_t> pary_;      // scratch: (partition, slot) pairs to sum in the block step
    alignas(64) double ramka_[N] = {};
    alignas(64) float wyjscieL_[B] = {};
    alignas(64) float wyjscieR_[B] = {};
    int32_t pozycja_ = 0;

    alignas(64) double roboczeRe_[N] = {}; // FFT work, in its own layout
    alignas(64) double roboczeIm_[N] = {};
    alignas(64) double widmoRe_[N] = {}; // FFT input and output in natural order
    alignas(64) double widmoIm_[N] = {};
    alignas(64) double sumy_[4 * S] = {}; // left re, left im, right re, right im
};
