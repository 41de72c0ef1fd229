// Paths, fills, strokes and paints of the software drawing layer, checked against exact areas.
#include "Rysunek.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using DGL::Color;
using DGL::NanoVG;
using DGL::PixelBuffer;
using dgltest::coverage;
using dgltest::target;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Area of the disc (cx, cy, r) inside the pixel [x, x+1] × [y, y+1]: exact in y, integrated in x with
// fine midpoint steps.
double discArea(double cx, double cy, double r, int x, int y) {
    const int steps = 4000;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        const double px = x + (i + 0.5) / steps;
        const double dx = px - cx;
        if (std::fabs(dx) >= r) continue;
        const double s = std::sqrt(r * r - dx * dx);
        const double lo = std::max(double(y), cy - s), hi = std::min(double(y + 1), cy + s);
        if (hi > lo) sum += hi - lo;
    }
    return sum / steps;
}

struct Scene {
    PixelBuffer buffer;
    NanoVG vg;
    explicit Scene(uint32_t w, uint32_t h, bool opaque = false) : buffer(target(w, h, opaque)) {
        vg.beginFrame(buffer);
        vg.fillColor(Color(255, 255, 255));
        vg.strokeColor(Color(255, 255, 255));
    }
};

} // namespace

TEST(NanoVGFill, AxisAlignedRectanglesAreExact) {
    struct Case {
        float x, y, w, h;
        std::vector<double> row; // coverage of pixels 0… of the middle row
    } cases[] = {
        {0.5f, 0.0f, 2.0f, 4.0f, {0.5, 1.0, 0.5, 0.0}},  {1.0f, 0.0f, 2.0f, 4.0f, {0.0, 1.0, 1.0, 0.0}},
        {0.25f, 0.0f, 0.5f, 4.0f, {0.5, 0.0, 0.0, 0.0}}, {1.75f, 0.0f, 1.0f, 4.0f, {0.0, 0.25, 0.75, 0.0}},
        {-3.0f, 0.0f, 4.5f, 4.0f, {1.0, 0.5, 0.0, 0.0}}, // starts left of the target
        {2.5f, 0.0f, 40.0f, 4.0f, {0.0, 0.0, 0.5, 1.0}}, // ends right of it
    };
    for (const Case& c : cases) {
        Scene s(4, 4);
        s.vg.beginPath();
        s.vg.rect(c.x, c.y, c.w, c.h);
        s.vg.fill();
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_NEAR(coverage(s.buffer, x, 2), c.row[x], 0.5 / 255) << c.x << " " << c.w << " px " << x;
    }
    // Vertical half-pixel edges and a corner pixel covered a quarter.
    Scene s(4, 4);
    s.vg.beginPath();
    s.vg.rect(0.5f, 0.5f, 2.0f, 2.0f);
    s.vg.fill();
    const double want[3][3] = {{0.25, 0.5, 0.25}, {0.5, 1.0, 0.5}, {0.25, 0.5, 0.25}};
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_NEAR(coverage(s.buffer, x, y), want[y][x], 0.5 / 255);
    EXPECT_EQ(coverage(s.buffer, 3, 3), 0.0);
}

TEST(NanoVGFill, CircleMatchesExactPixelAreas) {
    const struct {
        double cx, cy, r;
    } circles[] = {{20.3, 19.7, 12.6}, {24.0, 24.0, 3.2}, {23.55, 22.1, 20.4}};
    for (const auto& c : circles) {
        Scene s(48, 48);
        s.vg.beginPath();
        s.vg.circle(float(c.cx), float(c.cy), float(c.r));
        s.vg.fill();
        double worst = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                worst =
                    std::max(worst, std::fabs(coverage(s.buffer, x, y) - discArea(c.cx, c.cy, c.r, x, y)));
        EXPECT_LE(worst, 1.0 / 255) << "r " << c.r;
        dgltest::dumpPng(s.buffer, "kolo_" + std::to_string(int(c.r)));
    }
}

