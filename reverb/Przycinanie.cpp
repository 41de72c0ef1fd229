#include "Przycinanie.hpp"

#include "Przeprobkowanie.hpp"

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

// Both channels held whole in memory, read as the trimming reads a resampled response (Przeprobkowanie).
class Wektory {
  public:
    Wektory(const std::vector<float>& lewa, const std::vector<float>& prawa)
        : x_{&lewa, &prawa}, n_(std::min(lewa.size(), prawa.size())) {}

    size_t dlugosc() const { return n_; }
    float probka(int kanal, size_t i) const { return (*x_[kanal])[i]; }

    void szczyt(int kanal, float& wartosc, size_t& indeks) const {
        wartosc = 0.0f;
        indeks = 0;
        for (size_t i = 0; i < n_; ++i)
            if (std::fabs(probka(kanal, i)) > wartosc) {
                wartosc = std::fabs(probka(kanal, i));
                indeks = i;
            }
    }

    size_t pierwszaPowyzej(size_t koniec, float prog) const {
        for (size_t i = 0; i < koniec; ++i)
            if (std::fabs(probka(0, i)) > prog || std::fabs(probka(1, i)) > prog) return i;
        return koniec;
    }

    // As Przeprobkowanie::poczatekCiszy: from here on every sample stays below prog × 0.999998 (and below
    // the size whose square overflows), so no window there reaches prog.
    size_t poczatekCiszy(double prog) const {
        const double granica = std::min(prog * 0.999998, 1.8e19);
        for (size_t i = n_; i-- > 0;)
            if (double(std::fabs(probka(0, i))) >= granica || double(std::fabs(probka(1, i))) >= granica)
                return i + 1;
        return 0;
    }

    void wytnij(size_t od, size_t ile, std::vector<float>& lewa, std::vector<float>& prawa) const {
        lewa.assign(x_[0]->begin() + std::ptrdiff_t(od), x_[0]->begin() + std::ptrdiff_t(od + ile));
        prawa.assign(x_[1]->begin() + std::ptrdiff_t(od), x_[1]->begin() + std::ptrdiff_t(od + ile));
    }

  private:
    const std::vector<float>* x_[2];
    size_t n_;
};

// RMS of the stereo window of w samples starting at s: single-precision squares, double sums.
template <class Sygnal> double poziomOkna(const Sygnal& x, size_t s, size_t w) {
    double sumaL = 0.0;
    double sumaP = 0.0;
    for (size_t i = s; i < s + w; ++i) {
        const float v = x.probka(0, i);
        const float l = v * v;
        sumaL += double(l);
    }
    for (size_t i = s; i < s + w; ++i) {
        const float v = x.probka(1, i);
        const float p = v * v;
        sumaP += double(p);
    }
    return std::sqrt((sumaL + sumaP) * 0.5 / double(w));
}

// Median of the levels of the windows starting at `od`, `od` + w, … that end at or before `do_`.
template <class Sygnal> double medianaOkien(const Sygnal& x, size_t od, size_t do_, size_t w) {
    std::vector<double> poziomy;
    for (size_t s = od; s <= do_ && do_ - s >= w; s += w)
        poziomy.push_back(poziomOkna(x, s, w));
    if (poziomy.empty()) return 0.0;
    std::sort(poziomy.begin(), poziomy.end());
    return poziomy[poziomy.size() / 2];
}

// The trimming of a response of x.dlugosc() > 0 samples into `lewa` and `prawa`. It reads the response
// through the few questions Wektory and Przeprobkowanie both answer exactly, so a resampled response gives
// the same bits as the same response resampled in memory.
template <class Sygnal>
void przytnij(const Sygnal& x, double sr, std::vector<float>& lewa, std::vector<float>& prawa) {
    const size_t n = x.dlugosc();
    const size_t w = std::max<size_t>(liczba(0.01 * sr), 1); // 10 ms windows
    const size_t f = liczba(0.05 * sr);                      // 50 ms fade

    // Peak and where it first occurs; the right channel wins only when strictly louder.
    float szczyt, szczytPrawej;
    size_t p, pPrawej;
    x.szczyt(0, szczyt, p);
    x.szczyt(1, szczytPrawej, pPrawej);
    if (szczytPrawej > szczyt) {
        szczyt = szczytPrawej;
        p = pPrawej;
    }
    if (!(szczyt > 0.0f)) {
        lewa.clear();
        prawa.clear();
        return;
    }

    // Onset: the first sample before the peak above 5 % of it.
    const size_t o = x.pierwszaPowyzej(p, 0.05f * szczyt);

    // Noise floor: from the lead-in when it is long, else from the end when the end is stationary.
    double tlo;
    if (double(o) > 0.25 * sr) {
        tlo = o > f ? 2.5 * medianaOkien(x, 0, o - f, w) : 0.0;
    } else {
        const size_t t = liczba(0.3 * sr);
        const size_t koniec2 = t < n ? n - t : n;
        const size_t start1 = t < n ? std::max(n - t, o) : o;
        const bool dwaT = t < n && 2 * t < n; // 2T computed without overflow
        const size_t start2 = dwaT ? std::max(n - 2 * t, o) : o;
        const double n1 = medianaOkien(x, start1, n, w);
        const double n2 = medianaOkien(x, start2, koniec2, w);
        tlo = n2 <= 1.5 * n1 ? 2.5 * n1 : 0.0;
    }
    const double prog = std::max(0.0005 * double(szczyt), tlo);

    // Tail: whole windows off the end while they stay below the threshold. The windows that lie wholly
    // where every sample is far below it are stepped over at once, as the walk would take each of them.
    size_t e = n;
    const size_t cisza = x.poczatekCiszy(prog);
    if (e - o > w && e >= cisza + w) {
        const size_t wCiszy = (e - w - cisza) / w + 1;    // steps whose window starts at or after `cisza`
        const size_t wszystkie = (e - o - w - 1) / w + 1; // steps allowed by e − o > w
        e -= std::min(wCiszy, wszystkie) * w;
    }
    while (e - o > w && poziomOkna(x, e - w, w) < prog)
        e -= w;

    const size_t dlugosc = std::min(e - o, liczba(12.0 * sr));
    x.wytnij(o, dlugosc, lewa, prawa);
    if (f > 0) {
        const size_t m = std::min(f, dlugosc);
        const float odwrotnosc = 1.0f / float(f);
        for (std::vector<float>* kanal : {&lewa, &prawa})
            for (size_t i = 1; i < m; ++i) {
                float& v = (*kanal)[dlugosc - i];
                const float razy = v * float(i);
                // A sample near the float limit would overflow to infinity on the way; it is faded in
                // double precision instead.
                v = std::isinf(razy) ? float(double(v) * double(i) * double(odwrotnosc)) : razy * odwrotnosc;
            }
    }
}

} // namespace

void przytnijOdpowiedz(std::vector<float>& lewa, std::vector<float>& prawa, double sr) {
    const Wektory x(lewa, prawa);
    if (x.dlugosc() == 0) return;
    std::vector<float> l, p;
    przytnij(x, sr, l, p);
    lewa.swap(l);
    prawa.swap(p);
}

bool przeprobkujIPrzytnij(std::vector<float>& lewa, std::vector<float>& prawa, double czestotliwoscPliku,
                          double sr) {
    std::vector<float> l, p;
    const Przeprobkowanie x(lewa, prawa, czestotliwoscPliku, sr);
    const bool cos = x.dlugosc() > 0;
    if (cos) przytnij(x, sr, l, p);
    lewa.swap(l);
    prawa.swap(p);
    return cos;
}
