#include "RenderOkna.hpp"
#include "StanZOpcji.hpp"
#include "WyjsciePng.hpp"

#include "UIExporter.hpp"
#include "ui/TembrioOkno.hpp"

#include <cstdio>

namespace render {

void rysujOkno(const OpcjeOkna& opcje, DGL::PixelBuffer& obraz) {
    DISTRHO::NoWindowUIServices uslugi;
    DISTRHO::UIExporter edytor(uslugi, opcje.skala, 48000.0);

    // As a host delivers them. The picture shows the values as given, so there is nothing to warn about, and
    // options from the parser are never refused.
    std::string blad;
    std::vector<std::string> ostrzezenia;
    ustawStan(
        opcje.stan,
        [&edytor](const char* klucz, const char* wartosc) { edytor.stateChanged(klucz, wartosc); },
        [&edytor](uint32_t indeks, float wartosc) { edytor.parameterChanged(indeks, wartosc); }, blad,
        ostrzezenia);

    TembrioOkno::Widok widok;
    widok.oProgramie = opcje.oProgramie;
    widok.obrot = opcje.obrot >= 0.0f ? opcje.obrot : (opcje.oProgramie ? 1.0f : 0.0f);
    widok.listaOtwarta = opcje.lista;
    widok.podswietlonyWiersz = opcje.podswietlony;
    static_cast<TembrioOkno*>(edytor.getUI())->ustawWidok(widok);

    edytor.draw(obraz);
}

int uruchomOkno(const std::vector<std::string>& argumenty) {
    OpcjeOkna opcje;
    std::string blad;
    if (!parsujOpcjeOkna(argumenty, opcje, blad)) {
        std::fprintf(stderr, "tembrio: błąd: %s\n", blad.c_str());
        return 1;
    }
    if (opcje.pomoc) {
        std::fputs((tekstPomocy() + tekstPomocyOkna()).c_str(), stdout);
        return 0;
    }
    DGL::PixelBuffer obraz;
    rysujOkno(opcje, obraz);
    if (!zapiszPng(opcje.plik, obraz, blad)) {
        std::fprintf(stderr, "tembrio: błąd: %s\n", blad.c_str());
        return 1;
    }
    return 0;
}

} // namespace render
