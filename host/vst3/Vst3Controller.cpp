/*
 * Answers the host's edit-controller calls from a controller part that exists from initialize to
 * terminate, and handles the program change apart from the parameters in the part's table. Two
 * connection points feed the part: one that the host connects with the component, and one that the
 * controller itself connects with the open editor. Both report to this object, which tells them
 * apart by address and passes their peers and messages to the matching side of the part. One
 * editor is connected at a time; the connection is taken down before the part is freed.
 */
#include "Vst3Controller.hpp"

#include "ConsoleOutput.hpp"
#include "ExceptionGuard.hpp"
#include "host/vst3/lifetime/Vst3DeferredRelease.hpp"
#include "host/vst3/parameters/Vst3ProgramList.hpp"
#include "host/vst3/editor/Vst3View.hpp"

#include <cstring>

namespace DISTRHO {

// The count starts at 1, the creator's reference. The factory's host application may be null and
// serves when initialize gets none.
Vst3Controller::Vst3Controller(v3::IHostApplication* hostApplication)
    : hostApplicationFromFactory_(hostApplication) {
    if (hostApplication != nullptr) hostApplication->addRef();
}

// The editor is disconnected first, while the part and both points still exist. The part goes
// before the host applications because it was given one of them as a plain pointer.
Vst3Controller::~Vst3Controller() {
    disconnectEditor();
    delete connection_;
    vst3.reset();
    if (hostApplicationFromInitialize_ != nullptr) hostApplicationFromInitialize_->release();
    if (hostApplicationFromFactory_ != nullptr) hostApplicationFromFactory_->release();
}

v3::tresult Vst3Controller::queryInterface(const v3::TUID iid, void** obj) {
    DISTRHO_SAFE_ASSERT_RETURN(obj != nullptr, v3::kInvalidArgument);
    if (v3::sameIid(iid, v3::iidFUnknown) || v3::sameIid(iid, v3::iidIPluginBase) ||
        v3::sameIid(iid, v3::iidIEditController)) {
        addRef();
        *obj = static_cast<v3::IEditController*>(this);
        return V3_OK;
    }
    if (v3::sameIid(iid, v3::iidIUnitInfo)) {
        // The unit information is a member of the controller, so a reference to the controller is
        // what keeps it alive.
        addRef();
        *obj = static_cast<v3::IUnitInfo*>(&unitInfo_);
        return V3_OK;
    }
    if (v3::sameIid(iid, v3::iidIConnectionPoint)) {
        if (connection_ == nullptr)
            connection_ = guardedCall("queryInterface", static_cast<Vst3ConnectionPoint*>(nullptr), [this] {
                return new Vst3ConnectionPoint(*this, static_cast<v3::IEditController*>(this));
            });
        if (connection_ == nullptr) {
            *obj = nullptr;
            return v3::kOutOfMemory;
        }
        // The connection point has its own count. The host may therefore still hold it after its
        // last reference to the controller is gone, a case that release checks.
        connection_->addRef();
        *obj = static_cast<v3::IConnectionPoint*>(connection_);
        return V3_OK;
    }
    *obj = nullptr;
    return v3::kNoInterface;
}

uint32_t Vst3Controller::addRef() {
    return refs_.add();
}

// Returns the references left. At zero the controller is deleted, or kept on the deferred list
// while the host holds the connection point; both report 0.
uint32_t Vst3Controller::release() {
    const int32_t left = refs_.drop();
    if (left > 0) return uint32_t(left);
    // Deleting now would leave the host with a pointer to a destroyed connection point. With one
    // reference left on it, the warning shows 1.
    if (connection_ != nullptr && connection_->references() > 0) {
        d_stderr("DPF warning: asked to delete controller while component connection point still active "
                 "(refcount %d)",
                 connection_->references());
        guardedCall("release", [this] { DISTRHO::deferDestruction(this, Vst3DeferredStage::controller); });
        return 0;
    }
    // No member may be touched after this.
    delete this;
    return 0;
}

v3::tresult Vst3Controller::initialize(v3::FUnknown* context) {
    // A second initialize without a terminate is refused before the host application is exchanged,
    // so the running part keeps the one it was given.
    if (vst3 != nullptr) {
        d_safe_assert("controller->vst3 == nullptr", __FILE__, __LINE__);
        return v3::kInvalidArgument;
    }
    // The context's host application makes the messages; the factory's when the context has none.
    v3::IHostApplication* hostApplication = nullptr;
    // A successful query hands over a reference, which this object now owns. After a failed one
    // the pointer is set to null, whatever the host left in it.
    if (context == nullptr || context->queryInterface(v3::iidIHostApplication.data(),
                                                      reinterpret_cast<void**>(&hostApplication)) != V3_OK)
        hostApplication = nullptr;
    // terminate keeps this reference, so one from an earlier initialize is released here. The new
    // reference is already held, so a context that gives the same object again cannot lose it in
    // between.
    if (hostApplicationFromInitialize_ != nullptr) hostApplicationFromInitialize_->release();
    hostApplicationFromInitialize_ = hostApplication;
    return guardedCall("initialize", v3::kOutOfMemory, [&] {
        vst3 = std::make_unique<Vst3ControllerPart>(hostApplication != nullptr ? hostApplication
                                                                               : hostApplicationFromFactory_);
        // The host may connect the points before initialize. `connected` ignores a peer while
        // there is no part, so the new part has to fetch it here; without this it would have no
        // way to the component.
        if (connection_ != nullptr) vst3->setConnectionFromCompToCtrl(connection_->peer());
        if (editorConnection_ != nullptr) vst3->setConnectionFromCtrlToView(editorConnection_->peer());
        return V3_OK;
    });
}

// The editor goes first, so that its connection is taken out of the part while the part still
// exists. The host's connection point stays, and a later initialize picks its peer up again.
v3::tresult Vst3Controller::terminate() {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kInvalidArgument);
    disconnectEditor();
    vst3.reset();
    return V3_OK;
}

