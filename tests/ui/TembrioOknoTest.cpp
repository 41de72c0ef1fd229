// The editor's behaviour without pixels: size and scaling, the flip animation, the mouse and the wheel, the
// style list and the reverb-source buttons, all through the framework's exporter with a recording double of
// the services, so every test states exactly what the editor asked of its host.
#include "ui/TembrioOkno.hpp"
#include "NagrywajaceUslugi.hpp"
#include "UIExporter.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using DISTRHO::MotionEvent;
using DISTRHO::MouseEvent;
using DISTRHO::ScrollEvent;
using Lista = std::vector<std::string>;

namespace {

class Okno : public ::testing::Test {
  protected:
    NagrywajaceUslugi uslugi;
    std::unique_ptr<DISTRHO::UIExporter> edytor;
    double skala = 1.0; // of the window: the events below are given in design units

    void otworz(double s = 1.0) {
        skala = s;
        edytor = std::make_unique<DISTRHO::UIExporter>(uslugi, s, 48000.0);
        uslugi.wyczysc();
    }
    void SetUp() override { otworz(); }

    TembrioOkno& okno() { return *static_cast<TembrioOkno*>(edytor->getUI()); }
    double piks(double projekt) const { return projekt * edytor->getWidth() / 880.0; }

    bool mysz(double x, double y, bool wcisniety, uint32_t czas, uint32_t przycisk) {
        MouseEvent e;
        e.button = przycisk;
        e.press = wcisniety;
        e.time = czas;
        e.pos = {piks(x), piks(y)};
        return edytor->mouse(e);
    }
    bool nacisnij(double x, double y, uint32_t czas = 1000, uint32_t przycisk = 1) {
        return mysz(x, y, true, czas, przycisk);
    }
    bool pusc(double x, double y, uint32_t przycisk = 1) { return mysz(x, y, false, 0, przycisk); }
    bool przesun(double x, double y, uint32_t mod = 0) {
        MotionEvent e;
        e.mod = mod;
        e.pos = {piks(x), piks(y)};
        return edytor->motion(e);
    }
    bool krec(double x, double y, double dy) {
        ScrollEvent e;
        e.pos = {piks(x), piks(y)};
        e.delta = {0.0, dy};
        return edytor->scroll(e);
    }
    Lista wywolania() const { return uslugi.bezOdswiezen(); }
};

// Knob centres (design units).
constexpr double dolX = 69, dolY = 128;      // Korektor "Dół", parameter 1, default 30
constexpr double obecX = 179, obecY = 128;   // Korektor "Obecność", parameter 2, default 40
constexpr double lampaX = 782, lampaY = 128; // Ciepło "Lampa", parameter 9 (panel off by default), 30

TEST_F(Okno, RozmiarZeSkali) {
    struct {
        double skala;
        uint32_t w, h;
        bool zmiana;
    } przypadki[] = {
        {1.0, 880, 374, false}, {0.5, 880, 374, false}, {1.25, 1100, 467, true},
        {1.5, 1320, 561, true}, {2.0, 1760, 748, true}, {0.0, 880, 374, false}, // 0: not a usable factor
    };
    for (const auto& p : przypadki) {
        NagrywajaceUslugi u;
        DISTRHO::UIExporter e(u, p.skala, 48000.0);
        EXPECT_EQ(e.getWidth(), p.w) << p.skala;
        EXPECT_EQ(e.getHeight(), p.h) << p.skala;
        const Lista oczekiwane =
            p.zmiana ? Lista{"size " + std::to_string(p.w) + "x" + std::to_string(p.h)} : Lista{};
        EXPECT_EQ(u.bezOdswiezen(), oczekiwane) << p.skala;
    }
}

TEST_F(Okno, PozycjaPrzeliczanaZSzerokosciOkna) {
    // At 1.5 the window is 1320 wide: pixel (103.5, 192) is design (69, 128), the "Dół" knob.
    otworz(1.5);
    EXPECT_TRUE(nacisnij(dolX, dolY));
    EXPECT_EQ(wywolania(), Lista{"begin 1"});
    // A drag of 100 design units is 150 pixels here.
    EXPECT_TRUE(przesun(dolX, dolY - 100));
    EXPECT_EQ(wywolania().back(), "set 1 90");
}

TEST_F(Okno, SzerokoscZeraLubNiemozliwaLiczySieJak880) {
    // 0 (not laid out yet) and a width no window has: the pointer maps as at 880, nothing divides by zero.
    for (uint32_t w : {0u, 4000000000u}) {
        otworz();
        edytor->getUI()->setSize(w, 374);
        uslugi.wyczysc();
        MouseEvent e;
        e.button = 1;
        e.press = true;
        e.pos = {dolX, dolY};
        EXPECT_TRUE(edytor->mouse(e)) << w;
        EXPECT_EQ(wywolania(), Lista{"begin 1"}) << w;
    }
}

TEST_F(Okno, ObrotTrwa15TykniecIOdwracaSieWPolowie) {
    for (int i = 0; i < 3; ++i)
        edytor->idle();
    EXPECT_EQ(uslugi.liczbaOdswiezen(), 0u); // at rest: no repaint
    EXPECT_TRUE(nacisnij(200, 35));          // gear
    uslugi.wyczysc();
    for (int i = 0; i < 15; ++i)
        edytor->idle();
    EXPECT_EQ(uslugi.liczbaOdswiezen(), 15u);
    edytor->idle();
    EXPECT_EQ(uslugi.liczbaOdswiezen(), 15u); // reached 1 exactly

    // Back, and the gear again after 5 steps: the way back to 1 takes 5 steps.
    EXPECT_TRUE(nacisnij(200, 35));
    for (int i = 0; i < 5; ++i)
        edytor->idle();
    EXPECT_TRUE(nacisnij(200, 35));
    uslugi.wyczysc();
    for (int i = 0; i < 8; ++i)
        edytor->idle();
    EXPECT_GE(uslugi.liczbaOdswiezen(), 5u); // 0.65 back to 1 by 0.07: five steps, a sixth if rounding
    EXPECT_LE(uslugi.liczbaOdswiezen(), 6u); // leaves it a hair short
}

TEST_F(Okno, PodwojneKlikniecieDo349ms) {
    struct {
        uint32_t t1, t2;
        bool reset;
    } przypadki[] = {
        {1000, 1349, true},
        {1000, 1350, false},
        {0xFFFFFF00u, 0xFFFFFF00u + 349u, true}, // across the 32-bit wrap
        {5000, 4000, false},                     // an older stamp is a huge unsigned difference
    };
    for (const auto& p : przypadki) {
        otworz();
        nacisnij(dolX, dolY, p.t1);
        przesun(dolX, dolY - 10); // 30 → 36
        pusc(dolX, dolY - 10);
        uslugi.wyczysc();
        EXPECT_TRUE(nacisnij(dolX, dolY, p.t2));
        if (p.reset) {
            EXPECT_EQ(wywolania(), (Lista{"begin 1", "set 1 30", "end 1"})) << p.t2 - p.t1;
            EXPECT_FALSE(pusc(dolX, dolY)); // no drag started
        } else {
            EXPECT_EQ(wywolania(), Lista{"begin 1"}) << p.t2 - p.t1;
        }
    }
}

TEST_F(Okno, PodwojneKlikniecieLiczyOdOstatniegoNacisnieciaCokolwiekTrafilo) {
    // Knob A, then a panel switch, then A again within 349 ms of the switch: A is reset.
    nacisnij(dolX, dolY, 1000);
    przesun(dolX, dolY - 20);
    pusc(dolX, dolY - 20);
    nacisnij(311, 89, 2000); // Korektor switch: off
    uslugi.wyczysc();
    nacisnij(dolX, dolY, 2300);
    EXPECT_EQ(wywolania(), (Lista{"begin 1", "set 1 30", "end 1"}));

    // A, then B quickly: a drag on B; then A quickly: a drag on A (the last knob is B).
    otworz();
    nacisnij(dolX, dolY, 1000);
    pusc(dolX, dolY);
    nacisnij(obecX, obecY, 1100);
    pusc(obecX, obecY);
    nacisnij(dolX, dolY, 1200);
    EXPECT_EQ(wywolania(), (Lista{"begin 1", "end 1", "begin 2", "end 2", "begin 1"}));
}

TEST_F(Okno, PrzeciaganieGalki) {
    // Ciepło is off by default: its knob still drags.
    EXPECT_TRUE(nacisnij(lampaX, lampaY));
    EXPECT_EQ(uslugi.wywolania, Lista{"begin 9"});   // no repaint, no value at the press
    EXPECT_TRUE(przesun(lampaX + 40, lampaY - 100)); // horizontal position ignored
    EXPECT_TRUE(przesun(lampaX, lampaY - 200));
    EXPECT_TRUE(pusc(lampaX, lampaY - 200));
    EXPECT_EQ(wywolania(), (Lista{"begin 9", "set 9 90", "set 9 100", "end 9"}));
    EXPECT_FALSE(pusc(lampaX, lampaY)); // nothing left to end

    otworz();
    nacisnij(lampaX, lampaY);
    przesun(lampaX, lampaY - 100, DISTRHO::kModifierShift);
    przesun(lampaX, lampaY + 400, DISTRHO::kModifierShift); // down to the floor
    EXPECT_EQ(wywolania(), (Lista{"begin 9", "set 9 45", "set 9 0"}));

    // A value the host reports during the drag does not move the drag's start.
    otworz();
    nacisnij(lampaX, lampaY);
    edytor->parameterChanged(9, 70.0f);
    przesun(lampaX, lampaY - 10);
    EXPECT_EQ(wywolania().back(), "set 9 36");
}

TEST_F(Okno, PrawyPrzyciskNiczegoNieRobi) {
    EXPECT_FALSE(nacisnij(dolX, dolY, 1000, 3));
    EXPECT_TRUE(wywolania().empty());
    nacisnij(dolX, dolY, 2000);
    EXPECT_FALSE(pusc(dolX, dolY, 3)); // does not end the left drag
    EXPECT_TRUE(przesun(dolX, dolY - 10));
    EXPECT_TRUE(pusc(dolX, dolY));
    EXPECT_EQ(wywolania(), (Lista{"begin 1", "set 1 36", "end 1"}));
}

TEST_F(Okno, PrzelacznikiISuchy) {
    struct {
        double x, y;
        const char* p;
        const char* v;
    } przypadki[] = {
        {311, 89, "0", "0"},   {483, 89, "4", "0"},   {655, 89, "6", "0"},   {833, 89, "8", "1"},
        {381, 221, "10", "0"}, {619, 221, "15", "1"}, {833, 221, "19", "0"}, {572, 35, "23", "1"},
    };
    for (const auto& p : przypadki) {
        uslugi.wyczysc();
        EXPECT_TRUE(nacisnij(p.x, p.y));
        EXPECT_EQ(uslugi.wywolania, (Lista{std::string("begin ") + p.p, std::string("set ") + p.p + " " + p.v,
                                           std::string("end ") + p.p, "repaint"}));
    }
    // Exactly 0.5 counts as off: toggles to 1.
    edytor->parameterChanged(0, 0.5f);
    uslugi.wyczysc();
    nacisnij(311, 89);
    EXPECT_EQ(wywolania()[1], "set 0 1");
    // Just outside a switch region (strict edges) nothing is hit.
    EXPECT_FALSE(nacisnij(286, 89));
    EXPECT_FALSE(nacisnij(311, 100));
}

TEST_F(Okno, KolkoMyszy) {
    EXPECT_TRUE(krec(dolX, dolY, 1.5));
    EXPECT_EQ(wywolania(), (Lista{"begin 1", "set 1 33", "end 1"}));
    uslugi.wyczysc();
    EXPECT_TRUE(krec(820, 34, 20));      // "Głośność" 80 → 100 (clamped)
    EXPECT_TRUE(krec(676 + 17, 34, -1)); // "Efekt", radius 18
    EXPECT_EQ(wywolania(), (Lista{"begin 22", "set 22 100", "end 22", "begin 24", "set 24 98", "end 24"}));
    uslugi.wyczysc();
    EXPECT_FALSE(krec(311, 89, 1));  // a switch ignores the wheel
    EXPECT_FALSE(krec(572, 35, 1));  // "Suchy" too
    EXPECT_FALSE(krec(698, 343, 1)); // and the source buttons
    EXPECT_TRUE(wywolania().empty());
}

TEST_F(Okno, StronaOProgramieIgnorujeKlikniecia) {
    nacisnij(200, 35);
    uslugi.wyczysc();
    EXPECT_TRUE(nacisnij(572, 35));    // "Suchy"
    EXPECT_TRUE(nacisnij(311, 89));    // a switch
    EXPECT_TRUE(nacisnij(dolX, dolY)); // a knob
    EXPECT_TRUE(nacisnij(698, 343));   // "Serafa"
    EXPECT_TRUE(wywolania().empty());
    EXPECT_FALSE(pusc(dolX, dolY)); // no drag began

    // The wheel still moves the header knobs, not the panel knobs.
    EXPECT_TRUE(krec(820, 34, -5));
    EXPECT_FALSE(krec(dolX, dolY, 1));
    EXPECT_EQ(wywolania(), (Lista{"begin 22", "set 22 70", "end 22"}));

    // The selector still opens the list.
    EXPECT_TRUE(nacisnij(400, 35));
    EXPECT_TRUE(nacisnij(400, 70 + 28)); // "Hip-hop" row
    EXPECT_EQ(wywolania().back(), "state poglos_zrodlo=hall");
}

TEST_F(Okno, WartoscOdHosta) {
    edytor->parameterChanged(25, 10.0f); // ignored
    edytor->parameterChanged(1, 150.0f); // stored unclamped
    EXPECT_EQ(uslugi.liczbaOdswiezen(), 1u);
    EXPECT_TRUE(wywolania().empty()); // nothing goes back
    krec(dolX, dolY, -10);            // 150 − 20, then clamped
    EXPECT_EQ(wywolania(), (Lista{"begin 1", "set 1 100", "end 1"}));
}

TEST_F(Okno, DopasowanyStyl) {
    EXPECT_EQ(okno().dopasowanyStyl(), 0);
    edytor->stateChanged("poglos_zrodlo", "serafa");
    EXPECT_EQ(okno().dopasowanyStyl(), 0);
    edytor->stateChanged("poglos_zrodlo", "hall");
    EXPECT_EQ(okno().dopasowanyStyl(), -1);
    edytor->stateChanged("poglos_zrodlo", "cokolwiek"); // shown as Serafa
    EXPECT_EQ(okno().dopasowanyStyl(), 0);
    edytor->stateChanged("poglos_zrodlo", "plik"); // empty path: Serafa
    EXPECT_EQ(okno().dopasowanyStyl(), 0);

    edytor->parameterChanged(1, 30.5f);
    EXPECT_EQ(okno().dopasowanyStyl(), 0);
    edytor->parameterChanged(1, 30.6f);
    EXPECT_EQ(okno().dopasowanyStyl(), -1);
    edytor->parameterChanged(1, 29.5f);
    EXPECT_EQ(okno().dopasowanyStyl(), 0);

    // The output controls are never compared.
    edytor->parameterChanged(22, 3.0f);
    edytor->parameterChanged(23, 1.0f);
    edytor->parameterChanged(24, 0.0f);
    EXPECT_EQ(okno().dopasowanyStyl(), 0);

    // A loaded file never matches.
    edytor->stateChanged("poglos_wav", "/a/b.wav");
    EXPECT_EQ(okno().dopasowanyStyl(), -1);
    edytor->stateChanged("poglos_zrodlo", "serafa");
    EXPECT_EQ(okno().dopasowanyStyl(), 0);

    // Rock: a "hall" style.
    edytor->stateChanged("poglos_zrodlo", "hall");
    const float rock[22] = {1, 40, 65, 45, 1, 35, 1, 75, 1, 60, 1, 85, 40, 30, 55, 1, 25, 20, 15, 1, 25, 20};
    for (uint32_t i = 0; i < 22; ++i)
        edytor->parameterChanged(i, rock[i]);
    EXPECT_EQ(okno().dopasowanyStyl(), 5);
}

TEST_F(Okno, HipHopZDomyslnych) {
    EXPECT_TRUE(nacisnij(400, 35)); // open
    EXPECT_TRUE(nacisnij(400, 56 + 28 * 1 + 5));
    Lista oczekiwane;
    for (int p : {1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21}) {
        const float hiphop[22] = {1,  45, 60, 50, 1, 40, 1,  70, 1, 35, 1,
                                  60, 20, 25, 30, 1, 30, 20, 15, 1, 15, 12};
        char t[32];
        std::snprintf(t, sizeof t, "set %d %g", p, double(hiphop[p]));
        oczekiwane.insert(oczekiwane.end(), {"begin " + std::to_string(p), t, "end " + std::to_string(p)});
    }
    oczekiwane.push_back("state poglos_zrodlo=hall");
    EXPECT_EQ(wywolania(), oczekiwane);
    EXPECT_EQ(okno().dopasowanyStyl(), 1);

    // The same style again: no edits, the state once more; values within 0.5 but beyond 0.001 go again.
    nacisnij(400, 35);
    uslugi.wyczysc();
    edytor->parameterChanged(1, 45.3f);
    edytor->parameterChanged(2, 60.0005f);
    nacisnij(400, 56 + 28 + 5);
    EXPECT_EQ(wywolania(), (Lista{"begin 1", "set 1 45", "end 1", "state poglos_zrodlo=hall"}));
}

TEST_F(Okno, ListaStylow) {
    nacisnij(400, 35);
    EXPECT_EQ(uslugi.wywolania, Lista{"repaint"});
    // While open: the wheel does nothing; motion highlights rows and is not handled.
    EXPECT_FALSE(krec(dolX, dolY, 1));
    EXPECT_FALSE(przesun(400, 56 + 28 * 3 + 1));
    EXPECT_FALSE(przesun(400, 56 + 28 * 3 + 20)); // same row: no repaint
    EXPECT_FALSE(przesun(600, 100));              // outside: −1
    EXPECT_EQ(uslugi.wywolania, (Lista{"repaint", "repaint", "repaint"}));
    // A press on the selector only closes it.
    uslugi.wyczysc();
    EXPECT_TRUE(nacisnij(400, 35));
    EXPECT_EQ(uslugi.wywolania, Lista{"repaint"});
    // Closed: motion over the rows highlights nothing.
    EXPECT_FALSE(przesun(400, 100));
    EXPECT_EQ(uslugi.wywolania, Lista{"repaint"});

    // Just below the last row inside the list's column: closes the list and grabs the Dubler knob there.
    nacisnij(400, 35);
    uslugi.wyczysc();
    EXPECT_TRUE(nacisnij(364, 253));
    EXPECT_EQ(wywolania(), Lista{"begin 14"}); // Dubler "Ilość" at (364, 260)
    // A press elsewhere while open closes the list and acts there too.
    pusc(364, 253);
    nacisnij(400, 35);
    uslugi.wyczysc();
    EXPECT_TRUE(nacisnij(572, 35)); // "Suchy"
    EXPECT_EQ(wywolania(), (Lista{"begin 23", "set 23 1", "end 23"}));
}

TEST_F(Okno, ZrodlaPoglosu) {
    EXPECT_TRUE(nacisnij(751, 343));
    EXPECT_TRUE(nacisnij(698, 343));
    EXPECT_EQ(wywolania(), (Lista{"state poglos_zrodlo=hall", "state poglos_zrodlo=serafa"}));
    EXPECT_FALSE(nacisnij(751, 332)); // strict edge
}

TEST_F(Okno, PlikWybranyPrzyHall) {
    nacisnij(751, 343); // Hall
    uslugi.wyczysc();
    EXPECT_TRUE(nacisnij(817, 343)); // "Wczytaj IR"
    EXPECT_EQ(wywolania(), Lista{"file poglos_wav"});
    // The framework sets the state for the processor, then reports it to the editor.
    edytor->stateChanged("poglos_wav", "/home/ja/Pogłosy/kościół.wav");
    EXPECT_EQ(wywolania(), (Lista{"file poglos_wav", "state poglos_zrodlo=plik"}));
    EXPECT_EQ(okno().dopasowanyStyl(), -1);
    // A later path from the host no longer switches anything.
    uslugi.wyczysc();
    edytor->stateChanged("poglos_zrodlo", "hall");
    edytor->stateChanged("poglos_wav", "/inny.wav");
    EXPECT_TRUE(wywolania().empty());
}

TEST_F(Okno, AnulowanieZostawiaOczekiwanie) {
    uslugi.odpowiedzNaPlik = false;
    nacisnij(817, 343);
    // Cancelled: nothing comes. An empty path does not end the wait; the next real one does, by any route.
    edytor->stateChanged("poglos_wav", "");
    edytor->stateChanged("poglos_wav", nullptr);
    EXPECT_EQ(wywolania(), Lista{"file poglos_wav"});
    edytor->stateChanged("poglos_wav", "C:\\IR\\sala.wav");
    EXPECT_EQ(wywolania(), (Lista{"file poglos_wav", "state poglos_zrodlo=plik"}));

    // A path the host reports with no request pending leaves the source alone.
    otworz();
    edytor->stateChanged("poglos_wav", "/x.wav");
    EXPECT_TRUE(wywolania().empty());
    EXPECT_EQ(uslugi.liczbaOdswiezen(), 1u);
}

TEST(PodpisPliku, CiecieNaGranicyLitery) {
    const std::string a25(25, 'a');
    struct {
        std::string nazwa, podpis;
    } przypadki[] = {
        {std::string(28, 'x'), std::string(28, 'x')},       // 28 bytes: whole
        {std::string(29, 'x'), std::string(26, 'x') + "…"}, // 29: cut
        {std::string(36, 'x'), std::string(26, 'x') + "…"},
        {a25 + "ąbcdef", a25 + "…"}, // byte 26 inside "ą": back one
        {a25 + "…", a25 + "…"},      // exactly 28 with a letter: whole
        {std::string(24, 'a') + "ą" + "bcdef", std::string(24, 'a') + "ą…"}, // "ą" ends at 26: kept
        {std::string(20, 'a') + std::string(8, '\x80') + "zzzz",
         std::string(20, 'a') + std::string(3, '\x80') + "…"},
        {"", ""},
    };
    for (const auto& p : przypadki)
        EXPECT_EQ(podpisPliku(p.nazwa), p.podpis) << p.nazwa;
}

TEST(TekstWartosci, ZaokraglaniePolowyWGore) {
    struct {
        float v;
        const char* t;
    } przypadki[] = {
        {0.0f, "0"},
        {50.0f, "50"},
        {100.0f, "100"},
        {49.5f, "50"},
        {49.49f, "49"},
        {99.5f, "100"},
        {0.49f, "0"},
        {-0.4f, "0"},
        {150.0f, "150"},
        {-3.0f, "-2"},
        {1e20f, "2147483647"},
        {-1e20f, "-2147483648"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
    };
    for (const auto& p : przypadki) {
        char b[16];
        tekstWartosci(p.v, b);
        EXPECT_STREQ(b, p.t) << p.v;
    }
}

} // namespace
