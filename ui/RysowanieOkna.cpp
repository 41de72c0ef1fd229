// The editor's drawing: one whole frame from the window's fields on every repaint, in design units scaled
// to the window's width.
#include "TembrioOkno.hpp"
#include "UkladOkna.hpp"

#include "StronaDomowa.hpp"
#include "Styl.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using DGL::Color;
using DGL::NanoVG;

namespace {

// Each repaint rebuilds the picture from the window's fields, and no drawing method here changes
// them. onNanoDisplay scales to design units, paints the background and header, then draws either
// the panels with the source buttons or the about page, squeezed by the flip, and lays the open
// style list on top. The matching style and the effective source are worked out again as they are
// drawn, so no cached copy can go stale. Many coordinates are repeated as literals in the hit
// tests of TembrioOkno.cpp, so the two must move together.
constexpr float pi = 3.14159f;

// Angle of a knob value: 0.75π (lower left) at 0, 2.25π (lower right) at 100, clockwise on screen.
float katWartosci(float v) {
    // The slope is 1.5π / 100. Value 50 gives 2.356 + 2.356 = 4.712 (1.5π), which points straight
    // up because y grows downwards. Nothing is clamped, so a value outside 0–100 turns the pointer
    // past the ends of the track.
    return 2.3561926f + 0.04712385f * v;
}
// The ends of the knob track. They must stay equal to katWartosci(0) and katWartosci(100), or the
// filled arc no longer meets the track's ends.
constexpr float katPoczatku = 2.3561926f;
constexpr float katKonca = 7.0685778f;

} // namespace

// Adding a half before truncation rounds non-negative values to the nearest whole: 49.5 prints 50
// and 49.4 prints 49.
void tekstWartosci(float v, char (&bufor)[16]) {
    // Host values are stored unclamped: keep the conversion to int defined for any float.
    const float z = v + 0.5f;
    // NaN fails all three comparisons below, the last being z == z, so it keeps this 0 and prints
    // "0".
    int n = 0;
    // 2147483520 is the largest float below 2^31. The next one up no longer fits an int, and
    // converting it would be undefined.
    if (z >= 2147483520.0f)
        n = INT_MAX;
    else if (z <= -2147483648.0f)
        n = INT_MIN;
    else if (z == z)
        n = int(z);
    // The longest result, "-2147483648", takes 12 bytes with its terminator, so 16 are enough.
    std::snprintf(bufor, sizeof bufor, "%d", n);
}

std::string podpisPliku(const std::string& nazwa) {
    if (nazwa.size() <= 28) return nazwa;
    // The name has at least 29 bytes here, so index 26 exists. If a two-byte letter occupies bytes
    // 25 and 26, byte 26 is a continuation byte and the cut moves back to 25, dropping that letter
    // whole.
    size_t ciecie = 26;
    // Back over at most three continuation bytes to the start of the letter that byte 26 falls in.
    for (int i = 0; i < 3 && ciecie > 0 && (uint8_t(nazwa[ciecie]) & 0xC0) == 0x80; ++i)
        --ciecie;
    return nazwa.substr(0, ciecie) + "…";
}

// Leaves its size, alignment and fill colour set in the context, so a shape drawn afterwards has
// to set its own fill. The font face is not set here: it comes from onNanoDisplay at the start of
// the frame.
void TembrioOkno::tekst(float x, float y, float rozmiar, int wyrownanie, const Color& kolor, const char* t) {
    fontSize(rozmiar);
    textAlign(wyrownanie);
    fillColor(kolor);
    text(x, y, t);
}