v3::tresult Vst3Controller::setComponentState(v3::IBStream* state) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return guardedCall("setComponentState", v3::kOutOfMemory, [&] { return vst3->setComponentState(state); });
}

// The controller keeps no chunk of its own.
v3::tresult Vst3Controller::setState(v3::IBStream*) {
    return v3::kNotImplemented;
}
v3::tresult Vst3Controller::getState(v3::IBStream*) {
    return v3::kNotImplemented;
}

// The host's parameters: the table's (the two hidden ones and the plug-in's), then the program change.
int32_t Vst3Controller::getParameterCount() {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, 0);
    // With n parameters in the table the host sees n + 1. Without a part it sees none, not even
    // the program change.
    return int32_t(vst3->table().hostParameterCount()) + 1;
}

v3::tresult Vst3Controller::getParameterInfo(int32_t paramIndex, v3::ParameterInfo& info) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    // The argument is an index, yet it is compared with the program change's id: that number
    // serves as its index too. Other indexes go to the table unchanged.
    if (paramIndex == int32_t(kVst3ProgramParameterId)) {
        vst3ProgramParameterInfo(info);
        return V3_OK;
    }
    return vst3->table().getParameterInfo(paramIndex, info);
}

v3::tresult Vst3Controller::getParamStringByValue(v3::ParamID id, v3::ParamValue valueNormalized,
                                                  v3::String128 string) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    DISTRHO_SAFE_ASSERT_RETURN(string != nullptr, v3::kInvalidArgument);
    // The program change is not in the table, so its text is made here, as in the other calls that
    // take a parameter id.
    if (id == kVst3ProgramParameterId) {
        vst3ProgramText(valueNormalized, string);
        return V3_OK;
    }
    return vst3->table().getParamStringByValue(id, valueNormalized, string);
}

v3::tresult Vst3Controller::getParamValueByString(v3::ParamID id, v3::TChar* string,
                                                  v3::ParamValue& valueNormalized) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    if (id == kVst3ProgramParameterId) {
        DISTRHO_SAFE_ASSERT_RETURN(string != nullptr, v3::kInvalidArgument);
        valueNormalized = vst3ProgramFromText(string);
        return V3_OK;
    }
    // The text conversion in the table runs under the guard, which gives kOutOfMemory when it
    // fails by an exception.
    return guardedCall("getParamValueByString", v3::kOutOfMemory,
                       [&] { return vst3->table().getParamValueByString(id, string, valueNormalized); });
}

// The program change's plain value is the program's number, 0…6.
v3::ParamValue Vst3Controller::normalizedParamToPlain(v3::ParamID id, v3::ParamValue valueNormalized) {
    // A plain value has no room for an error code, so a call without a part gives 0.0. The same
    // holds for the next two methods.
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, 0.0);
    if (id == kVst3ProgramParameterId) return vst3ProgramFromNormalized(valueNormalized);
    return vst3->table().normalizedToPlain(id, valueNormalized);
}

