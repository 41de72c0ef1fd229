// Test helpers: WAV images built byte by byte, and a temporary folder made for one test.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testy {

// Builds WAV images in memory from the bottom up: integers are appended low byte first, framed
// into chunks, and the "fmt " and "data" chunks are joined behind a RIFF header. The sample
// helpers turn vectors into the bytes of the "data" chunk. Float samples and the RIFF size are
// copied in the host's own byte order, so the host must be little-endian. A separate folder class
// writes such images to disk and hands back their paths.
inline void dopisz16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void dopisz32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline void dopiszFragment(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& tresc) {
    b.insert(b.end(), id, id + 4);
    dopisz32(b, uint32_t(tresc.size()));
    b.insert(b.end(), tresc.begin(), tresc.end());
    // The pad byte keeps the next chunk on an even offset and is not counted in the size: a 3-byte
    // body is stored with size 3 but takes 12 bytes.
    if (tresc.size() & 1) b.push_back(0);
}

// Body of a "fmt " chunk; with `podformat` non-zero the chunk is WAVE_FORMAT_EXTENSIBLE (40 bytes).
inline std::vector<uint8_t> trescFormatu(uint16_t format, uint16_t kanaly, uint32_t czestotliwosc,
                                         uint16_t bity, uint16_t podformat = 0) {
    std::vector<uint8_t> f;
    // A non-zero `podformat` overrides `format`, which is then ignored.
    dopisz16(f, podformat != 0 ? 0xFFFE : format);
    dopisz16(f, kanaly);
    dopisz32(f, czestotliwosc);
    // Bytes per frame, e.g. 2 channels of 32 bits give 8; the division expects whole-byte samples.
    const uint16_t ramka = uint16_t(kanaly * (bity / 8));
    dopisz32(f, czestotliwosc * ramka);
    dopisz16(f, ramka);
    dopisz16(f, bity);
    if (podformat != 0) {
        // Counts the extension bytes that follow: 2 + 4 + 2 + 14 = 22.
        dopisz16(f, 22);
        dopisz16(f, bity);
        dopisz32(f, 3);
        dopisz16(f, podformat);
        const uint8_t reszta[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        f.insert(f.end(), reszta, reszta + 14);
    }
    return f;
}

// A whole RIFF/WAVE image: header, `przed` (already framed chunks), "fmt ", then "data".
inline std::vector<uint8_t> obrazWav(const std::vector<uint8_t>& format, const std::vector<uint8_t>& dane,
                                     const std::vector<uint8_t>& przed = {}) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    b.insert(b.end(), przed.begin(), przed.end());
    dopiszFragment(b, "fmt ", format);
    dopiszFragment(b, "data", dane);
    // Taken once all chunks are in, pad bytes included; the tag and the size field itself (8
    // bytes) do not count.
    const uint32_t riff = uint32_t(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

inline std::vector<uint8_t> probki16(const std::vector<int16_t>& v) {
    std::vector<uint8_t> b;
    for (int16_t x : v)
        dopisz16(b, uint16_t(x));
    return b;
}

inline std::vector<uint8_t> probkiFloat(const std::vector<float>& v) {
    std::vector<uint8_t> b(v.size() * 4);
    if (!v.empty()) std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// Stereo 32-bit float WAV of the given channels at `czestotliwosc`.
inline std::vector<uint8_t> wavStereoFloat(const std::vector<float>& lewa, const std::vector<float>& prawa,
                                           uint32_t czestotliwosc) {
    std::vector<float> przeplot;
    // `prawa` must be at least as long as `lewa`, whose length sets the frame count.
    for (size_t i = 0; i < lewa.size(); ++i) {
        przeplot.push_back(lewa[i]);
        przeplot.push_back(prawa[i]);
    }
    return obrazWav(trescFormatu(3, 2, czestotliwosc, 32), probkiFloat(przeplot));
}

// A folder of its own for one test, removed with everything in it afterwards.
class KatalogTymczasowy {
  public:
    KatalogTymczasowy() {
        std::string wzor = (std::filesystem::temp_directory_path() / "tembrio-XXXXXX").string();
        // mkdtemp fills in the X's in place; on failure the path stays empty, which gotowy()
        // reports.
        if (mkdtemp(wzor.data()) != nullptr) sciezka_ = wzor;
    }
    ~KatalogTymczasowy() {
        // With an error code remove_all reports failure without throwing from the destructor.
        std::error_code blad;
        if (!sciezka_.empty()) std::filesystem::remove_all(sciezka_, blad);
    }
    // A copy would delete the same folder a second time, possibly while still in use.
    KatalogTymczasowy(const KatalogTymczasowy&) = delete;
    KatalogTymczasowy& operator=(const KatalogTymczasowy&) = delete;

    // Check before zapisz(): with an empty folder path, a relative name resolves against the
    // working directory.
    bool gotowy() const { return !sciezka_.empty(); }

    std::string zapisz(const std::string& nazwa, const std::vector<uint8_t>& bajty) const {
        const std::string plik = (sciezka_ / nazwa).string();
        std::ofstream wyjscie(plik, std::ios::binary);
        wyjscie.write(reinterpret_cast<const char*>(bajty.data()), std::streamsize(bajty.size()));
        return plik;
    }

    std::string sciezka(const std::string& nazwa) const { return (sciezka_ / nazwa).string(); }

  private:
    std::filesystem::path sciezka_;
};

} // namespace testy
