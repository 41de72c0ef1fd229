// The editor's pixels, drawn headless through the renderer's window mode: colours at points the design fixes,
// at the scales 1, 1.25, 1.5 and 2; texts compared between states that must print the same; the glyphs of
// every non-ASCII letter the editor writes; and the same state giving the same PNG bytes.
#include "tools/RenderOkna.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace render;

namespace {

struct Rgb {
    int r, g, b;
};

DGL::PixelBuffer narysuj(std::vector<std::string> argumenty, double skala = 1.0) {
    argumenty.insert(argumenty.begin(), {"--okno", "x.png", "--skala", std::to_string(skala)});
    OpcjeOkna opcje;
    std::string blad;
    EXPECT_TRUE(parsujOpcjeOkna(argumenty, opcje, blad)) << blad;
    DGL::PixelBuffer obraz;
    rysujOkno(opcje, obraz);
    return obraz;
}

// Drawing scale of a frame (the editor fits its 880 design units to the width).
float skalaRysunku(const DGL::PixelBuffer& o) {
    return float(o.width) * 0.0011363636f;
}

// The pixel that holds design point (x, y), and the design y of its centre.
Rgb piksel(const DGL::PixelBuffer& o, float x, float y) {
    const float k = skalaRysunku(o);
    const uint8_t* p = o.pixel(uint32_t(x * k), uint32_t(y * k));
    EXPECT_EQ(p[3], 255) << "opaque frame";
    return {p[0], p[1], p[2]};
}
float srodekWiersza(const DGL::PixelBuffer& o, float y) {
    const float k = skalaRysunku(o);
    return (std::floor(y * k) + 0.5f) / k;
}

// The background gradient at design y.
Rgb tlo(float y) {
    const float t = y / 374.0f;
    return {int(std::lround(92 + (52 - 92) * t)), int(std::lround(52 + (28 - 52) * t)),
            int(std::lround(26 + (14 - 26) * t))};
}
Rgb nalozenie(Rgb spod, Rgb kolor, int alfa) {
    const float a = alfa / 255.0f;
    return {int(std::lround(kolor.r * a + spod.r * (1 - a))),
            int(std::lround(kolor.g * a + spod.g * (1 - a))),
            int(std::lround(kolor.b * a + spod.b * (1 - a)))};
}

::testing::AssertionResult blisko(Rgb jest, Rgb ma, int tolerancja) {
    if (std::abs(jest.r - ma.r) <= tolerancja && std::abs(jest.g - ma.g) <= tolerancja &&
        std::abs(jest.b - ma.b) <= tolerancja)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << jest.r << ", " << jest.g << ", " << jest.b << ") instead of (" << ma.r << ", " << ma.g
           << ", " << ma.b << ") ±" << tolerancja;
}

// Distance in design units from (x, y) to the nearest wood-grain stroke, so that background probes stay clear
// of them.
float odSlojow(float x, float y) {
    float najblizej = 1e9f;
    for (int i = 0; i < 22; ++i) {
        const float c = 24.0f * i;
        const float py[4] = {c + 12, c + 4 + 6 * (i % 3), c + 20 - 8 * (i % 2), c + 10};
        const float px[4] = {0, 264, 528, 880};
        for (int n = 0; n <= 4000; ++n) {
            const float t = n / 4000.0f, u = 1 - t;
            const float w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
            const float bx = w[0] * px[0] + w[1] * px[1] + w[2] * px[2] + w[3] * px[3];
            const float by = w[0] * py[0] + w[1] * py[1] + w[2] * py[2] + w[3] * py[3];
            najblizej = std::min(najblizej, std::hypot(bx - x, by - y));
        }
    }
    return najblizej;
}

// A region of the frame in design units, as bytes, to compare two frames.
std::vector<uint8_t> wycinek(const DGL::PixelBuffer& o, float x0, float y0, float x1, float y1) {
    const float k = skalaRysunku(o);
    std::vector<uint8_t> w;
    for (uint32_t y = uint32_t(y0 * k); y < uint32_t(y1 * k); ++y)
        for (uint32_t x = uint32_t(x0 * k); x < uint32_t(x1 * k); ++x)
            w.insert(w.end(), o.pixel(x, y), o.pixel(x, y) + 4);
    return w;
}

// How many pixels of a region are within 40 of a colour on every channel.
int ileBliskich(const DGL::PixelBuffer& o, float x0, float y0, float x1, float y1, Rgb kolor) {
    const float k = skalaRysunku(o);
    int n = 0;
    for (uint32_t y = uint32_t(y0 * k); y < uint32_t(y1 * k); ++y)
        for (uint32_t x = uint32_t(x0 * k); x < uint32_t(x1 * k); ++x) {
            const uint8_t* p = o.pixel(x, y);
            n += std::abs(p[0] - kolor.r) < 40 && std::abs(p[1] - kolor.g) < 40 &&
                 std::abs(p[2] - kolor.b) < 40;
        }
    return n;
}

constexpr double skale[] = {1.0, 1.25, 1.5, 2.0};
constexpr Rgb cialoPanelu = {28, 16, 8};

TEST(OknoObraz, TloIPanele) {
    for (double s : skale) {
        SCOPED_TRACE(s);
        const DGL::PixelBuffer o = narysuj({}, s);
        // Background near the top and the bottom, in the left margin, between grain strokes.
        for (float y : {3.0f, 360.0f}) {
            ASSERT_GT(odSlojow(5, y), 3.0f);
            EXPECT_TRUE(blisko(piksel(o, 5, y), tlo(srodekWiersza(o, y)), 1)) << y;
        }
        // A panel body (alpha 200/255) over the background: Korektor, below its knobs.
        ASSERT_GT(odSlojow(330, 185), 3.0f);
        EXPECT_TRUE(blisko(piksel(o, 330, 185), nalozenie(tlo(srodekWiersza(o, 185)), cialoPanelu, 200), 1));
    }
}

TEST(OknoObraz, LukiWartosciPrzelacznikiIZrodla) {
    for (double s : skale) {
        SCOPED_TRACE(s);
        const DGL::PixelBuffer o = narysuj({}, s);
        // Value arcs at angle 3.0 (inside the sweep of 30), the track at 5.0 (beyond it).
        auto naLuku = [&](float cx, float cy, float kat) {
            return piksel(o, cx + 21 * std::cos(kat), cy + 21 * std::sin(kat));
        };
        EXPECT_TRUE(blisko(naLuku(69, 128, 3.0f), {216, 180, 106}, 0)) << "active arc";
        EXPECT_TRUE(blisko(naLuku(782, 128, 3.0f), {110, 95, 75}, 0)) << "inactive arc (Ciepło off)";
        EXPECT_TRUE(blisko(naLuku(69, 128, 5.0f), {20, 10, 4}, 0)) << "track";

        // Switch dots: Korektor on (dot right, green pill left), Ciepło off (dot left, dark pill right).
        EXPECT_TRUE(blisko(piksel(o, 324, 89), {243, 234, 214}, 0));
        EXPECT_TRUE(blisko(piksel(o, 298, 89), {120, 190, 110}, 0));
        EXPECT_TRUE(blisko(piksel(o, 820, 89), {243, 234, 214}, 0));
        EXPECT_TRUE(blisko(piksel(o, 846, 89), {60, 45, 35}, 0));

        // Source buttons: "Serafa" selected (alpha 200 over the panel over the background), "Hall" not.
        ASSERT_GT(odSlojow(675, 343), 3.0f);
        const Rgb podPrzyciskiem = nalozenie(tlo(srodekWiersza(o, 343)), cialoPanelu, 200);
        EXPECT_TRUE(blisko(piksel(o, 675, 343), nalozenie(podPrzyciskiem, {216, 180, 106}, 200), 2));
        EXPECT_TRUE(blisko(piksel(o, 732, 343), {60, 45, 35}, 0));

        // The gear's hub.
        EXPECT_TRUE(blisko(piksel(o, 200, 35), {78, 44, 20}, 0));
    }
    // At 0 no value arc shows, even at the start of the sweep; at 100 it covers the whole track.
    for (double s : {1.0, 2.0}) {
        const DGL::PixelBuffer zero = narysuj({"--ustaw", "niskie=0"}, s),
                               sto = narysuj({"--ustaw", "niskie=100"}, s);
        for (float kat : {2.45f, 3.0f, 5.0f, 6.95f}) {
            const float x = 69 + 21 * std::cos(kat), y = 128 + 21 * std::sin(kat);
            EXPECT_TRUE(blisko(piksel(zero, x, y), {20, 10, 4}, 0)) << s << " " << kat;
            EXPECT_TRUE(blisko(piksel(sto, x, y), {216, 180, 106}, 0)) << s << " " << kat;
        }
    }
    // "Hall" chosen: the buttons swap.
    const DGL::PixelBuffer h = narysuj({"--zrodlo", "hall"});
    EXPECT_TRUE(blisko(piksel(h, 675, 343), {60, 45, 35}, 0));
    EXPECT_TRUE(blisko(piksel(h, 732, 343),
                       nalozenie(nalozenie(tlo(343.5f), cialoPanelu, 200), {216, 180, 106}, 200), 2));
}

TEST(OknoObraz, Obrot) {
    const float c = std::cos(3.14159f * 0.3f);  // 0.5878
    const float kropkaY = 218 + (89 - 218) * c; // the Korektor dot, squeezed towards y = 218
    const float tytulY = 218 + (108 - 218) * c; // the about page's title, unfolding from y = 218
    for (double s : skale) {
        SCOPED_TRACE(s);
        const DGL::PixelBuffer a = narysuj({"--obrot", "0.3"}, s);
        EXPECT_TRUE(blisko(piksel(a, 324, kropkaY), {243, 234, 214}, 0));
        ASSERT_GT(odSlojow(324, 72), 3.0f);
        EXPECT_TRUE(blisko(piksel(a, 324, 72), tlo(srodekWiersza(a, 72)), 1)) << "above the squeezed panels";

        const DGL::PixelBuffer b = narysuj({"--obrot", "0.7"}, s);
        EXPECT_FALSE(blisko(piksel(b, 324, kropkaY), {243, 234, 214}, 40)) << "no panels past the half";
        EXPECT_GT(ileBliskich(b, 380, tytulY - 8, 500, tytulY + 8, {240, 222, 180}), 20) << "title";
        EXPECT_TRUE(blisko(piksel(b, 200, 35), {78, 44, 20}, 0)) << "header unsqueezed";

        const DGL::PixelBuffer c1 = narysuj({"--o-programie"}, s);
        EXPECT_GT(ileBliskich(c1, 380, 100, 500, 116, {240, 222, 180}), 20);
        EXPECT_EQ(ileBliskich(c1, 380, tytulY - 3, 500, tytulY + 3, {240, 222, 180}), 0);
    }
}

TEST(OknoObraz, TekstyWartosci) {
    // Korektor "Dół" (parameter "niskie"): the value text under the knob.
    auto tekstPrzy = [](const char* v) {
        const DGL::PixelBuffer o = narysuj({"--ustaw", std::string("niskie=") + v});
        return wycinek(o, 44, 166, 94, 184);
    };
    EXPECT_EQ(tekstPrzy("49.5"), tekstPrzy("50"));
    EXPECT_EQ(tekstPrzy("49.49"), tekstPrzy("49"));
    EXPECT_NE(tekstPrzy("49.49"), tekstPrzy("49.5"));
    EXPECT_EQ(tekstPrzy("99.5"), tekstPrzy("100"));
    EXPECT_NE(tekstPrzy("99.4"), tekstPrzy("100"));
    EXPECT_EQ(tekstPrzy("0.4"), tekstPrzy("0"));
    // And "0" is drawn at all.
    const DGL::PixelBuffer o = narysuj({"--ustaw", "niskie=0"});
    EXPECT_GT(ileBliskich(o, 60, 166, 78, 184, {200, 180, 150}), 3);
}

TEST(OknoObraz, Podpis) {
    const std::string a25(25, 'a');
    auto podpis = [](const std::string& ir) { return wycinek(narysuj({"--ir", ir}), 680, 316, 848, 330); };
    // Cut inside "ą" at byte 26: moved back, so it reads like the 28-byte name shown whole.
    EXPECT_EQ(podpis("/x/" + a25 + "ąbcdef.wav"), podpis("/x/" + a25 + "…"));
    // Invalid UTF-8 still draws a caption.
    const DGL::PixelBuffer o = narysuj({"--ir", "C:\\IR\\\xff\xfe\xc3.wav"});
    EXPECT_GT(ileBliskich(o, 680, 316, 848, 330, {200, 180, 150}), 10);
    // Hall: "Serafa · hall"; Serafa: nothing.
    EXPECT_GT(ileBliskich(narysuj({"--zrodlo", "hall"}), 680, 316, 848, 330, {200, 180, 150}), 10);
    EXPECT_EQ(ileBliskich(narysuj({}), 680, 316, 848, 330, {200, 180, 150}), 0);
}

TEST(OknoObraz, KazdaLiteraMaGlif) {
    // Every non-ASCII character in the editor's texts, drawn alone, differs from the replacement glyph.
    const char* const znaki[] = {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż",
                                 "Ł", "Ś", "Ż", "→", "·", "—", "…", "▴", "▾"};
    auto rysuj = [](const char* t) {
        DGL::NanoVG vg;
        EXPECT_TRUE(vg.loadSharedResources());
        DGL::PixelBuffer b;
        b.resize(48, 48);
        vg.beginFrame(b);
        vg.fontFace(DGL::NANOVG_DEJAVU_SANS_TTF);
        vg.fontSize(32);
        vg.fillColor(DGL::Color(255, 255, 255));
        vg.textAlign(DGL::NanoVG::ALIGN_CENTER | DGL::NanoVG::ALIGN_MIDDLE);
        vg.text(24, 24, t);
        vg.endFrame();
        return b.rgba;
    };
    const std::vector<uint8_t> zastepczy = rysuj("\xEF\xBF\xBD"), pusty = rysuj(" ");
    for (const char* z : znaki) {
        const std::vector<uint8_t> g = rysuj(z);
        EXPECT_NE(g, zastepczy) << z;
        EXPECT_NE(g, pusty) << z;
    }
}

TEST(OknoObraz, TenSamStanTeSameBajty) {
    char wzor[] = "/tmp/tembrio-okno-XXXXXX";
    ASSERT_NE(::mkdtemp(wzor), nullptr);
    const std::string katalog = wzor;
    auto plik = [&](const char* nazwa, std::vector<std::string> stan) {
        const std::string sciezka = katalog + "/" + nazwa;
        stan.insert(stan.begin(), {"--okno", sciezka});
        EXPECT_EQ(uruchomOkno(stan), 0);
        std::ifstream f(sciezka, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(f), {});
    };
    const std::vector<std::string> stan = {"--skala",       "1.5",     "--styl", "Ballada",  "--lista",
                                           "--podswietl",   "2",       "--ir",   "/a/b.wav", "--ustaw",
                                           "glosnosc=12.5", "--obrot", "0.2"};
    const std::vector<char> a = plik("a.png", stan), b = plik("b.png", stan);
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::string(a.begin() + 1, a.begin() + 4), "PNG");
    EXPECT_NE(plik("c.png", {"--skala", "1.5"}), a);
    std::system(("rm -rf '" + katalog + "'").c_str());
}

TEST(OknoObraz, BledneOpcje) {
    const std::vector<std::vector<std::string>> zle = {
        {"--okno"},
        {"--okno", "a.png", "--skala", "0"},
        {"--okno", "a.png", "--skala", "9"},
        {"--okno", "a.png", "--obrot", "1.5"},
        {"--okno", "a.png", "--podswietl", "7"},
        {"--okno", "a.png", "--blok", "64"},
        {"--okno", "a.png", "wejscie.wav"},
        {"--okno", "a.png", "--styl", "Jazz"},
        {"--okno", "a.png", "--ustaw", "nic=1"},
        {"--okno", "a.png", "--skala", "1,5"},
    };
    for (const auto& a : zle) {
        OpcjeOkna o;
        std::string blad;
        EXPECT_FALSE(parsujOpcjeOkna(a, o, blad)) << a.back();
        EXPECT_FALSE(blad.empty());
    }
    // An output that cannot be written: status 1, nothing left behind.
    EXPECT_EQ(uruchomOkno({"--okno", "/nie/ma/takiego/katalogu/a.png"}), 1);
}

} // namespace