// Main thread: draws one whole frame from the fields.
void TembrioOkno::onNanoDisplay() {
    // The factor is 1/880, so a window 1320 pixels wide gives k = 1.5. Both axes follow the width
    // alone, as in naProjekt, which keeps clicks on what is drawn.
    const float k = szerokoscOkna() * 0.0011363636f;
    scale(k, k);
    fontFace(DGL::NANOVG_DEJAVU_SANS_TTF);

    beginPath();
    rect(0.0f, 0.0f, float(szerokoscProjektu), float(wysokoscProjektu));
    fillPaint(
        linearGradient(0.0f, 0.0f, 0.0f, float(wysokoscProjektu), Color(92, 52, 26), Color(52, 28, 14)));
    fill();

    // Wood grain.
    strokeColor(Color(0, 0, 0, 28));
    strokeWidth(2.0f);
    for (int i = 0; i < 22; ++i) {
        const float c = float(24 * i);
        beginPath();
        moveTo(0.0f, c + 12.0f);
        // The two bends vary with periods 3 and 2, so the shape of the lines repeats only every
        // sixth line.
        bezierTo(264.0f, c + 4.0f + float(6 * (i % 3)), 528.0f, c + 20.0f - float(8 * (i % 2)), 880.0f,
                 c + 10.0f);
        stroke();
    }

    rysujNaglowek();

    // The cosine drives the whole flip: its sign picks the face and its size the height. At obrot
    // 0.35 it is about 0.45, so the panels show at 45% height; at 0.7 it is about −0.59, so the
    // about page shows at 59%.
    const float c = std::cos(pi * obrot);
    save();
    // Moving y = 218 to the origin and back makes that row the axis of the flip. At half height, a
    // point at y = 70 lands at 218 − 148 · 0.5 = 144.
    translate(0.0f, 218.0f);
    // The absolute value keeps the about page upright although its cosine is negative. The floor
    // of 0.02 avoids a zero scale, which has no inverse, at the middle of the flip.
    scale(1.0f, std::max(0.02f, std::fabs(c)));
    translate(0.0f, -218.0f);
    if (c >= 0.0f) {
        for (const OpisPanelu& panel : panele)
            rysujPanel(panel);
        rysujZrodla();
    } else {
        rysujOProgramie();
    }
    // Ends the squeeze, so the list below is drawn at full height even during a flip.
    restore();

    // Drawn last so that it covers the panels.
    if (listaOtwarta) rysujListe();
}

void TembrioOkno::rysujNaglowek() {
    beginPath();
    roundedRect(14.0f, 12.0f, 852.0f, 46.0f, 6.0f);
    fillPaint(linearGradient(0.0f, 12.0f, 0.0f, 58.0f, Color(120, 74, 38), Color(78, 44, 20)));
    fill();
    strokeColor(Color(201, 160, 92, 160));
    strokeWidth(1.5f);
    stroke();

    tekst(30.0f, 35.0f, 26.0f, NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE, Color(240, 222, 180), "Tembrio");

    // Gear: 8 teeth of 4 vertices each, turning half a revolution with the flip.
    beginPath();
    for (int i = 0; i < 32; ++i) {
        const float a = pi * obrot + float(i) * 0.19634938f;
        // Bit 1 of i alternates in pairs: vertices 0 and 1 lie on the outer radius, 2 and 3 on the
        // inner one, and so on round the wheel.
        const float r = (i & 2) == 0 ? 11.5f : 8.5f;
        const float vx = 200.0f + std::cos(a) * r, vy = 35.0f + std::sin(a) * r;
        if (i == 0)
            moveTo(vx, vy);
        else
            lineTo(vx, vy);
    }
    closePath();
    // The colour follows oProgramie rather than obrot, so the gear lights up at the click, before
    // the flip has finished.
    fillPaint(oProgramie
                  ? radialGradient(197.0f, 32.0f, 1.0f, 14.0f, Color(255, 240, 200), Color(216, 170, 90))
                  : radialGradient(197.0f, 32.0f, 1.0f, 14.0f, Color(240, 222, 180), Color(170, 135, 80)));
    fill();
    strokeColor(Color(60, 35, 15));
    strokeWidth(1.0f);
    stroke();
    beginPath();
    circle(200.0f, 35.0f, 3.8f);
    fillColor(Color(78, 44, 20));
    fill();

    // Style selector.
    beginPath();
    roundedRect(330.0f, 22.0f, 206.0f, 26.0f, 12.0f);
    fillPaint(listaOtwarta ? linearGradient(0.0f, 22.0f, 0.0f, 48.0f, Color(150, 100, 52), Color(110, 70, 34))
                           : linearGradient(0.0f, 22.0f, 0.0f, 48.0f, Color(98, 60, 30), Color(64, 36, 16)));
    fill();
    strokeColor(Color(201, 160, 92, 180));
    strokeWidth(1.2f);
    stroke();
    tekst(342.0f, 35.5f, 12.0f, NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE, Color(201, 180, 140),
          "Ustawienie:");
    // −1 means that no style fits the current values and source, and the selector then shows
    // "Własne".
    const int s = dopasowanyStyl();
    tekst(414.0f, 35.5f, 13.0f, NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE, Color(240, 222, 180),
          s >= 0 ? style[s].nazwa : "Własne");
    tekst(524.0f, 36.0f, 13.0f, NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE, Color(216, 180, 106),
          listaOtwarta ? "▴" : "▾");

    // "Suchy".
    const bool suchy = wlaczony(wartosci[indeksSuchego]);
    beginPath();
    // This rectangle, x 544–600 and y 22–48, is tested by literal numbers in onMouse.
    roundedRect(544.0f, 22.0f, 56.0f, 26.0f, 13.0f);
    fillColor(suchy ? Color(216, 180, 106, 200) : Color(60, 45, 35));
    fill();
    tekst(572.0f, 35.5f, 11.5f, NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE,
          suchy ? Color(40, 20, 8) : Color(200, 180, 150), "Suchy");

    // The centres, x 676 and 820 at y 34, are repeated in galkaPod, where the hit radius of 18 is
    // larger than the drawn 13.
    rysujGalkeNaglowka(676.0f, "Efekt", indeksEfektu);
    rysujGalkeNaglowka(820.0f, "Głośność", indeksGlosnosci);
}

