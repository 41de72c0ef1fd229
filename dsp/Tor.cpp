/*
 * Runs the voice chain over a block in stretches of at most 256 frames. Each stretch is mixed to
 * mono, passed through the switched stages into a wet stereo buffer, given its reverb, then
 * blended with the saved dry input, scaled and soft-limited. Coefficients come from aktualizuj,
 * which must have run for the current rate before audio is processed; both restart paths end up
 * calling it.
 */
#include "Tor.hpp"

#include "MatematykaPrzenosna.hpp"
#include "reverb/OdpowiedzKoscielna.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

void Tor::aktualizuj() {
    const Ustawienia& u = ustawienia;
    korektor.aktualizuj(u, czestotliwosc);
    deEsser.aktualizuj(u, czestotliwosc);
    kompresor.aktualizuj(u, czestotliwosc);
    cieplo.aktualizuj(u);
    dubler.aktualizuj(u, czestotliwosc);
    echo.aktualizuj(u, czestotliwosc);

    // The size memory starts at −1, so even size 0 differs by more than 0.5 and is computed the
    // first time.
    if (liczKoscielna && !odpowiedzZaladowana && std::fabs(u.wielkosc - pamiecWielkosci) > 0.5f) {
        // Church response for the current size; allocates and frees while it computes.
        std::unique_ptr<Splot::Przygotowanie> p = przygotujKoscielna(u.wielkosc, czestotliwosc);
        splot.zamien(p);
        pamiecWielkosci = u.wielkosc;
    }

    wysylkaPoglosu = 0.016f * u.poglos;
    // Knob 80 is unity; 100 gives 10^0.3, about 2.0 (+6 dB), and 0 gives 10^−1.2, about 0.063 (−24
    // dB).
    wspolczynnikGlosnosci = std::exp((u.glosnosc - 80.0f) * 0.015f * 2.3025851f);
    celEfektu = 0.01f * u.efekt;
    // A negative amount means unset: it jumps to the target, so a restart does not begin with a
    // glide.
    if (iloscEfektu < 0.0f) iloscEfektu = celEfektu;
}

void Tor::zrestartuj() {
    dubler.odtworz(czestotliwosc);
    echo.odtworz(czestotliwosc);
    // Must precede wyczysc, whose aktualizuj call then recomputes the church response for the new
    // rate, where that is enabled.
    pamiecWielkosci = -1.0f;
    wyczysc();
}

void Tor::wyczysc() {
    dubler.wyczysc();
    echo.wyczysc();
    kompresor.wzmocnienie = 1.0;
    echo.wygladzoneOpoznienie = -1.0;
    korektor.wyczysc();
    deEsser.wyczysc(); // its three sections and the envelope
    echo.filtrL.wyczysc();
    echo.filtrP.wyczysc();
    kompresor.sredniKwadrat = 0.0f;
    // Marked unset before aktualizuj runs below, which replaces it with the target.
    iloscEfektu = -1.0f;
    splot.wyczysc();
    aktualizuj();
    dubler.resetujGlosy();
}

void Tor::przetwarzaj(const float* in0, const float* in1, float* out0, float* out1, uint32_t n) noexcept {
    if (in1 == nullptr) in1 = in0;
    if (ustawienia.suchy) {
        for (uint32_t i = 0; i < n; ++i) {
            // Both inputs are read before either output is written, since out0 may be the same
            // buffer as in1.
            const float x0 = in0[i], x1 = in1[i];
            out0[i] = x0;
            out1[i] = x1;
        }
        return;
    }
    // A block of 600 frames runs as 256, 256 and 88, which keeps each stretch within the member
    // buffers.
    for (uint32_t start = 0; start < n; start += odcinek) {
        const uint32_t dlugosc = std::min(odcinek, n - start);
        przetworzOdcinek(in0 + start, in1 + start, out0 + start, out1 + start, dlugosc);
    }
}

void Tor::przetworzOdcinek(const float* in0, const float* in1, float* out0, float* out1,
                           uint32_t n) noexcept {
    const Ustawienia& u = ustawienia;

    // Stages up to the echo, for the whole stretch: the reverb's send does not depend on its output.
    for (uint32_t i = 0; i < n; ++i) {
        const float x0 = in0[i];
        const float x1 = in1[i];
        suchyL_[i] = x0;
        suchyP_[i] = x1;
        float m = (x1 + x0) * 0.5f;
        if (u.eq_wl) m = korektor.krok(m);
        if (u.des_wl) m = deEsser.krok(m);
        if (u.komp_wl) m = kompresor.krok(m);
        if (u.ciep_wl) m = cieplo.krok(m);
        float L, R;
        // Called even when switched off, as is the echo: this call supplies L and R, and the echo
        // must write silence into its lines.
        dubler.krok(m, u.dub_wl, czestotliwosc, L, R);
        echo.krok(m, u.echo_wl, L, R);
        mokryL_[i] = L;
        mokryP_[i] = R;
    }

    if (u.poglos_wl && splot.liczbaPartycji() > 0) splot.przetworz(mokryL_, mokryP_, n, wysylkaPoglosu);

    // Output stage: effect amount, volume, soft limiter.
    constexpr float kolano = 0.8f;
    constexpr float h = 1.0f - kolano; // 0.19999999
    constexpr float k = 1.0f / h;      // 5.0000005
    const float t = celEfektu;
    const float v = wspolczynnikGlosnosci;
    float s = iloscEfektu;
    for (uint32_t i = 0; i < n; ++i) {
        if (s != t) {
            const float s2 = s + (t - s) * 0.002f;
            // The exponential glide is snapped to its target once within 0.0001. From 0 to 1 this
            // takes about 4600 frames, roughly 96 ms at 48 kHz, after which the branch is skipped.
            s = std::fabs(t - s2) < 0.0001f ? t : s2;
        }
        const float x0 = suchyL_[i];
        const float x1 = suchyP_[i];
        float L = mokryL_[i];
        float R = mokryP_[i];
        if (s < 1.0f) {
            L = (L - x0) * s + x0;
            R = (R - x1) * s + x1;
        }
        L = L * v;
        R = R * v;
        // Samples up to 0.8 pass unchanged. Above that tanh bends them towards 1.0, starting with
        // a slope of about 1 so the curve has no corner: 1.0 comes out as about 0.952.
        if (std::fabs(L) > kolano)
            L = std::copysign(kolano + h * tanhPrzenosny((std::fabs(L) - kolano) * k), L);
        if (std::fabs(R) > kolano)
            R = std::copysign(kolano + h * tanhPrzenosny((std::fabs(R) - kolano) * k), R);
        out0[i] = L;
        out1[i] = R;
    }
    iloscEfektu = s;
}
