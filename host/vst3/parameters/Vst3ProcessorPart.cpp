#include "Vst3ProcessorPart.hpp"

#include "ConsoleOutput.hpp"
#include "ExceptionGuard.hpp"
#include "host/vst3/state/Utf16Text.hpp"
#include "Vst3ProgramList.hpp"

#include <algorithm>
#include <cstring>

namespace DISTRHO {

namespace {
constexpr int32_t kMaxBlockFrames = 1 << 20;
} // namespace

Vst3ProcessorPart::Vst3ProcessorPart() : fHostMarks(fTable.hostParameterCount()) {}

v3::tresult Vst3ProcessorPart::getState(v3::IBStream* stream) {
    return fTable.writeChunk(stream);
}

v3::tresult Vst3ProcessorPart::setState(v3::IBStream* stream) {
    return fTable.readChunk(stream, *this);
}

// Main thread, while a chunk is read: the host learns each value after the next block.
void Vst3ProcessorPart::chunkParameterRead(uint32_t rindex) {
    fHostMarks[rindex] = true;
}

void Vst3ProcessorPart::chunkStateRead(const std::string&, const std::string&) {}

v3::tresult Vst3ProcessorPart::getBusInfo(v3::MediaType type, v3::BusDirection dir, int32_t index,
                                          v3::BusInfo& info) const {
    if (type != v3::kAudio || index != 0 || (dir != v3::kInput && dir != v3::kOutput)) {
        d_stderr("invalid bus, line %d", __LINE__);
        return v3::kInvalidArgument;
    }
    std::memset(&info, 0, sizeof(info));
    info.mediaType = v3::kAudio;
    info.direction = dir;
    const bool mono = dir == v3::kInput ? fMonoInput : fMonoOutput;
    info.channelCount = mono ? 1 : int32_t(fTable.plugin().getAudioPortCount(dir == v3::kInput));
    utf8ToUtf16(dir == v3::kInput ? "Audio Input" : "Audio Output", info.name, v3::kString128Units);
    info.busType = v3::kMain;
    info.flags = v3::kDefaultActive;
    return V3_OK;
}

v3::tresult Vst3ProcessorPart::activateBus(v3::MediaType type, v3::BusDirection dir, int32_t index,
                                           bool state) {
    if (type == v3::kEvent) return V3_OK;
    DISTRHO_SAFE_ASSERT_RETURN(type == v3::kAudio && index == 0, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(dir == v3::kInput || dir == v3::kOutput, v3::kInvalidArgument);
    bool* const flags = dir == v3::kInput ? fEnabledInputs : fEnabledOutputs;
    flags[0] = flags[1] = state;
    return V3_OK;
}

// Whichever thread the host calls from: one activation or setup at a time.
std::unique_lock<std::mutex> Vst3ProcessorPart::takeTurn() {
    std::unique_lock<std::mutex> turn(fActivation, std::try_to_lock);
    if (!turn.owns_lock()) {
        if (fWatch != nullptr) fWatch->waiting();
        turn.lock();
    }
    if (fWatch != nullptr) fWatch->holding();
    return turn;
}

v3::tresult Vst3ProcessorPart::setActive(bool active) {
    const std::unique_lock<std::mutex> turn = takeTurn();
    if (active && !fTable.plugin().isActive())
        fTable.plugin().activate();
    else if (!active && fTable.plugin().isActive())
        fTable.plugin().deactivate();
    return V3_OK;
}

// A stop keeps the plug-in object active and a start after it only restarts its running state: hosts call
// this around transport stops, bypass and renders, possibly on the audio thread, where a whole activation
// would allocate and take far too long. A start while inactive still activates.
v3::tresult Vst3ProcessorPart::setProcessing(bool processing) {
    if (processing)
        fTable.plugin().startProcessing();
    else
        fTable.plugin().stopProcessing();
    return V3_OK;
}

v3::tresult Vst3ProcessorPart::setBusArrangements(const v3::SpeakerArrangement* inputs, int32_t numIns,
                                                  const v3::SpeakerArrangement* outputs, int32_t numOuts) {
    DISTRHO_SAFE_ASSERT_RETURN(numIns >= 0 && numOuts >= 0, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(numIns == 0 || inputs != nullptr, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(numOuts == 0 || outputs != nullptr, v3::kInvalidArgument);
    // One bus each way: stereo (the default) or, as a host proposes for a mono track, a mono input with a
    // stereo or mono output; a stereo input with a mono output is refused. An unlisted bus is switched off.
    const bool monoIn = numIns > 0 && inputs[0] == v3::kMono;
    const bool monoOut = numOuts > 0 && outputs[0] == v3::kMono;
    const auto apply = [](const v3::SpeakerArrangement* proposed, int32_t count, bool* flags,
                          bool monoAllowed) {
        if (count == 0) {
            flags[0] = flags[1] = false;
            return true;
        }
        if (proposed[0] != v3::kStereo && !(monoAllowed && proposed[0] == v3::kMono)) return false;
        flags[0] = flags[1] = true;
        return count == 1; // a second bus does not exist
    };
    if (!apply(inputs, numIns, fEnabledInputs, true)) return v3::kInternalError;
    if (!apply(outputs, numOuts, fEnabledOutputs, monoIn)) return v3::kInternalError;
    fMonoInput = monoIn;
    fMonoOutput = monoOut;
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
    arr = (dir == v3::kInput ? fMonoInput : fMonoOutput) ? v3::kMono : v3::kStereo;
    return V3_OK;
}

v3::tresult Vst3ProcessorPart::setupProcessing(const v3::ProcessSetup* setup) {
    DISTRHO_SAFE_ASSERT_RETURN(setup != nullptr, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(setup->maxSamplesPerBlock > 0 && setup->maxSamplesPerBlock <= kMaxBlockFrames,
                               v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(setup->sampleRate > 0.0 && setup->sampleRate < 1e7, v3::kInvalidArgument);
    const uint32_t bufferSize = uint32_t(setup->maxSamplesPerBlock);
    Vst3ParameterTable::setCreationDefaults(setup->sampleRate, bufferSize);
    if (setup->symbolicSampleSize != v3::kSample32) {
        d_safe_assert("setup->symbolic_sample_size == V3_SAMPLE_32", __FILE__, __LINE__);
        return v3::kInvalidArgument;
    }

    const std::unique_lock<std::mutex> turn = takeTurn();
    const bool wasActive = fTable.plugin().isActive();
    if (wasActive) fTable.plugin().deactivate();
    fSetupOffline = setup->processMode == v3::kOffline;
    fTable.plugin().setOfflineProcessing(fSetupOffline);
    fTable.plugin().setBufferSize(bufferSize, true);
    fTable.plugin().setSampleRate(setup->sampleRate, true);
    fTable.setCachedValue(kVst3BufferSizeParameterId, float(bufferSize));
    fTable.setCachedValue(kVst3SampleRateParameterId, float(setup->sampleRate));
    fHostMarks[kVst3BufferSizeParameterId] = true;
    fHostMarks[kVst3SampleRateParameterId] = true;
    if (wasActive) fTable.plugin().activate();

    fSilence.assign(bufferSize, 0.0f);
    fSink.assign(bufferSize, 0.0f);
    fMonoSides[0].assign(bufferSize, 0.0f);
    fMonoSides[1].assign(bufferSize, 0.0f);
    fBufferSize = bufferSize;
    return V3_OK;
}

void Vst3ProcessorPart::addOutputChange(v3::IParameterChanges* changes, uint32_t rindex, double normalized) {
    const v3::ParamID id = rindex;
    int32_t queueIndex = 0;
    v3::IParamValueQueue* const queue = changes->addParameterData(id, queueIndex);
    if (queue == nullptr) return;
    int32_t pointIndex = 0;
    queue->addPoint(0, normalized, pointIndex);
}

// Audio thread: nothing here writes to a stream, allocates or locks. A block longer than the announced
// maximum is run in pieces of at most that length, as the host's smaller blocks would be; a block that
// cannot be run at all leaves silence in the host's outputs, never their old contents.
v3::tresult Vst3ProcessorPart::process(v3::ProcessData* data) {
    DISTRHO_THREAD_ROLE_SCOPE(fTable.plugin().audioThreadRole()); // the whole callback, for debug checks
    if (data == nullptr) return v3::kInvalidArgument;
    if (data->symbolicSampleSize != v3::kSample32) return v3::kInvalidArgument;

    const uint32_t hostCount = fTable.hostParameterCount();
    if (data->numSamples > 0) {
        const uint32_t frames = uint32_t(data->numSamples);
        const v3::AudioBusBuffers* const in = data->numInputs > 0 ? data->inputs : nullptr;
        const v3::AudioBusBuffers* const out = data->numOutputs > 0 ? data->outputs : nullptr;
        const float* hostInputs[2];
        float* hostOutputs[2];
        for (int32_t c = 0; c < 2; ++c) {
            const bool haveIn = in != nullptr && in->numChannels > c && in->channelBuffers32 != nullptr &&
                                in->channelBuffers32[c] != nullptr && fEnabledInputs[c];
            const bool haveOut = out != nullptr && out->numChannels > c && out->channelBuffers32 != nullptr &&
                                 out->channelBuffers32[c] != nullptr && fEnabledOutputs[c];
            hostInputs[c] = haveIn ? in->channelBuffers32[c] : nullptr;
            hostOutputs[c] = haveOut ? out->channelBuffers32[c] : nullptr;
        }
        if (fMonoInput) hostInputs[1] = hostInputs[0]; // the one input feeds both sides
        if (fMonoOutput) hostOutputs[1] = nullptr;
        const auto silence = [&](uint32_t from) {
            for (float* const o : hostOutputs)
                if (o != nullptr) std::fill(o + from, o + frames, 0.0f);
        };
        if (fBufferSize == 0) { // no setup yet: no scratch buffers to run with
            silence(0);
            return v3::kNotInitialized;
        }

        // A host may set processing up for real time and mark only some calls offline (Ardour does while it
        // exports): such a block, and each after it until the host marks one real-time again, is processed
        // as offline processing is, every change at its own block. An offline setup stays offline.
        const bool offline = fSetupOffline || data->processMode == v3::kOffline;
        if (offline != fTable.plugin().isOfflineProcessing()) {
            const bool switched = guardedAudioCall(false, [&] {
                fTable.plugin().switchOfflineProcessing(offline);
                return true;
            });
            if (!switched) {
                silence(0);
                return v3::kOutOfMemory;
            }
        }

        // Host changes at offset 0 apply before the block, the last later one after it.
        v3::IParameterChanges* const changes = data->inputParameterChanges;
        const int32_t queueCount = changes != nullptr ? changes->getParameterCount() : 0;
        for (int32_t q = 0; q < queueCount; ++q) {
            v3::IParamValueQueue* const queue = changes->getParameterData(q);
            if (queue == nullptr) continue;
            const v3::ParamID rindex = queue->getParameterId();
            if (rindex == kVst3ProgramParameterId) continue; // the controller applies programs
            if (rindex >= hostCount) break;
            if (rindex < kVst3InternalParameterCount || queue->getPointCount() <= 0) continue;
            int32_t offset = 0;
            double value = 0.0;
            if (queue->getPoint(0, offset, value) == V3_OK && offset == 0)
                fTable.setNormalized(rindex, value);
        }

        for (uint32_t start = 0; start < frames; start += fBufferSize) {
            const uint32_t n = std::min(fBufferSize, frames - start);
            const float* inputs[2];
            float* outputs[2];
            for (int32_t c = 0; c < 2; ++c) {
                inputs[c] = hostInputs[c] != nullptr ? hostInputs[c] + start : fSilence.data();
                outputs[c] = hostOutputs[c] != nullptr ? hostOutputs[c] + start : fSink.data();
                if (fMonoOutput) outputs[c] = fMonoSides[c].data(); // the mean goes out after the block
            }
            std::fill(fSilence.begin(), fSilence.begin() + n, 0.0f);
            // Only an activation here (a host that never activated) can throw: out of memory.
            const bool ran = guardedAudioCall(false, [&] {
                fTable.plugin().run(inputs, outputs, n);
                return true;
            });
            if (!ran) {
                silence(start);
                return v3::kOutOfMemory;
            }
            if (fMonoOutput && hostOutputs[0] != nullptr) {
                float* const o = hostOutputs[0] + start;
                for (uint32_t i = 0; i < n; ++i)
                    o[i] = 0.5f * (fMonoSides[0][i] + fMonoSides[1][i]);
            }
        }

        for (int32_t q = 0; q < queueCount; ++q) {
            v3::IParamValueQueue* const queue = changes->getParameterData(q);
            if (queue == nullptr) continue;
            const v3::ParamID rindex = queue->getParameterId();
            const int32_t points = queue->getPointCount();
            if (rindex < kVst3InternalParameterCount || rindex >= hostCount || points <= 0) continue;
            int32_t offset = 0;
            double value = 0.0;
            if (queue->getPoint(points - 1, offset, value) == V3_OK && offset != 0)
                fTable.setNormalized(rindex, value);
        }
    } else {
        // A block of no frames still starts processing, as any block does.
        guardedAudioCall(false, [&] {
            fTable.plugin().startProcessing();
            return true;
        });
    }

    // Values the host must learn: block size and rate after a setup, parameters read from a chunk.
    if (v3::IParameterChanges* const out = data->outputParameterChanges) {
        for (uint32_t rindex = 0; rindex < kVst3InternalParameterCount; ++rindex)
            if (fHostMarks[rindex].exchange(false))
                addOutputChange(out, rindex, fTable.plainToNormalized(rindex, fTable.cachedValue(rindex)));
        for (uint32_t i = 0; i < fTable.parameterCount(); ++i) {
            const uint32_t rindex = kVst3InternalParameterCount + i;
            if (!fHostMarks[rindex].exchange(false)) continue;
            const float value = fTable.plugin().getParameterValue(i);
            fTable.setCachedValue(rindex, value);
            addOutputChange(out, rindex, fTable.plainToNormalized(rindex, value));
        }
    }
    return V3_OK;
}

} // namespace DISTRHO
