/*
 * Turns a reverb choice into a stereo impulse response at the engine rate, or an empty one when
 * the church response should play. The settings strings resolve to a source, which selects WAV
 * data in memory or a user's file; the samples are then parsed, resampled if the rates differ, and
 * trimmed. Failures from parsing onward share one helper, so the result is emptied and the reason
 * set together.
 */
#include "Ladowanie.hpp"

#include "CzytnikWav.hpp"
#include "Przycinanie.hpp"
#include "resources/Zasoby.hpp"

#include <cmath>
#include <new>

namespace {

// With no default label, compilers that check switches can flag an enumerator added later.
const char* opisBledu(CzytnikWav::BladWav blad) {
    switch (blad) {
    case CzytnikWav::BladWav::otwarcie:
        return "nie można otworzyć pliku";
    case CzytnikWav::BladWav::nieWav:
        return "to nie jest plik WAV";
    case CzytnikWav::BladWav::formatProbek:
        return "nieobsługiwany format próbek";
    case CzytnikWav::BladWav::brakRamek:
        return "plik nie zawiera danych dźwiękowych";
    case CzytnikWav::BladWav::brak:
        break;
    }
    return "";
}

// Clears the channels because memory can run out during trimming, when they still hold the
// untrimmed samples.
bool porazka(OdpowiedzImpulsowa& wynik, std::string* powod, const char* opis) {
    wynik.lewa.clear();
    wynik.prawa.clear();
    if (powod != nullptr) *powod = opis;
    return false;
}

} // namespace

// The path matters only when neither built-in name matches: "plik" with an empty path gives
// koscielna.
ZrodloPoglosu zrodloEfektywne(const std::string& zrodlo, const std::string& sciezkaWav) {
    if (zrodlo == "hall") return ZrodloPoglosu::sala;
    if (zrodlo == "serafa") return ZrodloPoglosu::koscielna;
    // "plik" and any other value: the file when there is one.
    return sciezkaWav.empty() ? ZrodloPoglosu::koscielna : ZrodloPoglosu::plik;
}

// The path is part of the key, so two different files never share one.
std::string kluczZrodla(ZrodloPoglosu zrodlo, const std::string& sciezkaWav) {
    switch (zrodlo) {
    case ZrodloPoglosu::sala:
        return "hall";
    case ZrodloPoglosu::plik:
        return "plik:" + sciezkaWav;
    case ZrodloPoglosu::koscielna:
        break;
    }
    return "serafa";
}

bool zbudujOdpowiedz(ZrodloPoglosu zrodlo, const std::string& sciezkaWav, double czestotliwoscSilnika,
                     OdpowiedzImpulsowa& wynik, std::string* powod) {
    wynik.lewa.clear();
    wynik.prawa.clear();
    if (powod != nullptr) powod->clear();
    // Returns with the reason still empty, which tells this choice apart from a failure.
    if (zrodlo == ZrodloPoglosu::koscielna) return false;

    // Reading a file of up to 200 MiB can exhaust memory; the church response then plays, as for any other
    // file that cannot be used.
    try {
        double czestotliwoscPliku = 48000.0;
        CzytnikWav::BladWav blad = CzytnikWav::BladWav::brak;
        const bool wczytane = zrodlo == ZrodloPoglosu::sala
                                  ? CzytnikWav::parsuj(poglosSalaWav, poglosSalaWavRozmiar, wynik.lewa,
                                                       wynik.prawa, czestotliwoscPliku, &blad)
                                  : CzytnikWav::wczytajPlik(sciezkaWav.c_str(), wynik.lewa, wynik.prawa,
                                                            czestotliwoscPliku, &blad);
        if (!wczytane) return porazka(wynik, powod, opisBledu(blad));

        // Resampled, only what the trimming keeps is built: a tiny file claiming 1 Hz stays small.
        if (std::fabs(czestotliwoscPliku - czestotliwoscSilnika) >= 1.0) {
            // Rates less than 1 Hz apart skip this: 48000.5 against 48000 plays as it is, 44100 is
            // resampled. False means no samples were left at the new rate.
            if (!przeprobkujIPrzytnij(wynik.lewa, wynik.prawa, czestotliwoscPliku, czestotliwoscSilnika))
                return porazka(wynik, powod, "nieprawidłowa częstotliwość próbkowania");
        } else {
            przytnijOdpowiedz(wynik.lewa, wynik.prawa, czestotliwoscSilnika);
        }
        // Trimming empties both channels when the peak is zero.
        if (wynik.lewa.empty()) return porazka(wynik, powod, "nagranie jest ciche");
        return true;
    } catch (const std::bad_alloc&) {
        return porazka(wynik, powod, "za mało pamięci na to nagranie");
    }
}
