// The convolution engine's hot loops in one set per instruction set (plain C++; SSE2, AVX, AVX-512F on
// x86-64; NEON on aarch64), picked at run time, and the bin-blocked layout in which the spectral sums read
// their spectra.
//
// Layout. The spectral sums run over every partition for every bin, so the partition spectra and the spectrum
// delay line are stored by blocks of K bins (K from the set, a power of two): for each block of bins 0 … 511,
// every entry in turn with the real parts, then the imaginary parts of each of its C channels (K doubles
// each); after the blocks, bin 512 of every entry as re, im per channel. The entries are the partitions (C =
// 2: left, right) or the delay line's slots (C = 1). One block's sums thus read one stream of partition
// spectra and one stream of slots (two pieces where the slots wrap), with the sums held in registers
// throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace jadra {

constexpr int32_t N = 1024;     // FFT size
constexpr int32_t B = 512;      // block, head and partition length; bins 0 … 511 are blocked
constexpr int32_t WIERSZ = 520; // stride of the four rows of sums: left re, left im, right re, right im
constexpr int32_t PAS = 16;     // the head reads whole vectors up to this many floats past its outputs

// Spectra are kept on 64-byte lines, so whole vectors of every set start at whole blocks.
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

// Where one spectrum (channel c of entry e) lives in a set of P entries of C channels, blocks of K bins.
struct Uklad {
    int32_t K, C, P;

    size_t rozmiar() const { return static_cast<size_t>(P) * static_cast<size_t>(B + 1) * 2 * C; }
    // Real parts of bins 0 … K−1 (block 0); the imaginary parts follow at + K, block b at + b × krokBloku().
    size_t bloki(int32_t e, int32_t c) const { return (static_cast<size_t>(e) * C + c) * 2 * K; }
    size_t krokBloku() const { return static_cast<size_t>(P) * C * 2 * K; }
    // Bin 512: re, then im.
    size_t ostatni(int32_t e, int32_t c) const {
        return static_cast<size_t>(B / K) * krokBloku() + (static_cast<size_t>(e) * C + c) * 2;
    }
};

// Where a forward transform writes bins 0 … 512: bin k < 512 at bloki + (k / K) × krokBloku + k mod K, its
// imaginary part K further on; bin 512 at ostatni[0] (re) and ostatni[1] (im).
struct CelWidma {
    double* bloki;
    size_t krokBloku;
    double* ostatni;
};

// Partitions to sum for one block step, in runs along which the partition and the slot both go up by one:
// (first partition, its slot, count), runs in ascending partition order.
struct Odcinek {
    int32_t p, slot, ile;
};

struct Zestaw {
    const char* nazwa;
    int32_t K; // bins per block of the spectra this set reads and writes

    // Radix-2 decimation-in-time FFT of size 1024, forward, of the real sequence `we`: bins 0 … 512 to `cel`.
    // `roboczeRe` and `roboczeIm` are 1024 doubles of scratch each.
    void (*naprzod)(const double* we, double* roboczeRe, double* roboczeIm, const CelWidma& cel);
    // The same FFT inverse (conjugate twiddles, unscaled) of the 1024 bins weRe/weIm: the real parts of
    // outputs 512 … 1023 to wy[0 … 511]; wy may be weRe.
    void (*wstecz)(const double* weRe, const double* weIm, double* roboczeRe, double* roboczeIm, double* wy);
    // Spectral sums of both sides: for each bin k = 0 … 512, sum = +0, then for each partition p of the
    // runs, ascending: sum += H_p[k] × X_slot[k] (complex product, then the add, in double). Written to
    // `sumy` as four rows of WIERSZ (bins 0 … 512 of left re, left im, right re, right im).
    void (*mnozWidma)(double* sumy, const double* widma, const double* linia, int32_t P,
                      const Odcinek* odcinki, int32_t ileOdcinkow);
    // Direct head for m consecutive outputs: sum[i] = Σ_j head[j] × x[i − j], j = 0 … 511 in order, in single
    // precision from 0; x points at the send of the first output in a linear history. Writes whole vectors:
    // up to PAS outputs past m are scratch.
    void (*glowa)(const float* x, const float* hL, const float* hR, float* sL, float* sR, int32_t m);
    // wy[k] = z[k] × J in double precision for k < ile, then zeros up to 1024.
    void (*skaluj)(const float* z, size_t ile, double J, double* wy);
};

// Levels: 0 plain C++ (portable; the reference for the vector code), then on x86-64 1 SSE2, 2 AVX, 3 AVX-512F
// and on aarch64 1 NEON. Only level 0 exists where the build is for another processor or
// TEMBRIO_JADRO_PRZENOSNE is set.
constexpr int PROSTE = 0;
constexpr int NEON = 1;
constexpr int NAJWYZSZY = 3;
// The highest level this build offers on this machine.
int dostepny();
// The set of level `poziom`, at most dostepny().
const Zestaw& zestaw(int poziom);

} // namespace jadra
