#include "OpisParametru.hpp"

#include <cstdio>

// What the rest of the program relies on, checked when it is built.
namespace {

constexpr bool wierszeSpojne() {
    for (const OpisParametru& p : opisyParametrow) {
        if ((p.poleWartosci == nullptr) == (p.polePrzelacznika == nullptr)) return false;
        if (p.czyPrzelacznik != (p.polePrzelacznika != nullptr)) return false;
        if (!(p.minimum < p.maksimum) || p.domyslna < p.minimum || p.domyslna > p.maksimum) return false;
        if (p.czyPrzelacznik && p.domyslna != p.minimum && p.domyslna != p.maksimum) return false;
        const uint32_t wskazowki = p.czyPrzelacznik
                                       ? DISTRHO::kParameterIsAutomatable | DISTRHO::kParameterIsBoolean
                                       : DISTRHO::kParameterIsAutomatable;
        if (p.wskazowki != wskazowki) return false;
    }
    return true;
}
static_assert(wierszeSpojne(), "every row sets one member of its kind and has a default inside its range");

// Every row sets its own member and has its own symbol, so the 25 rows cover the 25 members of Ustawienia.
constexpr bool wierszeRozne() {
    for (uint32_t i = 0; i < liczbaParametrow; ++i)
        for (uint32_t j = i + 1; j < liczbaParametrow; ++j) {
            const OpisParametru &a = opisyParametrow[i], &b = opisyParametrow[j];
            if (a.poleWartosci != nullptr && a.poleWartosci == b.poleWartosci) return false;
            if (a.polePrzelacznika != nullptr && a.polePrzelacznika == b.polePrzelacznika) return false;
            if (std::string_view(a.symbol) == b.symbol) return false;
        }
    return true;
}
static_assert(wierszeRozne(), "two rows set the same member or share a symbol");

// A fresh Ustawienia holds the defaults, so the chain starts where a fresh plug-in does.
constexpr bool ustawieniaDomyslne() {
    constexpr Ustawienia u{};
    for (const OpisParametru& p : opisyParametrow) {
        const float wartosc = p.czyPrzelacznik ? (u.*p.polePrzelacznika ? 1.0f : 0.0f) : u.*p.poleWartosci;
        if (wartosc != p.domyslna) return false;
    }
    return true;
}
static_assert(ustawieniaDomyslne(), "the member initialisers of Ustawienia differ from the table's defaults");

} // namespace

std::string spisParametrow() {
    std::string spis;
    char linia[256];
    for (uint32_t i = 0; i < liczbaParametrow; ++i) {
        const OpisParametru& p = opisyParametrow[i];
        std::snprintf(linia, sizeof linia, "%u\t%s\t%.9g\t%.9g\t%.9g\t%u\t%s\n", unsigned(i), p.symbol,
                      double(p.minimum), double(p.maksimum), double(p.domyslna), unsigned(p.wskazowki),
                      p.nazwa);
        spis += linia;
    }
    return spis;
}
