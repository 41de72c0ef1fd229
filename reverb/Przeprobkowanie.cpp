#include "Przeprobkowanie.hpp"

#include <cmath>

void przeprobkuj(std::vector<float>& x, double czestotliwoscPliku, double czestotliwoscSilnika) {
    const size_t stara = x.size();
    const double stosunek = czestotliwoscSilnika * (1.0 / czestotliwoscPliku);
    const double nowaDouble = std::floor(double(stara) * stosunek);
    // A rate of 0 makes the ratio infinite (or NaN for an empty channel): nothing is left.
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
