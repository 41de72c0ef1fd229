// Stand-in for the platform windows until the X11 and Win32 ones join: a window that shows nothing, never
// ticks and opens no dialog. Main thread only.
#include "PlatformWindow.hpp"

namespace DISTRHO {

namespace {

class PlaceholderWindow final : public PlatformWindow {
  public:
    explicit PlaceholderWindow(uintptr_t parent) : parent_(parent) {}
    void repaint() override {}
    void setSize(uint32_t, uint32_t) override {}
    bool requestFile(const char*, const char*, std::function<void(const char*)>) override { return false; }
    uintptr_t getNativeHandle() const override { return parent_; }

  private:
    uintptr_t parent_;
};

} // namespace

std::unique_ptr<PlatformWindow> PlatformWindow::create(uintptr_t parent, UIExporter&, RunLoop*,
                                                       std::function<void()>) {
    return std::make_unique<PlaceholderWindow>(parent);
}

double monitorScaleFactor(uintptr_t) {
    return 1.0;
}

} // namespace DISTRHO
