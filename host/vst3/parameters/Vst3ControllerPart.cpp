/*
 * Keeps the host, the parameter table and an open editor in step. Host changes go into the table
 * and mark the parameter in fEditorMarks; the editor's "idle" message collects the marked values,
 * while states are sent at once. Editor changes take the other way, through notifyFromEditor into
 * the table and on to the component handler or the processor's connection. An editor has to send
 * "init" before its other messages are accepted, and "close" or a null view ends the exchange.
 */
#include "Vst3ControllerPart.hpp"

#include "ConsoleOutput.hpp"
#include "host/vst3/messages/StateMessage.hpp"
#include "host/vst3/messages/Vst3Messages.hpp"
#include "Vst3ProgramList.hpp"

#include <cmath>
#include <cstring>

namespace DISTRHO {

// One mark for each host parameter, indexed by rindex with the internal ones included. The count
// comes from fTable, so fTable has to be declared before fEditorMarks in the class.
Vst3ControllerPart::Vst3ControllerPart(v3::IHostApplication* hostApplication)
    : fHostApplication(hostApplication), fEditorMarks(fTable.hostParameterCount(), false) {}

Vst3ControllerPart::~Vst3ControllerPart() {
    if (fComponentHandler != nullptr) fComponentHandler->release();
}

// ---------------------------------------------------------------------------------------------------------
// Host calls

v3::tresult Vst3ControllerPart::setComponentState(v3::IBStream* stream) {
    const v3::tresult result = fTable.readChunk(stream, *this);
    // If reading fails part-way, marks set by chunkParameterRead stay and their values go out at
    // the next "idle".
    if (result != V3_OK || !fConnectedToUI) return result;
    // The open editor follows every value of the chunk at once.
    for (uint32_t i = 0; i < fTable.parameterCount(); ++i) {
        if (plugin().isParameterOutputOrTrigger(i)) continue;
        const uint32_t rindex = kVst3InternalParameterCount + i;
        // The value is sent right below, so the mark is taken back to avoid sending it again at
        // the next "idle". Output and trigger parameters were skipped above and keep theirs.
        fEditorMarks[rindex] = false;
        sendParameterToEditor(rindex);
    }
    return V3_OK;
}

void Vst3ControllerPart::chunkParameterRead(uint32_t rindex) {
    if (fConnectedToUI) fEditorMarks[rindex] = true;
}

void Vst3ControllerPart::chunkStateRead(const std::string& key, const std::string& value) {
    if (fConnectedToUI)
        sendStateMessage(fHostApplication, fConnectionFromCtrlToView, kTargetEditor, key, value);
}

v3::tresult Vst3ControllerPart::setParamNormalized(uint32_t rindex, double normalized) {
    // NaN fails both comparisons and is refused here too.
    DISTRHO_SAFE_ASSERT_RETURN(normalized >= 0.0 && normalized <= 1.0, v3::kInvalidArgument);
    if (rindex == kVst3BufferSizeParameterId) {
        const double plain = fTable.normalizedToPlain(rindex, normalized);
        fTable.setCachedValue(kVst3BufferSizeParameterId, float(plain));
        plugin().setBufferSize(uint32_t(plain), true);
        return V3_OK;
    }
    if (rindex == kVst3SampleRateParameterId) {
        const double plain = fTable.normalizedToPlain(rindex, normalized);
        // Compared before the cache is overwritten, and as floats because the cache holds floats.
        // An unchanged rate sets no mark.
        if (fTable.cachedValue(kVst3SampleRateParameterId) != float(plain))
            fEditorMarks[kVst3SampleRateParameterId] = true;
        fTable.setCachedValue(kVst3SampleRateParameterId, float(plain));
        plugin().setSampleRate(plain, true);
        return V3_OK;
    }
    if (rindex == kVst3ProgramParameterId) return selectProgram(normalized);
    // Unsigned subtraction: an internal identifier not handled above would wrap round to a huge
    // index and fail the check below.
    const uint32_t index = rindex - kVst3InternalParameterCount;
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fTable.parameterCount(), index, fTable.parameterCount(),
                                     v3::kInvalidArgument);
    // The mark is set even without an open editor; "init" later clears it and sends the current
    // value anyway.
    if (fTable.setNormalized(rindex, normalized)) fEditorMarks[rindex] = true;
    return V3_OK;
}

