// Text under a transform that squeezes one axis (the editor's flip scales y alone, down to 2 %): the glyphs
// follow the whole transform, as paths do, so the ink is squeezed with them.
#include "Rysunek.hpp"

#include <gtest/gtest.h>

namespace {

// Rows holding any ink of an "H" drawn on its baseline at y = 100, with y scaled by `sy` about that line.
int wierszeZTuszem(float sy) {
    DGL::PixelBuffer b = dgltest::target(200, 200);
    DGL::NanoVG vg;
    EXPECT_TRUE(vg.loadSharedResources());
    vg.beginFrame(b);
    vg.translate(0, 100);
    vg.scale(1, sy);
    vg.translate(0, -100);
    vg.fontFace(DGL::NANOVG_DEJAVU_SANS_TTF);
    vg.fontSize(60);
    vg.fillColor(DGL::Color(255, 255, 255));
    vg.text(20, 100, "H");
    vg.endFrame();
    int wiersze = 0;
    for (uint32_t y = 0; y < b.height; ++y) {
        bool tusz = false;
        for (uint32_t x = 0; x < b.width; ++x)
            tusz = tusz || b.pixel(x, y)[3] > 0;
        wiersze += tusz;
    }
    return wiersze;
}

TEST(TekstSciskany, GlifySciskaneJakSciezki) {
    const int pelne = wierszeZTuszem(1.0f);
    ASSERT_GT(pelne, 30);
    EXPECT_LE(wierszeZTuszem(0.1f), pelne / 10 + 2);
}

} // namespace
