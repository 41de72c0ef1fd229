/*
 * Forwards an editor's requests to the UIServices pointer that its constructor copies from a
 * global, along with scale factor and sample rate. With a null pointer the requests go nowhere,
 * and requestStateFile returns false.
 */
#include "DistrhoUI.hpp"

namespace DISTRHO {

// Handed to the next editor built; set by UIExporter around createUI() (main thread).
UIServices* d_nextUIServices = nullptr;
double d_nextUIScaleFactor = 1.0;
double d_nextUISampleRate = 44100.0;

UI::UI(uint32_t width, uint32_t height)
    : services_(d_nextUIServices), width_(width), height_(height), scaleFactor_(d_nextUIScaleFactor),
      sampleRate_(d_nextUISampleRate) {}

UI::~UI() = default;

void UI::editParameter(uint32_t index, bool started) {
    if (services_ != nullptr) services_->editParameter(index, started);
}
void UI::setParameterValue(uint32_t index, float value) {
    if (services_ != nullptr) services_->setParameterValue(index, value);
}
void UI::setState(const char* key, const char* value) {
    if (services_ != nullptr) services_->setState(key, value);
}
bool UI::requestStateFile(const char* key) {
    return services_ != nullptr && services_->requestStateFile(key);
}
void UI::repaint() {
    if (services_ != nullptr) services_->repaint();
}
void UI::setSize(uint32_t width, uint32_t height) {
    // The size is stored before the services hear of it, so getWidth and getHeight already give
    // the new values during that call.
    width_ = width;
    height_ = height;
    if (services_ != nullptr) services_->setSize(width, height);
}

} // namespace DISTRHO
