// The framework's editor side: what the exporter hands an editor (services, scale factor, sample rate) and
// how it forwards host values, states and events.
#include "UIExporter.hpp"
#include "tests/ui/NagrywajaceUslugi.hpp"
#include "ui/TembrioOkno.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Lista = std::vector<std::string>;

TEST(UIExporter, WspolczynnikSkaliPrzycinany) {
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double podany, uzyty;
    } przypadki[] = {
        {1.0, 1.0},  {1.5, 1.5},          {0.75, 0.75}, {0.0, 1.0},
        {-2.0, 1.0}, {std::nan(""), 1.0}, {inf, 1.0},   {100.0, 8.0},
    };
    for (const auto& p : przypadki) {
        NagrywajaceUslugi u;
        DISTRHO::UIExporter e(u, p.podany, 44100.0);
        EXPECT_EQ(e.getScaleFactor(), p.uzyty) << p.podany;
    }
}

TEST(UIExporter, PrzekazujeWartosciStanyIZdarzenia) {
    NagrywajaceUslugi u;
    DISTRHO::UIExporter e(u, 1.0, 44100.0);
    EXPECT_EQ(e.getUI()->getSampleRate(), 44100.0);
    e.sampleRateChanged(96000.0);
    EXPECT_EQ(e.getUI()->getSampleRate(), 96000.0);

    u.wyczysc();
    e.parameterChanged(3, 12.0f);
    e.stateChanged("poglos_zrodlo", nullptr); // a missing value arrives as ""
    DISTRHO::ScrollEvent s;
    s.pos = {69.0, 128.0};
    s.delta = {0.0, 1.0};
    EXPECT_TRUE(e.scroll(s));
    EXPECT_EQ(u.wywolania, (Lista{"repaint", "repaint", "begin 1", "set 1 32", "end 1", "repaint"}));

    // A frame takes the editor's size.
    DGL::PixelBuffer obraz;
    e.draw(obraz);
    EXPECT_EQ(obraz.width, 880u);
    EXPECT_EQ(obraz.height, 374u);
}

TEST(UIExporter, EdytorBezUslugNiczegoNiePsuje) {
    // Built outside an exporter the editor has no services: its calls go nowhere.
    TembrioOkno okno;
    EXPECT_EQ(okno.getWidth(), 880u);
    okno.setState("poglos_zrodlo", "hall");
    okno.repaint();
    EXPECT_FALSE(okno.requestStateFile("poglos_wav"));
}
