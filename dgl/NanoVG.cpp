/*
 * Keeps a stack of drawing states and one current path, and turns fills, strokes and text into
 * pixels of the frame's target. Points are transformed to device pixels as they are added, so a
 * later change of transform does not move them, while stroke width is scaled only when stroke()
 * runs. For fills and strokes the compositor first takes target and paint, then the rasteriser
 * collects the outline and renders its coverage into the compositor. Drawing works only between
 * beginFrame() and endFrame(); outside them fill() and stroke() return at once.
 */
#include "NanoVG.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Compositor.hpp"
#include "Geometry.hpp"
#include "Path.hpp"
#include "Rasterizer.hpp"
#include "Stroker.hpp"
#include "Text.hpp"

namespace DGL {

Color::Color(int r, int g, int b, int a) noexcept
    : red(r / 255.0f), green(g / 255.0f), blue(b / 255.0f), alpha(a / 255.0f) {}
// The type of the last argument picks the constructor: alpha 1 means 1/255 here above, 1.0f means
// opaque.
Color::Color(int r, int g, int b, float a) noexcept
    : red(r / 255.0f), green(g / 255.0f), blue(b / 255.0f), alpha(a) {}

// Clears every pixel to transparent black, even when the size is unchanged. The product starts in
// size_t so that it is not computed in 32 bits.
void PixelBuffer::resize(uint32_t w, uint32_t h) {
    width = w;
    height = h;
    rgba.assign(size_t(w) * h * 4, 0);
}

namespace {

// Includes the base state, so save() can nest 31 deep.
constexpr int kMaxStates = 32;

// Both ends of the gradient get the same colour, so the position within it makes no difference.
Paint colorPaint(const Color& c) {
    Paint p;
    p.innerColor = c;
    p.outerColor = c;
    return p;
}

} // namespace

struct NanoVG::Context {
    // What save() copies and restore() brings back. The path and the target lie outside it and are
    // unaffected by either.
    struct State {
        float xform[6] = {1, 0, 0, 1, 0, 0};
        Paint fill = colorPaint(Color(255, 255, 255, 255));
        Paint stroke = colorPaint(Color(0, 0, 0, 255));
        float strokeWidth = 1.0f;
        float miterLimit = 10.0f;
        LineCap lineCap = BUTT;
        LineCap lineJoin = MITER;
        float alpha = 1.0f;
        TextStyle text;
    };

    std::vector<State> states;
    PixelBuffer* target = nullptr;

    Path path; // the current path, already in device pixels
    // Path calls since beginPath(), counted even when a curve was ignored; arc() reads it.
    size_t commands = 0;

    Rasterizer raster;
    Compositor compositor;
    Stroker stroker;
    Text text;

    Context() {
        // Room for the full depth up front: with the cap in save(), the vector never reallocates
        // and references from state() survive a push.
        states.reserve(kMaxStates);
        states.emplace_back();
    }
    State& state() { return states.back(); }

    Pt device(float x, float y) const { return devicePoint(states.back().xform, x, y); }
    void moveTo(float x, float y) { path.moveTo(device(x, y)); }
    void lineTo(float x, float y) { path.addPoint(device(x, y)); }
    // Callers add the arc's start point first; the order of a0 and a1 gives the direction.
    void ellipseArc(float cx, float cy, float rx, float ry, float a0, float a1) {
        path.addEllipseArc(state().xform, cx, cy, rx, ry, a0, a1);
    }

