/*
 * Runs the audio side of a plug-in for a VST3 host: it answers bus queries, takes the processing
 * setup and renders blocks. Parameter values and the plug-in object sit in fTable, which also
 * reads and writes the chunk. setupProcessing sizes the scratch buffers that process relies on, so
 * it has to come before a block with frames. Values the host has yet to learn are flagged in
 * fHostMarks by setup and chunk reading, and process reports them through the output changes.
 */
#include "Vst3ProcessorPart.hpp"

#include "ConsoleOutput.hpp"
#include "Utf16Text.hpp"

#include <algorithm>
#include <cstring>

namespace DISTRHO {

namespace {
// Largest block a setup may ask for, 1048576 frames. It also bounds the two scratch buffers, at 4
// MiB of floats each.
constexpr int32_t kMaxBlockFrames = 1 << 20;
} // namespace

// One mark per host id, internal ids included, so marks are indexed by rindex directly. The count
// is read from fTable, which therefore has to be constructed before the marks.
Vst3ProcessorPart::Vst3ProcessorPart() : fHostMarks(fTable.hostParameterCount()) {}

v3::tresult Vst3ProcessorPart::getState(v3::IBStream* stream) {
    return fTable.writeChunk(stream);
}

v3::tresult Vst3ProcessorPart::setState(v3::IBStream* stream) {
    // Passing this object lets the table call chunkParameterRead back for the parameters it reads,
    // which sets their marks.
    return fTable.readChunk(stream, *this);
}

// Main thread, while a chunk is read: the host learns each value after the next block.
void Vst3ProcessorPart::chunkParameterRead(uint32_t rindex) {
    fHostMarks[rindex] = true;
}

// Nothing to note for a state entry, as process reports only parameter values to the host.
void Vst3ProcessorPart::chunkStateRead(const std::string&, const std::string&) {}

v3::tresult Vst3ProcessorPart::getBusInfo(v3::MediaType type, v3::BusDirection dir, int32_t index,
                                          v3::BusInfo& info) const {
    // Just one audio bus exists in each direction, so index 0 is the only valid one and event
    // buses are refused.
    if (type != v3::kAudio || index != 0 || (dir != v3::kInput && dir != v3::kOutput)) {
        d_stderr("invalid bus, line %d", __LINE__);
        return v3::kInvalidArgument;
    }
    std::memset(&info, 0, sizeof(info));
    info.mediaType = v3::kAudio;
    info.direction = dir;
    info.channelCount = int32_t(fTable.plugin().getAudioPortCount(dir == v3::kInput));
    utf8ToUtf16(dir == v3::kInput ? "Audio Input" : "Audio Output", info.name, 128);
    info.busType = v3::kMain;
    info.flags = v3::kDefaultActive;
    return V3_OK;
}

v3::tresult Vst3ProcessorPart::activateBus(v3::MediaType type, v3::BusDirection dir, int32_t index,
                                           bool state) {
    // Event buses are accepted without effect, although getBusInfo offers none.
    if (type == v3::kEvent) return V3_OK;
    DISTRHO_SAFE_ASSERT_RETURN(type == v3::kAudio && index == 0, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(dir == v3::kInput || dir == v3::kOutput, v3::kInvalidArgument);
    bool* const flags = dir == v3::kInput ? fEnabledInputs : fEnabledOutputs;
    // The bus is switched as a whole, while process tests the flag of each channel.
    flags[0] = flags[1] = state;
    return V3_OK;
}

// Comparing with the plug-in's own state makes a repeated call harmless: activate and deactivate
// run only on a real change.
v3::tresult Vst3ProcessorPart::setActive(bool active) {
    if (active && !fTable.plugin().isActive())
        fTable.plugin().activate();
    else if (!active && fTable.plugin().isActive())
        fTable.plugin().deactivate();
    return V3_OK;
}

v3::tresult Vst3ProcessorPart::setBusArrangements(const v3::SpeakerArrangement* inputs, int32_t numIns,
                                                  const v3::SpeakerArrangement* outputs, int32_t numOuts) {
    DISTRHO_SAFE_ASSERT_RETURN(numIns >= 0 && numOuts >= 0, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(numIns == 0 || inputs != nullptr, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(numOuts == 0 || outputs != nullptr, v3::kInvalidArgument);
    // One stereo bus each way: a listed bus must propose stereo; an unlisted one is switched off.
    const auto apply = [](const v3::SpeakerArrangement* proposed, int32_t count, bool* flags) {
        if (count == 0) {
            flags[0] = flags[1] = false;
            return true;
        }
        // Any other layout is refused before the flags are touched.
        if (proposed[0] != v3::kStereo) return false;
        flags[0] = flags[1] = true;
        // With count 2 the first bus is switched on, yet the answer is false and the host gets
        // kInternalError.
        return count == 1; // a second bus does not exist
    };
    if (!apply(inputs, numIns, fEnabledInputs)) return v3::kInternalError;
    if (!apply(outputs, numOuts, fEnabledOutputs)) return v3::kInternalError;
    return V3_OK;
}

v3::tresult Vst3ProcessorPart::getBusArrangement(v3::BusDirection dir, int32_t index,
                                                 v3::SpeakerArrangement& arr) const {
    if (index != 0) {
        if (dir == v3::kInput)
            d_stderr("invalid input bus arrangement %d, line %d", index, __LINE__);
        else
            d_stderr("invalid output bus arrangement %d, line %d", index, __LINE__);
        return v3::kInvalidArgument;
    }
    // The layout is fixed, so stereo is reported even while the bus is switched off.
    arr = v3::kStereo;
    return V3_OK;
}

v3::tresult Vst3ProcessorPart::setupProcessing(const v3::ProcessSetup* setup) {
    DISTRHO_SAFE_ASSERT_RETURN(setup != nullptr, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(setup->maxSamplesPerBlock > 0 && setup->maxSamplesPerBlock <= kMaxBlockFrames,
                               v3::kInvalidArgument);
    // A NaN rate fails both comparisons and is refused too.
    DISTRHO_SAFE_ASSERT_RETURN(setup->sampleRate > 0.0 && setup->sampleRate < 1e7, v3::kInvalidArgument);
    const uint32_t bufferSize = uint32_t(setup->maxSamplesPerBlock);
    Vst3ParameterTable::setCreationDefaults(setup->sampleRate, bufferSize);
    if (setup->symbolicSampleSize != v3::kSample32) {
        d_safe_assert("setup->symbolic_sample_size == V3_SAMPLE_32", __FILE__, __LINE__);
        return v3::kInvalidArgument;
    }

    // Block size and rate change only while the plug-in is inactive; the earlier state is restored
    // once both are set.
    const bool wasActive = fTable.plugin().isActive();
    if (wasActive) fTable.plugin().deactivate();
    fTable.plugin().setOfflineProcessing(setup->processMode == v3::kOffline);
    fTable.plugin().setBufferSize(bufferSize, true);
    fTable.plugin().setSampleRate(setup->sampleRate, true);
    fTable.setCachedValue(0, float(bufferSize));
    fTable.setCachedValue(1, float(setup->sampleRate));
    fHostMarks[0] = true;
    fHostMarks[1] = true;
    if (wasActive) fTable.plugin().activate();

    // Allocating here keeps process free of allocation; its frame check against fBufferSize keeps
    // every access inside these buffers.
    fSilence.assign(bufferSize, 0.0f);
    fSink.assign(bufferSize, 0.0f);
    fBufferSize = bufferSize;
    return V3_OK;
}

// Writes one point at offset 0, so the value counts from the start of the block. The indices
// returned by the host are not needed.
void Vst3ProcessorPart::addOutputChange(v3::IParameterChanges* changes, uint32_t rindex, double normalized) {
    const v3::ParamID id = rindex;
    int32_t queueIndex = 0;
    v3::IParamValueQueue* const queue = changes->addParameterData(id, queueIndex);
    if (queue == nullptr) return;
    int32_t pointIndex = 0;
    queue->addPoint(0, normalized, pointIndex);
}

v3::tresult Vst3ProcessorPart::process(v3::ProcessData* data) {
    DISTRHO_SAFE_ASSERT_RETURN(data != nullptr, v3::kInvalidArgument);
    if (data->symbolicSampleSize != v3::kSample32) {
        d_safe_assert("data->symbolic_sample_size == V3_SAMPLE_32", __FILE__, __LINE__);
        return v3::kInvalidArgument;
    }
    // Covers a host that sends a block without having called setActive.
    if (!fTable.plugin().isActive()) fTable.plugin().activate();

    const uint32_t hostCount = fTable.hostParameterCount();
    // A call with no frames skips audio and input changes but still reports marked values below.
    if (data->numSamples > 0) {
        const uint32_t frames = uint32_t(data->numSamples);
        DISTRHO_SAFE_ASSERT_UINT2_RETURN(frames <= fBufferSize, frames, fBufferSize, v3::kInvalidArgument);
        // Silence is rewritten for each block, so a missing input reads zeros whatever the buffer
        // held before.
        std::fill(fSilence.begin(), fSilence.begin() + frames, 0.0f);

        const float* inputs[2];
        float* outputs[2];
        for (int32_t c = 0; c < 2; ++c) {
            const v3::AudioBusBuffers* in = data->numInputs > 0 ? data->inputs : nullptr;
            const v3::AudioBusBuffers* out = data->numOutputs > 0 ? data->outputs : nullptr;
            // A channel is used only if the host supplies it and its flag is on. With a mono bus,
            // channel 0 reads the host's buffer and channel 1 reads silence.
            const bool haveIn = in != nullptr && in->numChannels > c && in->channelBuffers32 != nullptr &&
                                in->channelBuffers32[c] != nullptr && fEnabledInputs[c];
            const bool haveOut = out != nullptr && out->numChannels > c && out->channelBuffers32 != nullptr &&
                                 out->channelBuffers32[c] != nullptr && fEnabledOutputs[c];
            inputs[c] = haveIn ? in->channelBuffers32[c] : fSilence.data();
            // Both channels may share the sink, since its contents are never read.
            outputs[c] = haveOut ? out->channelBuffers32[c] : fSink.data();
        }

        // Host changes at offset 0 apply before the block, the last later one after it.
        v3::IParameterChanges* const changes = data->inputParameterChanges;
        const int32_t queueCount = changes != nullptr ? changes->getParameterCount() : 0;
        for (int32_t q = 0; q < queueCount; ++q) {
            v3::IParamValueQueue* const queue = changes->getParameterData(q);
            if (queue == nullptr) continue;
            const v3::ParamID rindex = queue->getParameterId();
            if (rindex >= hostCount) break;
            if (rindex < kVst3InternalParameterCount || queue->getPointCount() <= 0) continue;
            int32_t offset = 0;
            double value = 0.0;
            // For points at offsets 0, 32 and 64, the value at 0 is applied here and the one at 64
            // after the run; the one at 32 is not used.
            if (queue->getPoint(0, offset, value) == V3_OK && offset == 0)
                fTable.setNormalized(rindex, value);
        }

        fTable.plugin().run(inputs, outputs, frames);

        for (int32_t q = 0; q < queueCount; ++q) {
            v3::IParamValueQueue* const queue = changes->getParameterData(q);
            if (queue == nullptr) continue;
            const v3::ParamID rindex = queue->getParameterId();
            const int32_t points = queue->getPointCount();
            if (rindex < kVst3InternalParameterCount || rindex >= hostCount || points <= 0) continue;
            int32_t offset = 0;
            double value = 0.0;
            // A lone point at offset 0 was already applied before the run, so it is skipped; a
            // lone point at offset 10 takes effect here, for the next block.
            if (queue->getPoint(points - 1, offset, value) == V3_OK && offset != 0)
                fTable.setNormalized(rindex, value);
        }
    }

    // Values the host must learn: block size and rate after a setup, parameters read from a chunk.
    if (v3::IParameterChanges* const out = data->outputParameterChanges) {
        for (uint32_t rindex = 0; rindex < kVst3InternalParameterCount; ++rindex)
            if (fHostMarks[rindex].exchange(false))
                addOutputChange(out, rindex, fTable.plainToNormalized(rindex, fTable.cachedValue(rindex)));
        for (uint32_t i = 0; i < fTable.parameterCount(); ++i) {
            const uint32_t rindex = kVst3InternalParameterCount + i;
            if (!fHostMarks[rindex].exchange(false)) continue;
            // The value comes from the plug-in, not the cache, so the host gets what is in force
            // after this block's changes. Plug-in parameter 0 has host id 2.
            const float value = fTable.plugin().getParameterValue(i);
            fTable.setCachedValue(rindex, value);
            addOutputChange(out, rindex, fTable.plainToNormalized(rindex, value));
        }
    }
    return V3_OK;
}

} // namespace DISTRHO
