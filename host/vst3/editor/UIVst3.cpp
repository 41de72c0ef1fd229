/*
 * Carries the conversation between an open editor and its controller, as messages through the
 * view's connection point. Opening sends "init" and closing sends "close", at most once for each
 * "init". Each "ready" from the controller is noted and answered by one "idle" on a later tick,
 * while parameter and state messages go straight to the editor's hooks. Edits travel the other way
 * at once. Parameter numbers are shifted by the count of internal parameters in both directions.
 */
#include "UIVst3.hpp"

#include "ConsoleOutput.hpp"
#include "host/vst3/state/StateChunkWriter.hpp"
#include "host/vst3/messages/StateMessage.hpp"
#include "host/vst3/messages/Vst3ConnectionPoint.hpp"
#include "host/vst3/messages/Vst3Messages.hpp"
#include "host/vst3/parameters/Vst3ParameterTable.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace DISTRHO {

UIVst3::UIVst3(v3::IHostApplication* hostApplication, Vst3ConnectionPoint& viewPoint,
               std::map<std::string, std::string>& lastFolders, double scaleFactor, double sampleRate)
    : EditorHost(&lastFolders), hostApplication_(hostApplication), viewPoint_(viewPoint),
      sampleRate_(sampleRate) {
    // Runs after the members are set, so a service called while the editor is being built finds
    // the host application and the connection point.
    buildEditor(scaleFactor, sampleRate);
}

UIVst3::~UIVst3() {
    close();
}

bool UIVst3::open(uintptr_t parent, RunLoop* loop) {
    // When no window can be made closeSent_ stays true, so the later close sends nothing for an
    // "init" that never went.
    if (!openWindow(parent, loop)) return false;
    closeSent_ = false;
    sendPlainMessage(hostApplication_, controller(), "init", kTargetController);
    return true;
}

void UIVst3::close() {
    closeWindow();
    leaveController();
}

void UIVst3::leaveController() {
    fReadyForPluginData = false;
    if (closeSent_) return;
    // Set before sending, and even without a controller, so a nested or later call sends no second
    // "close". The view calls this when the controller disconnects, and close calls it again
    // afterwards.
    closeSent_ = true;
    if (controller() != nullptr) sendPlainMessage(hostApplication_, controller(), "close", kTargetController);
}

v3::IConnectionPoint* UIVst3::controller() const {
    // Looked up on each use, as the peer can go while the editor is open.
    return viewPoint_.peer();
}

void UIVst3::ticked() {
    if (!fReadyForPluginData) return;
    // Cleared before "idle" goes: if the controller answers with "ready" during the send, that
    // note must find the flag down, and must not be wiped afterwards.
    fReadyForPluginData = false;
    sendPlainMessage(hostApplication_, controller(), "idle", kTargetController);
}

v3::tresult UIVst3::received(v3::IMessage* message) {
    DISTRHO_THREAD_ASSERT(onEditorThread());
    DISTRHO_SAFE_ASSERT_RETURN(message != nullptr, v3::kInvalidArgument);
    const char* const msgid = message->getMessageID();
    DISTRHO_SAFE_ASSERT_RETURN(msgid != nullptr, v3::kInvalidArgument);
    v3::IAttributeList* const attrs = message->getAttributes();
    DISTRHO_SAFE_ASSERT_RETURN(attrs != nullptr, v3::kInvalidArgument);

    if (std::strcmp(msgid, "ready") == 0) {
        // A second "ready" before the tick has used the first is refused; the first note stands.
        if (fReadyForPluginData) {
            d_safe_assert("! fReadyForPluginData", __FILE__, __LINE__);
            return v3::kInternalError;
        }
        fReadyForPluginData = true;
        return V3_OK;
    }

    if (std::strcmp(msgid, "parameter-set") == 0) {
        int64_t rindex = 0;
        double value = 0.0;
        v3::tresult res = attrs->getInt("rindex", rindex);
        DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
        res = attrs->getFloat("value", value);
        DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
        // Plug-in parameters follow the internal ones: an rindex of kVst3InternalParameterCount +
        // 2 is the editor's parameter 2. Internal parameters other than the sample rate are
        // accepted and ignored.
        if (rindex >= kVst3InternalParameterCount) {
            exporter().parameterChanged(uint32_t(rindex - kVst3InternalParameterCount), float(value));
        } else if (rindex == kVst3SampleRateParameterId) {
            // NaN fails this check too, since comparisons with it are false.
            DISTRHO_SAFE_ASSERT_RETURN(value >= 0.0, v3::kInvalidArgument);
            // An unchanged rate does not reach the editor: 44100 after 44100 differs by 0 and is
            // skipped, 48000 differs by 3900 and is passed on.
            if (std::fabs(value - sampleRate_) >= 2.220446049250313e-16) {
                sampleRate_ = value;
                exporter().sampleRateChanged(value);
            }
        }
        return V3_OK;
    }

    if (std::strcmp(msgid, "state-set") == 0) {
        std::string key, value;
        const v3::tresult res = readStateMessage(attrs, key, value);
        if (res != V3_OK) return res;
        exporter().stateChanged(key.c_str(), value.c_str());
        return V3_OK;
    }

    d_stderr("UIVst3 received unknown msg '%s'", msgid);
    return v3::kNotImplemented;
}

// ---- services: each becomes a message at once, without waiting for "ready" ----

void UIVst3::editParameter(uint32_t index, bool started) {
    // Adds the offset that received takes off, so editor parameter 2 goes out as
    // kVst3InternalParameterCount + 2.
    sendEditMessage(hostApplication_, controller(), kVst3InternalParameterCount + index, started);
}

void UIVst3::setParameterValue(uint32_t index, float value) {
    sendParameterMessage(hostApplication_, controller(), kTargetController,
                         kVst3InternalParameterCount + index, value);
}

void UIVst3::setState(const char* key, const char* value) {
    // A null key is dropped without a message, whereas a null value is sent as an empty string.
    DISTRHO_SAFE_ASSERT_RETURN(key != nullptr, );
    sendStateMessage(hostApplication_, controller(), kTargetController, key, value != nullptr ? value : "");
}

// A path the saved state cannot hold (a Linux file name may have any byte) is refused, so the editor keeps
// showing what the plug-in plays.
bool UIVst3::acceptsStateFile(const char* key, const char* path) {
    return checkStorableState(key, path);
}

} // namespace DISTRHO
