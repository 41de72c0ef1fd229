// Placeholder: the calls exist and draw nothing yet.
#include "NanoVG.hpp"

namespace DGL {

Color::Color(int r, int g, int b, int a) noexcept
    : red(r / 255.0f), green(g / 255.0f), blue(b / 255.0f), alpha(a / 255.0f) {}
Color::Color(int r, int g, int b, float a) noexcept : red(r / 255.0f), green(g / 255.0f), blue(b / 255.0f), alpha(a) {}

void PixelBuffer::resize(uint32_t w, uint32_t h) {
    width = w;
    height = h;
    rgba.assign(size_t(w) * h * 4, 0);
}

struct NanoVG::Context {};

NanoVG::NanoVG() : ctx_(new Context) {}
NanoVG::~NanoVG() = default;
void NanoVG::beginFrame(PixelBuffer&) {}
void NanoVG::endFrame() {}
void NanoVG::save() {}
void NanoVG::restore() {}
void NanoVG::reset() {}
void NanoVG::resetTransform() {}
void NanoVG::translate(float, float) {}
void NanoVG::scale(float, float) {}
void NanoVG::rotate(float) {}
void NanoVG::strokeColor(const Color&) {}
void NanoVG::strokePaint(const Paint&) {}
void NanoVG::fillColor(const Color&) {}
void NanoVG::fillPaint(const Paint&) {}
void NanoVG::miterLimit(float) {}
void NanoVG::strokeWidth(float) {}
void NanoVG::lineCap(LineCap) {}
void NanoVG::lineJoin(LineCap) {}
void NanoVG::globalAlpha(float) {}
Paint NanoVG::linearGradient(float, float, float, float, const Color&, const Color&) { return {}; }
Paint NanoVG::radialGradient(float, float, float, float, const Color&, const Color&) { return {}; }
Paint NanoVG::boxGradient(float, float, float, float, float, float, const Color&, const Color&) { return {}; }
void NanoVG::beginPath() {}
void NanoVG::moveTo(float, float) {}
void NanoVG::lineTo(float, float) {}
void NanoVG::bezierTo(float, float, float, float, float, float) {}
void NanoVG::quadTo(float, float, float, float) {}
void NanoVG::arc(float, float, float, float, float, Winding) {}
void NanoVG::closePath() {}
void NanoVG::pathWinding(Winding) {}
void NanoVG::rect(float, float, float, float) {}
void NanoVG::roundedRect(float, float, float, float, float) {}
void NanoVG::ellipse(float, float, float, float) {}
void NanoVG::circle(float, float, float) {}
void NanoVG::fill() {}
void NanoVG::stroke() {}
NanoVG::FontId NanoVG::createFontFromMemory(const char*, const uint8_t*, uint32_t, bool) { return -1; }
NanoVG::FontId NanoVG::findFont(const char*) const { return -1; }
void NanoVG::fontFaceId(FontId) {}
void NanoVG::fontFace(const char*) {}
void NanoVG::fontSize(float) {}
void NanoVG::textAlign(int) {}
float NanoVG::text(float x, float, const char*, const char*) { return x; }
float NanoVG::textBounds(float, float, const char*, const char*, float*) { return 0.0f; }
void NanoVG::textMetrics(float*, float*, float*) {}
bool NanoVG::loadSharedResources() { return false; }

} // namespace DGL
