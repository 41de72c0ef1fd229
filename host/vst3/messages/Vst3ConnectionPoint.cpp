/*
 * Links this point to one peer, held by a reference, and passes connections, disconnections and
 * messages to the receiver through guardedCall.
 */
#include "Vst3ConnectionPoint.hpp"

#include "ConsoleOutput.hpp"
#include "ExceptionGuard.hpp"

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
    // The owner answers for the rest, so a point can lead back to the object it belongs to.
    if (owner_ != nullptr) return owner_->queryInterface(iid, obj);
    *obj = nullptr;
    return v3::kNoInterface;
}

v3::tresult Vst3ConnectionPoint::connect(v3::IConnectionPoint* other) {
    DISTRHO_SAFE_ASSERT_RETURN(other != nullptr, v3::kInvalidArgument);
    // The new peer is referenced before the old one is released, so connecting the same peer twice
    // cannot drop its last reference in between.
    other->addRef();
    if (peer_ != nullptr) peer_->release();
    peer_ = other;
    return guardedCall("connect", v3::kOutOfMemory, [&] {
        receiver_.connected(*this, other);
        return V3_OK;
    });
}

v3::tresult Vst3ConnectionPoint::disconnect(v3::IConnectionPoint*) {
    if (peer_ == nullptr) return V3_OK;
    guardedCall("disconnect", [this] { receiver_.disconnecting(*this); });
    v3::IConnectionPoint* const peer = peer_;
    // Cleared before the release, so a call that comes back during it finds no peer and cannot
    // release twice.
    peer_ = nullptr;
    peer->release();
    return V3_OK;
}

v3::tresult Vst3ConnectionPoint::notify(v3::IMessage* message) {
    return guardedCall("notify", v3::kOutOfMemory, [&] { return receiver_.received(*this, message); });
}

} // namespace DISTRHO
