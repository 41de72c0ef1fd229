// The editor window: keeps its own copy of the 25 parameter values and the two states, draws the whole
// window from them on every repaint and turns mouse gestures into parameter edits and state changes. Every
// hook and operation runs on the host's main (user-interface) thread.
#pragma once

#include "DistrhoUI.hpp"
#include "OpisPanelu.hpp"
#include "OpisParametru.hpp"

#include <cstdint>
#include <string>

// A knob's value as printed: trunc(v + 0.5) through "%d" into 16 bytes.
void tekstWartosci(float v, char (&bufor)[16]);

// The caption of a file name: whole up to 28 bytes, else its first 26 bytes (fewer when byte 26 falls
// inside a UTF-8 letter, so the cut never splits one) followed by "…".
std::string podpisPliku(const std::string& nazwa);

class TembrioOkno : public DISTRHO::UI {
  public:
    // The design size in units: the window at scale 1; at scale s it is trunc(880 s) × trunc(374 s) pixels.
    static constexpr uint32_t szerokoscProjektu = 880;
    static constexpr uint32_t wysokoscProjektu = 374;

    TembrioOkno();

    // What the window shows apart from the values and the states: the flip, the about page, the style list
    // and its highlighted row. For the headless render and the tests (main thread); the editor itself moves
    // these only through the mouse and the idle hook.
    struct Widok {
        float obrot = 0.0f;
        bool oProgramie = false;
        bool listaOtwarta = false;
        int32_t podswietlonyWiersz = -1;
    };
    void ustawWidok(const Widok& widok);

    // Index of the first style that the current values and the effective source match, or −1.
    int dopasowanyStyl() const;

  protected:
    void onNanoDisplay() override;
    void uiIdle() override;
    void parameterChanged(uint32_t index, float value) override;
    void stateChanged(const char* key, const char* value) override;
    bool onMouse(const DISTRHO::MouseEvent& ev) override;
    bool onMotion(const DISTRHO::MotionEvent& ev) override;
    bool onScroll(const DISTRHO::ScrollEvent& ev) override;

  private:
    float wartosci[liczbaParametrow];
    float obrot = 0.0f;
    bool oProgramie = false;
    bool listaOtwarta = false;
    bool czekaNaPlik = false;
    int32_t przeciagany = -1;
    int32_t ostatniKnob = -1;
    int32_t podswietlonyWiersz = -1;
    float startY = 0.0f;
    float startWartosc = 0.0f;
    uint32_t czasKlikniecia = 0;
    std::string sciezkaWav;
    std::string nazwaPliku;
    std::string zrodlo;

    // Operations on values and states.
    void edytuj(uint32_t p, float v);
    void przelacz(uint32_t p);
    void zastosujStyl(int k);
    void wybierzZrodlo(const char* nazwa);
    const char* zrodloEfektywne() const; // "serafa", "hall" or "plik"

    // Geometry.
    float szerokoscOkna() const; // the width the drawing and the pointer follow
    void naProjekt(double px, double py, float& x, float& y) const;
    int galkaPod(float x, float y, bool tylkoNaglowek) const; // parameter index, or −1

    // Drawing (RysowanieOkna.cpp).
    void tekst(float x, float y, float rozmiar, int wyrownanie, const DGL::Color& kolor, const char* t);
    void rysujNaglowek();
    void rysujGalkeNaglowka(float cx, const char* etykieta, uint32_t p);
    void rysujPanel(const OpisPanelu& panel);
    void rysujGalke(float cx, float cy, float yPanelu, const char* etykieta, uint32_t p, bool aktywna);
    void rysujZrodla();
    void rysujOProgramie();
    void rysujListe();
};
