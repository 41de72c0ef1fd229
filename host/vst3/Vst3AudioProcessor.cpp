/*
 * Passes the host's audio-processor calls on to the component's processor part and answers the
 * fixed questions, such as sample size, latency and tail, by itself. The part is read at each call
 * through a reference to the component's own pointer, so initialize and terminate take effect here
 * without any notice. While there is no part, the calls that need it return kNotInitialized.
 * Interfaces that are not the processor's own are asked of the component, which also owns and
 * destroys this object.
 */
#include "Vst3AudioProcessor.hpp"

#include "ConsoleOutput.hpp"
#include "ExceptionGuard.hpp"
#include "host/vst3/parameters/Vst3ProcessorPart.hpp"

namespace DISTRHO {

// Both interfaces share one count. The cast to the requested base is needed because each base has
// its own address within the object, and the host uses the untyped pointer as that base.
v3::tresult Vst3AudioProcessor::queryInterface(const v3::TUID iid, void** obj) {
    DISTRHO_SAFE_ASSERT_RETURN(obj != nullptr, v3::kInvalidArgument);
    if (v3::sameIid(iid, v3::iidFUnknown) || v3::sameIid(iid, v3::iidIAudioProcessor)) {
        addRef();
        *obj = static_cast<v3::IAudioProcessor*>(this);
        return V3_OK;
    }
    if (v3::sameIid(iid, v3::iidIProcessContextRequirements)) {
        addRef();
        *obj = static_cast<v3::IProcessContextRequirements*>(this);
        return V3_OK;
    }
    // A reference handed out here counts on the component, not on the processor. The component
    // also sets `*obj` to null when it does not know the interface.
    return component_.queryInterface(iid, obj); // guarded there
}

uint32_t Vst3AudioProcessor::addRef() {
    return refs_.add();
}

// The component destroys its processor; a count of 0 only means that the host holds it no more.
uint32_t Vst3AudioProcessor::release() {
    // Nothing is deleted at 0, so a later request can hand out the same processor again and raise
    // the count from 0 to 1.
    return uint32_t(refs_.drop());
}

v3::tresult Vst3AudioProcessor::setBusArrangements(v3::SpeakerArrangement* inputs, int32_t numIns,
                                                   v3::SpeakerArrangement* outputs, int32_t numOuts) {
    Vst3ProcessorPart* const vst3 = part_.get();
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return vst3->setBusArrangements(inputs, numIns, outputs, numOuts);
}

v3::tresult Vst3AudioProcessor::getBusArrangement(v3::BusDirection dir, int32_t index,
                                                  v3::SpeakerArrangement& arr) {
    Vst3ProcessorPart* const vst3 = part_.get();
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return vst3->getBusArrangement(dir, index, arr);
}

v3::tresult Vst3AudioProcessor::canProcessSampleSize(int32_t symbolicSampleSize) {
    // 32-bit samples are the one accepted format; a host that asks for 64-bit ones is refused and
    // has to convert.
    return symbolicSampleSize == v3::kSample32 ? V3_OK : v3::kNotImplemented;
}

uint32_t Vst3AudioProcessor::getLatencySamples() {
    // Zero tells the host that it has no delay to compensate.
    return 0;
}

v3::tresult Vst3AudioProcessor::setupProcessing(v3::ProcessSetup& setup) {
    Vst3ProcessorPart* const vst3 = part_.get();
    DISTRHO_SAFE_ASSERT_RETURN(vst3 != nullptr, v3::kNotInitialized);
    return guardedCall("setupProcessing", v3::kOutOfMemory, [&] { return vst3->setupProcessing(&setup); });
}

// Possibly on the audio thread, like process: nothing is written to a stream here.
v3::tresult Vst3AudioProcessor::setProcessing(v3::TBool state) {
    Vst3ProcessorPart* const vst3 = part_.get();
    // A plain test in place of the assertion used by the main-thread calls, because a failed
    // assertion reports itself.
    if (vst3 == nullptr) return v3::kNotInitialized;
    return guardedAudioCall(v3::kOutOfMemory, [&] { return vst3->setProcessing(state != 0); });
}

v3::tresult Vst3AudioProcessor::process(v3::ProcessData& data) {
    Vst3ProcessorPart* const vst3 = part_.get();
    if (vst3 == nullptr) return v3::kNotInitialized;
    return vst3->process(&data);
}

uint32_t Vst3AudioProcessor::getTailSamples() {
    return 0;
}

uint32_t Vst3AudioProcessor::getProcessContextRequirements() {
    return 0;
}

} // namespace DISTRHO