void TembrioOkno::rysujGalkeNaglowka(float cx, const char* etykieta, uint32_t p) {
    const float v = wartosci[p];
    tekst(cx - 26.0f, 34.0f, 14.0f, NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_MIDDLE, Color(240, 222, 180),
          etykieta);

    beginPath();
    circle(cx, 34.0f, 13.0f);
    fillPaint(radialGradient(cx - 4.0f, 30.0f, 1.0f, 15.6f, Color(255, 250, 232), Color(200, 182, 138)));
    fill();

    const float a = katWartosci(v);
    beginPath();
    // The pointer runs from radius 3 to radius 11, inside the disc of 13.
    moveTo(cx + std::cos(a) * 3.0f, 34.0f + std::sin(a) * 3.0f);
    lineTo(cx + std::cos(a) * 11.0f, 34.0f + std::sin(a) * 11.0f);
    lineCap(NanoVG::BUTT);
    strokeColor(Color(90, 30, 20));
    strokeWidth(2.5f);
    stroke();

    char bufor[16];
    tekstWartosci(v, bufor);
    tekst(cx + 18.0f, 34.0f, 12.0f, NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE, Color(200, 180, 150), bufor);
}

void TembrioOkno::rysujPanel(const OpisPanelu& panel) {
    const float x = panel.x, y = panel.y, w = panel.w, h = panel.h;
    // The switch only changes colours here. Knobs of a panel that is off are dimmed but still
    // answer the pointer, since galkaPod does not look at the switch.
    const bool wl = wlaczony(wartosci[panel.przelacznik]);

    beginPath();
    roundedRect(x, y, w, h, 10.0f);
    fillColor(Color(28, 16, 8, 200));
    fill();
    strokeColor(wl ? Color(201, 160, 92, 140) : Color(90, 70, 50, 120));
    strokeWidth(1.2f);
    stroke();

    tekst(x + 14.0f, y + 19.0f, 15.0f, NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE,
          wl ? Color(216, 180, 106) : Color(140, 120, 95), panel.tytul);

    beginPath();
    // onMouse accepts a slightly larger area than this pill: 2 units more on the left and right, 1
    // more above and below.
    roundedRect(x + w - 56.0f, y + 9.0f, 46.0f, 20.0f, 10.0f);
    fillColor(wl ? Color(120, 190, 110) : Color(60, 45, 35));
    fill();
    beginPath();
    circle(wl ? x + w - 20.0f : x + w - 46.0f, y + 19.0f, 8.0f);
    fillColor(Color(243, 234, 214));
    fill();

    // srodekX splits the panel into equal columns: "Korektor" (x 14, width 330, 3 knobs) gets
    // centres at 69, 179 and 289.
    for (int32_t j = 0; j < panel.liczbaGalek; ++j)
        rysujGalke(panel.srodekX(j), panel.srodekY(), y, panel.etykiety[j], uint32_t(panel.galki[j]), wl);
}

