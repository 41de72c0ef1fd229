/*
 * Writes float frames as a WAV file through a temporary buffer. Opening fixes the frame count and
 * puts a complete header into the buffer, writes convert frames behind it and flush when it fills,
 * and finishing flushes the rest and commits the file. The calls must come in that order, and the
 * frames written must add up to the number announced. Two helpers run the whole sequence for a
 * held signal and for raw bytes, and failures share one function that words them.
 */
#include "WyjscieWav.hpp"

#include "WejscieWav.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace render {

namespace {

constexpr size_t rozmiarBufora = 131072;

// Returns the position after the value, so that calls can be chained through `p`.
uint8_t* zapisz16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    return p + 2;
}

uint8_t* zapisz32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
    return p + 4;
}

size_t bajtyProbki(FormatProbek format) {
    return format == FormatProbek::s16 ? 2 : (format == FormatProbek::s24 ? 3 : 4);
}

// `n` frames of both sides, interleaved, in the output format at `p`.
// Frames of `kanaly` channels: the left side, then (in stereo) the right.
void zakoduj(const float* lewy, const float* prawy, size_t n, uint16_t kanaly, FormatProbek format,
             uint8_t* p) {
    // Float samples keep their bits: no clipping, and non-finite values go through as they are.
    if (format == FormatProbek::f32) {
        for (size_t i = 0; i < n; ++i) {
            uint32_t u;
            std::memcpy(&u, &lewy[i], 4);
            p = zapisz32(p, u);
            if (kanaly == 1) continue;
            std::memcpy(&u, &prawy[i], 4);
            p = zapisz32(p, u);
        }
        return;
    }
    const double skala = format == FormatProbek::s16 ? 32768.0 : 8388608.0;
    // Rounds, then clamps before the cast to an integer. For 16 bits 1.0 scales to 32768 and is
    // held at 32767, while -1.0 gives -32768. Non-finite samples become 0.
    auto calkowita = [skala](float x) {
        const double v = std::isfinite(x) ? std::nearbyint(double(x) * skala) : 0.0;
        return int32_t(std::clamp(v, -skala, skala - 1.0));
    };
    for (size_t i = 0; i < n; ++i) {
        // Reads the right side for mono too, so `prawy` must be valid even then.
        const float probki[2] = {lewy[i], prawy[i]};
        for (uint16_t k = 0; k < kanaly; ++k) {
            const int32_t c = calkowita(probki[k]);
            p = zapisz16(p, uint16_t(c & 0xFFFF));
            if (format == FormatProbek::s24) *p++ = uint8_t((c >> 16) & 0xFF);
        }
    }
}

} // namespace

std::string bladZapisu(const std::string& sciezka, int kod, RodzajPliku rodzaj, const PlikWyjsciowy& plik) {
    if (sciezka == "-") {
        return kod == ENOTTY
                   ? "nie wypisuję pliku na terminal; przekieruj standardowe wyjście do pliku lub do "
                     "programu"
                   : "nie można pisać na standardowe wyjście: " + powodBledu(kod);
    }
    const std::string poczatek = "nie można zapisać pliku \"" + sciezka + "\": ";
    if (kod != niewlasciwyRodzaj) return poczatek + powodBledu(kod);
    switch (rodzaj) {
    case RodzajPliku::katalog:
        return poczatek + powodBledu(EISDIR);
    case RodzajPliku::dowiazanie:
        return poczatek + "to dowiązanie symboliczne" +
               (plik.celDowiazania().empty() ? "" : " do \"" + plik.celDowiazania() + "\"") +
               "; nie zastępuję dowiązań, podaj ścieżkę pliku, na który wskazuje";
    default:
        return poczatek + "to " + nazwaRodzaju(rodzaj) + ", a nie zwykły plik; nie zastępuję go";
    }
}

