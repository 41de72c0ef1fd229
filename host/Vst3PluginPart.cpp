/*
 * Holds one plug-in object with the values and states that the host and the editor know, and
 * serves as processor or controller, as fIsComponent tells. Host-side indexes begin with block
 * size and sample rate; the plug-in's parameters follow from kVst3InternalParameterCount on.
 * Values come from process, setParamNormalized, a saved chunk or the editor and are cached here.
 * Marks note what must still be told: fHostMarks is for process to report, fEditorMarks for the
 * editor's next idle message. setupProcessing must run before process, because it sizes the
 * buffers that a block needs.
 */
#include "Vst3PluginPart.hpp"

#include "ConsoleOutput.hpp"
#include "StateChunkWriter.hpp"
#include "StateMessage.hpp"
#include "Utf16Text.hpp"
#include "ValueText.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace DISTRHO {

namespace {

// Shared by the whole module: the rate and block size that parts built later start from. 0 means
// unset, and the two functions below then give 44100 and 1024.
double sNextSampleRate = 0.0;
uint32_t sNextBufferSize = 0;

constexpr double kMaxBufferSizeParameter = 32768.0;
constexpr double kMaxSampleRateParameter = 384000.0;
constexpr int32_t kMaxBlockFrames = 1 << 20;

double startSampleRate() {
    return sNextSampleRate > 0.0 ? sNextSampleRate : 44100.0;
}
uint32_t startBufferSize() {
    return sNextBufferSize > 0 ? sNextBufferSize : 1024;
}

void toUtf16(const char* text, v3::char16* dst, size_t units) {
    utf8ToUtf16(text, dst, units);
}

// printf-style text with "." as the decimal point whatever the locale.
void formatValue(char* text, size_t size, const char* fmt, double value) {
    std::snprintf(text, size, fmt, value);
    for (char* c = text; *c != '\0'; ++c)
        if (*c == ',') *c = '.';
}

} // namespace

// The cache and both mark lists hold the internal parameters first and then the plug-in's, so one
// rindex fits all three. Rate and block size come from the creation defaults, so a part built
// after a setupProcessing starts with the values of that setup.
Vst3PluginPart::Vst3PluginPart(bool isComponent, v3::IHostApplication* hostApplication)
    : fIsComponent(isComponent), fHostApplication(hostApplication),
      fPlugin(startSampleRate(), startBufferSize()), fParameterCount(fPlugin.getParameterCount()),
      fCachedParameterValues(new std::atomic<float>[kVst3InternalParameterCount + fParameterCount]),
      fHostMarks(kVst3InternalParameterCount + fParameterCount),
      fEditorMarks(kVst3InternalParameterCount + fParameterCount, false) {
    setCachedValue(0, float(fPlugin.getBufferSize()));
    setCachedValue(1, float(fPlugin.getSampleRate()));
    for (uint32_t i = 0; i < fParameterCount; ++i)
        setCachedValue(kVst3InternalParameterCount + i, fPlugin.getParameterValue(i));
    // Each declared state starts with its default, so a saved chunk or a newly opened editor gets
    // it even if it was never set.
    for (uint32_t i = 0; i < fPlugin.getStateCount(); ++i)
        fStateMap[fPlugin.getStateKey(i)] = fPlugin.getStateDefaultValue(i);
}

Vst3PluginPart::~Vst3PluginPart() {
    if (fComponentHandler != nullptr) fComponentHandler->release();
}

// Asks the context for its host application; the caller owns the reference that queryInterface
// adds. Null when there is no context or it does not offer the interface.
v3::IHostApplication* Vst3PluginPart::queryHostApplication(v3::FUnknown* context) {
    v3::IHostApplication* hostApplication = nullptr;
    if (context == nullptr || context->queryInterface(v3::iidIHostApplication.data(),
                                                      reinterpret_cast<void**>(&hostApplication)) != V3_OK)
        return nullptr;
    return hostApplication;
}

// Prefers the host application of initialize and falls back to the factory's. The one from
// initialize is stored in fromInitialize, whose owner must release it; the part only borrows the
// pointer, so the owner has to keep it alive longer than the part. The old fromInitialize is
// released here, so no part that uses it may still exist.
std::unique_ptr<Vst3PluginPart> Vst3PluginPart::build(bool isComponent, v3::FUnknown* context,
                                                      v3::IHostApplication* fromFactory,
                                                      v3::IHostApplication*& fromInitialize) {
    v3::IHostApplication* const hostApplication = queryHostApplication(context);
    if (fromInitialize != nullptr) fromInitialize->release();
    fromInitialize = hostApplication;
    return std::make_unique<Vst3PluginPart>(isComponent,
                                            hostApplication != nullptr ? hostApplication : fromFactory);
}

void Vst3PluginPart::setCreationDefaults(double sampleRate, uint32_t bufferSize) {
    sNextSampleRate = sampleRate;
    sNextBufferSize = bufferSize;
}

