// libFuzzer target: any byte sequence through the WAV parser, and what it yields through resampling and
// trimming, as the loader does with a user's file. Where the resampled response stays small, the loader's
// path (which builds only what it keeps) must give the bits of the plain path that resamples whole channels.
#include "reverb/CzytnikWav.hpp"
#include "reverb/Przeprobkowanie.hpp"
#include "reverb/Przycinanie.hpp"
#include "tests/reverb/PrzeprobkowanieWzorcowe.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool teSameBity(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

bool skonczone(const std::vector<float>& x) {
    for (float v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dane, size_t rozmiar) {
    std::vector<float> lewa, prawa;
    double czestotliwosc = 48000.0;
    if (!CzytnikWav::parsuj(dane, rozmiar, lewa, prawa, czestotliwosc)) return 0;
    if (lewa.size() != prawa.size()) std::abort();
    if (!skonczone(lewa) || !skonczone(prawa)) std::abort();

    // Trim at the file's own rate (any 32-bit value, 0 included) ...
    std::vector<float> l1 = lewa, p1 = prawa;
    przytnijOdpowiedz(l1, p1, czestotliwosc);
    if (l1.size() != p1.size() || l1.size() > lewa.size()) std::abort();
    if (!skonczone(l1) || !skonczone(p1)) std::abort();

    // ... and as the loader does, for a 4 kHz engine (12 s are 48 000 samples) and resampled lengths up to
    // 65 536 samples: the loader's work grows with the length in the worst case (about a second at the 2^27
    // limit), too slow for fuzzing.
    const double silnik = 4000.0;
    const size_t dlugosc = dlugoscPoPrzeprobkowaniu(lewa.size(), czestotliwosc, silnik);
    if (dlugosc > size_t(1) << 16) return 0;
    std::vector<float> l2 = lewa, p2 = prawa;
    const bool cos = przeprobkujIPrzytnij(l2, p2, czestotliwosc, silnik);
    if (l2.size() != p2.size() || l2.size() > size_t(12 * silnik)) std::abort();
    if (cos != (dlugosc > 0)) std::abort();
    if (!skonczone(l2) || !skonczone(p2)) std::abort();

    if (czestotliwosc > 0.0 && double(lewa.size()) * silnik / czestotliwosc < 1 << 15) {
        testy::przeprobkujWzorcowo(lewa, czestotliwosc, silnik);
        testy::przeprobkujWzorcowo(prawa, czestotliwosc, silnik);
        // The plain path turns samples near the float limit into infinities; elsewhere the bits must agree.
        if (skonczone(lewa) && skonczone(prawa)) {
            testy::przytnijWzorcowo(lewa, prawa, silnik);
            if (skonczone(lewa) && skonczone(prawa) && (!teSameBity(l2, lewa) || !teSameBity(p2, prawa)))
                std::abort();
        }
    }
    return 0;
}
