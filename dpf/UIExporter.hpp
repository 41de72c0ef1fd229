// The framework's side of an editor: builds it through createUI() with the given services, scale factor
// and sample rate, draws frames into a pixel buffer and forwards events and host values to its hooks.
// Every way of showing the editor (the VST3 view's native window, the headless PNG render, the tests)
// drives it through this class only. Main (user-interface) thread only: the thread that built it, which
// debug builds check at every call.
#pragma once

#include "DistrhoUI.hpp"
#include "ThreadCheck.hpp"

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

// The editor's scale factor as a plug-in format chooses it: the host's own scale when it gives one
// (positive), else DPF_SCALE_FACTOR when set (the number if above 1, else 1), else the monitor's scale
// (Windows; 1 elsewhere); always brought into 1 … kMaxHostScaleFactor (NaN gives 1). A host may report any
// number: the window stays within these.
constexpr double kMinHostScaleFactor = 1.0;
constexpr double kMaxHostScaleFactor = 4.0;
double chooseScaleFactor(double hostScale, const char* environment, double monitorScale = 1.0);
// One number brought into kMinHostScaleFactor … kMaxHostScaleFactor (NaN gives 1).
double saneScaleFactor(double scale);

class UIExporter {
  public:
    // Any factor the caller chose (a format's, the renderer's --skala, a test's): one not positive and
    // finite counts as 1; above kMaxExporterScaleFactor it counts as that.
    static constexpr double kMaxExporterScaleFactor = 8.0;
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
    ThreadRole thread_; // the thread that built the editor (taken in debug builds only)
    std::unique_ptr<UI> ui_;
};

} // namespace DISTRHO