// A program chosen by the host applies its style as the editor's style list does: each of the parameters
// 0…21 that differs from the style by more than 0.001 becomes the style's value and reaches the host as one
// complete edit (so the processor, automation and the host's controls follow); then the state
// "poglos_zrodlo" is set here and sent to the processor. The output controls and "poglos_wav" are left
// alone. An open editor gets the values at its next "idle" and the source at once.
v3::tresult Vst3ControllerPart::selectProgram(double normalized) {
    const int32_t program = vst3ProgramFromNormalized(normalized);
    // Computed back from the program instead of keeping the argument, so all inputs that select
    // one program store the same value.
    fProgramNormalized = vst3ProgramToNormalized(program);
    const Styl& styl = style[program];
    v3::tresult result = V3_OK;
    for (uint32_t i = 0; i < liczbaWartosciStylu; ++i) {
        const uint32_t rindex = kVst3InternalParameterCount + i;
        const float value = styl.wartosci[i];
        // With a style value of 0.5, a cached 0.5005 is left as it is, while 0.502 is changed and
        // reported.
        if (std::fabs(fTable.cachedValue(rindex) - value) <= 0.001f) continue;
        fTable.setPlainFromEditor(rindex, value);
        if (fConnectedToUI) fEditorMarks[rindex] = true;
        // Without a handler the table and the editor still take the style, but no edit reaches the
        // host.
        if (fComponentHandler == nullptr) continue;
        fComponentHandler->beginEdit(rindex);
        const v3::tresult res =
            fComponentHandler->performEdit(rindex, fTable.plainToNormalized(rindex, value));
        // Called even when performEdit failed, so each beginEdit gets its end. The remaining
        // parameters are still applied and the latest failure is returned.
        fComponentHandler->endEdit(rindex);
        if (res != V3_OK) result = res;
    }
    const std::string key = "poglos_zrodlo", value = styl.zrodlo;
    fTable.applyState(key, value);
    if (fConnectionFromCompToCtrl != nullptr) {
        const v3::tresult res =
            sendStateMessage(fHostApplication, fConnectionFromCompToCtrl, kTargetController, key, value);
        if (res != V3_OK) result = res;
    }
    if (fConnectedToUI)
        sendStateMessage(fHostApplication, fConnectionFromCtrlToView, kTargetEditor, key, value);
    return result;
}

v3::tresult Vst3ControllerPart::setComponentHandler(v3::IComponentHandler* handler) {
    // Referenced before the old handler is released, so setting the same handler again is
    // harmless. Null clears it, after which parameter messages from the editor are refused.
    if (handler != nullptr) handler->addRef();
    if (fComponentHandler != nullptr) fComponentHandler->release();
    fComponentHandler = handler;
    return V3_OK;
}

// ---------------------------------------------------------------------------------------------------------
// The exchange with the editor

void Vst3ControllerPart::setConnectionFromCtrlToView(v3::IConnectionPoint* view) {
    fConnectionFromCtrlToView = view;
    // A new view does not set the flag, its "init" does. Clearing it here keeps later host calls
    // from sending to a view that is gone.
    if (view == nullptr) fConnectedToUI = false;
}

void Vst3ControllerPart::sendParameterToEditor(uint32_t rindex) {
    sendParameterMessage(fHostApplication, fConnectionFromCtrlToView, kTargetEditor, rindex,
                         fTable.cachedValue(rindex));
}

void Vst3ControllerPart::sendReadyToEditor() {
    sendPlainMessage(fHostApplication, fConnectionFromCtrlToView, "ready", kTargetEditor);
}

v3::tresult Vst3ControllerPart::notifyFromEditor(v3::IMessage* message) {
    DISTRHO_SAFE_ASSERT_RETURN(fConnectionFromCtrlToView != nullptr, v3::kInternalError);
    DISTRHO_SAFE_ASSERT_RETURN(message != nullptr, v3::kInvalidArgument);
    const char* const msgid = message->getMessageID();
    DISTRHO_SAFE_ASSERT_RETURN(msgid != nullptr, v3::kInvalidArgument);
    // Before "init" and after "close" the editor gets an error for any other message.
    if (std::strcmp(msgid, "init") != 0) DISTRHO_SAFE_ASSERT_RETURN(fConnectedToUI, v3::kInternalError);
    v3::IAttributeList* const attrs = message->getAttributes();
    DISTRHO_SAFE_ASSERT_RETURN(attrs != nullptr, v3::kInvalidArgument);
    int64_t target = 0;
    const v3::tresult res = attrs->getInt("__dpf_msg_target__", target);
    DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
    DISTRHO_SAFE_ASSERT_INT_RETURN(target == kTargetController || target == kTargetEditor, target,
                                   v3::kInternalError);
    // A message addressed to the editor is handed back to the view's point unchanged, without
    // touching the table.
    if (target == kTargetEditor) return fConnectionFromCtrlToView->notify(message);
    return handleEditorMessage(msgid, attrs, message);
}

