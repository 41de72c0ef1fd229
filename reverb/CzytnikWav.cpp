#include "CzytnikWav.hpp"

#include <cmath>
#include <cstring>

namespace CzytnikWav {

namespace {

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatRozszerzony = 0xFFFE;

uint16_t czytaj16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t czytaj32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool zglos(BladWav* blad, BladWav rodzaj) {
    if (blad != nullptr) *blad = rodzaj;
    return rodzaj == BladWav::brak;
}

// One sample of `bajtyProbki` bytes at p, as a float in [-1, 1) for integers.
float probka(const uint8_t* p, uint16_t format, size_t bajtyProbki) {
    if (format == formatFloat && bajtyProbki == 4) {
        float f;
        std::memcpy(&f, p, 4);
        // A NaN or infinity would poison every later stage; such a sample reads as silence.
        return std::isfinite(f) ? f : 0.0f;
    }
    switch (bajtyProbki) {
    case 2:
        return float(int16_t(czytaj16(p))) * 3.0517578125e-05f; // 2^-15
    case 3: {
        int32_t v = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16));
        if (v & 0x800000) v -= 0x1000000;
        return float(v) * 1.1920928955078125e-07f; // 2^-23
    }
    case 4:
        return float(int32_t(czytaj32(p))) * 4.656612873077392578125e-10f; // 2^-31
    default:
        return 0.0f; // 8-bit and wider than 4 bytes: silence
    }
}

} // namespace

bool parsuj(const uint8_t* dane, size_t rozmiar, std::vector<float>& lewa, std::vector<float>& prawa,
            double& czestotliwosc, BladWav* blad, OpisDanych* opis) {
    if (dane == nullptr || rozmiar <= 43 || std::memcmp(dane, "RIFF", 4) != 0 ||
        std::memcmp(dane + 8, "WAVE", 4) != 0)
        return zglos(blad, BladWav::nieWav);

    bool jestFormat = false;
    uint16_t format = 0;
    uint16_t kanaly = 0;
    uint16_t bity = 0;
    double czestotliwoscPliku = 0.0;
    size_t poczatekDanych = 0;
    uint64_t dlugoscDanych = 0;

    // Offsets in 64 bits: a chunk size near 2^32 must not wrap the walk around.
    uint64_t pozycja = 12;
    for (;;) {
        if (pozycja > rozmiar || rozmiar - pozycja < 8) return zglos(blad, BladWav::nieWav);
        const uint8_t* fragment = dane + pozycja;
        const uint64_t zostalo = rozmiar - pozycja;
        const uint32_t dlugosc = czytaj32(fragment + 4);
        if (std::memcmp(fragment, "fmt ", 4) == 0 && zostalo >= 24) {
            jestFormat = true;
            format = czytaj16(fragment + 8);
            kanaly = czytaj16(fragment + 10);
            czestotliwoscPliku = double(czytaj32(fragment + 12));
            bity = czytaj16(fragment + 22);
            if (format == formatRozszerzony && dlugosc > 25 && zostalo >= 34)
                format = czytaj16(fragment + 32); // first two bytes of the sub-format GUID
        } else if (std::memcmp(fragment, "data", 4) == 0) {
            poczatekDanych = size_t(pozycja + 8);
            dlugoscDanych = dlugosc;
            break;
        }
        pozycja += 8 + uint64_t(dlugosc) + (dlugosc & 1u);
    }

    if (!jestFormat) return zglos(blad, BladWav::nieWav);

    const size_t dostepne = rozmiar - poczatekDanych;
    const size_t dlugoscDanychUzytych = dlugoscDanych < dostepne ? size_t(dlugoscDanych) : dostepne;
    const size_t bajtyProbki = bity / 8u;
    const size_t ramka = size_t(kanaly) * bajtyProbki;
    if (opis != nullptr) {
        *opis = OpisDanych{format, kanaly, bity, 0, 0};
        if (ramka > 0) {
            opis->ramkiZapowiedziane = dlugoscDanych / ramka;
            opis->ramki = dlugoscDanychUzytych / ramka;
        }
    }
    if (kanaly == 0 || (format != formatPcm && format != formatFloat) || bity < 8)
        return zglos(blad, BladWav::formatProbek);

    const size_t ramki = dlugoscDanychUzytych / ramka;

    czestotliwosc = czestotliwoscPliku;
    lewa.assign(ramki, 0.0f);
    prawa.assign(ramki, 0.0f);
    if (ramki == 0) return zglos(blad, BladWav::brakRamek);

    const uint8_t* p = dane + poczatekDanych;
    for (size_t i = 0; i < ramki; ++i, p += ramka) {
        lewa[i] = probka(p, format, bajtyProbki);
        if (kanaly > 1) prawa[i] = probka(p + bajtyProbki, format, bajtyProbki);
    }
    if (kanaly == 1) prawa = lewa;
    return zglos(blad, BladWav::brak);
}

bool wczytajPlik(const char* sciezka, std::vector<float>& lewa, std::vector<float>& prawa,
                 double& czestotliwosc, BladWav* blad, OpisDanych* opis) {
    PlikDoOdczytu plik;
    if (!plik.otworz(sciezka)) return zglos(blad, BladWav::otwarcie);
    return wczytaj(plik, lewa, prawa, czestotliwosc, blad, opis);
}

bool wczytaj(PlikDoOdczytu& plik, std::vector<float>& lewa, std::vector<float>& prawa, double& czestotliwosc,
             BladWav* blad, OpisDanych* opis) {
    if (!plik.otwarty()) return zglos(blad, BladWav::otwarcie);
    // Read 65 536 bytes at a time until the end or until the total passes the cap: min(size, cap + one
    // read) bytes, as the cap is a whole number of reads. The size is the one the file had when opened, so
    // a file that keeps growing is read as it was then.
    static_assert(maksymalnyRozmiar % porcjaOdczytu == 0, "the cap is a whole number of reads");
    const uint64_t najwiecej = maksymalnyRozmiar + porcjaOdczytu;
    std::vector<uint8_t> bajty(size_t(plik.rozmiar() < najwiecej ? plik.rozmiar() : najwiecej));
    size_t razem = 0;
    while (razem < bajty.size()) {
        const size_t porcja = bajty.size() - razem < porcjaOdczytu ? bajty.size() - razem : porcjaOdczytu;
        const size_t przeczytane = plik.czytaj(bajty.data() + razem, porcja);
        razem += przeczytane;
        if (przeczytane < porcja) break; // the file became shorter, or a read error: use what arrived
    }
    bajty.resize(razem);
    return parsuj(bajty.data(), bajty.size(), lewa, prawa, czestotliwosc, blad, opis);
}

} // namespace CzytnikWav
