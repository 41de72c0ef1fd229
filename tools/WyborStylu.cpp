#include "WyborStylu.hpp"

#include "plugin/Styl.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace render {

namespace {

// Polish letters with diacritics, both cases, and the plain letter each folds to.
const struct {
    const char* litera;
    char zamiennik;
} polskieLitery[] = {
    {"ą", 'a'}, {"ć", 'c'}, {"ę", 'e'}, {"ł", 'l'}, {"ń", 'n'}, {"ó", 'o'},
    {"ś", 's'}, {"ź", 'z'}, {"ż", 'z'}, {"Ą", 'a'}, {"Ć", 'c'}, {"Ę", 'e'},
    {"Ł", 'l'}, {"Ń", 'n'}, {"Ó", 'o'}, {"Ś", 's'}, {"Ź", 'z'}, {"Ż", 'z'},
};

// The style names in quotes, separated by `odstep`.
std::string lista(const std::vector<int>& indeksy, const char* odstep = ", ") {
    std::string t;
    for (size_t i = 0; i < indeksy.size(); ++i)
        t += (i ? odstep : "") + ("\"" + std::string(style[indeksy[i]].nazwa) + "\"");
    return t;
}

} // namespace

std::string zlozNazwe(const std::string& nazwa) {
    std::string wynik;
    for (size_t i = 0; i < nazwa.size();) {
        const unsigned char c = static_cast<unsigned char>(nazwa[i]);
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                wynik += char(c - 'A' + 'a');
            else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                wynik += char(c);
            ++i; // spaces and punctuation are dropped
            continue;
        }
        bool zamieniona = false;
        for (const auto& l : polskieLitery) {
            const size_t n = std::strlen(l.litera);
            if (nazwa.compare(i, n, l.litera) == 0) {
                wynik += l.zamiennik;
                i += n;
                zamieniona = true;
                break;
            }
        }
        if (!zamieniona) wynik += nazwa[i++];
    }
    return wynik;
}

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
