/*
 * Draws the plug-in's editor without a window and saves the picture as a PNG. uruchomOkno() runs
 * the whole path: the arguments become an OpcjeOkna, rysujOkno() feeds its state to an off-screen
 * editor and draws into a pixel buffer, and zapiszPng() encodes that buffer in memory before
 * writing it. Parsing is split in two: the window's own options are checked here, while the state
 * options are collected and handed to parsujOpcje(). Errors travel back as a false result with the
 * text in `blad`.
 */
#include "RenderOkna.hpp"

#include "OpisParametru.hpp"
#include "UIExporter.hpp"
#include "plugin/Styl.hpp"
#include "ui/TembrioOkno.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace render {

namespace {

// A decimal number ("." as the point, whatever the locale); the whole text must be used.
bool liczbaDziesietna(const std::string& tekst, double& wynik) {
    const char* koniec = tekst.data() + tekst.size();
    // from_chars stops at the first character it cannot use, so "1,5" and "2x" fail the end test.
    // It also accepts "inf" and "nan", which isfinite() turns away.
    const auto r = std::from_chars(tekst.data(), koniec, wynik);
    return !tekst.empty() && r.ec == std::errc() && r.ptr == koniec && std::isfinite(wynik);
}

} // namespace

bool czyTrybOkna(const std::vector<std::string>& argumenty) {
    // Whole arguments are compared, so "--okno=a.png" does not count.
    for (const std::string& a : argumenty)
        if (a == "--okno") return true;
    return false;
}

bool parsujOpcjeOkna(const std::vector<std::string>& argumenty, OpcjeOkna& opcje, std::string& blad) {
    // The state options are read by the audio mode's parser, so both modes take them alike.
    std::vector<std::string> stan;
    for (size_t i = 0; i < argumenty.size(); ++i) {
        const std::string& a = argumenty[i];
        // Takes the next argument whatever it looks like and moves `i` past it. `a` still refers
        // to the option itself, so the messages name the right one.
        auto wartoscOpcji = [&](std::string& v) {
            if (i + 1 >= argumenty.size()) {
                blad = "opcja " + a + " wymaga wartości";
                return false;
            }
            v = argumenty[++i];
            return true;
        };
        std::string v;
        double x;
        if (a == "-h" || a == "--help" || a == "--pomoc") {
            opcje.pomoc = true;
        } else if (a == "--okno") {
            if (!wartoscOpcji(v)) return false;
            if (v.empty()) {
                blad = "--okno wymaga ścieżki pliku PNG";
                return false;
            }
            opcje.plik = v;
        } else if (a == "--skala") {
            if (!wartoscOpcji(v)) return false;
            // The order matters: `x` is set only when the conversion succeeds. The range is open
            // at 0 and closed at 8.
            if (!liczbaDziesietna(v, x) || x <= 0.0 || x > 8.0) {
                blad = "--skala oczekuje liczby większej od 0, najwyżej 8, a dostało \"" + v + "\"";
                return false;
            }
            opcje.skala = x;
        } else if (a == "--obrot") {
            if (!wartoscOpcji(v)) return false;
            if (!liczbaDziesietna(v, x) || x < 0.0 || x > 1.0) {
                blad = "--obrot oczekuje liczby od 0 do 1, a dostało \"" + v + "\"";
                return false;
            }
            // The accepted range starts at 0, so the default -1 keeps meaning that no value was
            // given.
            opcje.obrot = float(x);
        } else if (a == "--o-programie") {
            opcje.oProgramie = true;
        } else if (a == "--lista") {
            opcje.lista = true;
        } else if (a == "--podswietl") {
            if (!wartoscOpcji(v)) return false;
            // Exactly one digit is accepted, so "03" is refused. "3" gives row 3 and opens the
            // list, as a highlighted row needs it open.
            if (v.size() != 1 || v[0] < '0' || v[0] > '6') {
                blad = "--podswietl oczekuje numeru wiersza listy od 0 do 6, a dostało \"" + v + "\"";
                return false;
            }
            opcje.podswietlony = v[0] - '0';
            opcje.lista = true;
        } else if (a == "--ustaw" || a == "--styl" || a == "--zrodlo" || a == "--ir") {
            if (!wartoscOpcji(v)) return false;
            // Option and value are stored as a pair in the order given, which the later parser
            // sees unchanged.
            stan.push_back(a);
            stan.push_back(v);
        } else if (a.size() > 1 && a[0] == '-') {
            blad = "opcja " + a + " nie dotyczy obrazu okna (pomoc: tembrio --pomoc)";
            return false;
        } else {
            blad = "obraz okna nie przyjmuje plików wejściowych (\"" + a + "\")";
            return false;
        }
    }
    // Help needs neither a path nor valid state options, so it returns before they are parsed. An
    // error found in the loop above still wins over it.
    if (opcje.pomoc) return true;
    stan.push_back("--demo");
    stan.push_back(opcje.plik);
    return parsujOpcje(stan, opcje.stan, blad);
}