    void fillPath();
    void strokePath();
};

// beginPath() is what clears the path, so fill() and stroke() can both be called on one path.
void NanoVG::Context::fillPath() {
    if (target == nullptr || path.empty()) return;
    compositor.begin(*target, state().fill, state().alpha);
    raster.begin(int(target->width), int(target->height));
    addFillOutline(path, raster);
    raster.render(compositor);
}

void NanoVG::Context::strokePath() {
    if (target == nullptr || path.empty()) return;
    const State& s = state();
    // The path is already in device pixels, so the width must be too. A width of 2 under scale(3,
    // 1) becomes 2 × (3 + 1) / 2 = 4.
    const float width = s.strokeWidth * averageScale(s.xform);
    // The negated test drops NaN along with zero and negative widths; infinity is caught by the
    // second.
    if (!(width > 1e-4f) || !std::isfinite(width)) return;
    const float h = std::min(width, 2.0f * kCoordinateLimit) * 0.5f;
    compositor.begin(*target, s.stroke, s.alpha);
    raster.begin(int(target->width), int(target->height));
    StrokeStyle style;
    style.halfWidth = h;
    style.miterLimit = s.miterLimit;
    style.cap = s.lineCap;
    style.join = s.lineJoin;
    stroker.stroke(path, style, raster);
    raster.render(compositor);
}

NanoVG::NanoVG() : ctx_(new Context) {}
NanoVG::~NanoVG() = default;

// Only the address is kept, so the buffer must live until endFrame(). The stack shrinks to one
// default state: unbalanced saves do not carry over, and font, size and colours have to be set
// again each frame.
void NanoVG::beginFrame(PixelBuffer& target) {
    ctx_->target = &target;
    ctx_->states.clear();
    ctx_->states.emplace_back();
    beginPath();
}

void NanoVG::endFrame() {
    ctx_->target = nullptr;
    beginPath();
}

// At full depth the call is ignored, so callers must keep their nesting below the cap for saves
// and restores to pair up.
void NanoVG::save() {
    if (ctx_->states.size() >= size_t(kMaxStates)) return;
    ctx_->states.push_back(ctx_->states.back());
}

// The base state is never popped, because state() relies on a non-empty stack.
void NanoVG::restore() {
    if (ctx_->states.size() <= 1) return;
    ctx_->states.pop_back();
}

// Resets the top state only; the saved ones beneath keep their values.
void NanoVG::reset() {
    ctx_->state() = Context::State();
}

void NanoVG::resetTransform() {
    const float id[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(ctx_->state().xform, id, sizeof id);
}

// The new step applies to points before the existing transform: after scale(2, 2), translate(10,
// 0) takes x = 1 to (1 + 10) × 2 = 22. scale() and rotate() compose the same way.
void NanoVG::translate(float x, float y) {
    const float t[6] = {1, 0, 0, 1, x, y};
    transformPremultiply(ctx_->state().xform, t);
}

void NanoVG::scale(float x, float y) {
    const float t[6] = {x, 0, 0, y, 0, 0};
    transformPremultiply(ctx_->state().xform, t);
}

// In radians; a positive angle turns the x axis towards the y axis.
void NanoVG::rotate(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float t[6] = {c, s, -s, c, 0, 0};
    transformPremultiply(ctx_->state().xform, t);
}

void NanoVG::strokeColor(const Color& color) {
    ctx_->state().stroke = colorPaint(color);
}

// The paint is fixed to device pixels with the transform of this moment, so set the transform
// first; later changes do not move the gradient.
void NanoVG::strokePaint(const Paint& paint) {
    Paint& p = ctx_->state().stroke;
    p = paint;
    transformMultiply(p.xform, ctx_->state().xform);
}

void NanoVG::fillColor(const Color& color) {
    ctx_->state().fill = colorPaint(color);
}

// A radial gradient centred on (10, 10) and set under translate(5, 0) is stored with its centre at
// (15, 10).
void NanoVG::fillPaint(const Paint& paint) {
    Paint& p = ctx_->state().fill;
    p = paint;
    transformMultiply(p.xform, ctx_->state().xform);
}

void NanoVG::miterLimit(float limit) {
    ctx_->state().miterLimit = limit;
}
void NanoVG::strokeWidth(float size) {
    ctx_->state().strokeWidth = size;
}
void NanoVG::lineCap(LineCap cap) {
    ctx_->state().lineCap = cap;
}
void NanoVG::lineJoin(LineCap join) {
    ctx_->state().lineJoin = join;
}
void NanoVG::globalAlpha(float alpha) {
    ctx_->state().alpha = alpha;
}

// Built as a huge box of which only one edge is seen. From (0, 0) to (0, 100), the start maps to
// paint y = 100000 and the end to 100100; the edge at 100050 lies midway, and the feather of 100
// spans the two.
Paint NanoVG::linearGradient(float sx, float sy, float ex, float ey, const Color& icol, const Color& ocol) {
    // Paint space: y runs along the gradient, from far before the start; the extent ends halfway along it.
    constexpr float large = 1e5f;
    Paint p;
    float dx = ex - sx, dy = ey - sy;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Nearly coincident points have no usable direction, and dividing by d could give NaN; the y
    // axis stands in.
    if (d > 0.0001f) {
        dx /= d;
        dy /= d;
    } else {
        dx = 0;
        dy = 1;
    }
    // Paint x runs across the gradient and paint y along it, with the origin moved back from the
    // start by `large`.
    const float xform[6] = {dy, -dx, dx, dy, sx - dx * large, sy - dy * large};
    std::memcpy(p.xform, xform, sizeof xform);
    p.extent[0] = large;
    p.extent[1] = large + d * 0.5f;
    p.radius = 0.0f;
    p.feather = std::max(1.0f, d);
    p.innerColor = icol;
    p.outerColor = ocol;
    return p;
}

// The edge of a circle at the mean radius, feathered by the width of the ring: radii 20 and 60
// give radius 40 and feather 40, a ramp from 20 to 60.
Paint NanoVG::radialGradient(float cx, float cy, float inr, float outr, const Color& icol,
                             const Color& ocol) {
    Paint p;
    const float r = (inr + outr) * 0.5f;
    p.xform[4] = cx;
    p.xform[5] = cy;
    p.extent[0] = r;
    p.extent[1] = r;
    p.radius = r;
    p.feather = std::max(1.0f, outr - inr);
    p.innerColor = icol;
    p.outerColor = ocol;
    return p;
}

// Paint space has its origin at the box's centre and extents are half sizes: a 100 × 40 box at
// (10, 10) gets centre (60, 30) and extents 50 and 20.
Paint NanoVG::boxGradient(float x, float y, float w, float h, float r, float f, const Color& icol,
                          const Color& ocol) {
    Paint p;
    p.xform[4] = x + w * 0.5f;
    p.xform[5] = y + h * 0.5f;
    p.extent[0] = w * 0.5f;
    p.extent[1] = h * 0.5f;
    p.radius = r;
    p.feather = std::max(1.0f, f);
    p.innerColor = icol;
    p.outerColor = ocol;
    return p;
}

void NanoVG::beginPath() {
    ctx_->path.clear();
    ctx_->commands = 0;
}

void NanoVG::moveTo(float x, float y) {
    ctx_->moveTo(x, y);
    ++ctx_->commands;
}

void NanoVG::lineTo(float x, float y) {
    ctx_->lineTo(x, y);
    ++ctx_->commands;
}

// The current point is already in device pixels; only the new points go through the transform.
// Without a current point the curve is dropped.
void NanoVG::bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    ++ctx_->commands;
    Path& path = ctx_->path;
    if (!path.hasCurrentPoint()) return;
    path.addCubic(path.currentPoint(), ctx_->device(c1x, c1y), ctx_->device(c2x, c2y), ctx_->device(x, y));
}

void NanoVG::quadTo(float cx, float cy, float x, float y) {
    ++ctx_->commands;
    Path& path = ctx_->path;
    if (!path.hasCurrentPoint()) return;
    const Pt p0 = path.currentPoint(), c = ctx_->device(cx, cy), p3 = ctx_->device(x, y);
    // Raises the quadratic to the same curve as a cubic, each control lying two thirds of the way
    // from an end to c: x values 0, 30, 60 give controls at 20 and 40.
    const Pt p1{p0.x + 2.0f / 3.0f * (c.x - p0.x), p0.y + 2.0f / 3.0f * (c.y - p0.y)};
    const Pt p2{p3.x + 2.0f / 3.0f * (c.x - p3.x), p3.y + 2.0f / 3.0f * (c.y - p3.y)};
    path.addCubic(p0, p1, p2, p3);
}

void NanoVG::arc(float cx, float cy, float r, float a0, float a1, Winding dir) {
    if (!(std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r) && std::isfinite(a0) &&
          std::isfinite(a1)))
        return;
    // The sweep gets the sign that `dir` asks for, and a full turn or more becomes exactly one
    // turn. From 0 to −π/2, CW sweeps 3π/2 and CCW sweeps −π/2.
    float da = a1 - a0;
    if (dir == CW) {
        if (std::fabs(da) >= kPi * 2) {
            da = kPi * 2;
        } else {
            // The sweep is under a full turn here, so one pass is enough.
            while (da < 0.0f)
                da += kPi * 2;
        }
    } else {
        if (std::fabs(da) >= kPi * 2) {
            da = -kPi * 2;
        } else {
            while (da > 0.0f)
                da -= kPi * 2;
        }
    }
    const float sx = cx + r * std::cos(a0), sy = cy + r * std::sin(a0);
    // The arc continues the current subpath with a line to its start, or starts a new one.
    if (ctx_->commands > 0 && !ctx_->path.empty())
        ctx_->lineTo(sx, sy);
    else
        ctx_->moveTo(sx, sy);
    ctx_->ellipseArc(cx, cy, r, r, a0, a0 + da);
    ++ctx_->commands;
}