void Vst3PluginPart::clearCreationDefaults() {
    setCreationDefaults(0.0, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Normalisation

double Vst3PluginPart::plainToNormalized(uint32_t rindex, double plain) const {
    // Maps into 0 to 1 and clamps what lies outside: in a range of -60 to 0, -15 gives (-15 + 60)
    // / 60 = 0.75; a block size of 512 gives 512 / 32768 = 0.015625. Only NaN differs from itself;
    // it would slip past both limit tests of a parameter, so it is turned into 0 here.
    if (!(plain == plain)) return 0.0;
    if (rindex == 0)
        return plain < kMaxBufferSizeParameter ? std::fmax(plain, 0.0) / kMaxBufferSizeParameter : 1.0;
    if (rindex == 1)
        return plain < kMaxSampleRateParameter ? std::fmax(plain, 0.0) / kMaxSampleRateParameter : 1.0;
    // An rindex below the internal count would wrap to a huge unsigned number, so the one test
    // catches both ends.
    const uint32_t index = rindex - kVst3InternalParameterCount;
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, 0.0);
    const ParameterRanges& ranges = fPlugin.getParameterRanges(index);
    if (plain <= ranges.min) return 0.0;
    if (plain >= ranges.max) return 1.0;
    return (plain - ranges.min) / (double(ranges.max) - ranges.min);
}

// The reverse of plainToNormalized, with the result snapped to what the parameter can hold. In an
// integer range of 0 to 10, 0.26 gives 2.6 and then 3. A boolean turns on only above the middle,
// so exactly 0.5 in a range of 0 to 1 stays off.
double Vst3PluginPart::normalizedToPlain(uint32_t rindex, double normalized) const {
    if (!(normalized == normalized)) normalized = 0.0;
    if (rindex == 0) return roundToInt(normalized * kMaxBufferSizeParameter);
    if (rindex == 1) return normalized * kMaxSampleRateParameter;
    const uint32_t index = rindex - kVst3InternalParameterCount;
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, 0.0);
    const ParameterRanges& ranges = fPlugin.getParameterRanges(index);
    const uint32_t hints = fPlugin.getParameterHints(index);
    if (normalized <= 0.0) return ranges.min;
    if (normalized >= 1.0) return ranges.max;
    float value = float(ranges.min + (double(ranges.max) - ranges.min) * normalized);
    if (hints & kParameterIsBoolean) {
        const float middle = ranges.min + (ranges.max - ranges.min) * 0.5f;
        value = value > middle ? ranges.max : ranges.min;
    } else if (hints & kParameterIsInteger) {
        value = float(roundToInt(value));
    }
    return value;
}

// Shared by process and setParamNormalized. Returns true when the value changed; a repeat is
// dropped before it touches the cache, the editor marks or the plug-in object. NaN fails the range
// test at the top.
bool Vst3PluginPart::setNormalizedPluginValue(uint32_t rindex, double normalized) {
    DISTRHO_SAFE_ASSERT_RETURN(normalized >= 0.0 && normalized <= 1.0, false);
    const uint32_t index = rindex - kVst3InternalParameterCount;
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, false);
    const ParameterRanges& ranges = fPlugin.getParameterRanges(index);
    const uint32_t hints = fPlugin.getParameterHints(index);
    const float plain = float(normalizedToPlain(rindex, normalized));
    const float cached = cachedValue(rindex);

    // The change test: only a real change reaches the plug-in object.
    if (hints & kParameterIsBoolean) {
        // Compared by side of the middle, since a cached value need not be exactly min or max: in
        // a range of 0 to 1, a cached 0.7 already counts as on.
        const float middle = ranges.min + (ranges.max - ranges.min) * 0.5f;
        if ((plain > middle) == (cached > middle)) return false;
    } else if (hints & kParameterIsInteger) {
        if (roundToInt(plain) == roundToInt(cached)) return false;
    } else if (std::fabs(plainToNormalized(rindex, cached) - normalized) < 0.0000001) {
        // The tolerance absorbs what the cache loses by storing a float: in a range of 0 to 1, 0.1
        // comes back about 0.0000000015 off.
        return false;
    }

    setCachedValue(rindex, plain);
    // Only the controller talks to the editor; its next idle message fetches the marked value.
    if (!fIsComponent) fEditorMarks[rindex] = true;
    if (!fPlugin.isParameterOutputOrTrigger(index)) fPlugin.setParameterValue(index, plain);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Saved chunk

v3::tresult Vst3PluginPart::getState(v3::IBStream* stream) {
    // Saves the states from fStateMap and the parameters as text under their symbols. Parameter
    // values come from the plug-in object itself, not from the cache. Outputs and triggers are
    // left out, as chunkParameter would skip them on loading.
    DISTRHO_SAFE_ASSERT_RETURN(stream != nullptr, v3::kInvalidArgument);
    std::vector<std::pair<std::string, std::string>> parameters;
    for (uint32_t i = 0; i < fParameterCount; ++i) {
        if (fPlugin.isParameterOutputOrTrigger(i)) continue;
        const float value = fPlugin.getParameterValue(i);
        parameters.emplace_back(fPlugin.getParameterSymbol(i),
                                (fPlugin.getParameterHints(i) & kParameterIsInteger)
                                    ? formatIntegerValue(value)
                                    : formatDecimalValue(value));
    }
    std::string chunk =
        buildStateChunk(fPlugin.getStateCount() > 0, fStateMap, fParameterCount > 0, parameters);

    char* data = &chunk[0];
    int32_t remaining = int32_t(chunk.size());
    // A stream may take less than it is offered, so the loop goes on where the last write stopped:
    // of 1000 bytes with 600 taken, 400 are left for the next call. No progress counts as an
    // error, since the loop would not end otherwise.
    while (remaining > 0) {
        int32_t wrtn = 0;
        const v3::tresult res = stream->write(data, remaining, &wrtn);
        DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
        DISTRHO_SAFE_ASSERT_RETURN(wrtn > 0, v3::kInternalError);
        if (wrtn > remaining) wrtn = remaining;
        data += wrtn;
        remaining -= wrtn;
    }
    return V3_OK;
}

