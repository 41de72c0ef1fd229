#include "Renderer.hpp"
#include "WskaznikPostepu.hpp"
#include "WyborStylu.hpp"

#include "OpisParametru.hpp"
#include "PluginExporter.hpp"
#include "Tembrio.hpp"
#include "dsp/Stale.hpp"
#include "reverb/CzytnikWav.hpp"
#include "reverb/Ladowanie.hpp"
#include "ui/Styl.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <memory>
#include <sstream>
#include <sys/stat.h>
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

std::string powodBledu(int kod) {
    switch (kod) {
    case ENOENT:
        return "nie ma takiego pliku ani katalogu";
    case EACCES:
    case EPERM:
        return "brak uprawnień";
    case EISDIR:
        return "to jest katalog";
    case ENOTDIR:
        return "część ścieżki nie jest katalogiem";
    case ENOSPC:
        return "brak miejsca na dysku";
    case EROFS:
        return "system plików tylko do odczytu";
    case ENAMETOOLONG:
        return "za długa nazwa pliku";
    default:
        return "błąd systemu nr " + std::to_string(kod);
    }
}

namespace {

// The Polish noun form that goes with the number n: "1 ramkę", "3 ramki", "5 ramek", "22 ramki".
const char* odmiana(uint64_t n, const char* jeden, const char* kilka, const char* wiele) {
    if (n == 1) return jeden;
    const uint64_t jednosci = n % 10, dziesiatki = n % 100;
    return jednosci >= 2 && jednosci <= 4 && !(dziesiatki >= 12 && dziesiatki <= 14) ? kilka : wiele;
}

const char* const obslugiwaneFormaty = "PCM 16, 24 i 32 bity oraz float 32 bity";

// The sample format as the headers give it: "PCM 8 bitów", "float 64 bity", "kod formatu 2, 4 bity".
std::string opisFormatu(const CzytnikWav::OpisDanych& opis) {
    if (opis.kanaly == 0) return "0 kanałów";
    const std::string bity =
        std::to_string(opis.bityProbki) + " " + odmiana(opis.bityProbki, "bit", "bity", "bitów");
    if (opis.format == 1) return "PCM " + bity;
    if (opis.format == 3) return "float " + bity;
    return "kod formatu " + std::to_string(opis.format) + ", " + bity;
}

// Whether the reader gave up on the sample format, or read samples of a width it turns into silence.
bool formatNieobslugiwany(bool wczytane, CzytnikWav::BladWav blad, const CzytnikWav::OpisDanych& opis) {
    return blad == CzytnikWav::BladWav::formatProbek ||
           (wczytane && !CzytnikWav::szerokoscObslugiwana(opis.bityProbki));
}

} // namespace

std::string tekstPomocy() {
    std::string t =
        "Użycie: tembrio [OPCJE] WEJSCIE.wav WYJSCIE.wav\n"
        "        tembrio [OPCJE] --demo WYJSCIE.wav\n"
        "\n"
        "Przepuszcza plik WAV przez tor efektów Tembrio (korektor, de-esser, kompresor, ciepło,\n"
        "dubler, echo, pogłos) dokładnie tak, jak robi to wtyczka w programie DAW.\n"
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
        "  -h, --pomoc             ta pomoc\n"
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
        if (a == "-h" || a == "--pomoc") {
            opcje.pomoc = true;
        } else if (a == "--demo") {
            opcje.demo = true;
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
        } else if (a.size() > 1 && a[0] == '-') {
            blad = "nieznana opcja " + a + " (pomoc: tembrio --pomoc)";
            return false;
        } else {
            pozycyjne.push_back(a);
        }
    }
    if (opcje.pomoc) return true;
    const size_t potrzebne = opcje.demo ? 1 : 2;
    if (pozycyjne.size() != potrzebne) {
        blad = opcje.demo ? "z --demo podaj tylko plik wyjściowy" : "podaj plik wejściowy i plik wyjściowy";
        return false;
    }
    if (!opcje.demo) opcje.wejscie = pozycyjne[0];
    opcje.wyjscie = pozycyjne.back();
    return true;
}