v3::ParamValue Vst3Controller::plainParamToNormalized(v3::ParamID id, v3::ParamValue plainValue) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, 0.0);
    if (id == kVst3ProgramParameterId) return vst3ProgramPlainToNormalized(plainValue);
    return vst3->table().plainToNormalized(id, plainValue);
}

v3::ParamValue Vst3Controller::getParamNormalized(v3::ParamID id) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, 0.0);
    // The part itself keeps the current program; the other values are read from its table.
    if (id == kVst3ProgramParameterId) return vst3->programNormalized();
    return vst3->table().getParamNormalized(id);
}

v3::tresult Vst3Controller::setParamNormalized(v3::ParamID id, v3::ParamValue value) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    // Goes to the part and not straight to the table, so the part sees the program change and the
    // ordinary parameters alike.
    return guardedCall("setParamNormalized", v3::kOutOfMemory,
                       [&] { return vst3->setParamNormalized(id, value); });
}

v3::tresult Vst3Controller::setComponentHandler(v3::IComponentHandler* handler) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return vst3->setComponentHandler(handler);
}

// Gives null without a part, for another view name, or when the view cannot be made or connected.
void* Vst3Controller::createView(v3::FIDString name) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, nullptr);
    if (name == nullptr || std::strcmp(name, "editor") != 0) return nullptr;
    return guardedCall("createView", static_cast<void*>(nullptr), [this] {
        auto view = std::make_unique<Vst3View>(static_cast<Vst3ViewOwner&>(*this));
        // Until the connection stands, the unique_ptr owns the view and destroys it on a failure
        // or an exception.
        if (connectEditor(&view->connectionPoint()) != V3_OK) return static_cast<void*>(nullptr);
        // Ownership passes to the host. The cast to IPlugView comes before the one to void*, since
        // the host reads the untyped pointer as an IPlugView and another base could lie at a
        // different address.
        return static_cast<void*>(static_cast<v3::IPlugView*>(view.release()));
    });
}

// Replaces an existing editor connection, so of two open views the one made last is connected.
v3::tresult Vst3Controller::connectEditor(v3::IConnectionPoint* editorPoint) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    DISTRHO_SAFE_ASSERT_RETURN(editorPoint != nullptr, v3::kInvalidArgument);
    disconnectEditor();
    // The allocation comes before the reference is taken: if it throws, both editor fields are
    // still null from disconnectEditor and nothing needs undoing. The field must be set before
    // connect, because `connected` recognises the editor's point by comparing with it.
    editorConnection_ = new Vst3ConnectionPoint(*this, nullptr);
    editorPoint->addRef();
    editorPoint_ = editorPoint;
    editorConnection_->connect(editorPoint);
    // Each side has to learn its peer, so the connection is made in both directions.
    editorPoint->connect(editorConnection_);
    return V3_OK;
}

void Vst3Controller::disconnectEditor(v3::IConnectionPoint* editorPoint) {
    // A point that is not the connected one is ignored. When view B has replaced view A, a call
    // with A's point leaves B's connection alone; null matches whichever editor is connected.
    if (editorConnection_ == nullptr || (editorPoint != nullptr && editorPoint != editorPoint_)) return;
    // Both sides are told while both points are alive, and only then is the reference dropped and
    // the own point deleted. The fields are cleared last: `disconnecting` compares with
    // editorConnection_, and with that already null it would clear the component's peer instead.
    editorPoint_->disconnect(editorConnection_);
    editorConnection_->disconnect(editorPoint_);
    editorPoint_->release();
    delete editorConnection_;
    editorPoint_ = nullptr;
    editorConnection_ = nullptr;
}

v3::tresult Vst3Controller::received(Vst3ConnectionPoint& at, v3::IMessage* message) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    // The address of the receiving point decides the sender: the editor's point means the editor,
    // the other one the host's side.
    return &at == editorConnection_ ? vst3->notifyFromEditor(message) : vst3->notifyFromHostPeer(message);
}

// Hands a new peer to the side of the part that sends through it. A null peer clears that side.
void Vst3Controller::connected(Vst3ConnectionPoint& at, v3::IConnectionPoint* peer) {
    if (vst3 == nullptr) return; // initialize takes the peers over
    if (&at == editorConnection_)
        vst3->setConnectionFromCtrlToView(peer);
    else
        vst3->setConnectionFromCompToCtrl(peer);
}

void Vst3Controller::disconnecting(Vst3ConnectionPoint& at) {
    // Taking a peer away is the same step with null, so the part no longer sends to a point that
    // is going.
    connected(at, nullptr);
}

} // namespace DISTRHO