// Feeds the stream piece by piece to a reader, which hands the entries back through chunkState and
// chunkParameter. The reader decides where the chunk ends: reading stops at Done, and a stream
// that runs dry before that is an error.
v3::tresult Vst3PluginPart::setState(v3::IBStream* stream) {
    DISTRHO_SAFE_ASSERT_RETURN(stream != nullptr, v3::kInvalidArgument);
    StateChunkReader reader(*this);
    uint8_t buffer[511];
    for (;;) {
        int32_t read = 0;
        const v3::tresult res = stream->read(buffer, int32_t(sizeof(buffer)), &read);
        DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
        DISTRHO_SAFE_ASSERT_RETURN(read > 0, v3::kInternalError);
        if (read > int32_t(sizeof(buffer))) read = int32_t(sizeof(buffer));
        const StateChunkReader::Status status = reader.feed(buffer, size_t(read));
        if (status == StateChunkReader::Status::Failed) return v3::kInternalError;
        if (status == StateChunkReader::Status::Done) break;
    }

    // With the editor open, each input parameter goes out at once, including those the chunk did
    // not name. Its mark is cleared first, so the next idle does not send the same value again.
    if (!fIsComponent && fConnectedToUI) {
        for (uint32_t i = 0; i < fParameterCount; ++i) {
            if (fPlugin.isParameterOutputOrTrigger(i)) continue;
            const uint32_t rindex = kVst3InternalParameterCount + i;
            fEditorMarks[rindex] = false;
            sendParameterToEditor(rindex, cachedValue(rindex));
        }
    }
    return V3_OK;
}

// Keys the plug-in does not declare are ignored, so a chunk with an unknown state still loads. The
// map is updated too, because getState and the editor's "init" read the states from it.
void Vst3PluginPart::chunkState(const std::string& key, const std::string& value) {
    if (!fPlugin.hasState(key.c_str())) return;
    fStateMap[key] = value;
    fPlugin.setState(key.c_str(), value.c_str());
    if (!fIsComponent && fConnectedToUI) sendStateToEditor(key, value);
}

