// The editor's side of the exchange while the view is attached: the editor (through UIExporter) in its
// platform window, the services the editor calls turned into messages to the controller, the controller's
// messages turned into editor hooks, the ready note and the 16 ms tick. Threads: main thread only.
#pragma once

#include "UIExporter.hpp"
#include "platform/PlatformWindow.hpp"
#include "host/vst3/sdk/Vst3Interfaces.hpp"

#include <map>
#include <memory>
#include <string>

namespace DISTRHO {

class Vst3ConnectionPoint;

class UIVst3 final : public UIServices {
  public:
    // The platform window for an editor; PlatformWindow::create unless a test installs its own.
    using WindowMaker = std::unique_ptr<PlatformWindow> (*)(uintptr_t parent, UIExporter& ui, RunLoop* loop,
                                                            std::function<void()> tick);
    static void setWindowMaker(WindowMaker maker) noexcept;

    // Builds the editor at `scaleFactor` and `sampleRate`. `viewPoint` is the view's connection point
    // (its peer is the controller's), `lastFolders` the controller's folder per state key; both outlive this.
    UIVst3(v3::IHostApplication* hostApplication, Vst3ConnectionPoint& viewPoint,
           std::map<std::string, std::string>& lastFolders, double scaleFactor, double sampleRate);
    ~UIVst3() override;

    // Makes the window under `parent` (false when there is none), then sends "init".
    bool open(uintptr_t parent, RunLoop* loop);
    // The window and its tick stop, then leaveController.
    void close();
    // The ready note is cleared and "close" is sent (once, while the controller is still connected).
    void leaveController();

    // A message from the controller (through the view's point).
    v3::tresult received(v3::IMessage* message);
    // Every 16 ms: the editor's idle hook, then "idle" when "ready" was noted.
    void tick();

    UIExporter& exporter() noexcept { return exporter_; }
    bool isReadyNoted() const noexcept { return fReadyForPluginData; }

    // UIServices, called by the editor.
    void editParameter(uint32_t index, bool started) override;
    void setParameterValue(uint32_t index, float value) override;
    void setState(const char* key, const char* value) override;
    bool requestStateFile(const char* key) override;
    void repaint() override;
    void setSize(uint32_t width, uint32_t height) override;

  private:
    v3::IConnectionPoint* controller() const;

    v3::IHostApplication* const hostApplication_; // borrowed: the controller holds it
    Vst3ConnectionPoint& viewPoint_;
    std::map<std::string, std::string>& lastFolders_;
    double sampleRate_;
    // Declared before the exporter: the editor may set its size while the exporter builds it, before any
    // window exists. Made by open, destroyed by close (before the editor).
    std::unique_ptr<PlatformWindow> window_;
    UIExporter exporter_;
    bool fReadyForPluginData = false;
    bool closeSent_ = true; // nothing to close until "init" went
};

} // namespace DISTRHO
