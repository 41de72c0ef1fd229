// libFuzzer target: any byte sequence through the WAV parser, and what it yields through resampling and
// trimming, as the loader does with a user's file.
#include "reverb/CzytnikWav.hpp"
#include "reverb/Przeprobkowanie.hpp"
#include "reverb/Przycinanie.hpp"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dane, size_t rozmiar) {
    std::vector<float> lewa, prawa;
    double czestotliwosc = 48000.0;
    if (!CzytnikWav::parsuj(dane, rozmiar, lewa, prawa, czestotliwosc)) return 0;
    if (lewa.size() != prawa.size()) std::abort();
    for (size_t i = 0; i < lewa.size(); ++i)
        if (!std::isfinite(lewa[i]) || !std::isfinite(prawa[i])) std::abort();

    // Trim at the file's own rate (any 32-bit value, 0 included) ...
    std::vector<float> l1 = lewa, p1 = prawa;
    przytnijOdpowiedz(l1, p1, czestotliwosc);
    if (l1.size() != p1.size() || l1.size() > lewa.size()) std::abort();

    // ... and as the loader does for a 48 kHz engine, when the resampled length stays small.
    const double silnik = 48000.0;
    if (czestotliwosc > 0.0 && double(lewa.size()) * silnik / czestotliwosc < 1 << 15) {
        przeprobkuj(lewa, czestotliwosc, silnik);
        przeprobkuj(prawa, czestotliwosc, silnik);
        przytnijOdpowiedz(lewa, prawa, silnik);
        if (lewa.size() != prawa.size() || lewa.size() > size_t(12 * silnik)) std::abort();
    }
    return 0;
}
