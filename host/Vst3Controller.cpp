/*
 * Answers the host's edit controller calls by checking that a part exists and passing them on to
 * it. The part, vst3, lives from initialize to terminate; outside that span the calls that need it
 * fail or return zero. The connection points are separate objects that see the part through a
 * reference to the vst3 member, so they follow it when it is replaced. The point for the host is
 * kept until the destructor, the one for the editor from connectEditor to disconnectEditor.
 */
#include "Vst3Controller.hpp"

#include "ConsoleOutput.hpp"
#include "Vst3Factory.hpp"

namespace DISTRHO {

Vst3Controller::Vst3Controller(v3::IHostApplication* hostApplication)
    : hostApplicationFromFactory_(hostApplication) {
    if (hostApplication != nullptr) hostApplication->addRef();
}

Vst3Controller::~Vst3Controller() {
    disconnectEditor();
    delete connection_;
    // The part keeps a bare pointer to a host application, so it goes before the references to
    // them.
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
    if (v3::sameIid(iid, v3::iidIConnectionPoint)) {
        // Made on first request. The point counts its own references from 0, apart from the
        // controller's.
        if (connection_ == nullptr) connection_ = new Vst3ConnectionPoint(vst3, *this);
        connection_->addRef();
        *obj = static_cast<v3::IConnectionPoint*>(connection_);
        return V3_OK;
    }
    *obj = nullptr;
    return v3::kNoInterface;
}

uint32_t Vst3Controller::addRef() {
    return uint32_t(++refcounter_);
}

uint32_t Vst3Controller::release() {
    const int32_t left = --refcounter_;
    if (left > 0) return uint32_t(left);
    // The point refers to vst3 and to this object, so the controller may not be deleted while the
    // host still holds the point; it is handed to the factory instead.
    if (connection_ != nullptr && connection_->references() > 0) {
        d_stderr("DPF warning: asked to delete controller while component connection point still active "
                 "(refcount %d)",
                 connection_->references());
        Vst3Factory::deferDestruction(this);
        return 0;
    }
    delete this;
    return 0;
}

v3::tresult Vst3Controller::initialize(v3::FUnknown* context) {
    if (vst3 != nullptr) {
        d_safe_assert("controller->vst3 == nullptr", __FILE__, __LINE__);
        return v3::kInvalidArgument;
    }
    vst3 = Vst3PluginPart::build(false, context, hostApplicationFromFactory_, hostApplicationFromInitialize_);
    // The host may have connected the points before initialize, when there was no part to tell;
    // the stored peer is handed over now.
    if (connection_ != nullptr && connection_->peer() != nullptr)
        vst3->setConnectionFromCompToCtrl(connection_->peer());
    return V3_OK;
}

v3::tresult Vst3Controller::terminate() {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kInvalidArgument);
    // Comes before the reset, since the disconnect still clears the view in the part.
    disconnectEditor();
    vst3.reset();
    return V3_OK;
}

v3::tresult Vst3Controller::setComponentState(v3::IBStream* state) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    // The component's chunk goes through the same reader as in the processor, which brings this
    // part's values into line with it.
    return vst3->setState(state);
}

// The controller keeps no chunk of its own.
v3::tresult Vst3Controller::setState(v3::IBStream*) {
    return v3::kNotImplemented;
}
v3::tresult Vst3Controller::getState(v3::IBStream*) {
    return v3::kNotImplemented;
}

int32_t Vst3Controller::getParameterCount() {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, 0);
    return int32_t(vst3->hostParameterCount());
}

v3::tresult Vst3Controller::getParameterInfo(int32_t paramIndex, v3::ParameterInfo& info) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return vst3->getParameterInfo(paramIndex, info);
}

v3::tresult Vst3Controller::getParamStringByValue(v3::ParamID id, v3::ParamValue valueNormalized,
                                                  v3::String128 string) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    DISTRHO_SAFE_ASSERT_RETURN(string != nullptr, v3::kInvalidArgument);
    return vst3->getParamStringByValue(id, valueNormalized, string);
}

v3::tresult Vst3Controller::getParamValueByString(v3::ParamID id, v3::TChar* string,
                                                  v3::ParamValue& valueNormalized) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return vst3->getParamValueByString(id, string, valueNormalized);
}

v3::ParamValue Vst3Controller::normalizedParamToPlain(v3::ParamID id, v3::ParamValue valueNormalized) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, 0.0);
    return vst3->normalizedToPlain(id, valueNormalized);
}

v3::ParamValue Vst3Controller::plainParamToNormalized(v3::ParamID id, v3::ParamValue plainValue) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, 0.0);
    return vst3->plainToNormalized(id, plainValue);
}

v3::ParamValue Vst3Controller::getParamNormalized(v3::ParamID id) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, 0.0);
    return vst3->getParamNormalized(id);
}

v3::tresult Vst3Controller::setParamNormalized(v3::ParamID id, v3::ParamValue value) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return vst3->setParamNormalized(id, value);
}

v3::tresult Vst3Controller::setComponentHandler(v3::IComponentHandler* handler) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return vst3->setComponentHandler(handler);
}

// The editor is not offered yet.
void* Vst3Controller::createView(v3::FIDString) {
    return nullptr;
}

v3::tresult Vst3Controller::connectEditor(v3::IConnectionPoint* editorPoint) {
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    DISTRHO_SAFE_ASSERT_RETURN(editorPoint != nullptr, v3::kInvalidArgument);
    // One editor at a time: an earlier connection is taken down first.
    disconnectEditor();
    editorConnection_ = new Vst3EditorConnection(vst3);
    // This reference is for editorPoint_; the connection takes its own in connect.
    editorPoint->addRef();
    editorPoint_ = editorPoint;
    // Our side first: the editor's point may send "init" as soon as it is connected, and
    // notifyFromEditor refuses messages while the part has no view.
    editorConnection_->connect(editorPoint);
    editorPoint->connect(editorConnection_);
    return V3_OK;
}

void Vst3Controller::disconnectEditor() {
    if (editorConnection_ == nullptr) return;
    // The editor's side lets go while editorConnection_ is still alive, so its release comes last.
    editorPoint_->disconnect(editorConnection_);
    editorConnection_->disconnect(editorPoint_);
    editorPoint_->release();
    editorConnection_->release();
    editorPoint_ = nullptr;
    editorConnection_ = nullptr;
}

} // namespace DISTRHO
