// The framework's side of an editor: builds it through createUI() with the given services, scale factor
// and sample rate, draws frames into a pixel buffer and forwards events and host values to its hooks.
// Every way of showing the editor (the VST3 view's native window, the headless PNG render, the tests)
// drives it through this class only. Main (user-interface) thread only.
#pragma once

#include "DistrhoUI.hpp"

#include <memory>

namespace DISTRHO {

// What an editor gets with no window behind it (a headless render, a benchmark): nothing is shown, no dialog
// opens, edits go nowhere.
class NoWindowUIServices : public UIServices {
  public:
    void editParameter(uint32_t, bool) override {}
    void setParameterValue(uint32_t, float) override {}
    void setState(const char*, const char*) override {}
    bool requestStateFile(const char*) override { return false; }
    void repaint() override {}
    void setSize(uint32_t, uint32_t) override {}
};

class UIExporter {
  public:
    // `scaleFactor` not positive and finite counts as 1; above 8 it counts as 8.
    UIExporter(UIServices& services, double scaleFactor, double sampleRate);
    ~UIExporter();

    uint32_t getWidth() const;
    uint32_t getHeight() const;
    double getScaleFactor() const;

    // Resizes `target` to the editor's size and draws one whole frame into it.
    void draw(DGL::PixelBuffer& target);

    bool mouse(const MouseEvent& ev);
    bool motion(const MotionEvent& ev);
    bool scroll(const ScrollEvent& ev);

    void parameterChanged(uint32_t index, float value);
    void stateChanged(const char* key, const char* value);
    void sampleRateChanged(double newSampleRate);
    void idle();

    UI* getUI() const noexcept { return ui_.get(); }

  private:
    std::unique_ptr<UI> ui_;
};

} // namespace DISTRHO