void NanoVG::closePath() {
    ++ctx_->commands;
    ctx_->path.close();
}

void NanoVG::pathWinding(Winding dir) {
    ++ctx_->commands;
    ctx_->path.setWinding(dir);
}

// Runs along the x side first, then back along x + w; a negative width or height alone reverses
// the direction.
void NanoVG::rect(float x, float y, float w, float h) {
    moveTo(x, y);
    lineTo(x, y + h);
    lineTo(x + w, y + h);
    lineTo(x + w, y);
    closePath();
}

void NanoVG::roundedRect(float x, float y, float w, float h, float r) {
    if (r < 0.1f) {
        rect(x, y, w, h);
        return;
    }
    // Each radius is at most half its side and takes the side's sign, so corners stay inside a box
    // of negative size: w = −40, h = 20, r = 30 give rx = −20, ry = 10.
    const float rx = std::min(r, std::fabs(w) * 0.5f) * (w < 0 ? -1.0f : 1.0f);
    const float ry = std::min(r, std::fabs(h) * 0.5f) * (h < 0 ? -1.0f : 1.0f);
    Context& c = *ctx_;
    moveTo(x, y + ry);
    c.lineTo(x, y + h - ry);
    // Each line ends where the next arc starts: angle π about this centre is (x, y + h − ry). The
    // angles fall through all four corners, following the same order of sides as rect().
    c.ellipseArc(x + rx, y + h - ry, rx, ry, kPi, kPi * 0.5f);
    c.lineTo(x + w - rx, y + h);
    c.ellipseArc(x + w - rx, y + h - ry, rx, ry, kPi * 0.5f, 0.0f);
    c.lineTo(x + w, y + ry);
    c.ellipseArc(x + w - rx, y + ry, rx, ry, 0.0f, -kPi * 0.5f);
    c.lineTo(x + rx, y);
    c.ellipseArc(x + rx, y + ry, rx, ry, -kPi * 0.5f, -kPi);
    closePath();
}

