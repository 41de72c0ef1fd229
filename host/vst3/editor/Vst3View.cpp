#include "Vst3View.hpp"

#include "ConsoleOutput.hpp"
#include "ExceptionGuard.hpp"
#include "host/vst3/parameters/Vst3ControllerPart.hpp"
#include "host/vst3/lifetime/Vst3DeferredRelease.hpp"
#include "Vst3RunLoop.hpp"
#include "ui/TembrioOkno.hpp"

#include <cstdlib>
#include <cstring>

namespace DISTRHO {

namespace {

#if defined(_WIN32)
constexpr const char* kPlatformType = v3::kPlatformTypeHWND;
#else
constexpr const char* kPlatformType = v3::kPlatformTypeX11EmbedWindowID;
#endif

uint32_t scaled(uint32_t size, double scale) {
    return uint32_t(double(size) * scale); // truncated to whole pixels
}

} // namespace

// The content-scale face of the view: owned by the view, counted apart so that a host still holding it
// when it drops the view is noticed.
class Vst3View::ScaleSupport final : public v3::IPlugViewContentScaleSupport {
  public:
    explicit ScaleSupport(Vst3View& view) : view_(view) {}

    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override {
        DISTRHO_SAFE_ASSERT_RETURN(obj != nullptr, v3::kInvalidArgument);
        if (v3::sameIid(iid, v3::iidFUnknown) || v3::sameIid(iid, v3::iidIPlugViewContentScaleSupport)) {
            addRef();
            *obj = static_cast<v3::IPlugViewContentScaleSupport*>(this);
            return V3_OK;
        }
        return view_.queryInterface(iid, obj);
    }
    uint32_t V3_API addRef() override { return refs_.add(); }
    uint32_t V3_API release() override { return uint32_t(refs_.drop()); }
    v3::tresult V3_API setContentScaleFactor(float factor) override {
        return view_.setContentScaleFactor(factor);
    }

    int32_t references() const noexcept { return refs_.count(); }

