#include "FrazaDemo.hpp"

#include "dsp/Stale.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace render {

Sygnal frazaDemo() {
    // A short sung phrase: a glottal pulse train through three vowel formants, with a gliding pitch, a
    // little vibrato, sibilant noise between syllables and pauses that let the echo and reverb show.
    struct Sylaba {
        double poczatek, koniec; // seconds
        double tonOd, tonDo;     // Hz
        double f1, f2, f3;       // formants, Hz
        double syk;              // seconds of "s" before the vowel
    };
    static const Sylaba sylaby[] = {
        {0.10, 0.55, 196.0, 220.0, 730.0, 1090.0, 2440.0, 0.00}, // a
        {0.70, 1.15, 220.0, 247.0, 530.0, 1840.0, 2480.0, 0.12}, // se
        {1.25, 1.95, 262.0, 247.0, 570.0, 840.0, 2410.0, 0.00},  // o
        {2.15, 2.60, 247.0, 220.0, 270.0, 2290.0, 3010.0, 0.14}, // si
        {2.70, 3.50, 220.0, 196.0, 730.0, 1090.0, 2440.0, 0.00}, // a
    };
    Sygnal s;
    s.czestotliwosc = 48000.0;
    const double fs = s.czestotliwosc;
    const size_t n = size_t(4.0 * fs);
    s.lewy.assign(n, 0.0f);
    uint32_t szum = 12345;
    auto losowa = [&szum] {
        szum = szum * 1664525u + 1013904223u;
        return double(szum >> 8) * (1.0 / 8388608.0) - 1.0;
    };
    struct Rezonator {
        double y1 = 0, y2 = 0;
        double krok(double x, double f, double pasmo, double fs) {
            const double r = std::exp(-pi * pasmo / fs);
            const double a1 = 2.0 * r * std::cos(2.0 * pi * f / fs);
            const double a2 = -r * r;
            const double y = (1.0 - r) * x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    } r1, r2, r3, rs;
    double faza = 0.0, poprzedniSzum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / fs;
        double probka = 0.0;
        for (const Sylaba& syl : sylaby) {
            const double poczatekSamogloski = syl.poczatek + syl.syk;
            if (syl.syk > 0.0 && t >= syl.poczatek && t < poczatekSamogloski) {
                // Sibilant: high-passed noise with a short swell.
                const double x = losowa();
                const double wysokie = x - poprzedniSzum;
                poprzedniSzum = x;
                const double u = (t - syl.poczatek) / syl.syk;
                probka += 0.3 * std::sin(pi * u) * rs.krok(wysokie, 6500.0, 3000.0, fs);
            }
            if (t >= poczatekSamogloski && t < syl.koniec) {
                const double u = (t - poczatekSamogloski) / (syl.koniec - poczatekSamogloski);
                const double ton =
                    (syl.tonOd + (syl.tonDo - syl.tonOd) * u) * (1.0 + 0.012 * std::sin(2.0 * pi * 5.5 * t));
                faza += ton / fs;
                if (faza >= 1.0) faza -= 1.0;
                const double impuls =
                    2.0 * faza - 1.0 + 0.02 * losowa(); // rich in harmonics, a little breath
                const double obwiednia = std::min(1.0, u * 12.0) * std::min(1.0, (1.0 - u) * 6.0);
                const double glos = r1.krok(impuls, syl.f1, 90.0, fs) * 1.0 +
                                    r2.krok(impuls, syl.f2, 120.0, fs) * 0.5 +
                                    r3.krok(impuls, syl.f3, 160.0, fs) * 0.25;
                probka += 0.25 * obwiednia * glos;
            }
        }
        s.lewy[i] = float(probka);
    }
    // Peak at −6 dBFS.
    float szczyt = 0.0f;
    for (float x : s.lewy)
        szczyt = std::max(szczyt, std::fabs(x));
    if (szczyt > 0.0f)
        for (float& x : s.lewy)
            x *= 0.5f / szczyt;
    s.prawy = s.lewy;
    return s;
}

} // namespace render
