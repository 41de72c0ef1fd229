// The editor's state and pointer: the values and states it keeps, the edits it sends, and mouse gestures
// hit-tested in design units. The drawing is in RysowanieOkna.cpp.
#include "TembrioOkno.hpp"
#include "UkladOkna.hpp"

#include "OpisParametru.hpp"
#include "Styl.hpp"
#include "reverb/Ladowanie.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Pointer positions are converted to design units, matched against the drawn shapes and turned
// into field changes, edits for the host and repaints. The fields are written before an edit is
// sent, so the window shows the new value without waiting for the host, whose own reports
// overwrite the same fields. A knob drag spans three calls: the press opens the edit, each motion
// sends a value and the release closes it. The idle hook moves the flip a step at a time towards
// the page that was chosen.
float przytnij(float v) {
    return std::min(std::max(v, 0.0f), 100.0f);
}

// The same rectangle as rysujNaglowek draws, edges excluded.
bool naSelektorze(float x, float y) {
    return x > 330.0f && x < 536.0f && y > 22.0f && y < 48.0f;
}

// Style-list row under (x, y), or −1.
int wierszListy(float x, float y) {
    // The negated form also rejects NaN coordinates, which fail every comparison.
    if (!(x >= 330.0f && x <= 536.0f && y >= 56.0f)) return -1;
    // The factor is 1/28, the row height: y = 120 gives 64 / 28 ≈ 2.29, row 2. From y = 252 on, r
    // reaches 7 and no row is hit.
    const float r = (y - 56.0f) * 0.035714287f;
    return r < 7.0f ? int(r) : -1;
}

} // namespace

TembrioOkno::TembrioOkno() : UI(szerokoscProjektu, wysokoscProjektu) {
    // The defaults stand until the host reports its values, so a first repaint never reads unset
    // numbers.
    for (uint32_t i = 0; i < liczbaParametrow; ++i)
        wartosci[i] = opisyParametrow[i].domyslna;
    loadSharedResources();
    const double s = getScaleFactor();
    // At scale 1.5 the window becomes 1320 × 561. Scales of 1 or less keep the design size.
    if (s > 1.0) setSize(uint32_t(double(szerokoscProjektu) * s), uint32_t(double(wysokoscProjektu) * s));
}

void TembrioOkno::ustawWidok(const Widok& widok) {
    // Sets the flip without animation. The idle hook still pulls it towards oProgramie, so a view
    // where the two disagree drifts if that hook runs.
    obrot = widok.obrot;
    oProgramie = widok.oProgramie;
    listaOtwarta = widok.listaOtwarta;
    podswietlonyWiersz = widok.podswietlonyWiersz;
    repaint();
}

// ---------------------------------------------------------------------------------------------------------
// Values and states

const char* TembrioOkno::zrodloEfektywne() const {
    // The leading :: is needed: inside the class the plain name finds this method, not the free
    // function.
    switch (::zrodloEfektywne(zrodlo, sciezkaWav)) {
    case ZrodloPoglosu::sala:
        return "hall";
    case ZrodloPoglosu::plik:
        return "plik";
    default:
        return "serafa";
    }
}

int TembrioOkno::dopasowanyStyl() const {
    const char* efektywne = zrodloEfektywne();
    for (uint32_t k = 0; k < liczbaStylow; ++k) {
        if (std::strcmp(style[k].zrodlo, efektywne) != 0) continue;
        bool zgodny = true;
        // Only the first liczbaWartosciStylu parameters count, each within 0.5: a stored 40.4
        // still matches a style's 40, and 40.6 does not.
        for (uint32_t i = 0; i < liczbaWartosciStylu && zgodny; ++i)
            zgodny = std::fabs(wartosci[i] - style[k].wartosci[i]) <= 0.5f;
        if (zgodny) return int(k);
    }
    return -1;
}

// Opening and closing the edit around the value gives the host one complete gesture. It leaves
// wartosci alone, so the caller must have written it.
void TembrioOkno::edytuj(uint32_t p, float v) {
    editParameter(p, true);
    setParameterValue(p, v);
    editParameter(p, false);
}

void TembrioOkno::przelacz(uint32_t p) {
    const float v = wlaczony(wartosci[p]) ? 0.0f : 1.0f;
    wartosci[p] = v;
    edytuj(p, v);
    repaint();
}

void TembrioOkno::zastosujStyl(int k) {
    const Styl& s = style[k];
    for (uint32_t i = 0; i < liczbaWartosciStylu; ++i) {
        const float v = s.wartosci[i];
        // Skips edits that change nothing. The limit is far finer than the 0.5 of dopasowanyStyl,
        // so applying a style that already matches still moves 40.3 to exactly 40.
        if (std::fabs(wartosci[i] - v) > 0.001f) {
            wartosci[i] = v;
            edytuj(i, v);
            repaint();
        }
    }
    zrodlo = s.zrodlo;
    setState("poglos_zrodlo", s.zrodlo);
    repaint();
}