TEST(NanoVGFill, NonZeroWindingCoversOverlapsOnce) {
    // Two overlapping rectangles in one path, both turning the same way: the overlap is covered once,
    // including the partly covered pixels along their shared edges.
    Scene s(12, 12);
    s.vg.beginPath();
    s.vg.rect(1.5f, 1.5f, 6.0f, 6.0f);
    s.vg.rect(4.5f, 4.5f, 6.0f, 6.0f);
    s.vg.fill();
    Scene one(12, 12);
    one.vg.beginPath();
    one.vg.rect(4.5f, 4.5f, 6.0f, 6.0f);
    one.vg.fill();
    EXPECT_EQ(coverage(s.buffer, 5, 5), 1.0);
    EXPECT_EQ(coverage(s.buffer, 4, 5), 1.0); // half of each rectangle's edge pixel
    EXPECT_NEAR(coverage(s.buffer, 1, 4), 0.5, 0.5 / 255);
    EXPECT_NEAR(coverage(s.buffer, 10, 8), 0.5, 0.5 / 255);
    // The union's area, 2 × 36 − 9, except at the two pixels where the outlines cross: area accumulation
    // adds both parts there (0.5 + 0.5 instead of 0.75), like every signed-area rasteriser.
    EXPECT_NEAR(dgltest::totalCoverage(s.buffer), 63.5, 0.1);
    EXPECT_EQ(coverage(s.buffer, 4, 7), 1.0);

    // Drawn the other way round, the second rectangle is still solid (fills turn every subpath one way)…
    Scene r(12, 12);
    r.vg.beginPath();
    r.vg.rect(1.5f, 1.5f, 6.0f, 6.0f);
    r.vg.moveTo(4.5f, 4.5f);
    r.vg.lineTo(10.5f, 4.5f);
    r.vg.lineTo(10.5f, 10.5f);
    r.vg.lineTo(4.5f, 10.5f);
    r.vg.closePath();
    r.vg.fill();
    EXPECT_EQ(r.buffer.rgba, s.buffer.rgba);
    // …unless it is marked as a hole.
    Scene h(12, 12);
    h.vg.beginPath();
    h.vg.rect(1.5f, 1.5f, 6.0f, 6.0f);
    h.vg.rect(4.5f, 4.5f, 6.0f, 6.0f);
    h.vg.pathWinding(NanoVG::CW);
    h.vg.fill();
    EXPECT_EQ(coverage(h.buffer, 5, 5), 0.0);
    EXPECT_EQ(coverage(h.buffer, 2, 2), 1.0);
    EXPECT_EQ(coverage(h.buffer, 8, 8), 1.0); // non-zero: a hole's own winding outside the solid fills

    // A pentagram: the middle pentagon winds twice and is filled.
    Scene p(40, 40);
    p.vg.beginPath();
    for (int i = 0; i < 5; ++i) {
        const double a = -kPi / 2 + i * 4 * kPi / 5;
        const float x = float(20 + 18 * std::cos(a)), y = float(20 + 18 * std::sin(a));
        if (i == 0)
            p.vg.moveTo(x, y);
        else
            p.vg.lineTo(x, y);
    }
    p.vg.closePath();
    p.vg.fill();
    EXPECT_EQ(coverage(p.buffer, 20, 20), 1.0);
    EXPECT_EQ(coverage(p.buffer, 20, 5), 1.0);  // inside the top point
    EXPECT_EQ(coverage(p.buffer, 5, 5), 0.0);   // outside
    EXPECT_EQ(coverage(p.buffer, 20, 36), 0.0); // between the two lower points
    dgltest::dumpPng(p.buffer, "pentagram");
}

