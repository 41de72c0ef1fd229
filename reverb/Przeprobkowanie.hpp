// Bringing a recorded response to the engine's sample rate: linear interpolation, no anti-alias filter. The
// resampled response is never built whole: `Przeprobkowanie` computes any of its samples on demand, exactly
// as a resampling of the whole channel would, so the trimming (Przycinanie) reads only what it needs and
// keeps at most 12 seconds, whatever rate a file claims.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// Longest resampled channel accepted (2^27 samples, 46 minutes at 48 kHz). A stated file rate far below
// the engine's would otherwise ask for many gigabytes; such a response comes out empty.
constexpr size_t maksymalnaDlugoscPrzeprobkowania = size_t(1) << 27;

// ⌊length × engine rate / file rate⌋ as resampling gives it; 0 for a file rate of 0 and for a length above
// maksymalnaDlugoscPrzeprobkowania.
size_t dlugoscPoPrzeprobkowaniu(size_t stara, double czestotliwoscPliku, double czestotliwoscSilnika);

// Both channels of a response (equal lengths) seen at the engine rate. Sample i is x[j] + (x[j+1] − x[j]) ×
// (pos − j) with pos = i × (file rate × (1 / engine rate)) and j = ⌊pos⌋: the difference in single
// precision, product and sum in double precision, rounded to single precision; x[j] once j + 1 reaches the
// end, 0 past it. A difference too large for single precision (samples near ±3.4e38 of opposite signs) is
// taken in double precision instead, where it would otherwise give an infinity or NaN. Holds references to
// the channels, which must outlive it. Main thread (loader).
class Przeprobkowanie {
  public:
    Przeprobkowanie(const std::vector<float>& lewa, const std::vector<float>& prawa,
                    double czestotliwoscPliku, double czestotliwoscSilnika);

    size_t dlugosc() const { return n_; }
    float probka(int kanal, size_t i) const; // kanal 0 left, 1 right; i < dlugosc(); inline below

    // The largest |sample| of a channel and the first index where it occurs (0, 0 for a silent channel).
    void szczyt(int kanal, float& wartosc, size_t& indeks) const;
    // The first index below `koniec` where |sample| > prog on either channel; `koniec` if there is none.
    size_t pierwszaPowyzej(size_t koniec, float prog) const;
    // An index from which on every sample of both channels stays below prog × 0.999998 (so that no 10 ms
    // window there can reach prog).
    size_t poczatekCiszy(double prog) const;
    // Samples od … od + ile − 1 of both channels.
    void wytnij(size_t od, size_t ile, std::vector<float>& lewa, std::vector<float>& prawa) const;

  private:
    // The first index whose source position reaches segment j (⌊i × krok⌋ ≥ j), at most dlugosc().
    size_t poczatekOdcinka(size_t j) const;
    size_t odcinek(size_t i) const; // ⌊i × krok⌋ as an index (the source length and above mean "past")
    // In [od, do_] of one segment, where samples run monotonically, the first index whose sample is at or
    // beyond `cel` in the segment's direction (up when `rosnie`).
    size_t pierwszaOd(int kanal, size_t od, size_t do_, float cel, bool rosnie) const;
    // Segments longer than about five samples: then a segment's ends answer for it.
    bool dlugieOdcinki() const { return krok_ < 0.2; }

    const std::vector<float>* x_[2];
    size_t stara_;
    size_t n_;
    double krok_;
};

// Positions are never negative (i ≥ 0, a positive step), so truncation is ⌊pos⌋; it is taken only once pos
// is known to lie below the input's length.
inline float Przeprobkowanie::probka(int kanal, size_t i) const {
    const std::vector<float>& x = *x_[kanal];
    const double pozycja = double(i) * krok_;
    if (!(pozycja < double(stara_))) return 0.0f; // past the input
    const size_t j = size_t(pozycja);
    if (j + 1 >= stara_) return x[j];
    const float roznica = x[j + 1] - x[j];
    if (!std::isfinite(roznica)) // two samples near the float limit of opposite signs
        return float(double(x[j]) + (double(x[j + 1]) - double(x[j])) * (pozycja - double(j)));
    return float(double(x[j]) + double(roznica) * (pozycja - double(j)));
}
