/*
 * Writes the voice into a circular line and reads it back through two voices whose read delay
 * keeps sliding, which shifts their pitch. odtworz must size the line before krok runs; aktualizuj
 * sets the targets that resetujGlosy then jumps to and krok glides towards.
 */
#include "Dubler.hpp"

#include "OdczytLinii.hpp"
#include "Stale.hpp"

#include <algorithm>
#include <cmath>

void Dubler::odtworz(double fs) {
    // With opoznienie at 100 the second voice reaches back at most 54.8 + 45 + 1.5 = 101.3 ms,
    // which fits in the 250 ms held here.
    linia.assign(size_t(std::floor(0.25 * fs)), 0.0f);
    zapis = 0;
}

void Dubler::wyczysc() noexcept {
    std::fill(linia.begin(), linia.end(), 0.0f);
    zapis = 0;
}

void Dubler::aktualizuj(const Ustawienia& u, double fs) noexcept {
    const float centy = 0.18f * u.rozstrojenie + 2.0f;
    const float ms = 0.32f * u.opoznienie + 8.0f;

    GlosDublera& g1 = glosy[0];
    g1.doceloweOpoznienie = 0.001 * fs * double(ms);
    g1.okno = 0.045 * fs;
    // The delay grows by 1 - 2^(-centy/1200) samples per sample, which lowers the pitch by centy:
    // at rozstrojenie 50, 11 cents or about 0.0063. The second voice's step is negative, so its
    // delay shrinks and its pitch rises.
    g1.przyrostFazy = (1.0 - std::pow(2.0, -double(centy) / 1200.0)) / g1.okno;
    g1.czestotliwoscLfo = 0.31;
    g1.glebokoscLfo = 0.0012 * fs;
    g1.numerStartowy = 101;

    GlosDublera& g2 = glosy[1];
    g2.doceloweOpoznienie = 0.00137 * fs * double(ms);
    g2.okno = 0.045 * fs;
    g2.przyrostFazy = (1.0 - std::pow(2.0, 0.85 * double(centy) / 1200.0)) / g2.okno;
    g2.czestotliwoscLfo = 0.23;
    g2.glebokoscLfo = 0.0015 * fs;
    g2.numerStartowy = 577;

    const float wzm = float(double(u.dubler * 0.01f) * 0.8);
    const float w = u.szerokosc * 0.01f;
    // Equal-power panning: width 0 puts both voices at π/4, the centre; width 1 gives 0 and π/2,
    // fully left and fully right.
    const double katy[2] = {(1.0 - double(w)) * (pi / 4.0), (1.0 + double(w)) * (pi / 4.0)};
    for (int v = 0; v < 2; ++v) {
        GlosDublera& g = glosy[v];
        if (g.wygladzoneOpoznienie < 0.0) g.wygladzoneOpoznienie = g.doceloweOpoznienie;
        g.wzmocnienie = wzm;
        g.wzmocnienieL = float(std::cos(katy[v]));
        g.wzmocnienieP = float(std::sin(katy[v]));
    }
}

void Dubler::resetujGlosy() noexcept {
    for (GlosDublera& g : glosy) {
        g.wygladzoneOpoznienie = g.doceloweOpoznienie;
        g.faza = 0.0;
        g.fazaLfo = double(g.numerStartowy % 1000) * (2.0 * pi) / 1000.0;
    }
}

void Dubler::krok(float m, bool wlaczony, double fs, float& L, float& R) noexcept {
    const size_t n = linia.size();
    // Recorded even when off, so switching on finds real signal in the line.
    linia[zapis] = m;
    zapis = zapis + 1 == n ? 0 : zapis + 1;
    if (!wlaczony) {
        L = R = m;
        return;
    }
    const double najnowszy = double(zapis) - 1.0;
    float v[2];
    for (int k = 0; k < 2; ++k) {
        GlosDublera& g = glosy[k];
        g.wygladzoneOpoznienie += (g.doceloweOpoznienie - g.wygladzoneOpoznienie) * 0.0005;
        g.faza += g.przyrostFazy;
        if (g.faza >= 1.0)
            g.faza -= 1.0;
        else if (g.faza < 0.0)
            g.faza += 1.0;
        const double fazaB = g.faza >= 0.5 ? g.faza - 0.5 : g.faza + 0.5;
        const double opoznienie = g.wygladzoneOpoznienie + g.glebokoscLfo * 0.5 * (1.0 + std::sin(g.fazaLfo));
        g.fazaLfo += 2.0 * pi * g.czestotliwoscLfo / fs;
        // The heads run half a window apart, so the squares of their weights sum to 1, and a head
        // has weight near zero when its phase wraps and its delay jumps by a whole window.
        const double a = std::sin(pi * g.faza);
        const double b = std::sin(pi * fazaB);
        const float probkaA = odczytajLinie(linia.data(), n, najnowszy - (g.okno * g.faza + opoznienie));
        const float probkaB = odczytajLinie(linia.data(), n, najnowszy - (g.okno * fazaB + opoznienie));
        v[k] = float(double(probkaA) * a + double(probkaB) * b) * g.wzmocnienie;
    }
    L = m + v[0] * glosy[0].wzmocnienieL + v[1] * glosy[1].wzmocnienieL;
    R = m + v[0] * glosy[0].wzmocnienieP + v[1] * glosy[1].wzmocnienieP;
}