  private:
    Vst3View& view_;
    Vst3RefCount refs_{0};
};

Vst3View::Vst3View(Vst3ViewOwner& controller) : controller_(controller), point_(*this, nullptr) {
    controller_.holdForView();
}

Vst3View::~Vst3View() {
    destroyEditor();
    delete scaleSupport_;
    if (frame_ != nullptr) frame_->release();
    controller_.releaseForView();
}

v3::tresult Vst3View::queryInterface(const v3::TUID iid, void** obj) {
    DISTRHO_SAFE_ASSERT_RETURN(obj != nullptr, v3::kInvalidArgument);
    if (v3::sameIid(iid, v3::iidFUnknown) || v3::sameIid(iid, v3::iidIPlugView)) {
        addRef();
        *obj = static_cast<v3::IPlugView*>(this);
        return V3_OK;
    }
    if (v3::sameIid(iid, v3::iidIPlugViewContentScaleSupport)) {
        if (scaleSupport_ == nullptr) scaleSupport_ = new ScaleSupport(*this);
        return scaleSupport_->queryInterface(iid, obj);
    }
    if (v3::sameIid(iid, v3::iidIConnectionPoint)) return point_.queryInterface(iid, obj);
    *obj = nullptr;
    return v3::kNoInterface;
}

uint32_t Vst3View::addRef() {
    return refs_.add();
}

uint32_t Vst3View::release() {
    const int32_t left = refs_.drop();
    if (left > 0) return uint32_t(left);
    // The editor goes with the host's last reference, and the controller lets go of our point.
    destroyEditor();
    controller_.disconnectEditor(&point_);
    if (point_.references() > 0) {
        d_stderr("DPF warning: asked to delete view while connection point still active (refcount %d)",
                 point_.references());
        deferDestruction();
        return 0;
    }
    if (scaleSupport_ != nullptr && scaleSupport_->references() > 0) {
        d_stderr("DPF warning: asked to delete view while content scale still active (refcount %d)",
                 scaleSupport_->references());
        deferDestruction();
        return 0;
    }
    if (!deferred_) delete this; // else the factory destroys it
    return 0;
}

void Vst3View::deferDestruction() {
    if (deferred_) return; // a host that took the view up again and let it go once more
    deferred_ = true;
    guardedCall("release", [this] { DISTRHO::deferDestruction(this, Vst3DeferredStage::view); }); // else kept for ever
}

v3::tresult Vst3View::isPlatformTypeSupported(v3::FIDString type) {
    return type != nullptr && std::strcmp(type, kPlatformType) == 0 ? V3_OK : v3::kNotImplemented;
}

// An editor that cannot be made (out of memory) leaves nothing behind.
v3::tresult Vst3View::attached(void* parent, v3::FIDString type) {
    const v3::tresult result =
        guardedCall("attached", v3::kOutOfMemory, [&] { return attach(parent, type); });
    if (result == v3::kOutOfMemory) destroyEditor();
    return result;
}

v3::tresult Vst3View::attach(void* parent, v3::FIDString type) {
    if (isPlatformTypeSupported(type) != V3_OK) return v3::kNotImplemented;
    DISTRHO_SAFE_ASSERT_RETURN(editor_ == nullptr, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(parent != nullptr, v3::kInvalidArgument);
    Vst3ControllerPart* const part = controller_.viewPart();
    DISTRHO_SAFE_ASSERT_RETURN(part != nullptr, v3::kNotInitialized);
    const uintptr_t parentHandle = reinterpret_cast<uintptr_t>(parent);

#if defined(_WIN32)
    const double monitorScale = monitorScaleFactor(parentHandle);
#else
    // On Linux the host's frame drives the window through its run loop; without one there is no editor.
    v3::IRunLoop* loop = nullptr;
    if (frame_ == nullptr ||
        frame_->queryInterface(v3::iidIRunLoop.data(), reinterpret_cast<void**>(&loop)) != V3_OK)
        loop = nullptr;
    DISTRHO_SAFE_ASSERT_RETURN(loop != nullptr, v3::kInvalidArgument);
    runLoop_ = std::make_unique<Vst3RunLoop>(loop);
    loop->release(); // the adapter keeps its own reference
    const double monitorScale = 1.0;
#endif

    const double scale = chooseScaleFactor(hostScale_, std::getenv("DPF_SCALE_FACTOR"), monitorScale);
    d_stdout("createNextWindow %u %u %f", scaled(TembrioOkno::szerokoscProjektu, scale),
             scaled(TembrioOkno::wysokoscProjektu, scale), scale);
    editor_ = std::make_unique<UIVst3>(part->hostApplication(), point_, controller_.editorFolders(), scale,
                                       part->cachedValue(kVst3SampleRateParameterId));
    if (!editor_->open(parentHandle, runLoop_.get())) {
        editor_.reset();
        runLoop_.reset();
        return v3::kInternalError;
    }
    return V3_OK;
}

v3::tresult Vst3View::removed() {
    DISTRHO_SAFE_ASSERT_RETURN(editor_ != nullptr, v3::kInvalidArgument);
    destroyEditor();
    return V3_OK;
}

void Vst3View::destroyEditor() {
    // The window and its tick first, then "close"; the editor goes even when that fails.
    if (editor_ != nullptr) guardedCall("removed", [this] { editor_->close(); });
    editor_.reset();
    runLoop_.reset();
}

// Keys and the wheel come through the editor's own window.
v3::tresult Vst3View::onWheel(float) {
    return v3::kResultFalse;
}
v3::tresult Vst3View::onKeyDown(v3::char16, int16_t, int16_t) {
    return v3::kResultFalse;
}
v3::tresult Vst3View::onKeyUp(v3::char16, int16_t, int16_t) {
    return v3::kResultFalse;
}
v3::tresult Vst3View::onFocus(v3::TBool) {
    return v3::kResultFalse;
}

v3::tresult Vst3View::getSize(v3::ViewRect* size) {
    DISTRHO_SAFE_ASSERT_RETURN(size != nullptr, v3::kInvalidArgument);
    uint32_t width, height;
    if (editor_ != nullptr) {
        width = editor_->exporter().getWidth();
        height = editor_->exporter().getHeight();
    } else {
        const double scale = hostScale_ > 0.0 ? hostScale_ : 1.0;
        width = scaled(TembrioOkno::szerokoscProjektu, scale);
        height = scaled(TembrioOkno::wysokoscProjektu, scale);
    }
    *size = v3::ViewRect{0, 0, int32_t(width), int32_t(height)};
    return V3_OK;
}

// The view has one size: whatever the host proposes, the editor keeps it.
v3::tresult Vst3View::onSize(v3::ViewRect* newSize) {
    DISTRHO_SAFE_ASSERT_RETURN(newSize != nullptr, v3::kInvalidArgument);
    return V3_OK;
}

v3::tresult Vst3View::canResize() {
    return v3::kResultFalse;
}

v3::tresult Vst3View::checkSizeConstraint(v3::ViewRect* rect) {
    DISTRHO_SAFE_ASSERT_RETURN(rect != nullptr, v3::kInvalidArgument);
    v3::ViewRect size;
    getSize(&size);
    rect->right = rect->left + size.right;
    rect->bottom = rect->top + size.bottom;
    return V3_OK;
}

v3::tresult Vst3View::setFrame(v3::IPlugFrame* frame) {
    if (frame != nullptr) frame->addRef();
    if (frame_ != nullptr) frame_->release();
    frame_ = frame;
    return V3_OK;
}

// Taken for the next attach; an open editor keeps its scale.
v3::tresult Vst3View::setContentScaleFactor(float factor) {
    hostScale_ = saneScaleFactor(factor);
    return V3_OK;
}

v3::tresult Vst3View::received(Vst3ConnectionPoint&, v3::IMessage* message) {
    DISTRHO_SAFE_ASSERT_RETURN(editor_ != nullptr, v3::kInternalError);
    return editor_->received(message);
}

// The controller's side let go while the editor is open: no more "ready" is awaited, and "close" goes.
void Vst3View::disconnecting(Vst3ConnectionPoint&) {
    if (editor_ != nullptr) editor_->leaveController();
}

} // namespace DISTRHO
