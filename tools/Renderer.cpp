#include "Renderer.hpp"
#include "StanZOpcji.hpp"
#include "WskaznikPostepu.hpp"

#include "OpisParametru.hpp"
#include "PluginExporter.hpp"
#include "reverb/CzytnikWav.hpp"
#include "reverb/Ladowanie.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unistd.h>

namespace render {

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
    if (!ustawStan(
            opcje, [&wtyczka](const char* klucz, const char* wartosc) { wtyczka.setState(klucz, wartosc); },
            [&wtyczka](uint32_t indeks, float wartosc) { wtyczka.setParameterValue(indeks, wartosc); }, blad,
            ostrzezenia))
        return false;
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

    // The plug-in says nothing when the user's file cannot be used. The file was asked for when the source
    // was "plik" at the start or became it at a timed change; when the plug-in does not play it at the end
    // (it failed, or a later change left it), find out whether it can be used, and why not.
    bool plikWybrany =
        !opcje.ir.empty() && zrodloEfektywne(zrodloZOpcji(opcje), opcje.ir) == ZrodloPoglosu::plik;
    std::string zrodloNaKoniec = zrodloZOpcji(opcje);
    for (const auto& [ramka, z] : zmiany)
        if (z->symbol == "zrodlo") {
            zrodloNaKoniec = z->slowo;
            plikWybrany = plikWybrany ||
                          (!opcje.ir.empty() && zrodloEfektywne(z->slowo, opcje.ir) == ZrodloPoglosu::plik);
        }
    const bool plikGra =
        zrodloEfektywne(zrodloNaKoniec, opcje.ir) == ZrodloPoglosu::plik && wtyczka.isRecordingLoaded();
    if (plikWybrany && !plikGra) {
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
            std::string opisPowodu;
            if (zbudujOdpowiedz(ZrodloPoglosu::plik, opcje.ir, fs, proba, &opisPowodu)) return true; // usable
            powod = "nie nadaje się do użycia (" +
                    (opisPowodu.empty() ? std::string("nieznany powód") : opisPowodu) + ")";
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
