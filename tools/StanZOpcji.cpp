/*
 * Turns the parsed options into ordered calls on two callbacks, so the same sequence can fill a
 * plug-in object or the editor. The style name is checked before the first call, and single
 * settings come after the style's values so that they can replace them.
 */
#include "StanZOpcji.hpp"

#include "OpisParametru.hpp"
#include "plugin/Styl.hpp"

#include <cstdio>

namespace render {

std::string zrodloZOpcji(const Opcje& opcje) {
    if (!opcje.zrodlo.empty() || opcje.styl.empty()) return opcje.zrodlo;
    const int k = indeksStylu(opcje.styl.c_str());
    // An unknown style gives an empty source here, not an error; ustawStan reports it.
    return k < 0 ? std::string() : std::string(style[k].zrodlo);
}

bool ustawStan(const Opcje& opcje, const std::function<void(const char* klucz, const char* wartosc)>& stan,
               const std::function<void(uint32_t indeks, float wartosc)>& parametr, std::string& blad,
               std::vector<std::string>& ostrzezenia) {
    const Styl* styl = nullptr;
    if (!opcje.styl.empty()) {
        const int k = indeksStylu(opcje.styl.c_str());
        if (k < 0) {
            blad = "nieznany styl \"" + opcje.styl + "\"";
            return false;
        }
        styl = &style[k];
    }
    const std::string zrodlo = zrodloZOpcji(opcje);
    if (!opcje.ir.empty()) {
        stan("poglos_wav", opcje.ir.c_str());
    } else if (zrodlo == "plik") {
        ostrzezenia.push_back("źródło \"plik\" bez --ir: gra pogłos Serafa");
    }
    // With no source asked for, no call is made and the receiver keeps its own.
    if (!zrodlo.empty()) stan("poglos_zrodlo", zrodlo.c_str());

    // The position in the style's table is the parameter index, so the two orders must match.
    if (styl != nullptr)
        for (uint32_t i = 0; i < liczbaWartosciStylu; ++i)
            parametr(i, styl->wartosci[i]);
    for (const auto& [symbol, wartosc] : opcje.ustawienia) {
        const int i = indeksParametru(symbol.c_str());
        // The calls already made are not undone; renderuj drops its plug-in object on false.
        if (i < 0) {
            blad = "nieznany parametr \"" + symbol + "\"";
            return false;
        }
        const OpisParametru& opis = opisyParametrow[i];
        // A value equal to either limit gives no warning.
        if (wartosc < opis.minimum || wartosc > opis.maksimum) {
            char tekst[200];
            std::snprintf(tekst, sizeof tekst,
                          "wartość %g parametru %s leży poza zakresem %g…%g i zostanie przycięta",
                          double(wartosc), symbol.c_str(), double(opis.minimum), double(opis.maksimum));
            ostrzezenia.emplace_back(tekst);
        }
        parametr(uint32_t(i), wartosc);
    }
    return true;
}

} // namespace render
