#include "OdpowiedzKoscielna.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// 32-bit xorshift; one step yields a single-precision value in [−1, 1).
inline float szum(uint32_t& s) noexcept {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s >> 8) * 1.1920928955078125e-07f - 1.0f;
}

// The generator is linear over GF(2): n steps are one 32×32 bit matrix, raised to the n-th power by
// squaring. Column b of a matrix is the image of bit b.
struct Macierz {
    uint32_t kolumna[32];
};

uint32_t zastosuj(const Macierz& m, uint32_t x) noexcept {
    uint32_t wynik = 0;
    for (int b = 0; b < 32; ++b)
        if (x >> b & 1u) wynik ^= m.kolumna[b];
    return wynik;
}

Macierz zloz(const Macierz& a, const Macierz& b) noexcept {
    Macierz wynik;
    for (int k = 0; k < 32; ++k)
        wynik.kolumna[k] = zastosuj(a, b.kolumna[k]);
    return wynik;
}

// The state after n steps from s, without running them one by one.
uint32_t przeskocz(uint32_t s, size_t n) noexcept {
    Macierz krok;
    for (int b = 0; b < 32; ++b) {
        uint32_t x = 1u << b;
        szum(x);
        krok.kolumna[b] = x;
    }
    for (; n > 0; n >>= 1) {
        if (n & 1) s = zastosuj(krok, s);
        krok = zloz(krok, krok);
    }
    return s;
}

} // namespace

// Both sides run in one pass so the envelope and brightness factors, which depend only on the sample
// index, are computed once: the right side's generator starts where the left side's n draws end.
void obliczOdpowiedzKoscielna(float wielkosc, double czestotliwosc, std::vector<float>& lewa,
                              std::vector<float>& prawa) {
    const double w = wielkosc * 0.01;
    const size_t n = static_cast<size_t>(std::floor((w * 5.3 + 1.2) * czestotliwosc));
    lewa.resize(n);
    prawa.resize(n);

    uint32_t sL = 777;
    uint32_t sR = przeskocz(777, n); // where the left side's n draws end

    // Once e^(−0.9 t) is clearly below the threshold it stays there (it only falls), and k is 0.04.
    constexpr double prog = 0.072727272727272724;
    bool jasnoscStala = false;
    double yL = 0.0, yR = 0.0;
    const double nd = static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / czestotliwosc;
        double k = 0.04;
        if (!jasnoscStala) {
            const double e = std::exp(-0.9 * t);
            if (e > prog)
                k = 0.55 * e;
            else if (e < prog * 0.999)
                jasnoscStala = true;
        }
        const float vL = szum(sL);
        const float vR = szum(sR);
        yL += (vL - yL) * k;
        yR += (vR - yR) * k;
        if (t >= 0.018) {
            const double obwiednia = std::pow(1.0 - static_cast<double>(i) / nd, 2.2) * std::exp(-1.1 * t);
            lewa[i] = static_cast<float>(obwiednia * yL);
            prawa[i] = static_cast<float>(obwiednia * yR);
        } else {
            lewa[i] = 0.0f;
            prawa[i] = 0.0f;
        }
    }
}

std::unique_ptr<Splot::Przygotowanie> przygotujKoscielna(float wielkosc, double czestotliwosc) {
    std::vector<float> lewa, prawa;
    obliczOdpowiedzKoscielna(wielkosc, czestotliwosc, lewa, prawa);
    return Splot::zbuduj(lewa.data(), prawa.data(), std::min(lewa.size(), prawa.size()), 1.0, czestotliwosc);
}
