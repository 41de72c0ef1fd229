#include "Renderer.hpp"
#include "WskaznikPostepu.hpp"
#include "WyborStylu.hpp"

#include "OpisParametru.hpp"
#include "PluginExporter.hpp"
#include "plugin/Styl.hpp"
#include "reverb/CzytnikWav.hpp"
#include "reverb/Ladowanie.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace render {

namespace {

// Reads a decimal number with "." as the decimal point, whatever the locale; the whole text must be used.
bool liczba(const std::string& tekst, double& wynik) {
    if (tekst.empty()) return false;
    std::istringstream strumien(tekst);
    strumien.imbue(std::locale::classic());
    strumien >> wynik;
    return !strumien.fail() && strumien.eof() && std::isfinite(wynik);
}

bool liczbaCalkowita(const std::string& tekst, uint32_t& wynik) {
    if (tekst.empty() || tekst.size() > 9 || tekst.find_first_not_of("0123456789") != std::string::npos)
        return false;
    wynik = uint32_t(std::stoul(tekst));
    return true;
}

} // namespace

std::string tekstPomocy() {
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
    char linia[160];
    for (uint32_t i = 0; i < liczbaParametrow; ++i) {
        const OpisParametru& p = opisyParametrow[i];
        std::snprintf(linia, sizeof linia, "  %-13s %s, %s, %g\n", p.symbol, p.nazwa,
                      p.czyPrzelacznik ? "0 albo 1" : "0…100", double(p.domyslna));
        t += linia;
    }
    t += "\nStyle:";
    for (uint32_t k = 0; k < liczbaStylow; ++k)
        t += std::string(k ? ", \"" : " \"") + style[k].nazwa + "\"";
    t += "\n";
    return t;
}

