// The editor view that the controller makes for the host: its size, platform types and scale factor, its
// own connection point (connected with the controller's point towards the editor) and, while attached to
// the host's window, the editor itself (UIVst3). Threads: main thread; reference counting on any thread.
#pragma once

#include "UIVst3.hpp"
#include "Vst3ViewOwner.hpp"
#include "host/vst3/messages/Vst3ConnectionPoint.hpp"
#include "host/vst3/lifetime/Vst3RefCount.hpp"
#include "host/vst3/sdk/Vst3PlugView.hpp"

#include <map>
#include <memory>
#include <string>

namespace DISTRHO {

class Vst3RunLoop;

class Vst3View final : public v3::IPlugView, private Vst3ConnectionPoint::Receiver {
  public:
    // Main thread (createView). Keeps the controller with a reference while the view lives.
    explicit Vst3View(Vst3ViewOwner& controller);
    // Main thread: by the last release, or by the factory when the view's destruction was put off.
    ~Vst3View();

    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override;
    uint32_t V3_API addRef() override;
    uint32_t V3_API release() override;
    v3::tresult V3_API isPlatformTypeSupported(v3::FIDString type) override;
    v3::tresult V3_API attached(void* parent, v3::FIDString type) override;
    v3::tresult V3_API removed() override;
    v3::tresult V3_API onWheel(float distance) override;
    v3::tresult V3_API onKeyDown(v3::char16 key, int16_t keyCode, int16_t modifiers) override;
    v3::tresult V3_API onKeyUp(v3::char16 key, int16_t keyCode, int16_t modifiers) override;
    v3::tresult V3_API getSize(v3::ViewRect* size) override;
    v3::tresult V3_API onSize(v3::ViewRect* newSize) override;
    v3::tresult V3_API onFocus(v3::TBool state) override;
    v3::tresult V3_API setFrame(v3::IPlugFrame* frame) override;
    v3::tresult V3_API canResize() override;
    v3::tresult V3_API checkSizeConstraint(v3::ViewRect* rect) override;

    // The content-scale face (IPlugViewContentScaleSupport); main thread.
    v3::tresult setContentScaleFactor(float factor);

    Vst3ConnectionPoint& connectionPoint() noexcept { return point_; }
    // The open editor, or null when not attached.
    UIVst3* editor() const noexcept { return editor_.get(); }

  private:
    class ScaleSupport;

    v3::tresult received(Vst3ConnectionPoint& at, v3::IMessage* message) override;
    void disconnecting(Vst3ConnectionPoint& at) override;
    v3::tresult attach(void* parent, v3::FIDString type);
    void destroyEditor();
    void deferDestruction();

    Vst3RefCount refs_{1};
    Vst3ViewOwner& controller_; // referenced from construction to destruction
    Vst3ConnectionPoint point_;
    ScaleSupport* scaleSupport_ = nullptr; // made on the first request, destroyed with the view
    v3::IPlugFrame* frame_ = nullptr;      // referenced from setFrame until the next one or the view's end
    double hostScale_ = 0.0;               // 0: the host has set none
    bool deferred_ = false;                // handed to the factory for destruction
    // While attached: the editor, and on Linux the frame's run loop that drives its window; made by attached,
    // freed by removed or the view's end (main thread).
    std::unique_ptr<Vst3RunLoop> runLoop_;
    std::unique_ptr<UIVst3> editor_;
};

} // namespace DISTRHO