// The limits in this text are written by hand: the rows 0…6 must match the check in
// parsujOpcjeOkna(), and 1320 × 561 is 880 × 374 times 1.5.
std::string tekstPomocyOkna() {
    return "\n"
           "Obraz okna edytora (bez dźwięku):\n"
           "        tembrio --okno PLIK.png [OPCJE OKNA]\n"
           "\n"
           "Rysuje okno wtyczki do pliku PNG. Przyjmuje --ustaw, --styl, --zrodlo i --ir jak wyżej\n"
           "(przy --ir w podpisie stoi nazwa pliku; plik nie jest czytany), a do tego:\n"
           "  --skala S               współczynnik skali ekranu (domyślnie 1; 1,5 daje 1320 × 561)\n"
           "  --o-programie           strona \"o programie\" zamiast paneli\n"
           "  --obrot X               chwila obrotu od paneli (0) do strony o programie (1)\n"
           "  --lista                 otwarta lista ustawień gotowych\n"
           "  --podswietl N           podświetlony wiersz N listy (0…6; otwiera listę)\n";
}

void rysujOkno(const OpcjeOkna& opcje, DGL::PixelBuffer& obraz) {
    DISTRHO::NoWindowUIServices uslugi;
    DISTRHO::UIExporter edytor(uslugi, opcje.skala, 48000.0);
    const Opcje& s = opcje.stan;

    // As a host delivers them: states first, then the style's values, then single values in order.
    std::string zrodlo = s.zrodlo;
    const int styl = s.styl.empty() ? -1 : indeksStylu(s.styl.c_str());
    // A source given with --zrodlo wins over the one the style brings.
    if (styl >= 0 && zrodlo.empty()) zrodlo = style[styl].zrodlo;
    if (!s.ir.empty()) edytor.stateChanged("poglos_wav", s.ir.c_str());
    if (!zrodlo.empty()) edytor.stateChanged("poglos_zrodlo", zrodlo.c_str());
    if (styl >= 0)
        for (uint32_t i = 0; i < liczbaWartosciStylu; ++i)
            edytor.parameterChanged(i, style[styl].wartosci[i]);
    // Sent after the style, so a single setting overrides it: if the style puts a parameter at 0.4
    // and --ustaw says 0.7, 0.7 is delivered last. The symbols must already be known ones, since
    // the index is passed on unchecked.
    for (const auto& [symbol, wartosc] : s.ustawienia)
        edytor.parameterChanged(uint32_t(indeksParametru(symbol.c_str())), wartosc);

    TembrioOkno::Widok widok;
    widok.oProgramie = opcje.oProgramie;
    // An explicit --obrot 0.3 is used even with --o-programie; without it the page decides, giving
    // 1 or 0.
    widok.obrot = opcje.obrot >= 0.0f ? opcje.obrot : (opcje.oProgramie ? 1.0f : 0.0f);
    widok.listaOtwarta = opcje.lista;
    widok.podswietlonyWiersz = opcje.podswietlony;
    // The cast is unchecked and relies on the exporter's UI being a TembrioOkno.
    static_cast<TembrioOkno*>(edytor.getUI())->ustawWidok(widok);

    edytor.draw(obraz);
}

std::vector<uint8_t> zakodujPng(const DGL::PixelBuffer& obraz) {
    std::vector<uint8_t> png;
    auto dopisz = [](void* cel, void* dane, int rozmiar) {
        auto* v = static_cast<std::vector<uint8_t>*>(cel);
        // Appends, so the encoder may deliver its output in one piece or several.
        v->insert(v->end(), static_cast<uint8_t*>(dane), static_cast<uint8_t*>(dane) + rozmiar);
    };
    // Rows are packed RGBA without padding: a width of 1320 makes a stride of 5280 bytes. If
    // encoding fails, nothing is appended and the empty result tells zapiszPng() so.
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
    // Reached only with a complete picture in memory, so an encoding failure leaves the
    // destination untouched.
    return zapiszPlik(sciezka, png.data(), png.size(), blad);
}

// Returns 0 after a saved picture or the help text and 1 after an error, whose message goes to
// standard error.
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
