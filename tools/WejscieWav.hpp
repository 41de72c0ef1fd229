// The renderer's input file, read as it is rendered: the headers once when opened, then the samples a block
// at a time, so a long recording costs a small buffer instead of its whole length in memory. The headers
// are read by the same rules as the impulse-response reader (CzytnikWav::parsuj), and the samples are
// converted by the same formulas, so a file gives the same floats either way.
#pragma once

#include "PlikSystemowy.hpp"
#include "Sygnal.hpp"
#include "reverb/CzytnikWav.hpp"
#include "reverb/PlikDoOdczytu.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace render {

// Frames read one block after another; past the announced frames there is nothing.
class ZrodloRamek {
  public:
    virtual ~ZrodloRamek() = default;
    virtual double czestotliwosc() const = 0;
    virtual uint64_t ramki() const = 0;
    // The next `n` frames of both sides. False with a Polish message when they cannot be read.
    virtual bool czytaj(float* lewy, float* prawy, size_t n, std::string& blad) = 0;
};

class WejscieWav : public ZrodloRamek {
  public:
    // Opens `sciezka` and reads its headers. False with a Polish message for anything but a regular file of
    // at most CzytnikWav::maksymalnyRozmiar bytes holding RIFF/WAVE with at least one whole frame of PCM 16,
    // 24, 32 bit or float 32 bit samples at 1000…768000 Hz. A file shorter than its header promises adds a
    // Polish warning to `ostrzezenia` when given and is read as far as it goes.
    bool otworz(const std::string& sciezka, std::string& blad,
                std::vector<std::string>* ostrzezenia = nullptr);

    double czestotliwosc() const override { return czestotliwosc_; }
    uint64_t ramki() const override { return opis_.ramki; }
    const CzytnikWav::OpisDanych& opis() const { return opis_; }
    bool czytaj(float* lewy, float* prawy, size_t n, std::string& blad) override;

    // Copies `n` bytes from offset `od` of the image into `cel`; 0 or the reason they could not be read.
    using CzytajBajty = std::function<int(uint64_t od, uint8_t* cel, size_t n)>;

    // The headers of a WAV image of `rozmiar` bytes, by CzytnikWav::parsuj's rules: `blad` and `opis` (and
    // `czestotliwosc` where parsuj sets it) come out as parsuj gives them for the same image, and
    // `poczatekDanych` is the offset of the first sample. Returns the failure of `bajty`, else 0.
    static int czytajNaglowki(uint64_t rozmiar, const CzytajBajty& bajty, CzytnikWav::BladWav& blad,
                              CzytnikWav::OpisDanych& opis, double& czestotliwosc, uint64_t& poczatekDanych);

  private:
    // `wskaznik` to the `n` bytes at offset `od` of the file, read on from where the last call left off
    // (the file is read once, front to back: `od` never goes below an earlier call's). 0, or the failure.
    int bajtyOd(uint64_t od, size_t n, const uint8_t*& wskaznik);

    PlikDoOdczytu plik_;
    uint64_t rozmiar_ = 0; // when opened: nothing past it is read
    std::string sciezka_;
    CzytnikWav::OpisDanych opis_;
    double czestotliwosc_ = 48000.0;
    uint64_t poczatekDanych_ = 0;
    uint64_t nastepna_ = 0;      // the next frame to read
    std::vector<uint8_t> bufor_; // the bytes [oknoOd_, oknoOd_ + oknoDlugosc_) of the file
    uint64_t oknoOd_ = 0;
    size_t oknoDlugosc_ = 0;
};

// The frames of a held signal (the demo phrase, a test's signal).
class ZrodloSygnalu : public ZrodloRamek {
  public:
    ZrodloSygnalu(const float* lewy, const float* prawy, uint64_t ramki, double czestotliwosc)
        : lewy_(lewy), prawy_(prawy), ramki_(ramki), czestotliwosc_(czestotliwosc) {}
    double czestotliwosc() const override { return czestotliwosc_; }
    uint64_t ramki() const override { return ramki_; }
    bool czytaj(float* lewy, float* prawy, size_t n, std::string& blad) override;

  private:
    const float* lewy_;
    const float* prawy_;
    uint64_t ramki_;
    double czestotliwosc_;
    uint64_t nastepna_ = 0;
};

// Reads a whole input WAV (mono gives both sides) by WejscieWav's rules. False with a Polish message on
// failure, also for a sample width the reader turns into silence (8-bit, 64-bit float). A file shorter than
// its header promises is read as far as it goes, with a Polish warning added to `ostrzezenia` when given.
bool wczytajWejscie(const std::string& sciezka, Sygnal& sygnal, std::string& blad,
                    std::vector<std::string>* ostrzezenia = nullptr);

// The Polish words for a kind of file a path may name ("katalog", "potok FIFO", …).
const char* nazwaRodzaju(RodzajPliku rodzaj);

// The sample formats a WAV file may hold, in Polish.
extern const char* const obslugiwaneFormaty;

// The sample format as the headers give it: "PCM 8 bitów", "float 64 bity", "kod formatu 2, 4 bity".
std::string opisFormatu(const CzytnikWav::OpisDanych& opis);

// Whether the reader gave up on the sample format, or read samples of a width it turns into silence.
bool formatNieobslugiwany(bool wczytane, CzytnikWav::BladWav blad, const CzytnikWav::OpisDanych& opis);

} // namespace render
