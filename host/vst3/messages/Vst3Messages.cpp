/*
 * Builds messages through the host application and delivers them to a connection point. The public
 * send functions differ in identifier, target and attributes, and all go through the send
 * template, which owns the message from creation to release. Delivery is a direct notify call, so
 * the receiver runs before the send function returns and its result is passed back.
 */
#include "Vst3Messages.hpp"

#include "ConsoleOutput.hpp"
#include "StateMessage.hpp"

#include <cstring>

namespace DISTRHO {

namespace {

// Makes the message, lets `fill` write its attributes after the target, sends it and releases it.
template <class Fill>
v3::tresult send(v3::IHostApplication* host, v3::IConnectionPoint* to, const char* id, int64_t target,
                 Fill fill) {
    DISTRHO_SAFE_ASSERT_RETURN(to != nullptr, v3::kInternalError);
    v3::IMessage* const message = createMessage(host, id);
    if (message == nullptr) {
        d_safe_assert("message != nullptr", __FILE__, __LINE__);
        return v3::kInternalError;
    }
    // This result stands when the message has no attribute list; nothing is sent then, but the
    // message is still released.
    v3::tresult result = v3::kInternalError;
    if (v3::IAttributeList* const attrs = message->getAttributes()) {
        attrs->setInt("__dpf_msg_target__", target);
        fill(attrs);
        result = to->notify(message);
    }
    // Drops the reference that createMessage handed over. A receiver that wants the message after
    // notify returns needs a reference of its own.
    message->release();
    return result;
}

} // namespace

v3::IMessage* createMessage(v3::IHostApplication* hostApplication, const char* id) {
    DISTRHO_SAFE_ASSERT_RETURN(hostApplication != nullptr, nullptr);
    v3::TUID cid, iid;
    // VST3 hosts make a message when both the class and the interface identifier are that of
    // IMessage, hence the same bytes twice.
    std::memcpy(cid, v3::iidIMessage.bytes, sizeof(cid));
    std::memcpy(iid, v3::iidIMessage.bytes, sizeof(iid));
    v3::IMessage* msg = nullptr;
    const v3::tresult res = hostApplication->createInstance(cid, iid, reinterpret_cast<void**>(&msg));
    DISTRHO_SAFE_ASSERT_RETURN(res == V3_TRUE, nullptr);
    DISTRHO_SAFE_ASSERT_RETURN(msg != nullptr, nullptr);
    msg->setMessageID(id);
    return msg;
}

v3::tresult sendPlainMessage(v3::IHostApplication* host, v3::IConnectionPoint* to, const char* id,
                             int64_t target) {
    // A plain message carries the target attribute alone, so there is nothing to fill in.
    return send(host, to, id, target, [](v3::IAttributeList*) {});
}

v3::tresult sendParameterMessage(v3::IHostApplication* host, v3::IConnectionPoint* to, int64_t target,
                                 uint32_t rindex, double value) {
    return send(host, to, "parameter-set", target, [&](v3::IAttributeList* attrs) {
        attrs->setInt("rindex", rindex);
        attrs->setFloat("value", value);
    });
}

v3::tresult sendEditMessage(v3::IHostApplication* host, v3::IConnectionPoint* to, uint32_t rindex,
                            bool started) {
    // The target is fixed because handleParameterMessage in the controller part turns these into
    // beginEdit and endEdit calls on the host's component handler.
    return send(host, to, "parameter-edit", kTargetController, [&](v3::IAttributeList* attrs) {
        attrs->setInt("rindex", rindex);
        attrs->setInt("started", started ? 1 : 0);
    });
}

v3::tresult sendStateMessage(v3::IHostApplication* host, v3::IConnectionPoint* to, int64_t target,
                             const std::string& key, const std::string& value) {
    return send(host, to, "state-set", target,
                [&](v3::IAttributeList* attrs) { writeStateMessage(attrs, key, value); });
}

} // namespace DISTRHO