void TembrioOkno::wybierzZrodlo(const char* nazwa) {
    zrodlo = nazwa;
    setState("poglos_zrodlo", nazwa);
    repaint();
}

// Main thread: the host or the processor reports a value.
void TembrioOkno::parameterChanged(uint32_t index, float value) {
    // Without this check, an index past the end would write outside the array.
    if (index >= liczbaParametrow) return;
    wartosci[index] = value;
    repaint();
}

// Main thread: a state reached the editor (from the host, a restored project or the editor's own file
// request).
void TembrioOkno::stateChanged(const char* key, const char* value) {
    // Both strcmp and assignment to a std::string need a real string, so null is treated as empty.
    if (value == nullptr) value = "";
    if (std::strcmp(key, "poglos_wav") == 0) {
        sciezkaWav = value;
        // Accepts both separators: "C:\ir\sala.wav" gives "sala.wav". A path without any is used
        // whole.
        const size_t ukosnik = sciezkaWav.find_last_of("/\\");
        nazwaPliku = ukosnik == std::string::npos ? sciezkaWav : sciezkaWav.substr(ukosnik + 1);
        // Only a path that answers the editor's own request switches the source to "plik". A path
        // arriving otherwise, as from a restored project, leaves the choice alone. An empty path
        // keeps the wait on.
        if (czekaNaPlik && !sciezkaWav.empty()) {
            czekaNaPlik = false;
            zrodlo = "plik";
            setState("poglos_zrodlo", "plik");
            repaint();
        }
    } else if (std::strcmp(key, "poglos_zrodlo") == 0) {
        zrodlo = value;
    }
    repaint();
}

// Main thread, every 16 ms: the flip follows oProgramie.
void TembrioOkno::uiIdle() {
    const float cel = oProgramie ? 1.0f : 0.0f;
    if (obrot == cel) return;
    // The min and max make the last step land exactly on the target, which the equality test above
    // relies on. A full flip takes 15 steps, about 240 ms, and a click midway turns it back from
    // where it stands.
    obrot = obrot < cel ? std::min(obrot + 0.07f, cel) : std::max(obrot - 0.07f, cel);
    repaint();
}

// ---------------------------------------------------------------------------------------------------------
// Pointer

float TembrioOkno::szerokoscOkna() const {
    // A width of 0 (not laid out yet) or beyond any real window falls back to the design width, so neither
    // the drawing nor the pointer divides by zero or runs off.
    const uint32_t w = getWidth();
    return w == 0 || w > 32768 ? float(szerokoscProjektu) : float(w);
}

// Both axes divide by the width, the inverse of the scale in onNanoDisplay: in a window 1320 wide,
// pixel 660 becomes 440.
void TembrioOkno::naProjekt(double px, double py, float& x, float& y) const {
    const double w = szerokoscOkna();
    x = float(px * double(szerokoscProjektu) / w);
    y = float(py * double(szerokoscProjektu) / w);
}

int TembrioOkno::galkaPod(float x, float y, bool tylkoNaglowek) const {
    // Compares squared distances, so r2 is a squared radius: 324 is 18² for the header knobs, 625
    // is 25² for the panel knobs.
    auto w = [&](float cx, float cy, float r2) {
        const float dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy < r2;
    };
    if (w(820.0f, 34.0f, 324.0f)) return int(indeksGlosnosci);
    if (w(676.0f, 34.0f, 324.0f)) return int(indeksEfektu);
    if (tylkoNaglowek) return -1;
    for (const OpisPanelu& panel : panele)
        for (int32_t j = 0; j < panel.liczbaGalek; ++j)
            if (w(panel.srodekX(j), panel.srodekY(), 625.0f)) return panel.galki[j];
    return -1;
}