bool parsujOpcje(const std::vector<std::string>& argumenty, Opcje& opcje, std::string& blad) {
    std::vector<std::string> pozycyjne;
    for (size_t i = 0; i < argumenty.size(); ++i) {
        const std::string& a = argumenty[i];
        auto wartoscOpcji = [&](std::string& v) {
            if (i + 1 >= argumenty.size()) {
                blad = "opcja " + a + " wymaga wartości";
                return false;
            }
            v = argumenty[++i];
            return true;
        };
        std::string v;
        if (a == "-h" || a == "--help" || a == "--pomoc") {
            opcje.pomoc = true;
        } else if (a == "--demo") {
            opcje.demo = true;
        } else if (a == "--mono") {
            opcje.mono = true;
        } else if (a == "--ustaw") {
            if (!wartoscOpcji(v)) return false;
            const size_t rowne = v.find('=');
            if (rowne == std::string::npos) {
                blad = "--ustaw oczekuje SYMBOL=WARTOSC, a dostało \"" + v + "\"";
                return false;
            }
            const std::string symbol = v.substr(0, rowne);
            const std::string tekst = v.substr(rowne + 1);
            if (indeksParametru(symbol.c_str()) < 0) {
                blad = "nieznany parametr \"" + symbol + "\" (lista: tembrio --pomoc)";
                return false;
            }
            double x;
            if (!liczba(tekst, x)) {
                blad = "wartość \"" + tekst + "\" parametru " + symbol + " nie jest liczbą";
                return false;
            }
            opcje.ustawienia.emplace_back(symbol, float(x));
        } else if (a == "--od") {
            if (!wartoscOpcji(v)) return false;
            const size_t dwukropek = v.find(':');
            const size_t rowne = v.find('=', dwukropek == std::string::npos ? 0 : dwukropek);
            Zmiana z;
            if (dwukropek == std::string::npos || rowne == std::string::npos ||
                !liczba(v.substr(0, dwukropek), z.sekundy) || !(z.sekundy >= 0.0) || z.sekundy > 86400.0) {
                blad = "--od oczekuje SEKUNDY:SYMBOL=WARTOSC (np. 2.5:zrodlo=hall), a dostało \"" + v + "\"";
                return false;
            }
            z.symbol = v.substr(dwukropek + 1, rowne - dwukropek - 1);
            const std::string tekst = v.substr(rowne + 1);
            if (z.symbol == "zrodlo") {
                if (tekst != "serafa" && tekst != "hall" && tekst != "plik") {
                    blad = "nieznane źródło pogłosu \"" + tekst + "\" (do wyboru: serafa, hall, plik)";
                    return false;
                }
                z.slowo = tekst;
            } else {
                if (indeksParametru(z.symbol.c_str()) < 0) {
                    blad = "nieznany parametr \"" + z.symbol + "\" (lista: tembrio --pomoc)";
                    return false;
                }
                double x;
                if (!liczba(tekst, x)) {
                    blad = "wartość \"" + tekst + "\" parametru " + z.symbol + " nie jest liczbą";
                    return false;
                }
                z.wartosc = float(x);
            }
            opcje.zmiany.push_back(z);
        } else if (a == "--blok") {
            if (!wartoscOpcji(v)) return false;
            uint32_t n;
            if (!liczbaCalkowita(v, n) || n < 1 || n > 65536) {
                blad = "--blok oczekuje liczby ramek od 1 do 65536, a dostało \"" + v + "\"";
                return false;
            }
            opcje.blok = n;
        } else if (a == "--ogon") {
            if (!wartoscOpcji(v)) return false;
            double s;
            if (!liczba(v, s) || s < 0.0 || s > 600.0) {
                blad = "--ogon oczekuje liczby sekund od 0 do 600, a dostało \"" + v + "\"";
                return false;
            }
            opcje.ogon = s;
        } else if (a == "--format") {
            if (!wartoscOpcji(v)) return false;
            if (v == "f32")
                opcje.format = FormatProbek::f32;
            else if (v == "s24")
                opcje.format = FormatProbek::s24;
            else if (v == "s16")
                opcje.format = FormatProbek::s16;
            else {
                blad = "nieznany format \"" + v + "\" (do wyboru: f32, s24, s16)";
                return false;
            }
        } else if (a == "--styl") {
            if (!wartoscOpcji(v)) return false;
            const int k = wybierzStyl(v, blad);
            if (k < 0) return false;
            opcje.styl = style[k].nazwa;
        } else if (a == "--zrodlo") {
            if (!wartoscOpcji(v)) return false;
            if (v != "serafa" && v != "hall" && v != "plik") {
                blad = "nieznane źródło pogłosu \"" + v + "\" (do wyboru: serafa, hall, plik)";
                return false;
            }
            opcje.zrodlo = v;
        } else if (a == "--ir") {
            if (!wartoscOpcji(v)) return false;
            if (v.empty()) {
                blad = "--ir wymaga ścieżki pliku WAV";
                return false;
            }
            opcje.ir = v;
        } else if (a == "--do") {
            if (!wartoscOpcji(v)) return false;
            if (v.empty()) {
                blad = "--do wymaga ścieżki katalogu";
                return false;
            }
            opcje.katalogWyjsciowy = v;
        } else if (a.rfind("-j", 0) == 0) {
            if (a.size() > 2)
                v = a.substr(2);
            else if (!wartoscOpcji(v))
                return false;
            uint32_t n;
            if (!liczbaCalkowita(v, n) || n < 1 || n > 1024) {
                blad = "-j oczekuje liczby plików od 1 do 1024, a dostało \"" + v + "\"";
                return false;
            }
            opcje.watki = n;
        } else if (a.size() > 1 && a[0] == '-') {
            blad = "nieznana opcja " + a + " (pomoc: tembrio --pomoc)";
            return false;
        } else {
            pozycyjne.push_back(a);
        }
    }
    if (opcje.pomoc) return true;
    if (!opcje.katalogWyjsciowy.empty()) {
        if (opcje.demo) {
            blad = "--demo nie łączy się z --do; podaj pliki wejściowe";
            return false;
        }
        if (pozycyjne.empty()) {
            blad = "z --do podaj co najmniej jeden plik wejściowy";
            return false;
        }
        opcje.wejscia = std::move(pozycyjne);
        return true;
    }
    const size_t potrzebne = opcje.demo ? 1 : 2;
    if (pozycyjne.size() != potrzebne) {
        blad = opcje.demo ? "z --demo podaj tylko plik wyjściowy" : "podaj plik wejściowy i plik wyjściowy";
        return false;
    }
    if (!opcje.demo) opcje.wejscie = pozycyjne[0];
    opcje.wyjscie = pozycyjne.back();
    return true;
}

