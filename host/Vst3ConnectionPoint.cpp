/*
 * Ties one half of the plug-in to the peer the host hands over and passes the peer's messages to
 * the current part. part_ refers to the owner's unique_ptr and not to the object in it, so the
 * point survives a terminate, and notify answers kNotInitialized while there is no part.
 */
#include "Vst3ConnectionPoint.hpp"

#include "ConsoleOutput.hpp"

namespace DISTRHO {

Vst3ConnectionPoint::~Vst3ConnectionPoint() {
    if (peer_ != nullptr) peer_->release();
}

v3::tresult Vst3ConnectionPoint::queryInterface(const v3::TUID iid, void** obj) {
    DISTRHO_SAFE_ASSERT_RETURN(obj != nullptr, v3::kInvalidArgument);
    if (v3::sameIid(iid, v3::iidFUnknown) || v3::sameIid(iid, v3::iidIConnectionPoint)) {
        addRef();
        *obj = static_cast<v3::IConnectionPoint*>(this);
        return V3_OK;
    }
    return owner_.queryInterface(iid, obj);
}

uint32_t Vst3ConnectionPoint::addRef() {
    return uint32_t(++refcounter_);
}

// The owner destroys the point; a count of 0 only means that the host holds it no more.
uint32_t Vst3ConnectionPoint::release() {
    const int32_t left = --refcounter_;
    return left > 0 ? uint32_t(left) : 0;
}

v3::tresult Vst3ConnectionPoint::connect(v3::IConnectionPoint* other) {
    DISTRHO_SAFE_ASSERT_RETURN(other != nullptr, v3::kInvalidArgument);
    // Taken before the old peer is let go, so connecting the same peer again cannot drop its last
    // reference.
    other->addRef();
    if (peer_ != nullptr) peer_->release();
    peer_ = other;
    if (part_ != nullptr) part_->setConnectionFromCompToCtrl(other);
    return V3_OK;
}

v3::tresult Vst3ConnectionPoint::disconnect(v3::IConnectionPoint*) {
    // The part holds a bare pointer, so it is cleared before the reference goes.
    if (part_ != nullptr) part_->setConnectionFromCompToCtrl(nullptr);
    if (peer_ != nullptr) {
        peer_->release();
        peer_ = nullptr;
    }
    return V3_OK;
}

v3::tresult Vst3ConnectionPoint::notify(v3::IMessage* message) {
    Vst3PluginPart* const vst3 = part_.get();
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return vst3->notifyFromHostPeer(message);
}

} // namespace DISTRHO
