// The renderer's output: a stereo WAV written as it is rendered. The header goes first with the sizes of all
// the frames announced, then the samples are converted into a buffer and written a buffer at a time. The
// file replaces its destination only once every announced frame is written (PlikWyjsciowy), so a failure
// never leaves a partial or corrupt file; "-" streams the same bytes to standard output.
#pragma once

#include "PlikSystemowy.hpp"
#include "Sygnal.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace render {

enum class FormatProbek { f32, s24, s16 };

// Frames taken one block after another.
class UjscieRamek {
  public:
    virtual ~UjscieRamek() = default;
    // Takes `n` frames of both sides. False with a Polish message when they cannot be written.
    virtual bool zapisz(const float* lewy, const float* prawy, size_t n, std::string& blad) = 0;
};

class WyjscieWav : public UjscieRamek {
  public:
    // Checks and prepares the destination and writes the header of `ramki` frames of `kanaly` channels (2, or
    // 1: only the left side is written). False with a Polish message (before anything is created when the
    // result cannot fit one WAV file).
    bool otworz(const std::string& sciezka, FormatProbek format, double czestotliwosc, uint64_t ramki,
                std::string& blad, uint16_t kanaly = 2);
    bool zapisz(const float* lewy, const float* prawy, size_t n, std::string& blad) override;
    // After the announced frames: writes what is buffered and puts the file in place.
    bool zakoncz(std::string& blad);
    // Drops the output; the destination stays as it was (standard output keeps what it got).
    void porzuc() { plik_.porzuc(); }

  private:
    bool oproznij(std::string& blad);

    PlikWyjsciowy plik_;
    std::string sciezka_;
    FormatProbek format_ = FormatProbek::f32;
    uint16_t kanaly_ = 2;
    uint64_t ramki_ = 0;
    uint64_t zapisane_ = 0;
    std::vector<uint8_t> bufor_;
    size_t wBuforze_ = 0;
};

// Writes a whole WAV (stereo, or mono when `sygnal.mono`) through WyjscieWav, so a failure never leaves a
// partial or corrupt output. False with a Polish message on failure.
bool zapiszWav(const std::string& sciezka, const Sygnal& sygnal, FormatProbek format, std::string& blad);

// Writes a whole file (an editor picture) through PlikWyjsciowy, with the same checks. False with a Polish
// message on failure.
bool zapiszPlik(const std::string& sciezka, const void* dane, size_t rozmiar, std::string& blad);

// The Polish message for a failed output: an errno value, or niewlasciwyRodzaj with what the destination
// is (`plik` tells where a link points).
std::string bladZapisu(const std::string& sciezka, int kod, RodzajPliku rodzaj, const PlikWyjsciowy& plik);

} // namespace render