uint64_t ramkiWyniku(uint64_t ramkiWejscia, double czestotliwosc, double ogon) {
    return ramkiWejscia + uint64_t(std::llround(ogon * czestotliwosc));
}

bool renderuj(ZrodloRamek& wejscie, const Opcje& opcje, UjscieRamek& wyjscie, std::string& blad,
              std::vector<std::string>& ostrzezenia, const Postep& postep) {
    using DISTRHO::PluginExporter;
    const double fs = wejscie.czestotliwosc();
    const uint32_t blok = std::max<uint32_t>(1, opcje.blok);
    // The framework hands the rate and block size to a new plug-in object through globals its constructor
    // reads, as hosts create instances on one thread; renders on several threads create theirs one at a time.
    static std::mutex tworzenie;
    std::optional<PluginExporter> nowa;
    {
        const std::lock_guard<std::mutex> zamek(tworzenie);
        nowa.emplace(fs, blok);
    }
    PluginExporter& wtyczka = *nowa;

    // States first, as a host restoring a project does; then the parameters in the order given.
    std::string zrodlo = opcje.zrodlo;
    const Styl* styl = nullptr;
    if (!opcje.styl.empty()) {
        const int k = indeksStylu(opcje.styl.c_str());
        if (k < 0) {
            blad = "nieznany styl \"" + opcje.styl + "\"";
            return false;
        }
        styl = &style[k];
        if (zrodlo.empty()) zrodlo = styl->zrodlo;
    }
    if (!opcje.ir.empty()) {
        wtyczka.setState("poglos_wav", opcje.ir.c_str());
    } else if (zrodlo == "plik") {
        ostrzezenia.push_back("źródło \"plik\" bez --ir: gra pogłos Serafa");
    }
    if (!zrodlo.empty()) wtyczka.setState("poglos_zrodlo", zrodlo.c_str());

    if (styl != nullptr)
        for (uint32_t i = 0; i < liczbaWartosciStylu; ++i)
            wtyczka.setParameterValue(i, styl->wartosci[i]);
    for (const auto& [symbol, wartosc] : opcje.ustawienia) {
        const int i = indeksParametru(symbol.c_str());
        if (i < 0) {
            blad = "nieznany parametr \"" + symbol + "\"";
            return false;
        }
        const OpisParametru& opis = opisyParametrow[i];
        if (wartosc < opis.minimum || wartosc > opis.maksimum) {
            char tekst[200];
            std::snprintf(tekst, sizeof tekst,
                          "wartość %g parametru %s leży poza zakresem %g…%g i zostanie przycięta",
                          double(wartosc), symbol.c_str(), double(opis.minimum), double(opis.maksimum));
            ostrzezenia.emplace_back(tekst);
        }
        wtyczka.setParameterValue(uint32_t(i), wartosc);
    }
    wtyczka.setOfflineProcessing(true); // a render has no deadline: every change at its own block
    wtyczka.activate();

    // One block at a time: read, run, hand on. Past the input the plug-in gets silence.
    const uint64_t dlugoscWejscia = wejscie.ramki();
    const uint64_t razem = ramkiWyniku(dlugoscWejscia, fs, opcje.ogon);
    std::vector<float> bufory(4 * size_t(blok));
    float* const wejL = bufory.data();
    float* const wejP = wejL + blok;
    float* const wyjL = wejP + blok;
    float* const wyjP = wyjL + blok;
    const float* we[2] = {wejL, wejP};
    float* wy[2] = {wyjL, wyjP};
    // The changes by frame; equal frames keep the order given.
    std::vector<std::pair<uint64_t, const Zmiana*>> zmiany;
    for (const Zmiana& z : opcje.zmiany)
        zmiany.emplace_back(uint64_t(std::llround(z.sekundy * fs)), &z);
    std::stable_sort(zmiany.begin(), zmiany.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t nastepnaZmiana = 0;
    uint64_t zrobione = 0;
    uint64_t nastepnyPostep = 0;
    bool udane = true;
    while (zrobione < razem) {
        for (; nastepnaZmiana < zmiany.size() && zmiany[nastepnaZmiana].first <= zrobione; ++nastepnaZmiana) {
            const Zmiana& z = *zmiany[nastepnaZmiana].second;
            if (z.symbol == "zrodlo")
                wtyczka.setState("poglos_zrodlo", z.slowo.c_str());
            else
                wtyczka.setParameterValue(uint32_t(indeksParametru(z.symbol.c_str())), z.wartosc);
        }
        uint64_t doKonca = razem - zrobione;
        if (nastepnaZmiana < zmiany.size())
            doKonca = std::min(doKonca, zmiany[nastepnaZmiana].first - zrobione);
        const uint32_t n = uint32_t(std::min<uint64_t>(blok, doKonca));
        const uint32_t zWejscia =
            zrobione < dlugoscWejscia ? uint32_t(std::min<uint64_t>(n, dlugoscWejscia - zrobione)) : 0;
        if (zWejscia > 0 && !wejscie.czytaj(wejL, wejP, zWejscia, blad)) {
            udane = false;
            break;
        }
        std::fill(wejL + zWejscia, wejL + n, 0.0f);
        std::fill(wejP + zWejscia, wejP + n, 0.0f);
        if (opcje.mono) { // the mono variant's one input
            for (uint32_t i = 0; i < n; ++i)
                wejL[i] = wejP[i] = 0.5f * (wejL[i] + wejP[i]);
        }
        wtyczka.run(we, wy, n);
        if (opcje.mono) { // and its one output
            for (uint32_t i = 0; i < n; ++i)
                wyjL[i] = wyjP[i] = 0.5f * (wyjL[i] + wyjP[i]);
        }
        if (!wyjscie.zapisz(wyjL, wyjP, n, blad)) {
            udane = false;
            break;
        }
        zrobione += n;
        if (postep && zrobione >= nastepnyPostep) {
            postep(zrobione, razem);
            nastepnyPostep = zrobione + uint64_t(fs / 4);
        }
    }
    wtyczka.deactivate();
    if (!udane) return false;
    if (postep) postep(razem, razem);

    // The plug-in says nothing when the user's file cannot be used; find out why only in that case.
    if (!opcje.ir.empty() && zrodloEfektywne(zrodlo, opcje.ir) == ZrodloPoglosu::plik &&
        !wtyczka.isRecordingLoaded()) {
        // The loader takes a file of 8-bit or 64-bit samples for a silent recording; say what it is.
        std::vector<float> lewa, prawa;
        double czestotliwosc = 48000.0;
        CzytnikWav::BladWav bladWav = CzytnikWav::BladWav::brak;
        CzytnikWav::OpisDanych opis;
        const bool wczytane =
            CzytnikWav::wczytajPlik(opcje.ir.c_str(), lewa, prawa, czestotliwosc, &bladWav, &opis);
        std::string powod;
        if (formatNieobslugiwany(wczytane, bladWav, opis)) {
            powod = "ma nieobsługiwany format próbek (" + opisFormatu(opis) +
                    "; obsługiwane: " + obslugiwaneFormaty + ")";
        } else {
            OdpowiedzImpulsowa proba;
            std::string opisPowodu = "nieznany powód";
            zbudujOdpowiedz(ZrodloPoglosu::plik, opcje.ir, fs, proba, &opisPowodu);
            powod = "nie nadaje się do użycia (" + opisPowodu + ")";
        }
        ostrzezenia.push_back("plik pogłosu \"" + opcje.ir + "\" " + powod + "; gra pogłos Serafa");
    }
    return true;
}

namespace {

// Appends what it is given to a held signal.
class UjscieSygnalu : public UjscieRamek {
  public:
    explicit UjscieSygnalu(Sygnal& sygnal) : sygnal_(sygnal) {}
    bool zapisz(const float* lewy, const float* prawy, size_t n, std::string&) override {
        sygnal_.lewy.insert(sygnal_.lewy.end(), lewy, lewy + n);
        sygnal_.prawy.insert(sygnal_.prawy.end(), prawy, prawy + n);
        return true;
    }

  private:
    Sygnal& sygnal_;
};

} // namespace

bool renderuj(const Sygnal& wejscie, const Opcje& opcje, Sygnal& wyjscie, std::string& blad,
              std::vector<std::string>& ostrzezenia, const std::function<void(double)>& postep) {
    const size_t ramki = std::min(wejscie.lewy.size(), wejscie.prawy.size());
    ZrodloSygnalu zrodlo(wejscie.lewy.data(), wejscie.prawy.data(), ramki, wejscie.czestotliwosc);
    wyjscie.czestotliwosc = wejscie.czestotliwosc;
    wyjscie.lewy.clear();
    wyjscie.prawy.clear();
    const size_t razem = size_t(ramkiWyniku(ramki, wejscie.czestotliwosc, opcje.ogon));
    wyjscie.lewy.reserve(razem);
    wyjscie.prawy.reserve(razem);
    wyjscie.mono = opcje.mono;
    UjscieSygnalu ujscie(wyjscie);
    Postep ulamek;
    if (postep) ulamek = [&postep](uint64_t zrobione, uint64_t r) { postep(double(zrobione) / double(r)); };
    return renderuj(zrodlo, opcje, ujscie, blad, ostrzezenia, ulamek);
}

bool renderujPlik(const std::string& wejscie, const std::string& wyjscie, const Opcje& opcje,
                  std::string& blad, std::vector<std::string>& ostrzezenia, const Postep& postep,
                  const std::function<void(uint64_t ramki, double czestotliwosc)>& przedRenderem) {
    Sygnal demo;
    std::unique_ptr<ZrodloRamek> zrodlo;
    if (opcje.demo) {
        demo = frazaDemo();
        zrodlo = std::make_unique<ZrodloSygnalu>(demo.lewy.data(), demo.prawy.data(),
                                                 std::min(demo.lewy.size(), demo.prawy.size()),
                                                 demo.czestotliwosc);
    } else {
        auto plik = std::make_unique<WejscieWav>();
        if (!plik->otworz(wejscie, blad, &ostrzezenia)) return false;
        zrodlo = std::move(plik);
    }
    // The output is checked and its temporary file made before the work, so a bad destination fails at once.
    const double fs = zrodlo->czestotliwosc();
    const uint64_t ramki = ramkiWyniku(zrodlo->ramki(), fs, opcje.ogon);
    WyjscieWav wynik;
    if (!wynik.otworz(wyjscie, opcje.format, fs, ramki, blad, opcje.mono ? 1 : 2)) return false;
    if (przedRenderem) przedRenderem(ramki, fs);
    return renderuj(*zrodlo, opcje, wynik, blad, ostrzezenia, postep) && wynik.zakoncz(blad);
}

int uruchom(const std::vector<std::string>& argumenty) {
    try {
        Opcje opcje;
        std::string blad;
        if (!parsujOpcje(argumenty, opcje, blad)) {
            std::fprintf(stderr, "tembrio: błąd: %s\n", blad.c_str());
            return 1;
        }
        if (opcje.pomoc) {
            std::fputs(tekstPomocy().c_str(), stdout);
            return 0;
        }
        if (!opcje.katalogWyjsciowy.empty()) return uruchomWsadowo(opcje);

        std::vector<std::string> ostrzezenia;
        auto wypiszOstrzezenia = [&ostrzezenia] {
            for (const std::string& o : ostrzezenia)
                std::fprintf(stderr, "tembrio: ostrzeżenie: %s\n", o.c_str());
            ostrzezenia.clear();
        };
        // A progress line on a terminal while a long render runs, gone before anything else is printed.
        std::unique_ptr<WskaznikPostepu> wskaznik;
        const bool udane = renderujPlik(
            opcje.wejscie, opcje.wyjscie, opcje, blad, ostrzezenia,
            [&wskaznik](uint64_t zrobione, uint64_t razem) {
                wskaznik->pokaz(double(zrobione) / double(razem));
            },
            [&](uint64_t ramki, double fs) {
                wypiszOstrzezenia();
                wskaznik = std::make_unique<WskaznikPostepu>(stderr, ::isatty(2) != 0, double(ramki) / fs);
            });
        if (wskaznik) wskaznik->wyczysc();
        wypiszOstrzezenia();
        if (!udane) {
            std::fprintf(stderr, "tembrio: błąd: %s\n", blad.c_str());
            return 1;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        std::fputs("tembrio: błąd: za mało pamięci\n", stderr);
        return 1;
    }
}

} // namespace render
