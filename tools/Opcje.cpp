/*
 * Turns the renderer's command line into option structures, for an audio mode and for a mode that
 * draws the editor window, and builds the help texts. One table gives every option's name, modes,
 * need for a value and reader function. The parser looks each argument up there, fetches the value
 * and lets the reader check and store it through a shared target. Failures travel back as false
 * with a Polish message. After the last argument the parser checks that the files given fit the
 * options, and the window mode runs it a second time to check its picture path. Two small scans
 * can tell the mode and a help request without parsing.
 */
#include "Opcje.hpp"

#include "OpisParametru.hpp"
#include "WyborStylu.hpp"
#include "plugin/Styl.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>

namespace render {

namespace {

// Reads a decimal number with "." as the decimal point, whatever the locale; the whole text must be used.
bool liczba(const std::string& tekst, double& wynik) {
    // Formatted reading skips leading spaces and accepts a sign, so " -3" passes.
    if (tekst.empty()) return false;
    std::istringstream strumien(tekst);
    strumien.imbue(std::locale::classic());
    strumien >> wynik;
    // End of text must have been reached: "2,5" stops at the comma and "3 " at the space, so both
    // are refused. A value too large for a double sets the fail state. `wynik` may have changed
    // even then, so use it only after true.
    return !strumien.fail() && strumien.eof() && std::isfinite(wynik);
}

// The same for the window's scale and flip, stricter: no sign and no leading spaces.
bool liczbaDziesietna(const std::string& tekst, double& wynik) {
    // from_chars ignores the locale and takes neither leading spaces nor a plus. It does take a
    // minus, so negative values are turned away by the range checks of --skala and --obrot.
    const char* koniec = tekst.data() + tekst.size();
    const auto r = std::from_chars(tekst.data(), koniec, wynik);
    // The pointer test demands that the whole text was used. from_chars also understands "inf" and
    // "nan", which isfinite refuses.
    return !tekst.empty() && r.ec == std::errc() && r.ptr == koniec && std::isfinite(wynik);
}

bool liczbaCalkowita(const std::string& tekst, uint32_t& wynik) {
    // Nine digits give at most 999999999, which fits uint32_t, so stoul can't throw and the cast
    // loses nothing. Signs, spaces and points are refused, leading zeros are not: "007" is 7.
    if (tekst.empty() || tekst.size() > 9 || tekst.find_first_not_of("0123456789") != std::string::npos)
        return false;
    wynik = uint32_t(std::stoul(tekst));
    return true;
}

// Where one pass over the arguments puts what it reads.
struct Cel {
    // The references only borrow the caller's objects, which must outlive the pass.
    Opcje& opcje;    // the audio mode's options, or the window mode's state options
    OpcjeOkna* okno; // the window mode's own options; nullptr in the audio mode
    std::string& blad;
};

// Refuses a value: what the option expects, then what it got. Returns false.
bool odrzuc(Cel& cel, const char* oczekiwane, const std::string& wartosc) {
    // The constant false lets a reader refuse and leave in one return statement.
    cel.blad = std::string(oczekiwane) + ", a dostało \"" + wartosc + "\"";
    return false;
}

// A path that must not be empty, into `wynik`; else false with `brak` as the message.
bool sciezka(Cel& cel, const std::string& wartosc, const char* brak, std::string& wynik) {
    // An argument can be present and still empty, as in --ir "". `wynik` then keeps its earlier
    // value.
    if (wartosc.empty()) {
        cel.blad = brak;
        return false;
    }
    wynik = wartosc;
    return true;
}

// A reverb source's word, as --zrodlo and --od take it.
bool slowoZrodla(Cel& cel, const std::string& slowo) {
    // Kept in one place so that the setting at the start and the timed change accept the same
    // words. The comparison is exact, including case.
    if (slowo == "serafa" || slowo == "hall" || slowo == "plik") return true;
    cel.blad = "nieznane źródło pogłosu \"" + slowo + "\" (do wyboru: serafa, hall, plik)";
    return false;
}

// A parameter's symbol and the number for it, as --ustaw and --od take them.
bool wartoscParametru(Cel& cel, const std::string& symbol, const std::string& tekst, float& wynik) {
    // The name is checked before the number, so with both wrong the message is about the name.
    if (indeksParametru(symbol.c_str()) < 0) {
        cel.blad = "nieznany parametr \"" + symbol + "\" (lista: tembrio --pomoc)";
        return false;
    }
    double x;
    if (!liczba(tekst, x)) {
        cel.blad = "wartość \"" + tekst + "\" parametru " + symbol + " nie jest liczbą";
        return false;
    }
    wynik = float(x);
    return true;
}

// The modes an option belongs to.
constexpr unsigned trybDzwieku = 1, trybOkna = 2;

// One row of the option table. `tryby` is a bit mask, so an option of both modes has 1 | 2 = 3.
// `czytaj` is a plain function pointer, which a lambda converts to only without captures; whatever
// a reader needs must therefore come through Cel.
struct OpisOpcji {
    const char* nazwa;
    unsigned tryby;
    bool zWartoscia;
    bool sklejona; // the value may also follow the name in the same argument ("-j4")
    bool (*czytaj)(Cel& cel, const std::string& wartosc); // false with cel.blad set
};

// A named function instead of a lambda, because czyPomoc recognises the help options by comparing
// with its address.
bool czytajPomoc(Cel& cel, const std::string&) {
    (cel.okno != nullptr ? cel.okno->pomoc : cel.opcje.pomoc) = true;
    return true;
}

// Every option of both modes. An option of the other mode is refused as an unknown one.
const OpisOpcji opisyOpcji[] = {
    {"-h", trybDzwieku | trybOkna, false, false, czytajPomoc},
    {"--help", trybDzwieku | trybOkna, false, false, czytajPomoc},
    {"--pomoc", trybDzwieku | trybOkna, false, false, czytajPomoc},

    // The plug-in's state.
    {"--ustaw", trybDzwieku | trybOkna, true, false,
     [](Cel& cel, const std::string& v) {
         // Splits at the first equals sign, so in "a=b=1" the symbol would be "a" and the rest,
         // "b=1", fails as a number. An empty value fails too.
         const size_t rowne = v.find('=');
         if (rowne == std::string::npos) return odrzuc(cel, "--ustaw oczekuje SYMBOL=WARTOSC", v);
         const std::string symbol = v.substr(0, rowne);
         float x;
         if (!wartoscParametru(cel, symbol, v.substr(rowne + 1), x)) return false;
         // Appended, not replaced: a repeated symbol keeps all its entries, in the order given.
         cel.opcje.ustawienia.emplace_back(symbol, x);
         return true;
     }},
    {"--styl", trybDzwieku | trybOkna, true, false,
     [](Cel& cel, const std::string& v) {
         // A negative index means no style was chosen, with the reason passed out through
         // cel.blad; otherwise it indexes `style`.
         const int k = wybierzStyl(v, cel.blad);
         if (k < 0) return false;
         // Stores the name from the table, so an abbreviated spelling doesn't travel further.
         cel.opcje.styl = style[k].nazwa;
         return true;
     }},
    {"--zrodlo", trybDzwieku | trybOkna, true, false,
     [](Cel& cel, const std::string& v) {
         if (!slowoZrodla(cel, v)) return false;
         cel.opcje.zrodlo = v;
         return true;
     }},
    {"--ir", trybDzwieku | trybOkna, true, false,
     [](Cel& cel, const std::string& v) {
         return sciezka(cel, v, "--ir wymaga ścieżki pliku WAV", cel.opcje.ir);
     }},

    // The audio mode.
    {"--demo", trybDzwieku, false, false,
     [](Cel& cel, const std::string&) {
         cel.opcje.demo = true;
         return true;
     }},
    {"--mono", trybDzwieku, false, false,
     [](Cel& cel, const std::string&) {
         cel.opcje.mono = true;
         return true;
     }},
    {"--od", trybDzwieku, true, false,
     [](Cel& cel, const std::string& v) {
         const size_t dwukropek = v.find(':');
         // The search for the equals sign starts at the colon, so one standing before it isn't
         // taken for the separator. In "2.5:zrodlo=hall" the colon is at 3 and the sign at 10.
         const size_t rowne = v.find('=', dwukropek == std::string::npos ? 0 : dwukropek);
         Zmiana z;
         // Both separators are checked before the positions are used in arithmetic. The time has
         // to lie from 0 to 86400 seconds, both ends included.
         if (dwukropek == std::string::npos || rowne == std::string::npos ||
             !liczba(v.substr(0, dwukropek), z.sekundy) || !(z.sekundy >= 0.0) || z.sekundy > 86400.0)
             return odrzuc(cel, "--od oczekuje SEKUNDY:SYMBOL=WARTOSC (np. 2.5:zrodlo=hall)", v);
         // For the example in the message this takes 10 - 3 - 1 = 6 characters from position 4,
         // "zrodlo".
         z.symbol = v.substr(dwukropek + 1, rowne - dwukropek - 1);
         const std::string tekst = v.substr(rowne + 1);
         // The reverb source is not a numeric parameter: its word goes into `slowo` and `wartosc`
         // is left alone, so whoever applies the change must go by the symbol.
         if (z.symbol == "zrodlo") {
             if (!slowoZrodla(cel, tekst)) return false;
             z.slowo = tekst;
         } else if (!wartoscParametru(cel, z.symbol, tekst, z.wartosc)) {
             return false;
         }
         // Changes stay in command-line order; they are not sorted by time here.
         cel.opcje.zmiany.push_back(z);
         return true;
     }},
    {"--blok", trybDzwieku, true, false,
     [](Cel& cel, const std::string& v) {
         uint32_t n;
         // The conversion must come first in the condition, since n has no value until it
         // succeeds. The same holds for the other numeric readers.
         if (!liczbaCalkowita(v, n) || n < 1 || n > 65536)
             return odrzuc(cel, "--blok oczekuje liczby ramek od 1 do 65536", v);
         cel.opcje.blok = n;
         return true;
     }},
    {"--ogon", trybDzwieku, true, false,
     [](Cel& cel, const std::string& v) {
         double s;
         // Zero is allowed and means no added silence.
         if (!liczba(v, s) || s < 0.0 || s > 600.0)
             return odrzuc(cel, "--ogon oczekuje liczby sekund od 0 do 600", v);
         cel.opcje.ogon = s;
         return true;
     }},
    {"--format", trybDzwieku, true, false,
     [](Cel& cel, const std::string& v) {
         // The words are compared exactly, so "F32" is refused. On a refusal the format set
         // earlier stays.
         if (v == "f32")
             cel.opcje.format = FormatProbek::f32;
         else if (v == "s24")
             cel.opcje.format = FormatProbek::s24;
         else if (v == "s16")
             cel.opcje.format = FormatProbek::s16;
         else {
             cel.blad = "nieznany format \"" + v + "\" (do wyboru: f32, s24, s16)";
             return false;
         }
         return true;
     }},
    {"--do", trybDzwieku, true, false,
     [](Cel& cel, const std::string& v) {
         return sciezka(cel, v, "--do wymaga ścieżki katalogu", cel.opcje.katalogWyjsciowy);
     }},
    {"-j", trybDzwieku, true, true,
     [](Cel& cel, const std::string& v) {
         uint32_t n;
         // Both "-j4" and "-j 4" arrive here as "4".
         if (!liczbaCalkowita(v, n) || n < 1 || n > 1024)
             return odrzuc(cel, "-j oczekuje liczby plików od 1 do 1024", v);
         cel.opcje.watki = n;
         return true;
     }},

    // The window mode.
    {"--okno", trybOkna, true, false,
     [](Cel& cel, const std::string& v) {
         // cel.okno can be used without a check in the window mode's readers, because znajdzOpcje
         // finds these rows only when parsuj runs with a non-null okno.
         return sciezka(cel, v, "--okno wymaga ścieżki pliku PNG", cel.okno->plik);
     }},
    {"--skala", trybOkna, true, false,
     [](Cel& cel, const std::string& v) {
         double x;
         // Zero is excluded and 8 is included.
         if (!liczbaDziesietna(v, x) || x <= 0.0 || x > 8.0)
             return odrzuc(cel, "--skala oczekuje liczby większej od 0, najwyżej 8", v);
         cel.okno->skala = x;
         return true;
     }},
    {"--obrot", trybOkna, true, false,
     [](Cel& cel, const std::string& v) {
         double x;
         if (!liczbaDziesietna(v, x) || x < 0.0 || x > 1.0)
             return odrzuc(cel, "--obrot oczekuje liczby od 0 do 1", v);
         cel.okno->obrot = float(x);
         return true;
     }},
    {"--o-programie", trybOkna, false, false,
     [](Cel& cel, const std::string&) {
         cel.okno->oProgramie = true;
         return true;
     }},
    {"--lista", trybOkna, false, false,
     [](Cel& cel, const std::string&) {
         cel.okno->lista = true;
         return true;
     }},
    {"--podswietl", trybOkna, true, false,
     [](Cel& cel, const std::string& v) {
         // The value must be exactly one digit, so subtracting '0' gives the row: "3" becomes 3.
         // "03" and "7" are refused.
         if (v.size() != 1 || v[0] < '0' || v[0] > '6')
             return odrzuc(cel, "--podswietl oczekuje numeru wiersza listy od 0 do 6", v);
         cel.okno->podswietlony = v[0] - '0';
         // A highlighted row can be seen only in an open list, so this option opens it and --lista
         // needn't be given.
         cel.okno->lista = true;
         return true;
     }},
};

// The option `argument` names in the mode, with its value when glued to the name; nullptr for none.
const OpisOpcji* znajdzOpcje(const std::string& argument, unsigned tryb, std::string& wartosc, bool& podana) {
    // A full match is tried before a glued one. For "-j" alone the first applies, `podana` stays
    // false and the value comes from the next argument; "-j4" leaves "4" in `wartosc`. Long
    // options don't split at an equals sign, so "--format=f32" matches nothing.
    for (const OpisOpcji& o : opisyOpcji) {
        if ((o.tryby & tryb) == 0) continue;
        if (argument == o.nazwa) return &o;
        const size_t n = std::strlen(o.nazwa);
        if (o.sklejona && argument.size() > n && argument.compare(0, n, o.nazwa) == 0) {
            wartosc = argument.substr(n);
            podana = true;
            return &o;
        }
    }
    return nullptr;
}

// One pass over the arguments of a mode: the audio mode when `cel.okno` is nullptr, else the window mode.
bool parsuj(const std::vector<std::string>& argumenty, Cel& cel) {
    const bool okno = cel.okno != nullptr;
    std::vector<std::string> pozycyjne;
    // The window mode tells a wrong state option only once its own options are read.
    std::string bladStanu;
    for (size_t i = 0; i < argumenty.size(); ++i) {
        const std::string& a = argumenty[i];
        std::string wartosc;
        bool podana = false;
        const OpisOpcji* opcja = znajdzOpcje(a, okno ? trybOkna : trybDzwieku, wartosc, podana);
        if (opcja == nullptr) {
            // A lone "-" is no option but a file argument, which stands for standard output.
            // Anything longer that starts with a dash and isn't in the table is an error.
            if (a.size() > 1 && a[0] == '-') {
                cel.blad = okno ? "opcja " + a + " nie dotyczy obrazu okna (pomoc: tembrio --pomoc)"
                                : "nieznana opcja " + a + " (pomoc: tembrio --pomoc)";
                return false;
            }
            if (okno) {
                cel.blad = "obraz okna nie przyjmuje plików wejściowych (\"" + a + "\")";
                return false;
            }
            pozycyjne.push_back(a);
            continue;
        }
        if (opcja->zWartoscia && !podana) {
            if (i + 1 >= argumenty.size()) {
                cel.blad = "opcja " + a + " wymaga wartości";
                return false;
            }
            // The next argument is taken whatever it looks like, so "--ogon -1" hands "-1" to the
            // reader, which refuses it. Advancing i keeps it from being read again as an option.
            wartosc = argumenty[++i];
        }
        if (!opcja->czytaj(cel, wartosc)) {
            // The audio mode stops at the first bad value, and so does the window mode for an
            // option of its own. A bad value of a shared option is only remembered there, the
            // first one winning, so a later error in a window option or a request for help takes
            // precedence.
            if (!okno || (opcja->tryby & trybDzwieku) == 0) return false;
            if (bladStanu.empty()) bladStanu = cel.blad;
        }
    }
    if (okno) {
        // Help wins over a remembered error. `blad` may then hold a message although the result is
        // true, so it means something only after false.
        if (cel.okno->pomoc) return true;
        if (!bladStanu.empty()) {
            cel.blad = bladStanu;
            return false;
        }
        // The picture's path is read as the audio mode reads the output after --demo.
        Cel stan{cel.opcje, nullptr, cel.blad};
        // The inner call has no window target, so it runs as the audio mode and can't recurse
        // again. It sets `demo` and puts the path into `wyjscie` of the state options. A path such
        // as "-x.png" is refused there as an unknown option.
        return parsuj({"--demo", cel.okno->plik}, stan);
    }

    Opcje& opcje = cel.opcje;
    // Returns before the files are counted, so a request for help needs no file names.
    if (opcje.pomoc) return true;
    // With an output directory every positional argument is an input, and `wejscie` and `wyjscie`
    // stay untouched.
    if (!opcje.katalogWyjsciowy.empty()) {
        if (opcje.demo) {
            cel.blad = "--demo nie łączy się z --do; podaj pliki wejściowe";
            return false;
        }
        if (pozycyjne.empty()) {
            cel.blad = "z --do podaj co najmniej jeden plik wejściowy";
            return false;
        }
        opcje.wejscia = std::move(pozycyjne);
        return true;
    }
    // The built-in phrase replaces the input file, so only the output is left to name.
    const size_t potrzebne = opcje.demo ? 1 : 2;
    if (pozycyjne.size() != potrzebne) {
        cel.blad =
            opcje.demo ? "z --demo podaj tylko plik wyjściowy" : "podaj plik wejściowy i plik wyjściowy";
        return false;
    }
    if (!opcje.demo) opcje.wejscie = pozycyjne[0];
    // The last positional argument is the output in both cases: the second of two, or the only one
    // with --demo.
    opcje.wyjscie = pozycyjne.back();
    return true;
}

} // namespace

// The null window target selects the audio mode. Options are written over what `opcje` already
// holds, so pass it with its defaults; after a failure, those read before the error remain in it.
bool parsujOpcje(const std::vector<std::string>& argumenty, Opcje& opcje, std::string& blad) {
    Cel cel{opcje, nullptr, blad};
    return parsuj(argumenty, cel);
}

// Options shared with the audio mode land in `opcje.stan`, the window's own in `opcje` itself.
bool parsujOpcjeOkna(const std::vector<std::string>& argumenty, OpcjeOkna& opcje, std::string& blad) {
    Cel cel{opcje.stan, &opcje, blad};
    return parsuj(argumenty, cel);
}

// Looks for the whole word at any position, so the order of the arguments doesn't matter.
bool czyTrybOkna(const std::vector<std::string>& argumenty) {
    for (const std::string& a : argumenty)
        if (a == "--okno") return true;
    return false;
}

// The names come from the table by their common reader, so another help spelling needs only a new
// row there.
bool czyPomoc(const std::vector<std::string>& argumenty) {
    for (const std::string& a : argumenty)
        for (const OpisOpcji& o : opisyOpcji)
            if (o.czytaj == czytajPomoc && a == o.nazwa) return true;
    return false;
}

std::string tekstPomocy() {
    // The limits and defaults in this text are typed by hand, so a change in a reader or in the
    // default options has to be repeated here.
    std::string t =
        "Użycie: tembrio [OPCJE] WEJSCIE.wav WYJSCIE.wav\n"
        "        tembrio [OPCJE] --demo WYJSCIE.wav\n"
        "        tembrio [OPCJE] --do KATALOG WEJSCIE.wav...\n"
        "\n"
        "Przepuszcza plik WAV przez tor efektów Tembrio (korektor, de-esser, kompresor, ciepło,\n"
        "dubler, echo, pogłos) dokładnie tak, jak robi to wtyczka w programie DAW.\n"
        "Wynik zastępuje istniejący zwykły plik dopiero po udanym renderowaniu (z jego prawami\n"
        "dostępu); urządzeń, potoków, katalogów ani dowiązań symbolicznych nie zastępuje.\n"
        "WYJSCIE \"-\" wypisuje plik WAV na standardowe wyjście (np. do potoku).\n"
        "\n"
        "Opcje:\n"
        "  --ustaw SYMBOL=WARTOSC  ustawia parametr (można powtarzać; kolejność jak w poleceniu)\n"
        "  --styl NAZWA            ustawienie gotowe (22 parametry i źródło pogłosu), przed --ustaw;\n"
        "                          wielkość liter, polskie znaki i interpunkcja są obojętne,\n"
        "                          wystarczy jednoznaczny początek nazwy (np. schola, hip)\n"
        "  --zrodlo SLOWO          źródło pogłosu: serafa, hall albo plik\n"
        "  --ir SCIEZKA            własna odpowiedź impulsowa pogłosu (plik WAV)\n"
        "  --blok N                liczba ramek na jedno wywołanie przetwarzania (domyślnie 512)\n"
        "  --ogon SEKUNDY          cisza doklejana na końcu, by echo i pogłos wybrzmiały\n"
        "                          (domyślnie 3; 0 daje dokładnie długość wejścia)\n"
        "  --format f32|s24|s16    format próbek pliku wyjściowego (domyślnie f32)\n"
        "  --demo                  zamiast pliku wejściowego wbudowana fraza testowa\n"
        "  --do KATALOG            wiele plików naraz: każdy wynik trafia do KATALOGU pod nazwą\n"
        "                          swojego pliku wejściowego; błąd jednego pliku nie przerywa\n"
        "                          pozostałych\n"
        "  -j N                    z --do: tyle plików renderowanych równocześnie\n"
        "                          (domyślnie tyle, ile rdzeni procesora)\n"
        "  --od S:SYMBOL=WARTOSC   od chwili S sekund (licząc od początku wejścia) inna wartość\n"
        "                          parametru albo zrodlo=serafa|hall|plik, jak automatyzacja\n"
        "                          w programie DAW (można powtarzać)\n"
        "  --mono                  wynik jednokanałowy, jak wtyczka LV2 \"Tembrio (mono)\": jedno\n"
        "                          wejście (plik stereo najpierw zmiksowany: 0,5 × (L + P)) na obie\n"
        "                          strony toru, wyjście to średnia obu stron\n"
        "  -h, --help, --pomoc     ta pomoc\n"
        "\n"
        "Plik mono trafia bez --mono na oba wejścia toru (lewe i prawe), a wynik jest stereo.\n"
        "\n"
        "Parametry (SYMBOL: nazwa, zakres, domyślnie):\n";
    // Reused for each parameter. snprintf cuts a longer line off instead of writing past the end,
    // and the cut would take the line break with it.
    char linia[160];
    for (uint32_t i = 0; i < liczbaParametrow; ++i) {
        const OpisParametru& p = opisyParametrow[i];
        // The range is fixed text, one for switches and one for everything else, and isn't read
        // from the table. Only the default value is, so a parameter with another range needs a
        // change here.
        std::snprintf(linia, sizeof linia, "  %-13s %s, %s, %g\n", p.symbol, p.nazwa,
                      p.czyPrzelacznik ? "0 albo 1" : "0…100", double(p.domyslna));
        t += linia;
    }
    t += "\nStyle:";
    // The first name gets a space in front and the later ones a comma, which gives: Style: "A",
    // "B".
    for (uint32_t k = 0; k < liczbaStylow; ++k)
        t += std::string(k ? ", \"" : " \"") + style[k].nazwa + "\"";
    t += "\n";
    return t;
}

std::string tekstPomocyOkna() {
    // Starts with a line break and refers to the options "above", so it is meant to be printed
    // after tekstPomocy. The sizes must follow the editor: 1320 × 561 at scale 1.5 is 880 × 374 at
    // scale 1. The rows 0 to 6 repeat the check in --podswietl.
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

} // namespace render
