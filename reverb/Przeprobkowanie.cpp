#include "Przeprobkowanie.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Below this size a sample's float square stays finite, so a window's level is bounded by its samples.
constexpr double najwiekszaCicha = 1.8e19;

} // namespace

size_t dlugoscPoPrzeprobkowaniu(size_t stara, double czestotliwoscPliku, double czestotliwoscSilnika) {
    const double stosunek = czestotliwoscSilnika * (1.0 / czestotliwoscPliku);
    const double nowa = std::floor(double(stara) * stosunek);
    // A rate of 0 makes the ratio infinite (or NaN for an empty channel): nothing is left.
    return nowa >= 0.0 && nowa <= double(maksymalnaDlugoscPrzeprobkowania) ? size_t(nowa) : 0;
}

Przeprobkowanie::Przeprobkowanie(const std::vector<float>& lewa, const std::vector<float>& prawa,
                                 double czestotliwoscPliku, double czestotliwoscSilnika)
    : x_{&lewa, &prawa}, stara_(std::min(lewa.size(), prawa.size())),
      n_(dlugoscPoPrzeprobkowaniu(stara_, czestotliwoscPliku, czestotliwoscSilnika)),
      krok_(czestotliwoscPliku * (1.0 / czestotliwoscSilnika)) {}

size_t Przeprobkowanie::odcinek(size_t i) const {
    const double pozycja = double(i) * krok_;
    return pozycja < double(stara_) ? size_t(pozycja) : stara_;
}

size_t Przeprobkowanie::poczatekOdcinka(size_t j) const {
    if (j == 0) return 0;
    // ⌈j / krok⌉ is within a step or two of the answer; the exact test of each index settles it.
    const double oszacowanie = std::ceil(double(j) / krok_);
    size_t i = oszacowanie >= 0.0 && oszacowanie < double(n_) ? size_t(oszacowanie) : n_;
    while (i > 0 && odcinek(i - 1) >= j)
        --i;
    while (i < n_ && odcinek(i) < j)
        ++i;
    return i;
}

size_t Przeprobkowanie::pierwszaOd(int kanal, size_t od, size_t do_, float cel, bool rosnie) const {
    while (od < do_) {
        const size_t srodek = od + (do_ - od) / 2;
        const float y = probka(kanal, srodek);
        if (rosnie ? y >= cel : y <= cel)
            do_ = srodek;
        else
            od = srodek + 1;
    }
    return od;
}

// Within a segment (one source interval j … j + 1) the samples run monotonically: the position, its
// distance from j, the product with the fixed difference, the sum and the rounding all preserve order. So a
// segment's largest |sample| is at one of its ends, and where a level is first crossed is found by bisection.
// That pays where segments are long (a file rate well below the engine's); elsewhere every sample is read.
void Przeprobkowanie::szczyt(int kanal, float& wartosc, size_t& indeks) const {
    wartosc = 0.0f;
    indeks = 0;
    if (!dlugieOdcinki()) {
        for (size_t i = 0; i < n_; ++i) {
            const float v = std::fabs(probka(kanal, i));
            if (v > wartosc) {
                wartosc = v;
                indeks = i;
            }
        }
        return;
    }
    for (size_t i = 0; i < n_;) {
        const size_t j = odcinek(i);
        if (j >= stara_) break; // zeros from here on
        const size_t koniec = std::max(poczatekOdcinka(j + 1), i + 1);
        const size_t b = koniec - 1;
        const float ya = probka(kanal, i), yb = probka(kanal, b);
        if (std::fabs(ya) >= std::fabs(yb)) {
            if (std::fabs(ya) > wartosc) {
                wartosc = std::fabs(ya);
                indeks = i;
            }
        } else if (std::fabs(yb) > wartosc) {
            wartosc = std::fabs(yb);
            indeks = pierwszaOd(kanal, i, b, yb, yb > ya);
        }
        i = koniec;
    }
}

size_t Przeprobkowanie::pierwszaPowyzej(size_t koniec, float prog) const {
    koniec = std::min(koniec, n_);
    if (!dlugieOdcinki()) {
        for (size_t i = 0; i < koniec; ++i)
            if (std::fabs(probka(0, i)) > prog || std::fabs(probka(1, i)) > prog) return i;
        return koniec;
    }
    const float ponad = std::nextafter(prog, HUGE_VALF);     // y > prog  ⇔  y ≥ ponad
    const float ponizej = std::nextafter(-prog, -HUGE_VALF); // y < −prog  ⇔  y ≤ ponizej
    size_t wynik = koniec;
    for (int kanal = 0; kanal < 2; ++kanal) {
        for (size_t i = 0; i < wynik;) {
            const size_t j = odcinek(i);
            if (j >= stara_) break;
            const size_t koniecOdcinka = std::min(std::max(poczatekOdcinka(j + 1), i + 1), wynik);
            const size_t b = koniecOdcinka - 1;
            const float ya = probka(kanal, i), yb = probka(kanal, b);
            size_t znaleziony = koniecOdcinka;
            if (std::fabs(ya) > prog)
                znaleziony = i;
            else if (yb > prog)
                znaleziony = pierwszaOd(kanal, i, b, ponad, true);
            else if (yb < -prog)
                znaleziony = pierwszaOd(kanal, i, b, ponizej, false);
            if (znaleziony < koniecOdcinka) {
                wynik = znaleziony;
                break;
            }
            i = koniecOdcinka;
        }
    }
    return wynik;
}

// A resampled sample lies between its two source samples up to rounding (|y| ≤ max × (1 + 2e−7)), and a
// window's level is at most its largest |sample| × (1 + 1e−7) while the squares stay finite; source samples
// below prog × 0.999998 therefore give windows below prog.
size_t Przeprobkowanie::poczatekCiszy(double prog) const {
    const double granica = std::min(prog * 0.999998, najwiekszaCicha);
    for (size_t j = stara_; j-- > 0;)
        if (double(std::fabs((*x_[0])[j])) >= granica || double(std::fabs((*x_[1])[j])) >= granica)
            return poczatekOdcinka(j + 1); // the first sample that no longer reads x[j]
    return 0;
}

void Przeprobkowanie::wytnij(size_t od, size_t ile, std::vector<float>& lewa,
                             std::vector<float>& prawa) const {
    lewa.resize(ile);
    prawa.resize(ile);
    for (size_t k = 0; k < ile; ++k) {
        lewa[k] = probka(0, od + k);
        prawa[k] = probka(1, od + k);
    }
}
