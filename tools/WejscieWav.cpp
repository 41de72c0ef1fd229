/*
 * Decodes a WAV file into float frames a block at a time. The open step checks path, size, headers
 * and sample format, then each read converts the next frames; both draw their bytes through one
 * buffer that slides forward over the file. The header walk gets its bytes from a callback, so it
 * does not depend on where they are held. A second source serves frames from memory behind the
 * same interface, and a helper loads a whole file by opening and reading in one go. Opening must
 * succeed before reading, because the read divides by the frame size taken from the headers.
 */
#include "WejscieWav.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace render {

namespace {

using CzytnikWav::BladWav;
using CzytnikWav::OpisDanych;

// A read that came back short inside the size the file had when opened: it was cut meanwhile.
constexpr int plikSieZmienil = -2;

// The usual window size in bytes; otworz enlarges the buffer when a single frame is bigger than
// this.
constexpr size_t rozmiarBufora = 65536;

uint16_t czytaj16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift: p[3] << 24 on a plain int would overflow for bytes from
// 0x80 up.
uint32_t czytaj32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The Polish noun form that goes with the number n: "1 ramkę", "3 ramki", "5 ramek", "22 ramki".
const char* odmiana(uint64_t n, const char* jeden, const char* kilka, const char* wiele) {
    if (n == 1) return jeden;
    // Numbers ending in 12 to 14 take the `wiele` form although their last digit is 2 to 4: 22
    // gives `kilka`, 112 gives `wiele`.
    const uint64_t jednosci = n % 10, dziesiatki = n % 100;
    return jednosci >= 2 && jednosci <= 4 && !(dziesiatki >= 12 && dziesiatki <= 14) ? kilka : wiele;
}

// One side of `ramki` frames from raw bytes, by the reader's formulas (2^-15, 2^-23, 2^-31; a non-finite
// float reads as 0). `krok` is the frame size in bytes.
void odkoduj(const uint8_t* p, size_t krok, size_t ramki, uint16_t format, size_t bajtyProbki, float* cel) {
    if (format == 3 && bajtyProbki == 4) {
        for (size_t i = 0; i < ramki; ++i, p += krok) {
            float f;
            // Copied rather than cast, since a sample may start at an address not aligned for a
            // float.
            std::memcpy(&f, p, 4);
            cel[i] = std::isfinite(f) ? f : 0.0f;
        }
        return;
    }
    switch (bajtyProbki) {
    case 2:
        for (size_t i = 0; i < ramki; ++i, p += krok)
            cel[i] = float(int16_t(czytaj16(p))) * 3.0517578125e-05f;
        return;
    case 3:
        for (size_t i = 0; i < ramki; ++i, p += krok) {
            int32_t v = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16));
            // Extends the 24-bit sign: 0xFFFFFF is 16777215, and minus 16777216 that is -1.
            if (v & 0x800000) v -= 0x1000000;
            cel[i] = float(v) * 1.1920928955078125e-07f;
        }
        return;
    case 4:
        for (size_t i = 0; i < ramki; ++i, p += krok)
            cel[i] = float(int32_t(czytaj32(p))) * 4.656612873077392578125e-10f;
        return;
    default: // refused when the file is opened
        std::fill_n(cel, ramki, 0.0f);
    }
}

} // namespace

const char* const obslugiwaneFormaty = "PCM 16, 24 i 32 bity oraz float 32 bity";

std::string opisFormatu(const OpisDanych& opis) {
    if (opis.kanaly == 0) return "0 kanałów";
    const std::string bity =
        std::to_string(opis.bityProbki) + " " + odmiana(opis.bityProbki, "bit", "bity", "bitów");
    if (opis.format == 1) return "PCM " + bity;
    if (opis.format == 3) return "float " + bity;
    return "kod formatu " + std::to_string(opis.format) + ", " + bity;
}

// An 8-bit PCM file gets through czytajNaglowki, which refuses just widths below 8 bits, so the
// width test here has to catch it. A file without a whole frame is no format error and gives
// false.
bool formatNieobslugiwany(bool wczytane, BladWav blad, const OpisDanych& opis) {
    return blad == BladWav::formatProbek || (wczytane && !CzytnikWav::szerokoscObslugiwana(opis.bityProbki));
}

const char* nazwaRodzaju(RodzajPliku rodzaj) {
    switch (rodzaj) {
    case RodzajPliku::brak:
        return "nie istnieje";
    case RodzajPliku::zwykly:
        return "zwykły plik";
    case RodzajPliku::katalog:
        return "katalog";
    case RodzajPliku::dowiazanie:
        return "dowiązanie symboliczne";
    case RodzajPliku::potok:
        return "potok FIFO";
    case RodzajPliku::urzadzenie:
        return "urządzenie";
    case RodzajPliku::gniazdo:
        return "gniazdo";
    case RodzajPliku::inny:
        break;
    }
    return "plik specjalny";
}