// Main thread: a mouse button went down or up.
bool TembrioOkno::onMouse(const DISTRHO::MouseEvent& ev) {
    if (ev.button != 1) return false;
    if (!ev.press) {
        // A release ends the drag wherever the pointer is, so the edit opened by the press gets
        // its closing call.
        if (przeciagany < 0) return false;
        editParameter(uint32_t(przeciagany), false);
        przeciagany = -1;
        return true;
    }
    float x, y;
    naProjekt(ev.pos.x, ev.pos.y, x, y);

    // Any press closes an open list. A row applies its style, the selector consumes the press so
    // the list does not reopen at once, and a press elsewhere goes on to act on what lies under
    // it.
    if (listaOtwarta) {
        listaOtwarta = false;
        podswietlonyWiersz = -1;
        const int k = wierszListy(x, y);
        if (k >= 0) {
            zastosujStyl(k);
            return true;
        }
        repaint();
        if (naSelektorze(x, y)) return true;
    } else if (naSelektorze(x, y)) {
        listaOtwarta = true;
        repaint();
        return true;
    }
    // The gear and the selector are apart, so testing the selector first changes nothing.
    if (x <= 330.0f && (x - 200.0f) * (x - 200.0f) + (y - 35.0f) * (y - 35.0f) < 225.0f) {
        oProgramie = !oProgramie;
        repaint();
        return true;
    }
    if (oProgramie) return true; // about page: only the gear and the selector respond

    if (x > 544.0f && x < 600.0f && y > 22.0f && y < 48.0f) {
        przelacz(indeksSuchego);
        return true;
    }

    // The previous time has to be read before it is overwritten. Presses handled above, such as
    // the gear or "Suchy", do not update it.
    const uint32_t t0 = czasKlikniecia;
    czasKlikniecia = ev.time;

    for (const OpisPanelu& panel : panele) {
        if (x > panel.x + panel.w - 58.0f && x < panel.x + panel.w - 8.0f && y > panel.y + 8.0f &&
            y < panel.y + 30.0f) {
            przelacz(uint32_t(panel.przelacznik));
            return true;
        }
    }
    if (y > gornaPrzyciskow && y < dolnaPrzyciskow) {
        for (const PrzyciskZrodla& b : przyciskiZrodla) {
            if (!(x > b.lewa && x < b.lewa + b.szerokosc)) continue;
            if (std::strcmp(b.slowo, "plik") == 0) {
                // Set before the request, so that the path finds the flag raised whenever it
                // reaches stateChanged. The source itself changes only then.
                czekaNaPlik = true;
                requestStateFile("poglos_wav");
            } else {
                wybierzZrodlo(b.slowo);
            }
            return true;
        }
    }

    const int p = galkaPod(x, y, false);
    if (p < 0) return false;
    // A second press on the same knob within 349 ms restores the default and starts no drag.
    // Unsigned subtraction survives a wrap of the counter: from 4294967290 to 100 gives 106.
    if (uint32_t(ev.time - t0) <= 349u && ostatniKnob == p) {
        const float v = opisyParametrow[p].domyslna;
        wartosci[p] = v;
        edytuj(uint32_t(p), v);
        repaint();
        return true;
    }
    przeciagany = p;
    ostatniKnob = p;
    // The drag is measured from this starting point, not step by step, so rounding and clamping do
    // not accumulate.
    startY = y;
    startWartosc = wartosci[p];
    editParameter(uint32_t(p), true);
    return true;
}

// Main thread: the pointer moved.
bool TembrioOkno::onMotion(const DISTRHO::MotionEvent& ev) {
    float x, y;
    naProjekt(ev.pos.x, ev.pos.y, x, y);
    if (przeciagany >= 0) {
        // Moving up 30 units from 50 gives 68, or 54.5 with Shift. The factor applies to the whole
        // distance from startY.
        const float s = (ev.mod & DISTRHO::kModifierShift) != 0 ? 0.15f : 0.6f;
        const float v = przytnij(startWartosc + (startY - y) * s);
        wartosci[przeciagany] = v;
        // Sends the value alone, because the edit is already open since the press.
        setParameterValue(uint32_t(przeciagany), v);
        repaint();
        return true;
    }
    // With the list closed this is −1, which also clears a leftover highlight.
    const int wiersz = listaOtwarta ? wierszListy(x, y) : -1;
    if (wiersz != podswietlonyWiersz) {
        podswietlonyWiersz = wiersz;
        repaint();
    }
    return false;
}

// Main thread: the wheel turned.
bool TembrioOkno::onScroll(const DISTRHO::ScrollEvent& ev) {
    if (listaOtwarta) return false;
    float x, y;
    naProjekt(ev.pos.x, ev.pos.y, x, y);
    // On the about page the panels are hidden, so only the header knobs answer the wheel.
    const int p = galkaPod(x, y, oProgramie);
    if (p < 0) return false;
    // Two units per wheel step, held within 0–100: one step up from 99 gives 100.
    const float v = przytnij(wartosci[p] + 2.0f * float(ev.delta.y));
    wartosci[p] = v;
    edytuj(uint32_t(p), v);
    repaint();
    return true;
}

// Main thread: the framework's editor-creation entry.
DISTRHO::UI* DISTRHO::createUI() {
    return new TembrioOkno();
}
