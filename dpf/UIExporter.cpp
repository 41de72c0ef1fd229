#include "UIExporter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace DISTRHO {

extern UIServices* d_nextUIServices;
extern double d_nextUIScaleFactor;
extern double d_nextUISampleRate;

double saneScaleFactor(double scale) {
    if (!(scale == scale)) return kMinHostScaleFactor; // NaN
    return std::fmin(std::fmax(scale, kMinHostScaleFactor), kMaxHostScaleFactor);
}

double chooseScaleFactor(double hostScale, const char* environment, double monitorScale) {
    if (hostScale > 0.0) return saneScaleFactor(hostScale);
    if (environment != nullptr) {
        const double fromEnvironment = std::atof(environment);
        return saneScaleFactor(fromEnvironment > 1.0 ? fromEnvironment : 1.0);
    }
    return saneScaleFactor(monitorScale);
}

// The exporter's own guard: anything not a positive finite number counts as 1, and a factor is capped
// where an editor of 880 units would need a frame wider than any screen.
static double usableScaleFactor(double s) {
    if (!(s > 0.0) || !std::isfinite(s)) return 1.0;
    return std::min(s, UIExporter::kMaxExporterScaleFactor);
}

UIExporter::UIExporter(UIServices& services, double scaleFactor, double sampleRate) {
    // The values are this editor's alone: back to the defaults once it is built (or failed to be), so an
    // editor built later outside an exporter does not take them.
    struct Reset {
        ~Reset() {
            d_nextUIServices = nullptr;
            d_nextUIScaleFactor = 1.0;
            d_nextUISampleRate = 44100.0;
        }
    } reset;
    DISTRHO_THREAD_NOTE(thread_.take());
    d_nextUIServices = &services;
    d_nextUIScaleFactor = usableScaleFactor(scaleFactor);
    d_nextUISampleRate = sampleRate;
    ui_.reset(createUI());
}

UIExporter::~UIExporter() = default;

uint32_t UIExporter::getWidth() const {
    DISTRHO_THREAD_ASSERT(thread_.isHeldByCaller());
    return ui_->getWidth();
}
uint32_t UIExporter::getHeight() const {
    DISTRHO_THREAD_ASSERT(thread_.isHeldByCaller());
    return ui_->getHeight();
}
double UIExporter::getScaleFactor() const {
    DISTRHO_THREAD_ASSERT(thread_.isHeldByCaller());
    return ui_->getScaleFactor();
}

void UIExporter::draw(DGL::PixelBuffer& target) {
    DISTRHO_THREAD_ASSERT(thread_.isHeldByCaller());
    if (target.width != ui_->getWidth() || target.height != ui_->getHeight())
        target.resize(ui_->getWidth(), ui_->getHeight());
    ui_->beginFrame(target);
    ui_->onNanoDisplay();
    ui_->endFrame();
}

bool UIExporter::mouse(const MouseEvent& ev) {
    DISTRHO_THREAD_ASSERT(thread_.isHeldByCaller());
    return ui_->onMouse(ev);
}
bool UIExporter::motion(const MotionEvent& ev) {
    DISTRHO_THREAD_ASSERT(thread_.isHeldByCaller());
    return ui_->onMotion(ev);
}
bool UIExporter::scroll(const ScrollEvent& ev) {
    DISTRHO_THREAD_ASSERT(thread_.isHeldByCaller());
    return ui_->onScroll(ev);
}
void UIExporter::parameterChanged(uint32_t index, float value) {
    DISTRHO_THREAD_ASSERT(thread_.isHeldByCaller());
    ui_->parameterChanged(index, value);
}
void UIExporter::stateChanged(const char* key, const char* value) {
    DISTRHO_THREAD_ASSERT(thread_.isHeldByCaller());
    ui_->stateChanged(key, value != nullptr ? value : "");
}
void UIExporter::sampleRateChanged(double newSampleRate) {
    DISTRHO_THREAD_ASSERT(thread_.isHeldByCaller());
    ui_->sampleRate_ = newSampleRate;
    ui_->sampleRateChanged(newSampleRate);
}
void UIExporter::idle() {
    DISTRHO_THREAD_ASSERT(thread_.isHeldByCaller());
    ui_->uiIdle();
}

} // namespace DISTRHO