// Walks the chunks up to `data`, keeping the last `fmt ` met before it. `blad` starts as nieWav,
// so a return of 0 does not mean success: the caller has to look at `blad` too. A nonzero return
// is the callback's own failure.
int WejscieWav::czytajNaglowki(uint64_t rozmiar, const CzytajBajty& bajty, BladWav& blad, OpisDanych& opis,
                               double& czestotliwosc, uint64_t& poczatekDanych) {
    blad = BladWav::nieWav;
    uint8_t b[34];
    // 44 bytes is the least that fits: 12 of RIFF/WAVE, 24 of a minimal `fmt ` chunk and 8 of the
    // `data` header.
    if (rozmiar <= 43) return 0;
    if (const int kod = bajty(0, b, 12)) return kod;
    if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return 0;

    bool jestFormat = false;
    uint16_t format = 0, kanaly = 0, bity = 0;
    double czestotliwoscPliku = 0.0;
    uint64_t dlugoscDanych = 0;
    uint64_t pozycja = 12;
    for (;;) {
        // A chunk length may carry `pozycja` past the end, so that is tested first; the unsigned
        // subtraction would wrap otherwise. A file with no `data` chunk also ends here.
        if (pozycja > rozmiar || rozmiar - pozycja < 8) return 0;
        const uint64_t zostalo = rozmiar - pozycja;
        // 34 bytes reach the subformat code at offsets 32 and 33 of a chunk. Near the end fewer
        // are read, which is why the `fmt ` fields are guarded by `zostalo`.
        if (const int kod = bajty(pozycja, b, size_t(std::min<uint64_t>(zostalo, sizeof b)))) return kod;
        const uint32_t dlugosc = czytaj32(b + 4);
        if (std::memcmp(b, "fmt ", 4) == 0 && zostalo >= 24) {
            jestFormat = true;
            format = czytaj16(b + 8);
            kanaly = czytaj16(b + 10);
            czestotliwoscPliku = double(czytaj32(b + 12));
            bity = czytaj16(b + 22);
            // 0xFFFE marks an extensible header, where the real format code opens the subformat
            // field, 24 bytes into the chunk body.
            if (format == 0xFFFE && dlugosc > 25 && zostalo >= 34) format = czytaj16(b + 32);
        } else if (std::memcmp(b, "data", 4) == 0) {
            poczatekDanych = pozycja + 8;
            dlugoscDanych = dlugosc;
            break;
        }
        // Chunks are padded to an even length: a length of 5 moves on by 8 + 5 + 1 = 14. The
        // 64-bit sum cannot wrap, so the walk moves forward by at least 8 each time.
        pozycja += 8 + uint64_t(dlugosc) + (dlugosc & 1u);
    }
    if (!jestFormat) return 0;

    // With 4-byte frames, a header promising 1000 bytes and 600 in the file, 250 frames are
    // announced and 150 usable. A partial last frame is dropped by the division.
    const uint64_t uzyte = std::min(dlugoscDanych, rozmiar - poczatekDanych);
    const uint64_t ramka = uint64_t(kanaly) * (bity / 8u);
    // Filled before the format is judged, so that a refusal can still name the format found.
    opis = OpisDanych{format, kanaly, bity, 0, 0};
    if (ramka > 0) {
        opis.ramkiZapowiedziane = dlugoscDanych / ramka;
        opis.ramki = size_t(uzyte / ramka);
    }
    if (kanaly == 0 || (format != 1 && format != 3) || bity < 8) {
        blad = BladWav::formatProbek;
        return 0;
    }
    czestotliwosc = czestotliwoscPliku;
    blad = opis.ramki == 0 ? BladWav::brakRamek : BladWav::brak;
    return 0;
}