// Finds the parameter by symbol and not by position, so a chunk still fits after parameters change
// their order; an unknown symbol is ignored. The value is set without the change test.
void Vst3PluginPart::chunkParameter(const std::string& symbol, const std::string& valueText) {
    for (uint32_t i = 0; i < fParameterCount; ++i) {
        if (fPlugin.isParameterOutputOrTrigger(i) || fPlugin.getParameterSymbol(i) != symbol) continue;
        const ParameterRanges& ranges = fPlugin.getParameterRanges(i);
        float value = (fPlugin.getParameterHints(i) & kParameterIsInteger)
                          ? float(parseIntegerValue(valueText.c_str()))
                          : float(parseDecimalValue(valueText.c_str()));
        // A value the parameter cannot take is brought into its range; NaN falls back to the default.
        value = value == value ? ranges.fixValue(value) : ranges.def;
        const uint32_t rindex = kVst3InternalParameterCount + i;
        setCachedValue(rindex, value);
        // The component reports the loaded value to the host in a later process call; the
        // controller leaves it for an open editor.
        if (fIsComponent)
            fHostMarks[rindex] = true;
        else if (fConnectedToUI)
            fEditorMarks[rindex] = true;
        fPlugin.setParameterValue(i, value);
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Processor part

v3::tresult Vst3PluginPart::getBusInfo(v3::MediaType type, v3::BusDirection dir, int32_t index,
                                       v3::BusInfo& info) const {
    if (type != v3::kAudio || index != 0 || (dir != v3::kInput && dir != v3::kOutput)) {
        d_stderr("invalid bus, line %d", __LINE__);
        return v3::kInvalidArgument;
    }
    std::memset(&info, 0, sizeof(info));
    info.mediaType = v3::kAudio;
    info.direction = dir;
    info.channelCount = int32_t(fPlugin.getAudioPortCount(dir == v3::kInput));
    toUtf16(dir == v3::kInput ? "Audio Input" : "Audio Output", info.name, 128);
    info.busType = v3::kMain;
    info.flags = v3::kDefaultActive;
    return V3_OK;
}

v3::tresult Vst3PluginPart::activateBus(v3::MediaType type, v3::BusDirection dir, int32_t index, bool state) {
    if (type == v3::kEvent) return V3_OK;
    DISTRHO_SAFE_ASSERT_RETURN(type == v3::kAudio && index == 0, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(dir == v3::kInput || dir == v3::kOutput, v3::kInvalidArgument);
    bool* const flags = dir == v3::kInput ? fEnabledInputs : fEnabledOutputs;
    // Both channels of the stereo bus switch together; process then uses fSilence or fSink in
    // place of a channel that is off.
    flags[0] = flags[1] = state;
    return V3_OK;
}

// Acts only on a change, so activate and deactivate stay in pairs when the host repeats itself.
v3::tresult Vst3PluginPart::setActive(bool active) {
    if (active && !fPlugin.isActive())
        fPlugin.activate();
    else if (!active && fPlugin.isActive())
        fPlugin.deactivate();
    return V3_OK;
}

v3::tresult Vst3PluginPart::setBusArrangements(const v3::SpeakerArrangement* inputs, int32_t numIns,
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
        if (proposed[0] != v3::kStereo) return false;
        flags[0] = flags[1] = true;
        return count == 1; // a second bus does not exist
    };
    if (!apply(inputs, numIns, fEnabledInputs)) return v3::kInternalError;
    if (!apply(outputs, numOuts, fEnabledOutputs)) return v3::kInternalError;
    return V3_OK;
}

v3::tresult Vst3PluginPart::getBusArrangement(v3::BusDirection dir, int32_t index,
                                              v3::SpeakerArrangement& arr) const {
    if (index != 0) {
        if (dir == v3::kInput)
            d_stderr("invalid input bus arrangement %d, line %d", index, __LINE__);
        else
            d_stderr("invalid output bus arrangement %d, line %d", index, __LINE__);
        return v3::kInvalidArgument;
    }
    arr = v3::kStereo;
    return V3_OK;
}

// Checks the setup, passes it to the plug-in object and sizes the helper buffers for the longest
// block, which process relies on. A rate of NaN fails the comparisons and is refused.
v3::tresult Vst3PluginPart::setupProcessing(const v3::ProcessSetup* setup) {
    DISTRHO_SAFE_ASSERT_RETURN(setup != nullptr, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(setup->maxSamplesPerBlock > 0 && setup->maxSamplesPerBlock <= kMaxBlockFrames,
                               v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(setup->sampleRate > 0.0 && setup->sampleRate < 1e7, v3::kInvalidArgument);
    const uint32_t bufferSize = uint32_t(setup->maxSamplesPerBlock);
    // Kept for parts built afterwards, so a later controller starts at this rate and block size.
    setCreationDefaults(setup->sampleRate, bufferSize);
    if (setup->symbolicSampleSize != v3::kSample32) {
        d_safe_assert("setup->symbolic_sample_size == V3_SAMPLE_32", __FILE__, __LINE__);
        return v3::kInvalidArgument;
    }

    const bool wasActive = fPlugin.isActive();
    // The plug-in object is stopped while its rate and block size change, and resumes only if it
    // was running.
    if (wasActive) fPlugin.deactivate();
    fPlugin.setOfflineProcessing(setup->processMode == v3::kOffline);
    fPlugin.setBufferSize(bufferSize, true);
    fPlugin.setSampleRate(setup->sampleRate, true);
    setCachedValue(0, float(bufferSize));
    setCachedValue(1, float(setup->sampleRate));
    // process reports both to the host as output changes; 512 frames go out as 0.015625.
    fHostMarks[0] = true;
    fHostMarks[1] = true;
    if (wasActive) fPlugin.activate();

    fSilence.assign(bufferSize, 0.0f);
    fSink.assign(bufferSize, 0.0f);
    fBufferSize = bufferSize;
    return V3_OK;
}

// The host may decline a queue by returning null, and the change is then dropped. The point sits
// at offset 0, the start of the block.
void Vst3PluginPart::addOutputChange(v3::IParameterChanges* changes, uint32_t rindex, double normalized) {
    const v3::ParamID id = rindex;
    int32_t queueIndex = 0;
    v3::IParamValueQueue* const queue = changes->addParameterData(id, queueIndex);
    if (queue == nullptr) return;
    int32_t pointIndex = 0;
    queue->addPoint(0, normalized, pointIndex);
}

// Runs a block in a fixed order: early parameter changes, audio, late parameter changes, then the
// report of marked values to the host.
v3::tresult Vst3PluginPart::process(v3::ProcessData* data) {
    DISTRHO_SAFE_ASSERT_RETURN(data != nullptr, v3::kInvalidArgument);
    if (data->symbolicSampleSize != v3::kSample32) {
        d_safe_assert("data->symbolic_sample_size == V3_SAMPLE_32", __FILE__, __LINE__);
        return v3::kInvalidArgument;
    }
    if (!fPlugin.isActive()) fPlugin.activate();

    const uint32_t hostCount = hostParameterCount();
    if (data->numSamples > 0) {
        const uint32_t frames = uint32_t(data->numSamples);
        // fSilence and fSink hold fBufferSize samples; a longer block would run past them.
        DISTRHO_SAFE_ASSERT_UINT2_RETURN(frames <= fBufferSize, frames, fBufferSize, v3::kInvalidArgument);
        std::fill(fSilence.begin(), fSilence.begin() + frames, 0.0f);

        const float* inputs[2];
        float* outputs[2];
        for (int32_t c = 0; c < 2; ++c) {
            const v3::AudioBusBuffers* in = data->numInputs > 0 ? data->inputs : nullptr;
            const v3::AudioBusBuffers* out = data->numOutputs > 0 ? data->outputs : nullptr;
            // A channel that the host leaves out or that is switched off still needs a valid
            // pointer: it reads zeros or writes into fSink, whose content is dropped. Bus, channel
            // count, array and channel pointer are tested in this order because each test relies
            // on the ones before it.
            const bool haveIn = in != nullptr && in->numChannels > c && in->channelBuffers32 != nullptr &&
                                in->channelBuffers32[c] != nullptr && fEnabledInputs[c];
            const bool haveOut = out != nullptr && out->numChannels > c && out->channelBuffers32 != nullptr &&
                                 out->channelBuffers32[c] != nullptr && fEnabledOutputs[c];
            inputs[c] = haveIn ? in->channelBuffers32[c] : fSilence.data();
            outputs[c] = haveOut ? out->channelBuffers32[c] : fSink.data();
        }

        // Host changes at offset 0 apply before the block, the last later one after it.
        v3::IParameterChanges* const changes = data->inputParameterChanges;
        const int32_t queueCount = changes != nullptr ? changes->getParameterCount() : 0;
        // With points at offsets 0, 64 and 128 worth 0.2, 0.5 and 0.8, this loop applies 0.2, the
        // loop after run applies 0.8, and 0.5 is not used.
        for (int32_t q = 0; q < queueCount; ++q) {
            v3::IParamValueQueue* const queue = changes->getParameterData(q);
            if (queue == nullptr) continue;
            const v3::ParamID rindex = queue->getParameterId();
            if (rindex >= hostCount) break;
            if (rindex < kVst3InternalParameterCount || queue->getPointCount() <= 0) continue;
            int32_t offset = 0;
            double value = 0.0;
            if (queue->getPoint(0, offset, value) == V3_OK && offset == 0)
                setNormalizedPluginValue(rindex, value);
        }

        fPlugin.run(inputs, outputs, frames);

        for (int32_t q = 0; q < queueCount; ++q) {
            v3::IParamValueQueue* const queue = changes->getParameterData(q);
            if (queue == nullptr) continue;
            const v3::ParamID rindex = queue->getParameterId();
            const int32_t points = queue->getPointCount();
            if (rindex < kVst3InternalParameterCount || rindex >= hostCount || points <= 0) continue;
            int32_t offset = 0;
            double value = 0.0;
            // A point at offset 0 was the first loop's to apply, so a queue with that single point
            // is not applied twice.
            if (queue->getPoint(points - 1, offset, value) == V3_OK && offset != 0)
                setNormalizedPluginValue(rindex, value);
        }
    }

    // Values the host must learn: block size and rate after a setup, parameters read from a chunk.
    if (v3::IParameterChanges* const out = data->outputParameterChanges) {
        // Marks are taken only when the host supplies a list; without one they wait for a later
        // call. exchange reads and clears a mark in one step.
        for (uint32_t rindex = 0; rindex < kVst3InternalParameterCount; ++rindex)
            if (fHostMarks[rindex].exchange(false))
                addOutputChange(out, rindex, plainToNormalized(rindex, cachedValue(rindex)));
        for (uint32_t i = 0; i < fParameterCount; ++i) {
            const uint32_t rindex = kVst3InternalParameterCount + i;
            if (!fHostMarks[rindex].exchange(false)) continue;
            const float value = fPlugin.getParameterValue(i);
            setCachedValue(rindex, value);
            addOutputChange(out, rindex, plainToNormalized(rindex, value));
        }
    }
    return V3_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Controller part

v3::tresult Vst3PluginPart::getParameterInfo(int32_t rindex, v3::ParameterInfo& info) const {
    std::memset(&info, 0, sizeof(info));
    info.id = v3::ParamID(rindex);
    if (rindex == 0 || rindex == 1) {
        const char* const title = rindex == 0 ? "Buffer Size" : "Sample Rate";
        toUtf16(title, info.title, 128);
        toUtf16(title, info.shortTitle, 128);
        toUtf16("frames", info.units, 128);
        info.flags = v3::ParameterInfo::kIsReadOnly | v3::ParameterInfo::kIsHidden;
        info.stepCount = rindex == 0 ? 32767 : 0;
        return V3_OK;
    }
    const uint32_t index = uint32_t(rindex) - kVst3InternalParameterCount;
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, v3::kInvalidArgument);
    const Parameter& parameter = fPlugin.getParameter(index);
    toUtf16(parameter.name.c_str(), info.title, 128);
    toUtf16(parameter.shortName.c_str(), info.shortTitle, 128);
    toUtf16(parameter.unit.c_str(), info.units, 128);
    if (parameter.hints & kParameterIsAutomatable) info.flags |= v3::ParameterInfo::kCanAutomate;
    if (parameter.hints & kParameterIsOutput) info.flags |= v3::ParameterInfo::kIsReadOnly;
    if (parameter.hints & kParameterIsHidden) info.flags |= v3::ParameterInfo::kIsHidden;
    // VST3 counts steps, one less than the number of values: 1 for off and on, 10 for an integer
    // range of 0 to 10, and 0 for a continuous parameter. Boolean is tested first, so it wins when
    // both hints are set.
    if (parameter.hints & kParameterIsBoolean)
        info.stepCount = 1;
    else if (parameter.hints & kParameterIsInteger)
        info.stepCount = int32_t(parameter.ranges.max - parameter.ranges.min);
    info.defaultNormalizedValue = plainToNormalized(uint32_t(rindex), parameter.ranges.def);
    return V3_OK;
}

// Gives the text for a normalized value: 0.125 of the sample rate reads 48000, and 0.75 in a
// decimal range of -60 to 0 reads -15.000000.
v3::tresult Vst3PluginPart::getParamStringByValue(uint32_t rindex, double normalized,
                                                  v3::String128 output) const {
    char text[128];
    if (rindex < kVst3InternalParameterCount) {
        std::snprintf(text, sizeof(text), "%d", roundToInt(normalizedToPlain(rindex, normalized)));
    } else {
        const uint32_t index = rindex - kVst3InternalParameterCount;
        DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount,
                                         v3::kInvalidArgument);
        const double plain = normalizedToPlain(rindex, normalized);
        if (fPlugin.getParameterHints(index) & kParameterIsInteger)
            std::snprintf(text, sizeof(text), "%d", roundToInt(plain));
        else
            formatValue(text, sizeof(text), "%f", plain);
    }
    toUtf16(text, output, 128);
    return V3_OK;
}

// The reverse of getParamStringByValue: "48000" for the sample rate gives 48000 / 384000 = 0.125.
// plainToNormalized clamps plug-in parameters, so "20" in a range of 0 to 10 gives 1.0.
v3::tresult Vst3PluginPart::getParamValueByString(uint32_t rindex, const v3::TChar* input,
                                                  double& normalized) const {
    DISTRHO_SAFE_ASSERT_RETURN(input != nullptr, v3::kInvalidArgument);
    const std::string text = utf16ToAscii(input, 127);
    if (rindex == 0) {
        normalized = parseIntegerValue(text.c_str()) / kMaxBufferSizeParameter;
        return V3_OK;
    }
    if (rindex == 1) {
        normalized = parseDecimalValue(text.c_str()) / kMaxSampleRateParameter;
        return V3_OK;
    }
    const uint32_t index = rindex - kVst3InternalParameterCount;
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, v3::kInvalidArgument);
    const double plain = (fPlugin.getParameterHints(index) & kParameterIsInteger)
                             ? double(parseIntegerValue(text.c_str()))
                             : parseDecimalValue(text.c_str());
    normalized = plainToNormalized(rindex, plain);
    return V3_OK;
}

double Vst3PluginPart::getParamNormalized(uint32_t rindex) const {
    if (rindex >= kVst3InternalParameterCount) {
        const uint32_t index = rindex - kVst3InternalParameterCount;
        DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, 0.0);
    }
    return plainToNormalized(rindex, cachedValue(rindex));
}

v3::tresult Vst3PluginPart::setParamNormalized(uint32_t rindex, double normalized) {
    DISTRHO_SAFE_ASSERT_RETURN(normalized >= 0.0 && normalized <= 1.0, v3::kInvalidArgument);
    if (rindex == 0) {
        const double plain = normalizedToPlain(rindex, normalized);
        setCachedValue(0, float(plain));
        fPlugin.setBufferSize(uint32_t(plain), true);
        return V3_OK;
    }
    if (rindex == 1) {
        const double plain = normalizedToPlain(rindex, normalized);
        // Tested before the cache is overwritten, and as float, the type of the cache, so that
        // rounding alone does not count as a change. Block size gets no mark because the editor is
        // not sent it.
        if (cachedValue(1) != float(plain)) fEditorMarks[1] = true;
        setCachedValue(1, float(plain));
        fPlugin.setSampleRate(plain, true);
        return V3_OK;
    }
    const uint32_t index = rindex - kVst3InternalParameterCount;
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, v3::kInvalidArgument);
    setNormalizedPluginValue(rindex, normalized);
    return V3_OK;
}