void TembrioOkno::rysujGalke(float cx, float cy, float yPanelu, const char* etykieta, uint32_t p,
                             bool aktywna) {
    const float v = wartosci[p];
    const float a = katWartosci(v);
    lineCap(NanoVG::BUTT);

    beginPath();
    arc(cx, cy, 21.0f, katPoczatku, katKonca, NanoVG::CW);
    strokeColor(Color(20, 10, 4));
    strokeWidth(3.5f);
    stroke();

    // The filled part goes over the track and keeps its stroke width of 3.5, so it must be stroked
    // before the width is changed for the disc's rim.
    beginPath();
    arc(cx, cy, 21.0f, katPoczatku, a, NanoVG::CW);
    strokeColor(aktywna ? Color(216, 180, 106) : Color(110, 95, 75));
    stroke();

    beginPath();
    circle(cx, cy, 17.0f);
    fillPaint(
        aktywna
            ? radialGradient(cx - 5.1f, cy - 5.95f, 2.0f, 20.4f, Color(255, 250, 232), Color(200, 182, 138))
            : radialGradient(cx - 5.1f, cy - 5.95f, 2.0f, 20.4f, Color(150, 135, 110), Color(90, 78, 60)));
    fill();
    strokeColor(Color(40, 20, 8));
    strokeWidth(1.2f);
    stroke();

    beginPath();
    // The pointer runs from 0.25 to 0.85 of the disc's radius of 17, and the highlight above is
    // offset in the same proportion, so a new radius means recomputing these literals.
    moveTo(cx + std::cos(a) * 4.25f, cy + std::sin(a) * 4.25f);
    lineTo(cx + std::cos(a) * 14.45f, cy + std::sin(a) * 14.45f);
    strokeColor(Color(90, 30, 20));
    strokeWidth(2.5f);
    lineCap(NanoVG::ROUND);
    stroke();
    // Back to flat ends, because the cap stays in the context and would lengthen later open
    // strokes.
    lineCap(NanoVG::BUTT);

    // Both texts hang from the panel's top. The knob's centre is at 58 and its arc reaches about
    // 23 below that, to 81, so the label at 83 just clears it.
    tekst(cx, yPanelu + 83.0f, 12.0f, NanoVG::ALIGN_CENTER | NanoVG::ALIGN_TOP,
          aktywna ? Color(240, 222, 180) : Color(150, 135, 110), etykieta);
    char bufor[16];
    tekstWartosci(v, bufor);
    tekst(cx, yPanelu + 98.0f, 10.5f, NanoVG::ALIGN_CENTER | NanoVG::ALIGN_TOP, Color(200, 180, 150), bufor);
}

void TembrioOkno::rysujZrodla() {
    const char* efektywne = zrodloEfektywne();
    for (const PrzyciskZrodla& b : przyciskiZrodla) {
        // The highlight shows the source in effect, which zrodloEfektywne works out from the
        // choice and the file path, not the raw choice.
        const bool wybrany = std::strcmp(b.slowo, efektywne) == 0;
        beginPath();
        roundedRect(b.lewa, gornaPrzyciskow, b.szerokosc, 22.0f, 11.0f);
        fillColor(wybrany ? Color(216, 180, 106, 200) : Color(60, 45, 35));
        fill();
        tekst(b.srodekTekstu, 343.5f, 11.5f, NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE,
              wybrany ? Color(40, 20, 8) : Color(200, 180, 150), b.tekst);
    }

    // Stays empty for "serafa", and then no caption is drawn.
    std::string podpis;
    if (std::strcmp(efektywne, "hall") == 0)
        podpis = "Serafa · hall";
    else if (std::strcmp(efektywne, "plik") == 0)
        podpis = podpisPliku(nazwaPliku);
    if (!podpis.empty())
        tekst(764.0f, 323.0f, 10.5f, NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE, Color(200, 180, 150),
              podpis.c_str());
}