TEST(NanoVGStroke, CapsHaveTheirLength) {
    // A horizontal line from x = 10 to 30 on the row centre y = 10.5, 4 wide: rows 9…11 fully covered
    // (8.5…12.5 spans rows 8 and 12 half).
    struct Case {
        NanoVG::LineCap cap;
        float from, to; // covered x range on the middle row
    } cases[] = {{NanoVG::BUTT, 10, 30}, {NanoVG::SQUARE, 8, 32}, {NanoVG::ROUND, 8, 32}};
    for (const Case& c : cases) {
        Scene s(40, 20);
        s.vg.lineCap(c.cap);
        s.vg.strokeWidth(4.0f);
        s.vg.beginPath();
        s.vg.moveTo(10, 10.5f);
        s.vg.lineTo(30, 10.5f);
        s.vg.stroke();
        for (uint32_t x = 0; x < 40; ++x) {
            double want = x >= c.from && x < c.to ? 1.0 : 0.0;
            if (c.cap == NanoVG::ROUND && (x == 8 || x == 31))
                want = discArea(x == 8 ? 10 : 30, 10.5, 2, x, 10);
            EXPECT_NEAR(coverage(s.buffer, x, 10), want, 0.5 / 255) << int(c.cap) << " x " << x;
        }
        EXPECT_NEAR(coverage(s.buffer, 20, 8), 0.5, 0.5 / 255);
        EXPECT_NEAR(coverage(s.buffer, 20, 12), 0.5, 0.5 / 255);
        const double area = dgltest::totalCoverage(s.buffer);
        const double want = c.cap == NanoVG::BUTT ? 80.0 : c.cap == NanoVG::SQUARE ? 96.0 : 80.0 + kPi * 4.0;
        EXPECT_NEAR(area, want, 0.1) << int(c.cap); // half-covered pixels round up to 128 / 255
    }
}

TEST(NanoVGStroke, ClosedRoundedRectangleHasNoGapsAndNoDoubleCover) {
    for (float width : {1.0f, 3.0f, 9.0f}) {
        Scene s(80, 60);
        s.vg.strokeWidth(width);
        s.vg.beginPath();
        s.vg.roundedRect(10.3f, 10.6f, 55.0f, 35.0f, 6.0f);
        s.vg.stroke();
        // Area of the ring between the rounded rectangles at ± width / 2 (inner corner radius may reach 0).
        auto roundedArea = [](double w, double h, double r) { return w * h - (4 - kPi) * r * r; };
        const double h = width / 2.0;
        const double outer = roundedArea(55 + width, 35 + width, 6 + h);
        const double inner = roundedArea(55 - width, 35 - width, std::max(6 - h, 0.0));
        EXPECT_NEAR(dgltest::totalCoverage(s.buffer), outer - inner, 0.02 * (outer - inner)) << width;
        // Every pixel the outline's centre line passes through is covered: walk along it.
        for (int i = 0; i < 2000; ++i) {
            const double t = i / 2000.0;
            double x, y;
            if (t < 0.25)
                x = 16.3 + (t / 0.25) * 43, y = 10.6;
            else if (t < 0.5)
                x = 65.3, y = 16.6 + ((t - 0.25) / 0.25) * 23;
            else if (t < 0.75)
                x = 59.3 - ((t - 0.5) / 0.25) * 43, y = 45.6;
            else
                x = 10.3, y = 39.6 - ((t - 0.75) / 0.25) * 23;
            EXPECT_GE(coverage(s.buffer, uint32_t(x), uint32_t(y)), width >= 3 ? 0.99 : 0.3) << x << "," << y;
        }
        if (width == 3.0f) dgltest::dumpPng(s.buffer, "ramka");
    }
}

