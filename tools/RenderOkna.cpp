#include "RenderOkna.hpp"
#include "StanZOpcji.hpp"

#include "UIExporter.hpp"
#include "ui/TembrioOkno.hpp"

#include <cstdio>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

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

std::vector<uint8_t> zakodujPng(const DGL::PixelBuffer& obraz) {
    std::vector<uint8_t> png;
    auto dopisz = [](void* cel, void* dane, int rozmiar) {
        auto* v = static_cast<std::vector<uint8_t>*>(cel);
        v->insert(v->end(), static_cast<uint8_t*>(dane), static_cast<uint8_t*>(dane) + rozmiar);
    };
    stbi_write_png_to_func(dopisz, &png, int(obraz.width), int(obraz.height), 4, obraz.rgba.data(),
                           int(obraz.width * 4));
    return png;
}

bool zapiszPng(const std::string& sciezka, const DGL::PixelBuffer& obraz, std::string& blad) {
    const std::vector<uint8_t> png = zakodujPng(obraz);
    if (png.empty()) {
        blad = "nie udało się zakodować obrazu PNG";
        return false;
    }
    return zapiszPlik(sciezka, png.data(), png.size(), blad);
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