bool wczytajWejscie(const std::string& sciezka, Sygnal& sygnal, std::string& blad,
                    std::vector<std::string>* ostrzezenia) {
    struct stat st;
    if (::stat(sciezka.c_str(), &st) != 0) {
        blad = "nie można otworzyć pliku wejściowego \"" + sciezka + "\": " + powodBledu(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        blad = "\"" + sciezka + "\" jest katalogiem, a nie plikiem WAV";
        return false;
    }
    if (uint64_t(st.st_size) > CzytnikWav::maksymalnyRozmiar) {
        blad = "plik wejściowy \"" + sciezka + "\" jest większy niż 200 MiB; podziel go na części";
        return false;
    }
    if (FILE* f = std::fopen(sciezka.c_str(), "rb"))
        std::fclose(f);
    else {
        blad = "nie można odczytać pliku wejściowego \"" + sciezka + "\": " + powodBledu(errno);
        return false;
    }
    double czestotliwosc = 48000.0;
    CzytnikWav::BladWav bladWav = CzytnikWav::BladWav::brak;
    CzytnikWav::OpisDanych opis;
    const bool wczytane =
        CzytnikWav::wczytajPlik(sciezka.c_str(), sygnal.lewy, sygnal.prawy, czestotliwosc, &bladWav, &opis);
    if (formatNieobslugiwany(wczytane, bladWav, opis)) {
        blad = "plik \"" + sciezka + "\" ma nieobsługiwany format próbek (" + opisFormatu(opis) +
               "); obsługiwane: " + obslugiwaneFormaty;
        return false;
    }
    if (!wczytane) {
        blad = "\"" + sciezka +
               "\" nie jest obsługiwanym plikiem WAV (potrzebny RIFF/WAVE z próbkami PCM 16, 24 lub 32 bity "
               "albo float 32 bity i co najmniej jedną pełną ramką)";
        return false;
    }
    if (!(czestotliwosc >= 1000.0 && czestotliwosc <= 768000.0)) {
        blad = "plik \"" + sciezka + "\" ma nieobsługiwaną częstotliwość próbkowania " +
               std::to_string(int64_t(czestotliwosc)) + " Hz";
        return false;
    }
    sygnal.czestotliwosc = czestotliwosc;
    if (opis.ramki < opis.ramkiZapowiedziane && ostrzezenia != nullptr)
        ostrzezenia->push_back("plik wejściowy \"" + sciezka + "\" jest ucięty: nagłówek zapowiada " +
                               std::to_string(opis.ramkiZapowiedziane) + " " +
                               odmiana(opis.ramkiZapowiedziane, "ramkę", "ramki", "ramek") +
                               ", w pliku jest " + std::to_string(opis.ramki) + "; renderuję to, co jest");
    return true;
}

Sygnal frazaDemo() {
    // A short sung phrase: a glottal pulse train through three vowel formants, with a gliding pitch, a
    // little vibrato, sibilant noise between syllables and pauses that let the echo and reverb show.
    struct Sylaba {
        double poczatek, koniec; // seconds
        double tonOd, tonDo;     // Hz
        double f1, f2, f3;       // formants, Hz
        double syk;              // seconds of "s" before the vowel
    };
    static const Sylaba sylaby[] = {
        {0.10, 0.55, 196.0, 220.0, 730.0, 1090.0, 2440.0, 0.00}, // a
        {0.70, 1.15, 220.0, 247.0, 530.0, 1840.0, 2480.0, 0.12}, // se
        {1.25, 1.95, 262.0, 247.0, 570.0, 840.0, 2410.0, 0.00},  // o
        {2.15, 2.60, 247.0, 220.0, 270.0, 2290.0, 3010.0, 0.14}, // si
        {2.70, 3.50, 220.0, 196.0, 730.0, 1090.0, 2440.0, 0.00}, // a
    };
    Sygnal s;
    s.czestotliwosc = 48000.0;
    const double fs = s.czestotliwosc;
    const size_t n = size_t(4.0 * fs);
    s.lewy.assign(n, 0.0f);
    uint32_t szum = 12345;
    auto losowa = [&szum] {
        szum = szum * 1664525u + 1013904223u;
        return double(szum >> 8) * (1.0 / 8388608.0) - 1.0;
    };
    struct Rezonator {
        double y1 = 0, y2 = 0;
        double krok(double x, double f, double pasmo, double fs) {
            const double r = std::exp(-pi * pasmo / fs);
            const double a1 = 2.0 * r * std::cos(2.0 * pi * f / fs);
            const double a2 = -r * r;
            const double y = (1.0 - r) * x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    } r1, r2, r3, rs;
    double faza = 0.0, poprzedniSzum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / fs;
        double probka = 0.0;
        for (const Sylaba& syl : sylaby) {
            const double poczatekSamogloski = syl.poczatek + syl.syk;
            if (syl.syk > 0.0 && t >= syl.poczatek && t < poczatekSamogloski) {
                // Sibilant: high-passed noise with a short swell.
                const double x = losowa();
                const double wysokie = x - poprzedniSzum;
                poprzedniSzum = x;
                const double u = (t - syl.poczatek) / syl.syk;
                probka += 0.3 * std::sin(pi * u) * rs.krok(wysokie, 6500.0, 3000.0, fs);
            }
            if (t >= poczatekSamogloski && t < syl.koniec) {
                const double u = (t - poczatekSamogloski) / (syl.koniec - poczatekSamogloski);
                const double ton =
                    (syl.tonOd + (syl.tonDo - syl.tonOd) * u) * (1.0 + 0.012 * std::sin(2.0 * pi * 5.5 * t));
                faza += ton / fs;
                if (faza >= 1.0) faza -= 1.0;
                const double impuls =
                    2.0 * faza - 1.0 + 0.02 * losowa(); // rich in harmonics, a little breath
                const double obwiednia = std::min(1.0, u * 12.0) * std::min(1.0, (1.0 - u) * 6.0);
                const double glos = r1.krok(impuls, syl.f1, 90.0, fs) * 1.0 +
                                    r2.krok(impuls, syl.f2, 120.0, fs) * 0.5 +
                                    r3.krok(impuls, syl.f3, 160.0, fs) * 0.25;
                probka += 0.25 * obwiednia * glos;
            }
        }
        s.lewy[i] = float(probka);
    }
    // Peak at −6 dBFS.
    float szczyt = 0.0f;
    for (float x : s.lewy)
        szczyt = std::max(szczyt, std::fabs(x));
    if (szczyt > 0.0f)
        for (float& x : s.lewy)
            x *= 0.5f / szczyt;
    s.prawy = s.lewy;
    return s;
}

bool renderuj(const Sygnal& wejscie, const Opcje& opcje, Sygnal& wyjscie, std::string& blad,
              std::vector<std::string>& ostrzezenia, const std::function<void(double)>& postep) {
    using DISTRHO::PluginExporter;
    const double fs = wejscie.czestotliwosc;
    const uint32_t blok = std::max<uint32_t>(1, opcje.blok);
    PluginExporter wtyczka(fs, blok);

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

    const size_t dlugoscWejscia = std::min(wejscie.lewy.size(), wejscie.prawy.size());
    const size_t razem = dlugoscWejscia + size_t(std::llround(opcje.ogon * fs));
    wyjscie.czestotliwosc = fs;
    wyjscie.lewy.assign(razem, 0.0f);
    wyjscie.prawy.assign(razem, 0.0f);

    std::vector<float> wejL(blok), wejP(blok);
    size_t zrobione = 0;
    size_t nastepnyPostep = 0;
    while (zrobione < razem) {
        const uint32_t n = uint32_t(std::min<size_t>(blok, razem - zrobione));
        for (uint32_t i = 0; i < n; ++i) {
            const size_t j = zrobione + i;
            wejL[i] = j < dlugoscWejscia ? wejscie.lewy[j] : 0.0f;
            wejP[i] = j < dlugoscWejscia ? wejscie.prawy[j] : 0.0f;
        }
        const float* we[2] = {wejL.data(), wejP.data()};
        float* wy[2] = {wyjscie.lewy.data() + zrobione, wyjscie.prawy.data() + zrobione};
        wtyczka.run(we, wy, n);
        zrobione += n;
        if (postep && zrobione >= nastepnyPostep) {
            postep(double(zrobione) / double(razem));
            nastepnyPostep = zrobione + size_t(fs / 4);
        }
    }
    wtyczka.deactivate();
    if (postep) postep(1.0);

    // The plug-in says nothing when the user's file cannot be used; find out why only in that case.
    if (!opcje.ir.empty() && zrodloEfektywne(zrodlo, opcje.ir) == ZrodloPoglosu::plik &&
        !static_cast<const Tembrio*>(wtyczka.getPlugin())->czyNagranie()) {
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

void zapisz16(std::string& b, uint16_t v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
}
void zapisz32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b += char((v >> (8 * i)) & 0xFF);
}

} // namespace

bool zapiszWav(const std::string& sciezka, const Sygnal& sygnal, FormatProbek format, std::string& blad) {
    const size_t ramki = std::min(sygnal.lewy.size(), sygnal.prawy.size());
    const uint16_t bajty = format == FormatProbek::s16 ? 2 : (format == FormatProbek::s24 ? 3 : 4);
    const uint64_t dane = uint64_t(ramki) * 2 * bajty;
    const bool zmiennoprzecinkowy = format == FormatProbek::f32;
    const uint32_t naglowek = zmiennoprzecinkowy ? 4 + 26 + 12 + 8 : 4 + 24 + 8;
    if (dane + naglowek > 0xFFFFFFF0ull) {
        blad = "wynik jest za długi na jeden plik WAV (ponad 4 GiB)";
        return false;
    }
    const uint32_t czestotliwosc = uint32_t(std::llround(sygnal.czestotliwosc));

    std::string b;
    b.reserve(size_t(naglowek + 8 + dane));
    b += "RIFF";
    zapisz32(b, uint32_t(naglowek + dane));
    b += "WAVE";
    b += "fmt ";
    zapisz32(b, zmiennoprzecinkowy ? 18 : 16);
    zapisz16(b, zmiennoprzecinkowy ? 3 : 1);
    zapisz16(b, 2);
    zapisz32(b, czestotliwosc);
    zapisz32(b, czestotliwosc * 2u * bajty);
    zapisz16(b, uint16_t(2 * bajty));
    zapisz16(b, uint16_t(8 * bajty));
    if (zmiennoprzecinkowy) {
        zapisz16(b, 0);
        b += "fact";
        zapisz32(b, 4);
        zapisz32(b, uint32_t(ramki));
    }
    b += "data";
    zapisz32(b, uint32_t(dane));
    for (size_t i = 0; i < ramki; ++i) {
        for (const float x : {sygnal.lewy[i], sygnal.prawy[i]}) {
            if (zmiennoprzecinkowy) {
                uint32_t u;
                std::memcpy(&u, &x, 4);
                zapisz32(b, u);
            } else {
                const double skala = format == FormatProbek::s16 ? 32768.0 : 8388608.0;
                const double v = std::isfinite(x) ? std::nearbyint(double(x) * skala) : 0.0;
                const int32_t c = int32_t(std::clamp(v, -skala, skala - 1.0));
                zapisz16(b, uint16_t(c & 0xFFFF));
                if (format == FormatProbek::s24) b += char((c >> 16) & 0xFF);
            }
        }
    }

    return zapiszPlik(sciezka, b.data(), b.size(), blad);
}

bool zapiszPlik(const std::string& sciezka, const void* dane, size_t rozmiar, std::string& blad) {
    // Write next to the destination, then rename into place.
    const std::string tymczasowy = sciezka + ".tmp-" + std::to_string(::getpid());
    FILE* f = std::fopen(tymczasowy.c_str(), "wb");
    if (f == nullptr) {
        blad = "nie można zapisać pliku \"" + sciezka + "\": " + powodBledu(errno);
        return false;
    }
    const bool zapisane = std::fwrite(dane, 1, rozmiar, f) == rozmiar;
    const bool zamkniete = std::fclose(f) == 0;
    if (!zapisane || !zamkniete || std::rename(tymczasowy.c_str(), sciezka.c_str()) != 0) {
        const int kod = errno;
        blad = "nie można zapisać pliku \"" + sciezka + "\": " + powodBledu(kod);
        std::remove(tymczasowy.c_str());
        return false;
    }
    return true;
}

int uruchom(const std::vector<std::string>& argumenty) {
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

    std::vector<std::string> ostrzezenia;
    auto wypiszOstrzezenia = [&ostrzezenia] {
        for (const std::string& o : ostrzezenia)
            std::fprintf(stderr, "tembrio: ostrzeżenie: %s\n", o.c_str());
        ostrzezenia.clear();
    };
    Sygnal wejscie;
    if (opcje.demo)
        wejscie = frazaDemo();
    else if (!wczytajWejscie(opcje.wejscie, wejscie, blad, &ostrzezenia)) {
        std::fprintf(stderr, "tembrio: błąd: %s\n", blad.c_str());
        return 1;
    }
    wypiszOstrzezenia();

    // Fail on an unwritable output before the work, not after it.
    {
        const std::string proba = opcje.wyjscie + ".tmp-" + std::to_string(::getpid());
        FILE* f = std::fopen(proba.c_str(), "wb");
        if (f == nullptr) {
            std::fprintf(stderr, "tembrio: błąd: nie można zapisać pliku \"%s\": %s\n", opcje.wyjscie.c_str(),
                         powodBledu(errno).c_str());
            return 1;
        }
        std::fclose(f);
        std::remove(proba.c_str());
    }

    // A progress line on a terminal while a long render runs, gone before anything else is printed.
    const double sekundyRazem = (double(std::min(wejscie.lewy.size(), wejscie.prawy.size())) +
                                 double(std::llround(opcje.ogon * wejscie.czestotliwosc))) /
                                wejscie.czestotliwosc;
    WskaznikPostepu wskaznik(stderr, ::isatty(2) != 0, sekundyRazem);

    Sygnal wyjscie;
    const bool udane = renderuj(wejscie, opcje, wyjscie, blad, ostrzezenia,
                                [&wskaznik](double ulamek) { wskaznik.pokaz(ulamek); });
    wskaznik.wyczysc();
    wypiszOstrzezenia();
    if (!udane) {
        std::fprintf(stderr, "tembrio: błąd: %s\n", blad.c_str());
        return 1;
    }
    if (!zapiszWav(opcje.wyjscie, wyjscie, opcje.format, blad)) {
        std::fprintf(stderr, "tembrio: błąd: %s\n", blad.c_str());
        return 1;
    }
    return 0;
}

} // namespace render