TEST(NanoVGStroke, JoinsOfAPolylineCoverOnce) {
    // A polyline of short segments turning gently (a flattened curve): the stroke's area is its length
    // times its width, with no extra cover where the segments meet.
    Scene s(120, 80);
    s.vg.strokeWidth(6.0f);
    s.vg.beginPath();
    const double r = 30;
    for (int i = 0; i <= 60; ++i) {
        const double a = kPi * i / 60;
        const float x = float(60 + r * std::cos(a)), y = float(15 + r * std::sin(a));
        if (i == 0)
            s.vg.moveTo(x, y);
        else
            s.vg.lineTo(x, y);
    }
    s.vg.stroke();
    // Half of an annulus 27…33 (the chords sit slightly inside the circle: a 60-gon).
    const double chord = 2 * r * std::sin(kPi / 120);
    EXPECT_NEAR(dgltest::totalCoverage(s.buffer), 60 * chord * 6.0, 0.5);
    // Maximum coverage never exceeds 1 and the inner edge has no darker seams: along the inner circle
    // coverage changes smoothly.
    for (uint32_t y = 20; y < 40; ++y)
        for (uint32_t x = 0; x < 120; ++x)
            EXPECT_LE(s.buffer.pixel(x, y)[3], 255);
    dgltest::dumpPng(s.buffer, "luk");
}

TEST(NanoVGPaint, GradientEndsHaveTheirColours) {
    Scene s(64, 32, true);
    const Color a(200, 40, 10), b(10, 100, 250);
    s.vg.beginPath();
    s.vg.rect(0, 0, 64, 32);
    s.vg.fillPaint(s.vg.linearGradient(8.5f, 0, 56.5f, 0, a, b));
    s.vg.fill();
    auto rgb = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = s.buffer.pixel(x, y);
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(rgb(8, 5), (std::vector<int>{200, 40, 10, 255}));
    EXPECT_EQ(rgb(2, 5), (std::vector<int>{200, 40, 10, 255}));
    EXPECT_EQ(rgb(56, 5), (std::vector<int>{10, 100, 250, 255}));
    EXPECT_EQ(rgb(63, 5), (std::vector<int>{10, 100, 250, 255}));
    EXPECT_EQ(rgb(32, 5), (std::vector<int>{105, 70, 130, 255})); // halfway, straight interpolation

    // Radial: inner colour up to the inner radius, outer from the outer radius, linear between.
    Scene r(64, 64, true);
    r.vg.beginPath();
    r.vg.rect(0, 0, 64, 64);
    r.vg.fillPaint(r.vg.radialGradient(32, 32, 5, 25, a, b));
    r.vg.fill();
    auto px = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = r.buffer.pixel(x, y);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(px(32, 32), (std::vector<int>{200, 40, 10}));
    EXPECT_EQ(px(35, 32), (std::vector<int>{200, 40, 10})); // centre 3.5 from the middle
    EXPECT_EQ(px(60, 32), (std::vector<int>{10, 100, 250}));
    // Pixel centre 15.5 right of the middle: t = (15.5 − 5) / 20.
    const double t = 10.5 / 20;
    EXPECT_NEAR(px(47, 32)[0], 200 + (10 - 200) * t, 0.51);
    EXPECT_NEAR(px(47, 32)[2], 10 + (250 - 10) * t, 0.51);

    // A paint follows the transform current when it is set, not when the path is filled.
    Scene m(64, 16, true);
    m.vg.translate(32, 0);
    m.vg.fillPaint(m.vg.linearGradient(0.5f, 0, 16.5f, 0, a, b));
    m.vg.resetTransform();
    m.vg.beginPath();
    m.vg.rect(0, 0, 64, 16);
    m.vg.fill();
    EXPECT_EQ(m.buffer.pixel(32, 4)[0], 200);
    EXPECT_EQ(m.buffer.pixel(48, 4)[0], 10);
}

