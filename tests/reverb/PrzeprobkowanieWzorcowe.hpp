// The plain path of a recorded response, as the loader once took it: the whole channels resampled in memory,
// then trimmed by reading them whole. The reference that Przeprobkowanie, przytnijOdpowiedz and
// przeprobkujIPrzytnij must match bit for bit.
#pragma once

#include "reverb/Przeprobkowanie.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace testy {

// Equal bit for bit (and in length).
inline bool teSameBity(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Replaces `x` by its resampled version of ⌊length × engine rate / file rate⌋ samples; a file rate of 0 (or
// a length above maksymalnaDlugoscPrzeprobkowania) gives an empty channel.
inline void przeprobkujWzorcowo(std::vector<float>& x, double czestotliwoscPliku,
                                double czestotliwoscSilnika) {
    const size_t stara = x.size();
    const double stosunek = czestotliwoscSilnika * (1.0 / czestotliwoscPliku);
    const double nowaDouble = std::floor(double(stara) * stosunek);
    const size_t nowa =
        nowaDouble >= 0.0 && nowaDouble <= double(maksymalnaDlugoscPrzeprobkowania) ? size_t(nowaDouble) : 0;
    const double krok = czestotliwoscPliku * (1.0 / czestotliwoscSilnika);

    std::vector<float> y(nowa, 0.0f);
    for (size_t i = 0; i < nowa; ++i) {
        const double pozycja = double(i) * krok;
        const double dolna = std::floor(pozycja);
        if (!(dolna >= 0.0) || dolna >= double(stara)) continue; // past the input: 0
        const size_t j = size_t(dolna);
        if (j + 1 < stara) {
            const float roznica = x[j + 1] - x[j];
            y[i] = float(double(x[j]) + double(roznica) * (pozycja - double(j)));
        } else {
            y[i] = x[j];
        }
    }
    x.swap(y);
}

// ⌊x⌋ as a count; 0 for negative or NaN input (a rate that is not a rate).
inline size_t liczbaWzorcowo(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 1.8e19) return size_t(-1);
    return size_t(std::floor(x));
}

// RMS of the stereo window of w samples starting at s: single-precision squares, double sums.
inline double poziomOknaWzorcowo(const std::vector<float>& lewa, const std::vector<float>& prawa, size_t s,
                                 size_t w) {
    double sumaL = 0.0;
    double sumaP = 0.0;
    for (size_t i = s; i < s + w; ++i) {
        const float l = lewa[i] * lewa[i];
        sumaL += double(l);
    }
    for (size_t i = s; i < s + w; ++i) {
        const float p = prawa[i] * prawa[i];
        sumaP += double(p);
    }
    return std::sqrt((sumaL + sumaP) * 0.5 / double(w));
}

// Median of the levels of the windows starting at `od`, `od` + w, … that end at or before `do_`.
inline double medianaOkienWzorcowo(const std::vector<float>& lewa, const std::vector<float>& prawa, size_t od,
                                   size_t do_, size_t w) {
    std::vector<double> poziomy;
    for (size_t s = od; s <= do_ && do_ - s >= w; s += w)
        poziomy.push_back(poziomOknaWzorcowo(lewa, prawa, s, w));
    if (poziomy.empty()) return 0.0;
    std::sort(poziomy.begin(), poziomy.end());
    return poziomy[poziomy.size() / 2];
}

// The trimming of both whole channels (equal lengths) at the engine rate `sr`.
inline void przytnijWzorcowo(std::vector<float>& lewa, std::vector<float>& prawa, double sr) {
    const size_t n = std::min(lewa.size(), prawa.size());
    if (n == 0) return;

    const size_t w = std::max<size_t>(liczbaWzorcowo(0.01 * sr), 1); // 10 ms windows
    const size_t f = liczbaWzorcowo(0.05 * sr);                      // 50 ms fade

    // Peak and where it first occurs; the right channel wins only when strictly louder.
    float szczyt = 0.0f;
    size_t p = 0;
    for (size_t i = 0; i < n; ++i)
        if (std::fabs(lewa[i]) > szczyt) {
            szczyt = std::fabs(lewa[i]);
            p = i;
        }
    for (size_t i = 0; i < n; ++i)
        if (std::fabs(prawa[i]) > szczyt) {
            szczyt = std::fabs(prawa[i]);
            p = i;
        }
    if (!(szczyt > 0.0f)) {
        lewa.clear();
        prawa.clear();
        return;
    }

    // Onset: the first sample before the peak above 5 % of it.
    size_t o = p;
    const float progNaglosu = 0.05f * szczyt;
    for (size_t i = 0; i < p; ++i)
        if (std::fabs(lewa[i]) > progNaglosu || std::fabs(prawa[i]) > progNaglosu) {
            o = i;
            break;
        }

    // Noise floor: from the lead-in when it is long, else from the end when the end is stationary.
    double tlo;
    if (double(o) > 0.25 * sr) {
        tlo = o > f ? 2.5 * medianaOkienWzorcowo(lewa, prawa, 0, o - f, w) : 0.0;
    } else {
        const size_t t = liczbaWzorcowo(0.3 * sr);
        const size_t koniec2 = t < n ? n - t : n;
        const size_t start1 = t < n ? std::max(n - t, o) : o;
        const bool dwaT = t < n && 2 * t < n; // 2T computed without overflow
        const size_t start2 = dwaT ? std::max(n - 2 * t, o) : o;
        const double n1 = medianaOkienWzorcowo(lewa, prawa, start1, n, w);
        const double n2 = medianaOkienWzorcowo(lewa, prawa, start2, koniec2, w);
        tlo = n2 <= 1.5 * n1 ? 2.5 * n1 : 0.0;
    }
    const double prog = std::max(0.0005 * double(szczyt), tlo);

    // Tail: whole windows off the end while they stay below the threshold.
    size_t e = n;
    while (e - o > w && poziomOknaWzorcowo(lewa, prawa, e - w, w) < prog)
        e -= w;

    const size_t dlugosc = std::min(e - o, liczbaWzorcowo(12.0 * sr));
    for (std::vector<float>* kanal : {&lewa, &prawa}) {
        std::vector<float> nowy(kanal->begin() + std::ptrdiff_t(o),
                                kanal->begin() + std::ptrdiff_t(o + dlugosc));
        if (f > 0) {
            const size_t m = std::min(f, dlugosc);
            const float odwrotnosc = 1.0f / float(f);
            for (size_t i = 1; i < m; ++i) {
                float& x = nowy[dlugosc - i];
                x = x * float(i);
                x = x * odwrotnosc;
            }
        }
        kanal->swap(nowy);
    }
}

} // namespace testy
