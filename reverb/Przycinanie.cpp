#include "Przycinanie.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// ⌊x⌋ as a count; 0 for negative or NaN input (a rate that is not a rate).
size_t liczba(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 1.8e19) return size_t(-1);
    return size_t(std::floor(x));
}

// RMS of the stereo window of w samples starting at s: single-precision squares, double sums.
double poziomOkna(const std::vector<float>& lewa, const std::vector<float>& prawa, size_t s, size_t w) {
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
double medianaOkien(const std::vector<float>& lewa, const std::vector<float>& prawa, size_t od, size_t do_,
                    size_t w) {
    std::vector<double> poziomy;
    for (size_t s = od; s <= do_ && do_ - s >= w; s += w)
        poziomy.push_back(poziomOkna(lewa, prawa, s, w));
    if (poziomy.empty()) return 0.0;
    std::sort(poziomy.begin(), poziomy.end());
    return poziomy[poziomy.size() / 2];
}

} // namespace

void przytnijOdpowiedz(std::vector<float>& lewa, std::vector<float>& prawa, double sr) {
    const size_t n = std::min(lewa.size(), prawa.size());
    if (n == 0) return;

    const size_t w = std::max<size_t>(liczba(0.01 * sr), 1); // 10 ms windows
    const size_t f = liczba(0.05 * sr);                      // 50 ms fade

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
        tlo = o > f ? 2.5 * medianaOkien(lewa, prawa, 0, o - f, w) : 0.0;
    } else {
        const size_t t = liczba(0.3 * sr);
        const size_t koniec2 = t < n ? n - t : n;
        const size_t start1 = t < n ? std::max(n - t, o) : o;
        const bool dwaT = t < n && 2 * t < n; // 2T computed without overflow
        const size_t start2 = dwaT ? std::max(n - 2 * t, o) : o;
        const double n1 = medianaOkien(lewa, prawa, start1, n, w);
        const double n2 = medianaOkien(lewa, prawa, start2, koniec2, w);
        tlo = n2 <= 1.5 * n1 ? 2.5 * n1 : 0.0;
    }
    const double prog = std::max(0.0005 * double(szczyt), tlo);

    // Tail: whole windows off the end while they stay below the threshold.
    size_t e = n;
    while (e - o > w && poziomOkna(lewa, prawa, e - w, w) < prog)
        e -= w;

    const size_t dlugosc = std::min(e - o, liczba(12.0 * sr));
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
