/*
 * Carries messages between the controller's part and the editor's point: connect stores the point
 * and gives it to the part for sending, and notify hands the editor's messages to
 * notifyFromEditor. The creator owns the first reference, and the last release deletes the object.
 */
#include "Vst3EditorConnection.hpp"

#include "ConsoleOutput.hpp"

namespace DISTRHO {

Vst3EditorConnection::~Vst3EditorConnection() {
    if (view_ != nullptr) view_->release();
}

v3::tresult Vst3EditorConnection::queryInterface(const v3::TUID iid, void** obj) {
    DISTRHO_SAFE_ASSERT_RETURN(obj != nullptr, v3::kInvalidArgument);
    if (v3::sameIid(iid, v3::iidFUnknown) || v3::sameIid(iid, v3::iidIConnectionPoint)) {
        addRef();
        *obj = static_cast<v3::IConnectionPoint*>(this);
        return V3_OK;
    }
    *obj = nullptr;
    return v3::kNoInterface;
}

uint32_t Vst3EditorConnection::addRef() {
    return uint32_t(++refcounter_);
}

uint32_t Vst3EditorConnection::release() {
    const int32_t left = --refcounter_;
    if (left > 0) return uint32_t(left);
    delete this;
    return 0;
}

v3::tresult Vst3EditorConnection::connect(v3::IConnectionPoint* other) {
    DISTRHO_SAFE_ASSERT_RETURN(other != nullptr, v3::kInvalidArgument);
    // New before old, so that the same point passed twice stays alive.
    other->addRef();
    if (view_ != nullptr) view_->release();
    view_ = other;
    if (part_ != nullptr) part_->setConnectionFromCtrlToView(other);
    return V3_OK;
}

v3::tresult Vst3EditorConnection::disconnect(v3::IConnectionPoint*) {
    // Clearing the part's pointer also marks the editor as closed, before the view is released.
    if (part_ != nullptr) part_->setConnectionFromCtrlToView(nullptr);
    if (view_ != nullptr) {
        view_->release();
        view_ = nullptr;
    }
    return V3_OK;
}

v3::tresult Vst3EditorConnection::notify(v3::IMessage* message) {
    Vst3PluginPart* const vst3 = part_.get();
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return vst3->notifyFromEditor(message);
}

} // namespace DISTRHO