// Starts at the leftmost point, angle π, and makes one full turn with falling angles, as
// roundedRect() does.
void NanoVG::ellipse(float cx, float cy, float rx, float ry) {
    moveTo(cx - rx, cy);
    ctx_->ellipseArc(cx, cy, rx, ry, kPi, -kPi);
    closePath();
}

void NanoVG::circle(float cx, float cy, float r) {
    ellipse(cx, cy, r, r);
}

void NanoVG::fill() {
    ctx_->fillPath();
}
void NanoVG::stroke() {
    ctx_->strokePath();
}

NanoVG::FontId NanoVG::createFontFromMemory(const char* name, const uint8_t* data, uint32_t dataSize,
                                            bool freeData) {
    return ctx_->text.fonts().add(name, data, dataSize, freeData);
}

NanoVG::FontId NanoVG::findFont(const char* name) const {
    return ctx_->text.fonts().find(name);
}

void NanoVG::fontFaceId(FontId font) {
    ctx_->state().text.font = font;
}

// An unknown name stores −1, replacing the previous font.
void NanoVG::fontFace(const char* name) {
    ctx_->state().text.font = ctx_->text.fonts().find(name);
}

void NanoVG::fontSize(float size) {
    ctx_->state().text.size = size;
}

void NanoVG::textAlign(int align) {
    ctx_->state().text.align = align;
}

// Text is painted with the fill paint. Outside a frame draw() gets a null compositor in place of a
// target.
float NanoVG::text(float x, float y, const char* string, const char* end) {
    Context& c = *ctx_;
    const Context::State& s = c.state();
    Compositor* out = nullptr;
    if (c.target != nullptr) {
        c.compositor.begin(*c.target, s.fill, s.alpha);
        out = &c.compositor;
    }
    return c.text.draw(s.text, s.xform, x, y, string, end, out);
}

// Measuring needs no target, so it can be called outside a frame, with the current state's font
// and transform.
float NanoVG::textBounds(float x, float y, const char* string, const char* end, float bounds[4]) {
    const Context::State& s = ctx_->state();
    return ctx_->text.bounds(s.text, s.xform, x, y, string, end, bounds);
}

void NanoVG::textMetrics(float* ascender, float* descender, float* lineh) {
    const Context::State& s = ctx_->state();
    ctx_->text.metrics(s.text, s.xform, ascender, descender, lineh);
}

// Fonts belong to the context's Text, which beginFrame() leaves alone, so they need not be loaded
// again for each frame.
bool NanoVG::loadSharedResources() {
    return ctx_->text.loadBuiltInFont();
}

} // namespace DGL
