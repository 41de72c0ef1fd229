/*
 * Presents the processor side of a plug-in instance to the host and passes its calls on to a
 * processor part that exists from initialize to terminate. The audio processor and the connection
 * point are separate objects with counts of their own, made when the host first asks for them and
 * owned by the component. Messages from the connection point come back through received and go to
 * the same part. When the component's own count reaches zero it deletes itself, unless the host
 * still holds one of those two objects; then its destruction is deferred.
 */
#include "Vst3Component.hpp"

#include "ConsoleOutput.hpp"
#include "ExceptionGuard.hpp"
#include "host/vst3/lifetime/Vst3DeferredRelease.hpp"
#include "Vst3Module.hpp"

#include <cstring>

namespace DISTRHO {

// The count starts at 1, the creator's reference. The host application may be null.
Vst3Component::Vst3Component(v3::IHostApplication* hostApplication) : hostApplication_(hostApplication) {
    if (hostApplication != nullptr) hostApplication->addRef();
}

// The processor and the connection point refer to this component, the processor to its `vst3`
// member too, so they go before the part. The host application is released last.
Vst3Component::~Vst3Component() {
    delete processor_;
    delete connection_;
    vst3.reset();
    if (hostApplication_ != nullptr) hostApplication_->release();
}

v3::tresult Vst3Component::queryInterface(const v3::TUID iid, void** obj) {
    DISTRHO_SAFE_ASSERT_RETURN(obj != nullptr, v3::kInvalidArgument);
    *obj = nullptr;
    // Making a sub-object can run out of memory. The member then stays null, as does `*obj`, and a
    // later request tries again.
    return guardedCall("queryInterface", v3::kOutOfMemory, [&] { return findInterface(iid, obj); });
}

// The sub-objects are made on their first request.
v3::tresult Vst3Component::findInterface(const v3::TUID iid, void** obj) {
    if (v3::sameIid(iid, v3::iidFUnknown) || v3::sameIid(iid, v3::iidIPluginBase) ||
        v3::sameIid(iid, v3::iidIComponent)) {
        addRef();
        *obj = static_cast<v3::IComponent*>(this);
        return V3_OK;
    }
    // The processor answers for its own interfaces, the context requirements among them.
    if (v3::sameIid(iid, v3::iidIAudioProcessor) || v3::sameIid(iid, v3::iidIProcessContextRequirements)) {
        // The processor takes `vst3` by reference, not the part itself, so the host may ask for it
        // before initialize.
        if (processor_ == nullptr) processor_ = new Vst3AudioProcessor(static_cast<v3::IComponent&>(*this), vst3);
        // The processor counts this reference itself: a new one goes from 0 to 1 while the
        // component's count stays the same.
        return processor_->queryInterface(iid, obj);
    }
    if (v3::sameIid(iid, v3::iidIConnectionPoint)) {
        if (connection_ == nullptr)
            connection_ = new Vst3ConnectionPoint(*this, static_cast<v3::IComponent*>(this));
        // Counted on the connection point, which is why release has to look at its count
        // separately.
        connection_->addRef();
        *obj = static_cast<v3::IConnectionPoint*>(connection_);
        return V3_OK;
    }
    *obj = nullptr;
    return v3::kNoInterface;
}

uint32_t Vst3Component::addRef() {
    return refs_.add();
}

// Returns the references left. At zero the component is deleted or, with a sub-object still in
// use, handed to the deferred list; the host gets 0 in both cases.
uint32_t Vst3Component::release() {
    const int32_t left = refs_.drop();
    // After creation and one successful request for IComponent the count is 2; the first release
    // returns 1 here, the second goes on to the end of the object.
    if (left > 0) return uint32_t(left);
    // Sub-objects still held by the host keep the component until the factory goes (or for ever, when the
    // list of those cannot grow).
    if (processor_ != nullptr && processor_->references() > 0) {
        d_stderr("DPF warning: asked to delete component while audio processor still active (refcount %d)",
                 processor_->references());
        guardedCall("release", [this] { DISTRHO::deferDestruction(this, Vst3DeferredStage::component); });
        return 0;
    }
    if (connection_ != nullptr && connection_->references() > 0) {
        d_stderr("DPF warning: asked to delete component while connection point still active (refcount %d)",
                 connection_->references());
        guardedCall("release", [this] { DISTRHO::deferDestruction(this, Vst3DeferredStage::component); });
        return 0;
    }
    // No member may be touched after this.
    delete this;
    return 0;
}

v3::tresult Vst3Component::initialize(v3::FUnknown* context) {
    // A second initialize without a terminate between them is refused, and the existing part with
    // its state stays.
    if (vst3 != nullptr) {
        d_safe_assert("component->vst3 == nullptr", __FILE__, __LINE__);
        return v3::kInvalidArgument;
    }
    (void)context; // the processor sends no messages: it needs nothing from the host's context
    return guardedCall("initialize", v3::kOutOfMemory, [this] {
        vst3 = std::make_unique<Vst3ProcessorPart>();
        return V3_OK;
    });
}

// Frees the part alone. The sub-objects stay valid for the host, and initialize may make a new
// part afterwards.
v3::tresult Vst3Component::terminate() {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kInvalidArgument);
    vst3.reset();
    return V3_OK;
}

// A message that arrives before initialize or after terminate is refused, as there is no part to
// take it.
v3::tresult Vst3Component::received(Vst3ConnectionPoint&, v3::IMessage* message) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return vst3->notifyFromHostPeer(message); // guarded by the connection point
}

v3::tresult Vst3Component::getControllerClassId(v3::TUID classId) {
    DISTRHO_SAFE_ASSERT_RETURN(classId != nullptr, v3::kInvalidArgument);
    // As a parameter `classId` is a pointer, so the size has to come from the type;
    // sizeof(classId) would give the pointer's size.
    std::memcpy(classId, Vst3Module::controllerClassId(), sizeof(v3::TUID));
    return V3_OK;
}

v3::tresult Vst3Component::setIoMode(v3::IoMode) {
    return v3::kNotImplemented;
}

int32_t Vst3Component::getBusCount(v3::MediaType type, v3::BusDirection dir) {
    // One audio bus in each direction and no event bus. Unlike getBusInfo this needs no part, so
    // it gives the same answer before initialize.
    return type == v3::kAudio && (dir == v3::kInput || dir == v3::kOutput) ? 1 : 0;
}

v3::tresult Vst3Component::getBusInfo(v3::MediaType type, v3::BusDirection dir, int32_t index,
                                      v3::BusInfo& bus) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return vst3->getBusInfo(type, dir, index, bus);
}

v3::tresult Vst3Component::getRoutingInfo(v3::RoutingInfo&, v3::RoutingInfo&) {
    return v3::kNotImplemented;
}

v3::tresult Vst3Component::activateBus(v3::MediaType type, v3::BusDirection dir, int32_t index,
                                       v3::TBool state) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    // The host's flag is a number: any value but 0 means on.
    return vst3->activateBus(type, dir, index, state != 0);
}

v3::tresult Vst3Component::setActive(v3::TBool state) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return guardedCall("setActive", v3::kOutOfMemory, [&] { return vst3->setActive(state != 0); });
}

v3::tresult Vst3Component::setState(v3::IBStream* state) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return guardedCall("setState", v3::kOutOfMemory, [&] { return vst3->setState(state); });
}

v3::tresult Vst3Component::getState(v3::IBStream* state) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return guardedCall("getState", v3::kOutOfMemory, [&] { return vst3->getState(state); });
}

} // namespace DISTRHO