v3::tresult Vst3PluginPart::setComponentHandler(v3::IComponentHandler* handler) {
    // New before old: if the same handler is passed again, releasing first could destroy it.
    if (handler != nullptr) handler->addRef();
    if (fComponentHandler != nullptr) fComponentHandler->release();
    fComponentHandler = handler;
    return V3_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Messages

void Vst3PluginPart::setConnectionFromCompToCtrl(v3::IConnectionPoint* peer) {
    // A bare pointer; the reference stays with Vst3ConnectionPoint, whose disconnect passes null
    // here before it lets the peer go.
    fConnectionFromCompToCtrl = peer;
}

void Vst3PluginPart::setConnectionFromCtrlToView(v3::IConnectionPoint* view) {
    fConnectionFromCtrlToView = view;
    // A new editor has to begin with "init" again before its other messages are accepted.
    if (view == nullptr) fConnectedToUI = false;
}

// Message objects come from the host, so without a host application none can be made. The caller
// owns the reference and must release it. Class id and interface id are both that of IMessage, as
// VST3 hosts expect.
v3::IMessage* Vst3PluginPart::createMessage(const char* id) const {
    DISTRHO_SAFE_ASSERT_RETURN(fHostApplication != nullptr, nullptr);
    v3::TUID cid, iid;
    std::memcpy(cid, v3::iidIMessage.bytes, sizeof(cid));
    std::memcpy(iid, v3::iidIMessage.bytes, sizeof(iid));
    v3::IMessage* msg = nullptr;
    const v3::tresult res = fHostApplication->createInstance(cid, iid, reinterpret_cast<void**>(&msg));
    DISTRHO_SAFE_ASSERT_RETURN(res == V3_TRUE, nullptr);
    DISTRHO_SAFE_ASSERT_RETURN(msg != nullptr, nullptr);
    msg->setMessageID(id);
    return msg;
}

void Vst3PluginPart::sendParameterToEditor(uint32_t rindex, double value) {
    DISTRHO_SAFE_ASSERT_RETURN(fConnectionFromCtrlToView != nullptr, );
    v3::IMessage* const message = createMessage("parameter-set");
    DISTRHO_SAFE_ASSERT_RETURN(message != nullptr, );
    if (v3::IAttributeList* const attrs = message->getAttributes()) {
        // Target 2 means the editor and 1 the plug-in side; notifyFromEditor and
        // notifyFromHostPeer check this number.
        attrs->setInt("__dpf_msg_target__", 2);
        attrs->setInt("rindex", rindex);
        attrs->setFloat("value", value);
        fConnectionFromCtrlToView->notify(message);
    }
    message->release();
}

void Vst3PluginPart::sendStateToEditor(const std::string& key, const std::string& value) {
    DISTRHO_SAFE_ASSERT_RETURN(fConnectionFromCtrlToView != nullptr, );
    v3::IMessage* const message = createMessage("state-set");
    DISTRHO_SAFE_ASSERT_RETURN(message != nullptr, );
    if (v3::IAttributeList* const attrs = message->getAttributes()) {
        attrs->setInt("__dpf_msg_target__", 2);
        writeStateMessage(attrs, key, value);
        fConnectionFromCtrlToView->notify(message);
    }
    message->release();
}

// Closes a batch of values; it follows each "init" and each "idle", even when nothing was marked.
void Vst3PluginPart::sendReadyToEditor() {
    DISTRHO_SAFE_ASSERT_RETURN(fConnectionFromCtrlToView != nullptr, );
    v3::IMessage* const message = createMessage("ready");
    DISTRHO_SAFE_ASSERT_RETURN(message != nullptr, );
    if (v3::IAttributeList* const attrs = message->getAttributes()) {
        attrs->setInt("__dpf_msg_target__", 2);
        fConnectionFromCtrlToView->notify(message);
    }
    message->release();
}

// Reads a key and its value and applies them to this part. False means that the message could not
// be read, with the reason in result. The map takes only declared keys, which keeps others out of
// the saved chunk.
bool Vst3PluginPart::readStateMessageAndApply(v3::IAttributeList* attrs, v3::tresult& result) {
    std::string key, value;
    result = readStateMessage(attrs, key, value);
    if (result != V3_OK) return false;
    if (!key.empty()) fPlugin.setState(key.c_str(), value.c_str());
    if (fPlugin.hasState(key.c_str())) fStateMap[key] = value;
    return true;
}

// Entry for messages from the other half. A state set in the editor arrives here in the processor
// after handleEditorMessage has forwarded it, still with target 1; a message meant for the editor
// is refused.
v3::tresult Vst3PluginPart::notifyFromHostPeer(v3::IMessage* message) {
    DISTRHO_SAFE_ASSERT_RETURN(message != nullptr, v3::kInvalidArgument);
    const char* const msgid = message->getMessageID();
    DISTRHO_SAFE_ASSERT_RETURN(msgid != nullptr, v3::kInvalidArgument);
    v3::IAttributeList* const attrs = message->getAttributes();
    DISTRHO_SAFE_ASSERT_RETURN(attrs != nullptr, v3::kInvalidArgument);
    int64_t target = 0;
    const v3::tresult res = attrs->getInt("__dpf_msg_target__", target);
    DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
    DISTRHO_SAFE_ASSERT_INT_RETURN(target == 1, target, v3::kInternalError);

    if (std::strcmp(msgid, "state-set") == 0) {
        v3::tresult result;
        readStateMessageAndApply(attrs, result);
        return result;
    }
    d_stderr("comp2ctrl_notify received unknown msg '%s'", msgid);
    return v3::kNotImplemented;
}

// Checks and routes what the editor sends: target 1 is handled here, target 2 goes to the editor's
// point unchanged.
v3::tresult Vst3PluginPart::notifyFromEditor(v3::IMessage* message) {
    DISTRHO_SAFE_ASSERT_RETURN(fConnectionFromCtrlToView != nullptr, v3::kInternalError);
    DISTRHO_SAFE_ASSERT_RETURN(message != nullptr, v3::kInvalidArgument);
    const char* const msgid = message->getMessageID();
    DISTRHO_SAFE_ASSERT_RETURN(msgid != nullptr, v3::kInvalidArgument);
    // "init" is what sets fConnectedToUI, so it alone may come while the flag is off; after
    // "close" the editor must send it again.
    if (std::strcmp(msgid, "init") != 0) DISTRHO_SAFE_ASSERT_RETURN(fConnectedToUI, v3::kInternalError);
    v3::IAttributeList* const attrs = message->getAttributes();
    DISTRHO_SAFE_ASSERT_RETURN(attrs != nullptr, v3::kInvalidArgument);
    int64_t target = 0;
    const v3::tresult res = attrs->getInt("__dpf_msg_target__", target);
    DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
    DISTRHO_SAFE_ASSERT_INT_RETURN(target == 1 || target == 2, target, v3::kInternalError);
    if (target == 2) return fConnectionFromCtrlToView->notify(message);
    return handleEditorMessage(msgid, attrs, message);
}

// Acts on one editor message: "init" sends all values, "idle" those marked since, "close" stops
// the sending, and edits go on to the host or the processor.
v3::tresult Vst3PluginPart::handleEditorMessage(const char* msgid, v3::IAttributeList* attrs,
                                                v3::IMessage* message) {
    if (std::strcmp(msgid, "init") == 0) {
        fConnectedToUI = true;
        fEditorMarks[1] = false;
        sendParameterToEditor(1, cachedValue(1));
        for (const auto& [key, value] : fStateMap)
            sendStateToEditor(key, value);
        for (uint32_t i = 0; i < fParameterCount; ++i) {
            const uint32_t rindex = kVst3InternalParameterCount + i;
            // The current value goes out right here, so an older mark would only make the next
            // idle send it twice.
            fEditorMarks[rindex] = false;
            sendParameterToEditor(rindex, cachedValue(rindex));
        }
        sendReadyToEditor();
        return V3_OK;
    }

    if (std::strcmp(msgid, "idle") == 0) {
        if (fEditorMarks[1]) {
            fEditorMarks[1] = false;
            sendParameterToEditor(1, cachedValue(1));
        }
        for (uint32_t rindex = kVst3InternalParameterCount; rindex < hostParameterCount(); ++rindex) {
            if (!fEditorMarks[rindex]) continue;
            // Cleared before sending, so a mark set during the send is kept for the next idle.
            fEditorMarks[rindex] = false;
            sendParameterToEditor(rindex, cachedValue(rindex));
        }
        sendReadyToEditor();
        return V3_OK;
    }

    if (std::strcmp(msgid, "close") == 0) {
        fConnectedToUI = false;
        return V3_OK;
    }

    if (std::strcmp(msgid, "parameter-edit") == 0 || std::strcmp(msgid, "parameter-set") == 0) {
        // "parameter-" has ten characters, so index 10 is the e of "edit" or the s of "set".
        const bool isEdit = msgid[10] == 'e';
        DISTRHO_SAFE_ASSERT_RETURN(fComponentHandler != nullptr, v3::kInternalError);
        int64_t rindex = 0;
        v3::tresult res = attrs->getInt("rindex", rindex);
        DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
        // Checked as a 64-bit number, before the casts below could cut a large index down to a
        // valid one.
        DISTRHO_SAFE_ASSERT_INT_RETURN(rindex >= kVst3InternalParameterCount, rindex, v3::kInternalError);
        DISTRHO_SAFE_ASSERT_INT_RETURN(rindex < kVst3InternalParameterCount + fParameterCount, rindex,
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
        // NaN or infinity would otherwise stay in the cache and reach the plug-in object.
        DISTRHO_SAFE_ASSERT_RETURN(std::isfinite(value), v3::kInvalidArgument);
        const uint32_t index = uint32_t(rindex) - kVst3InternalParameterCount;
        const double normalized = plainToNormalized(uint32_t(rindex), value);
        // Sets no editor mark, as the editor sent this value itself. If the host passes the edit
        // back through setParamNormalized, the cache already holds the value, and the change test
        // drops it when it lies within the range.
        setCachedValue(rindex, float(value));
        if (!fPlugin.isParameterOutputOrTrigger(index)) fPlugin.setParameterValue(index, float(value));
        return fComponentHandler->performEdit(v3::ParamID(rindex), normalized);
    }

    if (std::strcmp(msgid, "state-set") == 0) {
        // Checked before the state is applied, so it is not set in the controller alone when there
        // is no peer to pass it on to.
        DISTRHO_SAFE_ASSERT_RETURN(fConnectionFromCompToCtrl != nullptr, v3::kInternalError);
        v3::tresult result;
        if (!readStateMessageAndApply(attrs, result)) return result;
        // The same message goes on to the processor, whose notifyFromHostPeer accepts it because
        // its target is 1.
        return fConnectionFromCompToCtrl->notify(message);
    }

    d_stderr("ctrl2view_notify received unknown msg '%s'", msgid);
    return v3::kNotImplemented;
}

} // namespace DISTRHO