bool WyjscieWav::otworz(const std::string& sciezka, FormatProbek format, double czestotliwosc, uint64_t ramki,
                        std::string& blad, uint16_t kanaly) {
    // Any count other than 1 is written as stereo.
    kanaly = kanaly == 1 ? 1 : 2;
    const uint32_t bajty = uint32_t(bajtyProbki(format));
    const uint64_t dane = ramki * kanaly * bajty;
    const bool zmiennoprzecinkowy = format == FormatProbek::f32;
    // The RIFF size leaves out its own first 8 bytes. PCM: 4 for "WAVE", 24 for `fmt `, 8 for the
    // `data` header, 36 in all. Float has an 18-byte `fmt ` body and a 12-byte `fact` chunk, which
    // makes 50.
    const uint32_t naglowek = zmiennoprzecinkowy ? 4 + 26 + 12 + 8 : 4 + 24 + 8;
    // The first test catches frame counts large enough to wrap the product in `dane`; the second
    // keeps the sizes within their 32-bit fields.
    if (ramki > (uint64_t(1) << 40) || dane + naglowek > 0xFFFFFFF0ull) {
        blad = "wynik jest za długi na jeden plik WAV (ponad 4 GiB)";
        return false;
    }
    RodzajPliku rodzaj = RodzajPliku::brak;
    if (const int kod = plik_.otworz(sciezka, rodzaj)) {
        blad = bladZapisu(sciezka, kod, rodzaj, plik_);
        plik_.porzuc();
        return false;
    }
    sciezka_ = sciezka;
    format_ = format;
    kanaly_ = kanaly;
    ramki_ = ramki;
    zapisane_ = 0;
    bufor_.resize(rozmiarBufora);

    const uint32_t fs = uint32_t(std::llround(czestotliwosc));
    uint8_t* p = bufor_.data();
    std::memcpy(p, "RIFF", 4);
    p = zapisz32(p + 4, uint32_t(naglowek + dane));
    std::memcpy(p, "WAVEfmt ", 8);
    p = zapisz32(p + 8, zmiennoprzecinkowy ? 18 : 16);
    p = zapisz16(p, zmiennoprzecinkowy ? 3 : 1);
    p = zapisz16(p, kanaly);
    p = zapisz32(p, fs);
    p = zapisz32(p, fs * kanaly * bajty);
    p = zapisz16(p, uint16_t(kanaly * bajty));
    p = zapisz16(p, uint16_t(8 * bajty));
    if (zmiennoprzecinkowy) {
        p = zapisz16(p, 0);
        std::memcpy(p, "fact", 4);
        p = zapisz32(p + 4, 4);
        p = zapisz32(p, uint32_t(ramki));
    }
    std::memcpy(p, "data", 4);
    p = zapisz32(p + 4, uint32_t(dane));
    // The header waits in the buffer and leaves with the first flush.
    wBuforze_ = size_t(p - bufor_.data());
    return true;
}

bool WyjscieWav::oproznij(std::string& blad) {
    if (wBuforze_ == 0) return true;
    if (const int kod = plik_.zapisz(bufor_.data(), wBuforze_)) {
        blad = bladZapisu(sciezka_, kod, RodzajPliku::zwykly, plik_);
        return false;
    }
    wBuforze_ = 0;
    return true;
}

bool WyjscieWav::zapisz(const float* lewy, const float* prawy, size_t n, std::string& blad) {
    if (n > ramki_ - zapisane_) {
        blad = "więcej ramek niż zapowiedziano w nagłówku \"" + sciezka_ + "\"";
        return false;
    }
    const size_t ramka = kanaly_ * bajtyProbki(format_);
    while (n > 0) {
        // After the 58-byte header of a stereo float file, (131072 - 58) / 8 = 16376 frames fit.
        // When less than one frame fits, the buffer is flushed and the loop tries again.
        const size_t k = std::min(n, (bufor_.size() - wBuforze_) / ramka);
        if (k == 0) {
            if (!oproznij(blad)) return false;
            continue;
        }
        zakoduj(lewy, prawy, k, kanaly_, format_, bufor_.data() + wBuforze_);
        wBuforze_ += k * ramka;
        lewy += k;
        prawy += k;
        n -= k;
        // Counts frames taken into the buffer, which may not have reached the file yet.
        zapisane_ += k;
    }
    return true;
}

bool WyjscieWav::zakoncz(std::string& blad) {
    // The header has already promised `ramki_` frames, so a shorter file is not committed.
    if (zapisane_ != ramki_) {
        blad = "zapisano mniej ramek, niż zapowiada nagłówek \"" + sciezka_ + "\"";
        return false;
    }
    if (!oproznij(blad)) return false;
    RodzajPliku rodzaj = RodzajPliku::zwykly;
    if (const int kod = plik_.zatwierdz(rodzaj)) {
        blad = bladZapisu(sciezka_, kod, rodzaj, plik_);
        plik_.porzuc();
        return false;
    }
    return true;
}

bool zapiszWav(const std::string& sciezka, const Sygnal& sygnal, FormatProbek format, std::string& blad) {
    // The shorter side sets the length, so neither array is read past its end.
    const size_t ramki = std::min(sygnal.lewy.size(), sygnal.prawy.size());
    WyjscieWav wynik;
    // The first failing step stops the chain and leaves its message in `blad`. A signal with no
    // frames still gives a file with a header.
    return wynik.otworz(sciezka, format, sygnal.czestotliwosc, ramki, blad, sygnal.mono ? 1 : 2) &&
           (ramki == 0 || wynik.zapisz(sygnal.lewy.data(), sygnal.prawy.data(), ramki, blad)) &&
           wynik.zakoncz(blad);
}

bool zapiszPlik(const std::string& sciezka, const void* dane, size_t rozmiar, std::string& blad) {
    PlikWyjsciowy plik;
    RodzajPliku rodzaj = RodzajPliku::brak;
    // One code runs through all three steps: each runs only if those before it returned 0, so the
    // message describes the first failure.
    int kod = plik.otworz(sciezka, rodzaj);
    if (kod == 0) kod = plik.zapisz(dane, rozmiar);
    if (kod == 0) kod = plik.zatwierdz(rodzaj);
    if (kod != 0) {
        blad = bladZapisu(sciezka, kod, rodzaj, plik);
        return false;
    }
    return true;
}

} // namespace render