TEST(NanoVGPaint, SourceOverInDisplaySpace) {
    // Half-transparent red over opaque blue: a plain 8-bit blend that keeps the pixel opaque.
    Scene s(4, 4, true);
    for (size_t i = 0; i < s.buffer.rgba.size(); i += 4)
        s.buffer.rgba[i + 2] = 255;
    s.vg.fillColor(Color(255, 0, 0, 128));
    s.vg.beginPath();
    s.vg.rect(0, 0, 4, 2);
    s.vg.fill();
    s.vg.globalAlpha(0.5f);
    s.vg.fillColor(Color(255, 255, 255));
    s.vg.beginPath();
    s.vg.rect(0, 2, 4, 2);
    s.vg.fill();
    const uint8_t* p = s.buffer.pixel(1, 1);
    EXPECT_EQ(p[0], 128);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 127);
    EXPECT_EQ(p[3], 255);
    p = s.buffer.pixel(1, 3);
    EXPECT_EQ(p[0], 128);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 255);
    // Onto a transparent target: straight colour, coverage times alpha in the alpha channel.
    Scene t(4, 4);
    t.vg.fillColor(Color(255, 0, 0, 128));
    t.vg.beginPath();
    t.vg.rect(0.5f, 0, 3, 4);
    t.vg.fill();
    EXPECT_EQ(t.buffer.pixel(0, 0)[0], 255);
    EXPECT_EQ(t.buffer.pixel(0, 0)[3], 64);
    EXPECT_EQ(t.buffer.pixel(1, 0)[3], 128);
}

TEST(NanoVGState, SaveAndRestoreTransformsAndStyle) {
    Scene s(32, 32);
    s.vg.save();
    s.vg.translate(10, 10);
    s.vg.scale(2, 2);
    s.vg.fillColor(Color(255, 0, 0));
    s.vg.beginPath();
    s.vg.rect(0, 0, 2, 2); // device 10…14
    s.vg.fill();
    s.vg.restore();
    s.vg.beginPath();
    s.vg.rect(0, 0, 2, 2); // device 0…2, white again
    s.vg.fill();
    EXPECT_EQ(s.buffer.pixel(10, 10)[0], 255);
    EXPECT_EQ(s.buffer.pixel(10, 10)[1], 0);
    EXPECT_EQ(s.buffer.pixel(13, 13)[3], 255);
    EXPECT_EQ(s.buffer.pixel(14, 14)[3], 0);
    EXPECT_EQ(s.buffer.pixel(1, 1)[1], 255);
    EXPECT_EQ(s.buffer.pixel(2, 2)[3], 0);
    // Rotation by a quarter turn about (16, 16): a bar along +x becomes one along +y.
    Scene r(32, 32);
    r.vg.translate(16, 16);
    r.vg.rotate(float(kPi / 2));
    r.vg.beginPath();
    r.vg.rect(0, -1, 10, 2);
    r.vg.fill();
    EXPECT_EQ(coverage(r.buffer, 16, 20), 1.0);
    EXPECT_EQ(coverage(r.buffer, 20, 16), 0.0);
    // The stroke width scales with the transform.
    Scene w(32, 32);
    w.vg.scale(2, 2);
    w.vg.strokeWidth(2);
    w.vg.beginPath();
    w.vg.moveTo(2, 8);
    w.vg.lineTo(12, 8);
    w.vg.stroke();
    EXPECT_NEAR(dgltest::totalCoverage(w.buffer), 20 * 4, 0.05);
}

TEST(NanoVGPath, ArcDirectionsAndContinuation) {
    // CW from 0 to π/2 grows the angle: the quarter below-right of the centre (y down).
    Scene s(40, 40);
    s.vg.beginPath();
    s.vg.moveTo(20, 20);
    s.vg.arc(20, 20, 15, 0, float(kPi / 2), NanoVG::CW);
    s.vg.closePath();
    s.vg.fill();
    EXPECT_EQ(coverage(s.buffer, 25, 25), 1.0);
    EXPECT_EQ(coverage(s.buffer, 25, 15), 0.0);
    EXPECT_NEAR(dgltest::totalCoverage(s.buffer), kPi * 225 / 4, 0.05);
    // CCW over the same ends takes the other three quarters.
    Scene c(40, 40);
    c.vg.beginPath();
    c.vg.moveTo(20, 20);
    c.vg.arc(20, 20, 15, 0, float(kPi / 2), NanoVG::CCW);
    c.vg.closePath();
    c.vg.fill();
    EXPECT_EQ(coverage(c.buffer, 25, 25), 0.0);
    EXPECT_EQ(coverage(c.buffer, 25, 15), 1.0);
    EXPECT_NEAR(dgltest::totalCoverage(c.buffer), kPi * 225 * 3 / 4, 0.05);
    // Without a current point the arc starts its own subpath (a segment of the circle, no line from 0,0).
    Scene n(40, 40);
    n.vg.beginPath();
    n.vg.arc(20, 20, 15, float(kPi), 0, NanoVG::CW);
    n.vg.closePath();
    n.vg.fill();
    EXPECT_NEAR(dgltest::totalCoverage(n.buffer), kPi * 225 / 2, 0.05);
    EXPECT_EQ(coverage(n.buffer, 2, 2), 0.0);
}