v3::tresult Vst3ControllerPart::handleEditorMessage(const char* msgid, v3::IAttributeList* attrs,
                                                    v3::IMessage* message) {
    if (std::strcmp(msgid, "init") == 0) {
        // Set before anything is sent: notify runs the editor directly, and a message it sends
        // back meanwhile must pass the check in notifyFromEditor.
        fConnectedToUI = true;
        fEditorMarks[kVst3SampleRateParameterId] = false;
        sendParameterToEditor(kVst3SampleRateParameterId);
        for (const auto& [key, value] : fTable.stateMap())
            sendStateMessage(fHostApplication, fConnectionFromCtrlToView, kTargetEditor, key, value);
        for (uint32_t rindex = kVst3InternalParameterCount; rindex < fTable.hostParameterCount(); ++rindex) {
            // The full value follows, so older marks are dropped. "ready" comes last, when the
            // sample rate, states and parameters have all been sent.
            fEditorMarks[rindex] = false;
            sendParameterToEditor(rindex);
        }
        sendReadyToEditor();
        return V3_OK;
    }

    if (std::strcmp(msgid, "idle") == 0) {
        for (uint32_t rindex = kVst3SampleRateParameterId; rindex < fTable.hostParameterCount(); ++rindex) {
            if (!fEditorMarks[rindex]) continue;
            // Cleared before sending, so a change made during the call marks the parameter again
            // for the next "idle". Five changes between two idles cost one message, carrying the
            // last value.
            fEditorMarks[rindex] = false;
            sendParameterToEditor(rindex);
        }
        sendReadyToEditor();
        return V3_OK;
    }

    if (std::strcmp(msgid, "close") == 0) {
        // The view's connection stays in place, so a later "init" can start the exchange again.
        fConnectedToUI = false;
        return V3_OK;
    }

    if (std::strcmp(msgid, "parameter-edit") == 0) return handleParameterMessage(true, attrs);
    if (std::strcmp(msgid, "parameter-set") == 0) return handleParameterMessage(false, attrs);

    if (std::strcmp(msgid, "state-set") == 0) {
        // Checked before the table changes, so a state is not applied here when there is no way to
        // pass it to the processor.
        DISTRHO_SAFE_ASSERT_RETURN(fConnectionFromCompToCtrl != nullptr, v3::kInternalError);
        std::string key, value;
        const v3::tresult result = readStateMessage(attrs, key, value);
        if (result != V3_OK) return result;
        // A value refused here would be refused by the processor as well: it goes no further.
        if (!fTable.applyState(key, value)) return v3::kInvalidArgument;
        // The same message travels on as received, and the editor gets no echo.
        return fConnectionFromCompToCtrl->notify(message);
    }

    d_stderr("ctrl2view_notify received unknown msg '%s'", msgid);
    return v3::kNotImplemented;
}

v3::tresult Vst3ControllerPart::handleParameterMessage(bool isEdit, v3::IAttributeList* attrs) {
    DISTRHO_SAFE_ASSERT_RETURN(fComponentHandler != nullptr, v3::kInternalError);
    int64_t rindex = 0;
    v3::tresult res = attrs->getInt("rindex", rindex);
    DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
    // Both bounds are checked on the 64-bit value, before it is narrowed: 4294967300 would
    // otherwise turn into 4. The lower bound keeps the editor away from the internal parameters.
    DISTRHO_SAFE_ASSERT_INT_RETURN(rindex >= kVst3InternalParameterCount, rindex, v3::kInternalError);
    DISTRHO_SAFE_ASSERT_INT_RETURN(rindex < kVst3InternalParameterCount + fTable.parameterCount(), rindex,
                                   v3::kInternalError);
    if (isEdit) {
        int64_t started = 0;
        res = attrs->getInt("started", started);
        DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
        DISTRHO_SAFE_ASSERT_INT_RETURN(started == 0 || started == 1, started, v3::kInternalError);
        return started != 0 ? fComponentHandler->beginEdit(v3::ParamID(rindex))
                            : fComponentHandler->endEdit(v3::ParamID(rindex));
    }
    double value = 0.0;
    res = attrs->getFloat("value", value);
    DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
    // Stops NaN and infinity before they reach the table or the host.
    DISTRHO_SAFE_ASSERT_RETURN(std::isfinite(value), v3::kInvalidArgument);
    // No editor mark: the editor gets no echo of its own value.
    const double normalized = fTable.plainToNormalized(uint32_t(rindex), value);
    // Stored before performEdit, so a host that calls back into the controller during the edit
    // already finds the new value.
    fTable.setPlainFromEditor(uint32_t(rindex), float(value));
    return fComponentHandler->performEdit(v3::ParamID(rindex), normalized);
}

} // namespace DISTRHO
