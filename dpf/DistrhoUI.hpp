// Editor side of our small plug-in framework: the base class an editor derives from (a drawing context of
// its own, the hooks the framework calls and the services the editor may call) and the event records.
// Every hook and service runs on the host's main (user-interface) thread.
#pragma once

#include "dgl/NanoVG.hpp"

#include <cstdint>

namespace DISTRHO {

// Modifier flags of input events.
constexpr uint32_t kModifierShift = 1u << 0;
constexpr uint32_t kModifierControl = 1u << 1;
constexpr uint32_t kModifierAlt = 1u << 2;
constexpr uint32_t kModifierSuper = 1u << 3;

struct UIPoint {
    double x = 0.0, y = 0.0;
};

// Positions are window pixels; time stamps milliseconds (wrapping 32-bit).
struct BaseEvent {
    uint32_t mod = 0;
    uint32_t time = 0;
};
struct MouseEvent : BaseEvent {
    uint32_t button = 0; // 1 left, 2 middle, 3 right
    bool press = false;
    UIPoint pos;
};
struct MotionEvent : BaseEvent {
    UIPoint pos;
};
struct ScrollEvent : BaseEvent {
    UIPoint pos;
    UIPoint delta; // wheel notches; +y is away from the user
};

// What whoever shows an editor offers it: the VST3 view, a headless render, a test double. The UI's
// services forward here.
class UIServices {
  public:
    virtual ~UIServices() = default;
    virtual void editParameter(uint32_t index, bool started) = 0; // plug-in parameter index
    virtual void setParameterValue(uint32_t index, float value) = 0;
    virtual void setState(const char* key, const char* value) = 0;
    // Opens the file dialog for a state key; the choice comes back as setState + stateChanged.
    virtual bool requestStateFile(const char* key) = 0;
    virtual void repaint() = 0;
    virtual void setSize(uint32_t width, uint32_t height) = 0; // the window follows the editor's size
};

class UIExporter;

class UI : public DGL::NanoVG {
  public:
    // Must be built through UIExporter (which hands over the services and the scale factor).
    UI(uint32_t width, uint32_t height);
    ~UI() override;

    // Services.
    void editParameter(uint32_t index, bool started);
    void setParameterValue(uint32_t index, float value);
    void setState(const char* key, const char* value);
    bool requestStateFile(const char* key);
    void repaint();
    uint32_t getWidth() const noexcept { return width_; }
    uint32_t getHeight() const noexcept { return height_; }
    void setSize(uint32_t width, uint32_t height);
    double getScaleFactor() const noexcept { return scaleFactor_; }
    double getSampleRate() const noexcept { return sampleRate_; }

  protected:
    // Hooks.
    virtual void onNanoDisplay() = 0;
    virtual bool onMouse(const MouseEvent&) { return false; }
    virtual bool onMotion(const MotionEvent&) { return false; }
    virtual bool onScroll(const ScrollEvent&) { return false; }
    virtual void parameterChanged(uint32_t index, float value) = 0;
    virtual void stateChanged(const char* /*key*/, const char* /*value*/) {}
    virtual void sampleRateChanged(double /*newSampleRate*/) {}
    virtual void uiIdle() {}

  private:
    friend class UIExporter;
    UIServices* services_;
    uint32_t width_, height_;
    double scaleFactor_;
    double sampleRate_;

    UI(const UI&) = delete;
    UI& operator=(const UI&) = delete;
};

// Supplied by the plug-in: builds its editor.
UI* createUI();

} // namespace DISTRHO