// Bytes already in the window are served without touching the file. The pointer is good until the
// next call, which may move or overwrite the buffer. The file's read position stays at the
// window's end, and the skipping and refilling below rely on that.
int WejscieWav::bajtyOd(uint64_t od, size_t n, const uint8_t*& wskaznik) {
    const uint64_t koniec = oknoOd_ + oknoDlugosc_;
    if (od < oknoOd_ || n > bufor_.size()) return EINVAL; // never asked for
    if (od + n > koniec) {
        if (od >= koniec) {
            // Past the window: the bytes between are read over (a chunk the headers skip).
            for (uint64_t pominac = od - koniec; pominac > 0;) {
                const size_t k = size_t(std::min<uint64_t>(pominac, bufor_.size()));
                if (plik_.czytaj(bufor_.data(), k) != k) return plikSieZmienil;
                pominac -= k;
            }
            oknoDlugosc_ = 0;
        } else {
            // The window's tail from `od` moves to the front; the rest comes from the file.
            oknoDlugosc_ = size_t(koniec - od);
            // The two ranges may overlap, hence memmove. With a window of 0 to 65536 and `od` at
            // 65530, 6 bytes move to the front and the file supplies what follows.
            std::memmove(bufor_.data(), bufor_.data() + (od - oknoOd_), oknoDlugosc_);
        }
        oknoOd_ = od;
        // Asks for as much as the buffer holds, not just `n`, but stops at the size seen when
        // opening. The inner min keeps the subtraction from wrapping.
        const size_t chce = size_t(std::min<uint64_t>(bufor_.size() - oknoDlugosc_,
                                                      rozmiar_ - std::min(rozmiar_, od + oknoDlugosc_)));
        oknoDlugosc_ += plik_.czytaj(bufor_.data() + oknoDlugosc_, chce);
        if (oknoDlugosc_ < n) return plikSieZmienil;
    }
    wskaznik = bufor_.data() + (od - oknoOd_);
    return 0;
}

bool WejscieWav::otworz(const std::string& sciezka, std::string& blad,
                        std::vector<std::string>* ostrzezenia) {
    sciezka_ = sciezka;
    // The window has to start empty, or bajtyOd could serve bytes left from an earlier file.
    nastepna_ = 0;
    oknoOd_ = 0;
    oknoDlugosc_ = 0;
    const std::string nazwa = "\"" + sciezka + "\"";
    if (sciezka == "-") {
        blad = "czytanie ze standardowego wejścia (\"-\") nie jest obsługiwane; podaj plik WAV";
        return false;
    }
    if (!plik_.otworz(sciezka.c_str())) {
        switch (plik_.blad()) {
        case BladOtwarcia::katalog:
            blad = nazwa + " jest katalogiem, a nie plikiem WAV";
            break;
        case BladOtwarcia::nieZwykly: {
            // Refused on the opened descriptor; the path is looked at again only to name what it is.
            RodzajPliku rodzaj = rodzajSciezki(sciezka);
            // The path may name something else by now. "Does not exist" or "regular file" would
            // contradict the refusal, so both turn into the general wording.
            if (rodzaj == RodzajPliku::brak || rodzaj == RodzajPliku::zwykly) rodzaj = RodzajPliku::inny;
            blad = nazwa + " nie jest zwykłym plikiem (" + nazwaRodzaju(rodzaj) + "), a tylko takie czytam";
            break;
        }
        case BladOtwarcia::sciezka:
            blad = "nie można otworzyć pliku wejściowego " + nazwa + ": " +
                   powodBledu(sciezka.empty() ? ENOENT : EILSEQ);
            break;
        default:
            blad = "nie można otworzyć pliku wejściowego " + nazwa + ": " +
                   powodBledu(kodBledu(plik_.kodSystemu()));
        }
        return false;
    }
    rozmiar_ = plik_.rozmiar();
    if (rozmiar_ > CzytnikWav::maksymalnyRozmiar) {
        blad = "plik wejściowy " + nazwa + " jest większy niż 200 MiB; podziel go na części";
        return false;
    }

    // The headers through the window, so a walk over many small chunks reads the file once.
    bufor_.resize(rozmiarBufora);
    auto bajty = [&](uint64_t od, uint8_t* cel, size_t n) {
        const uint8_t* p = nullptr;
        if (const int k = bajtyOd(od, n, p)) return k;
        std::memcpy(cel, p, n);
        return 0;
    };
    BladWav bladWav = BladWav::brak;
    const int kodNaglowka = czytajNaglowki(rozmiar_, bajty, bladWav, opis_, czestotliwosc_, poczatekDanych_);
    if (kodNaglowka != 0) {
        blad = kodNaglowka == plikSieZmienil
                   ? "plik wejściowy " + nazwa + " zmienił się w trakcie odczytu"
                   : "nie można odczytać pliku wejściowego " + nazwa + ": " + powodBledu(kodNaglowka);
        return false;
    }
    const bool wczytane = bladWav == BladWav::brak;
    // Tested before the general failure, so that a recognised WAV with an unsupported format gets
    // the message naming it.
    if (formatNieobslugiwany(wczytane, bladWav, opis_)) {
        blad = "plik " + nazwa + " ma nieobsługiwany format próbek (" + opisFormatu(opis_) +
               "); obsługiwane: " + obslugiwaneFormaty;
        return false;
    }
    if (!wczytane) {
        blad = nazwa +
               " nie jest obsługiwanym plikiem WAV (potrzebny RIFF/WAVE z próbkami PCM 16, 24 lub 32 bity "
               "albo float 32 bity i co najmniej jedną pełną ramką)";
        return false;
    }
    if (!(czestotliwosc_ >= 1000.0 && czestotliwosc_ <= 768000.0)) {
        blad = "plik " + nazwa + " ma nieobsługiwaną częstotliwość próbkowania " +
               std::to_string(int64_t(czestotliwosc_)) + " Hz";
        return false;
    }
    if (opis_.ramki < opis_.ramkiZapowiedziane && ostrzezenia != nullptr)
        ostrzezenia->push_back("plik wejściowy " + nazwa + " jest ucięty: nagłówek zapowiada " +
                               std::to_string(opis_.ramkiZapowiedziane) + " " +
                               odmiana(opis_.ramkiZapowiedziane, "ramkę", "ramki", "ramek") +
                               ", w pliku jest " + std::to_string(opis_.ramki) + "; renderuję to, co jest");
    // The samples are read whole frames at a time: the window holds at least one.
    const size_t ramka = size_t(opis_.kanaly) * (opis_.bityProbki / 8u);
    // For example 65535 channels of 4 bytes make a frame of 262140 bytes. In a smaller buffer `k`
    // in czytaj would be 0 and its loop would not end. The resize keeps the bytes the window
    // already holds.
    if (bufor_.size() < ramka) bufor_.resize(ramka);
    return true;
}