void TembrioOkno::rysujOProgramie() {
    // Needs its own variable: the table below keeps only the pointer from c_str(), which must stay
    // valid until the loop has drawn that row.
    const std::string adres = std::string(stronaDomowa) + "  ·  zbudowano na DPF (DISTRHO Plugin Framework)";
    const struct {
        float y, rozmiar;
        Color kolor;
        const char* tekst;
    } wiersze[] = {
        {108.0f, 30.0f, Color(240, 222, 180), "Tembrio"},
        {138.0f, 12.5f, Color(201, 180, 140), "efekty do wokalu  ·  wersja 1.2.0  ·  VST3"},
        {176.0f, 13.0f, Color(216, 190, 140), "Tor jak w studiu:"},
        {199.0f, 13.5f, Color(240, 222, 180),
         "korektor → de-esser → kompresor → ciepło → dubler → echo → pogłos"},
        {224.0f, 12.0f, Color(201, 180, 140),
         "Pogłos: Serafa (wyliczony kościół) · Hall (nagranie sali) · Wczytaj IR (Twoje nagranie WAV)"},
        {246.0f, 12.0f, Color(201, 180, 140),
         "gotowe style: hip-hop, disco / pop, opera, ballada, rock, schola / kościół"},
        {292.0f, 22.0f, Color(240, 222, 180), "Zorvela"},
        {318.0f, 11.0f, Color(201, 180, 140), adres.c_str()},
        {346.0f, 10.5f, Color(180, 150, 110), "kliknij koło zębate, żeby wrócić"},
    };
    for (const auto& w : wiersze)
        tekst(440.0f, w.y, w.rozmiar, NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE, w.kolor, w.tekst);
}

void TembrioOkno::rysujListe() {
    const int c = dopasowanyStyl();

    beginPath();
    // The shadow: it reaches 2 units beyond the box at each side and 8 below it.
    roundedRect(328.0f, 56.0f, 210.0f, 208.0f, 9.0f);
    fillColor(Color(0, 0, 0, 110));
    fill();

    beginPath();
    roundedRect(330.0f, 52.0f, 206.0f, 204.0f, 8.0f);
    fillColor(Color(44, 24, 10, 250));
    fill();
    strokeColor(Color(201, 160, 92, 180));
    strokeWidth(1.2f);
    stroke();

    for (int k = 0; k < int(liczbaStylow); ++k) {
        // Rows are 28 units apart from y = 56, the same grid as wierszListy. Row 2 has its band at
        // 112–138 and its text centred at 126.
        const float yk = 70.0f + 28.0f * float(k);
        const bool biezacy = k == c;
        if (k == podswietlonyWiersz || biezacy) {
            beginPath();
            roundedRect(334.0f, 56.0f + 28.0f * float(k), 198.0f, 26.0f, 6.0f);
            // The matching style's colour wins when the pointer is over that same row.
            fillColor(biezacy ? Color(216, 180, 106, 200) : Color(120, 80, 40, 160));
            fill();
        }
        tekst(346.0f, yk, 13.5f, NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE,
              biezacy ? Color(40, 20, 8) : Color(240, 222, 180), style[k].nazwa);
        tekst(522.0f, yk, 10.5f, NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_MIDDLE,
              biezacy ? Color(60, 34, 14) : Color(180, 160, 125),
              std::strcmp(style[k].zrodlo, "hall") == 0 ? "Hall" : "Serafa");
    }
}
