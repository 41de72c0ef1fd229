/*
 * Runs two separate feedback delays, the right one 1.25 times as long as the left, and adds their
 * output to L and R. The low-pass sits inside each loop, so every further repeat is duller than
 * the last.
 */
#include "Echo.hpp"

#include "OdczytLinii.hpp"
#include "Stale.hpp"

#include <algorithm>
#include <cmath>

void Echo::odtworz(double fs) {
    // At czas_echa 100 the delays are 0.9 s and 1.125 s, so both fit in 1.6 s.
    const size_t n = size_t(std::floor(1.6 * fs));
    liniaL.assign(n, 0.0f);
    liniaP.assign(n, 0.0f);
    indeksL = indeksP = 0;
}

void Echo::wyczysc() noexcept {
    std::fill(liniaL.begin(), liniaL.end(), 0.0f);
    std::fill(liniaP.begin(), liniaP.end(), 0.0f);
    indeksL = indeksP = 0;
}

void Echo::aktualizuj(const Ustawienia& u, double fs) noexcept {
    const float t = (8.4f * u.czas_echa + 60.0f) * 0.001f;
    doceloweOpoznienie = double(t) * fs;
    if (wygladzoneOpoznienie < 0.0) wygladzoneOpoznienie = doceloweOpoznienie;
    // At powtorzenia 100 the feedback is 0.75; staying below 1 is what makes the repeats die away.
    sprzezenie = 0.0075f * u.powtorzenia;
    wzmocnienieWyjscia = 0.006f * u.echo;
    filtrL.ustawDolnoprzepustowy(2.0 * pi * 5000.0 / fs, 0.70721357850070721, true);
    filtrP.kopiujWspolczynniki(filtrL);
}

void Echo::krok(float m, bool wlaczony, float& L, float& R) noexcept {
    const size_t n = liniaL.size();
    if (!wlaczony) {
        // Zeros overwrite the line while off, so old repeats are gone after one full pass.
        liniaL[indeksL] = 0.0f;
        liniaP[indeksP] = 0.0f;
        indeksL = indeksL + 1 == n ? 0 : indeksL + 1;
        indeksP = indeksP + 1 == n ? 0 : indeksP + 1;
        return;
    }
    const double D = wygladzoneOpoznienie += (doceloweOpoznienie - wygladzoneOpoznienie) * 0.0002;
    // Both reads come before the writes below, since the repeat is fed back into the current slot.
    const float zL = odczytajLinie(liniaL.data(), n, double(indeksL) - 1.0 - D);
    const float zP = odczytajLinie(liniaP.data(), n, double(indeksP) - 1.0 - 1.25 * D);

    liniaL[indeksL] = filtrL.krok(zL) * sprzezenie + m;
    indeksL = indeksL + 1 == n ? 0 : indeksL + 1;
    liniaP[indeksP] = filtrP.krok(zP) * sprzezenie + m;
    indeksP = indeksP + 1 == n ? 0 : indeksP + 1;

    L += zL * wzmocnienieWyjscia;
    R += zP * wzmocnienieWyjscia;
}