// A request beyond the remaining frames is refused before anything is read. If a later block
// fails, the blocks before it are already in the output and counted in `nastepna_`.
bool WejscieWav::czytaj(float* lewy, float* prawy, size_t n, std::string& blad) {
    const size_t bajtyProbki = opis_.bityProbki / 8u;
    const size_t ramka = size_t(opis_.kanaly) * bajtyProbki;
    if (n > opis_.ramki - nastepna_) {
        blad = "odczyt poza końcem pliku wejściowego \"" + sciezka_ + "\"";
        return false;
    }
    while (n > 0) {
        // Whole frames that fit the buffer: 65536 / 6 = 10922 for 24-bit stereo.
        const size_t k = std::min(n, bufor_.size() / ramka);
        const uint8_t* p = nullptr;
        if (bajtyOd(poczatekDanych_ + nastepna_ * ramka, k * ramka, p) != 0) {
            // Short of what the size at opening promised: cut meanwhile (or unreadable).
            blad = "plik wejściowy \"" + sciezka_ + "\" zmienił się w trakcie odczytu";
            return false;
        }
        odkoduj(p, ramka, k, opis_.format, bajtyProbki, lewy);
        // The right side starts one sample into the frame; channels after the second are stepped
        // over.
        if (opis_.kanaly > 1)
            odkoduj(p + bajtyProbki, ramka, k, opis_.format, bajtyProbki, prawy);
        else
            std::memcpy(prawy, lewy, k * sizeof(float));
        lewy += k;
        prawy += k;
        n -= k;
        nastepna_ += k;
    }
    return true;
}

// The source holds bare pointers, so both arrays must outlive it and contain `ramki_` samples.
bool ZrodloSygnalu::czytaj(float* lewy, float* prawy, size_t n, std::string& blad) {
    if (n > ramki_ - nastepna_) {
        blad = "odczyt poza końcem sygnału";
        return false;
    }
    // An empty signal may come with null pointers, which memcpy must not be given even for zero
    // bytes.
    if (n == 0) return true;
    std::memcpy(lewy, lewy_ + nastepna_, n * sizeof(float));
    std::memcpy(prawy, prawy_ + nastepna_, n * sizeof(float));
    nastepna_ += n;
    return true;
}

bool wczytajWejscie(const std::string& sciezka, Sygnal& sygnal, std::string& blad,
                    std::vector<std::string>* ostrzezenia) {
    WejscieWav wejscie;
    // A failed open leaves `sygnal` untouched, while a failed read below leaves it resized.
    if (!wejscie.otworz(sciezka, blad, ostrzezenia)) return false;
    const size_t ramki = size_t(wejscie.ramki());
    sygnal.lewy.resize(ramki);
    sygnal.prawy.resize(ramki);
    sygnal.czestotliwosc = wejscie.czestotliwosc();
    return wejscie.czytaj(sygnal.lewy.data(), sygnal.prawy.data(), ramki, blad);
}

} // namespace render
