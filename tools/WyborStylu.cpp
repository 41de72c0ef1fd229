#include "WyborStylu.hpp"

#include "plugin/Styl.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace render {

namespace {

// The style names in quotes, separated by `odstep`.
std::string lista(const std::vector<int>& indeksy, const char* odstep = ", ") {
    std::string t;
    for (size_t i = 0; i < indeksy.size(); ++i)
        t += (i ? odstep : "") + ("\"" + std::string(style[indeksy[i]].nazwa) + "\"");
    return t;
}

} // namespace

size_t odlegloscEdycyjna(const std::string& a, const std::string& b) {
    // d[i][j]: the distance between the first i bytes of a and the first j bytes of b.
    const size_t szerokosc = b.size() + 1;
    std::vector<size_t> d((a.size() + 1) * szerokosc);
    for (size_t i = 0; i <= a.size(); ++i)
        for (size_t j = 0; j <= b.size(); ++j) {
            size_t& w = d[i * szerokosc + j];
            if (i == 0 || j == 0) {
                w = i + j;
                continue;
            }
            w = std::min({d[(i - 1) * szerokosc + j] + 1, d[i * szerokosc + j - 1] + 1,
                          d[(i - 1) * szerokosc + j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                w = std::min(w, d[(i - 2) * szerokosc + j - 2] + 1); // two neighbours swapped
        }
    return d.back();
}

int wybierzStyl(const std::string& tekst, std::string& blad) {
    const std::string szukana = zlozNazwe(tekst);
    std::vector<int> poczatki;
    if (!szukana.empty()) {
        for (uint32_t k = 0; k < liczbaStylow; ++k) {
            const std::string nazwa = zlozNazwe(style[k].nazwa);
            if (nazwa == szukana) return int(k);
            if (nazwa.compare(0, szukana.size(), szukana) == 0) poczatki.push_back(int(k));
        }
    }
    if (poczatki.size() == 1) return poczatki[0];
    if (poczatki.size() > 1) {
        blad = "styl \"" + tekst + "\" jest niejednoznaczny, pasuje do: " + lista(poczatki);
        return -1;
    }

    // Nothing fits: suggest the names nearest to the text, measured against the beginning of each name that
    // comes nearest, so that a typo in an abbreviation still finds its style.
    std::vector<size_t> odleglosci(liczbaStylow);
    for (uint32_t k = 0; k < liczbaStylow; ++k) {
        const std::string nazwa = zlozNazwe(style[k].nazwa);
        odleglosci[k] = odlegloscEdycyjna(szukana, nazwa);
        for (size_t dlugosc = 1; dlugosc < nazwa.size(); ++dlugosc)
            odleglosci[k] = std::min(odleglosci[k], odlegloscEdycyjna(szukana, nazwa.substr(0, dlugosc)));
    }
    const size_t najmniejsza = *std::min_element(odleglosci.begin(), odleglosci.end());
    std::vector<int> najblizsze;
    // Suggest only what is plausibly a typo: at most half of the text differs.
    if (najmniejsza > 0 && 2 * najmniejsza <= szukana.size())
        for (uint32_t k = 0; k < liczbaStylow; ++k)
            if (odleglosci[k] == najmniejsza) najblizsze.push_back(int(k));
    blad = "nieznany styl \"" + tekst + "\"";
    if (!najblizsze.empty()) {
        blad += "; czy chodziło o " + lista(najblizsze, " albo ") + "?";
    } else {
        std::vector<int> wszystkie(liczbaStylow);
        for (uint32_t k = 0; k < liczbaStylow; ++k)
            wszystkie[k] = int(k);
        blad += "; dostępne style: " + lista(wszystkie);
    }
    return -1;
}

} // namespace render
