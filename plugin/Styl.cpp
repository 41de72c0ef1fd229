#include "Styl.hpp"

#include "OpisParametru.hpp"

#include <cstring>
#include <string_view>

namespace {

// The columns of the table below, in the order of the parameter table; the styles stop before the output
// controls.
constexpr const char* kolumny[liczbaWartosciStylu] = {
    "eq_wl",     "niskie",      "obecnosc", "powietrze", "des_wl",       "deesser",    "komp_wl", "kompresja",
    "ciep_wl",   "cieplo",      "dub_wl",   "szerokosc", "rozstrojenie", "opoznienie", "dubler",  "echo_wl",
    "czas_echa", "powtorzenia", "echo",     "poglos_wl", "wielkosc",     "poglos"};

constexpr bool kolumnyWKolejnosciTabeli() {
    for (uint32_t i = 0; i < liczbaWartosciStylu; ++i)
        if (indeksParametru(kolumny[i]) != int(i)) return false;
    return indeksParametru("glosnosc") == int(liczbaWartosciStylu);
}
static_assert(kolumnyWKolejnosciTabeli(), "the style columns no longer follow the parameter table");

} // namespace

// clang-format off
constexpr Styl style[liczbaStylow] = {
    //                              eq niskie obec powie des deess komp kompr ciep ciepl dub szer rozstr opozn dubl echo czas powt echo pogl wielk pogl
    {"Domyślne", "serafa",         {1, 30, 40, 40, 1, 30, 1, 45, 0, 30, 1, 80, 40, 40, 55, 0, 35, 30, 25, 1, 33, 25}},
    {"Hip-hop", "hall",            {1, 45, 60, 50, 1, 40, 1, 70, 1, 35, 1, 60, 20, 25, 30, 1, 30, 20, 15, 1, 15, 12}},
    {"Disco / pop", "hall",        {1, 35, 50, 65, 1, 40, 1, 55, 0, 30, 1, 90, 45, 40, 60, 1, 45, 35, 20, 1, 33, 28}},
    {"Opera", "serafa",            {1, 15, 30, 35, 1, 20, 1, 25, 0, 30, 0, 80, 40, 40, 55, 0, 35, 30, 25, 1, 75, 40}},
    {"Ballada", "hall",            {1, 30, 35, 45, 1, 30, 1, 50, 1, 40, 1, 70, 30, 45, 35, 1, 55, 40, 20, 1, 40, 35}},
    {"Rock", "hall",               {1, 40, 65, 45, 1, 35, 1, 75, 1, 60, 1, 85, 40, 30, 55, 1, 25, 20, 15, 1, 25, 20}},
    {"Schola / kościół", "serafa", {1, 25, 35, 40, 1, 30, 1, 35, 0, 30, 1, 100, 60, 60, 50, 0, 35, 30, 25, 1, 60, 38}},
};
// clang-format on

namespace {

constexpr bool wartosciWZakresie() {
    for (const Styl& s : style)
        for (uint32_t i = 0; i < liczbaWartosciStylu; ++i) {
            const OpisParametru& p = opisyParametrow[i];
            const float v = s.wartosci[i];
            if (p.czyPrzelacznik ? v != p.minimum && v != p.maksimum : v < p.minimum || v > p.maksimum)
                return false;
        }
    return true;
}
static_assert(wartosciWZakresie(), "a style value lies outside its parameter's range");

// "Domyślne" is the fresh plug-in: the parameter defaults with the computed church response.
constexpr bool domyslneToWartosciDomyslne() {
    for (uint32_t i = 0; i < liczbaWartosciStylu; ++i)
        if (style[0].wartosci[i] != opisyParametrow[i].domyslna) return false;
    return std::string_view(style[0].nazwa) == "Domyślne" && std::string_view(style[0].zrodlo) == "serafa";
}
static_assert(domyslneToWartosciDomyslne(), "\"Domyślne\" differs from the parameter defaults");

} // namespace

int indeksStylu(const char* nazwa) {
    for (uint32_t k = 0; k < liczbaStylow; ++k)
        if (std::strcmp(style[k].nazwa, nazwa) == 0) return int(k);
    return -1;
}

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