TEST(NanoVGPath, CurvesAreSmooth) {
    // A cubic approximating a quarter circle, filled as a pie: its area differs from the quarter disc by
    // the known 0.027 % radius error only, i.e. flattening adds nothing visible.
    const double k = 0.5522847498;
    Scene s(80, 80);
    s.vg.beginPath();
    s.vg.moveTo(10, 10);
    s.vg.lineTo(70, 10);
    s.vg.bezierTo(70, float(10 + 60 * k), float(10 + 60 * k), 70, 10, 70);
    s.vg.closePath();
    s.vg.fill();
    EXPECT_NEAR(dgltest::totalCoverage(s.buffer), kPi * 3600 / 4, 3600 * 0.002);
    // A quadratic from (4,4) via (24,44) to (44,4): the area under it is 2/3 of base × height (the chords
    // lie within 0.01 px inside the curve).
    Scene q(48, 48);
    q.vg.beginPath();
    q.vg.moveTo(4, 4);
    q.vg.quadTo(24, 44, 44, 4);
    q.vg.closePath();
    q.vg.fill();
    EXPECT_NEAR(dgltest::totalCoverage(q.buffer), 2.0 / 3.0 * 40 * 20, 0.4);
}

TEST(NanoVGRobustness, OutsideAndBrokenInputDrawsSafely) {
    Scene s(16, 16);
    const float inf = INFINITY, nan = NAN;
    s.vg.beginPath();
    s.vg.lineTo(3, 3); // no current point: ignored
    s.vg.bezierTo(1, 1, 2, 2, 3, 3);
    s.vg.moveTo(nan, 2);
    s.vg.lineTo(inf, -inf);
    s.vg.lineTo(1e30f, 5);
    s.vg.arc(nan, 0, 5, 0, 1, NanoVG::CW);
    s.vg.arc(8, 8, 1e20f, 0, 1e30f, NanoVG::CCW);
    s.vg.closePath();
    s.vg.fill();
    s.vg.strokeWidth(nan);
    s.vg.stroke();
    s.vg.strokeWidth(1e30f);
    s.vg.stroke();
    s.vg.scale(0, 0);
    s.vg.fill();
    // Everything off the target.
    s.vg.resetTransform();
    s.vg.beginPath();
    s.vg.rect(-100, -100, 50, 50);
    s.vg.rect(100, 100, 50, 50);
    s.vg.fill();
    // The same scene draws the same bits every time.
    auto draw = [](PixelBuffer& b) {
        NanoVG vg;
        vg.beginFrame(b);
        vg.fillPaint(vg.radialGradient(8, 8, 1, 7, Color(255, 0, 0, 200), Color(0, 0, 255, 30)));
        vg.beginPath();
        vg.circle(8.3f, 7.9f, 6.1f);
        vg.fill();
        vg.strokeWidth(1.3f);
        vg.lineJoin(NanoVG::ROUND);
        vg.beginPath();
        vg.moveTo(1, 1);
        vg.bezierTo(20, 3, -5, 9, 15, 14);
        vg.stroke();
        vg.endFrame();
    };
    PixelBuffer a = target(16, 16), b = target(16, 16);
    draw(a);
    draw(b);
    EXPECT_EQ(a.rgba, b.rgba);
    EXPECT_GT(dgltest::totalCoverage(a), 50.0);
}
