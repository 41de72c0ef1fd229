// The VST3 glue of the editor while the view is attached: the editor's edits turned into messages to the
// controller, the controller's messages turned into editor hooks, the ready note and the "idle" message on
// the tick. The editor, its platform window and the services they share come from EditorHost.
// Threads: main thread only.
#pragma once

#include "host/EditorHost.hpp"
#include "host/vst3/sdk/Vst3Interfaces.hpp"

#include <map>
#include <string>

namespace DISTRHO {

class Vst3ConnectionPoint;

class UIVst3 final : public EditorHost {
  public:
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

    bool isReadyNoted() const noexcept { return fReadyForPluginData; }

    // UIServices, the format's share: each becomes a message to the controller.
    void editParameter(uint32_t index, bool started) override;
    void setParameterValue(uint32_t index, float value) override;
    void setState(const char* key, const char* value) override;

  private:
    // After the editor's idle hook: "idle" when "ready" was noted.
    void ticked() override;
    bool acceptsStateFile(const char* key, const char* path) override;
    v3::IConnectionPoint* controller() const;

    v3::IHostApplication* const hostApplication_; // borrowed: the controller holds it
    Vst3ConnectionPoint& viewPoint_;
    double sampleRate_;
    bool fReadyForPluginData = false;
    bool closeSent_ = true; // nothing to close until "init" went
};

} // namespace DISTRHO
