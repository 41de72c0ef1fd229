/*
 * Keeps one plug-in object, a cache of plain values by host id and a map of state texts in step,
 * whichever side a change comes from. Host values arrive normalised and must pass the change test
 * in setNormalized, editor values arrive plain and skip it, and chunk values arrive as text and
 * are matched by symbol. Each of these paths writes the cache first, then the plug-in object,
 * which is left out for outputs and triggers. Host queries read the cache, while writeChunk asks
 * the plug-in object for parameter values and takes the states from the map.
 */
#include "Vst3ParameterTable.hpp"

#include "ConsoleOutput.hpp"
#include "host/vst3/state/StateChunkWriter.hpp"
#include "host/vst3/messages/StateMessage.hpp"
#include "host/vst3/messages/Vst3Messages.hpp"
#include "host/vst3/state/Utf16Text.hpp"
#include "host/vst3/state/ValueText.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace DISTRHO {

namespace {

// Shared by all tables in the process and read only while one is being built. Zero means that no
// setup is recorded, so the first-start constants below apply.
double sNextSampleRate = 0.0;
uint32_t sNextBufferSize = 0;

// Tops of the host's 0…1 scale for ids 0 and 1: 512 frames become 512 / 32768 = 0.015625, and
// 48000 Hz becomes 48000 / 384000 = 0.125.
constexpr double kMaxBufferSizeParameter = 32768.0;
constexpr double kMaxSampleRateParameter = 384000.0;

// What a plug-in object starts with before any host's setup processing.
constexpr double kFirstSampleRate = 44100.0;
constexpr uint32_t kFirstBufferSize = 1024;

double startSampleRate() {
    return sNextSampleRate > 0.0 ? sNextSampleRate : kFirstSampleRate;
}
uint32_t startBufferSize() {
    return sNextBufferSize > 0 ? sNextBufferSize : kFirstBufferSize;
}

void toUtf16(const char* text, v3::char16* dst, size_t units) {
    utf8ToUtf16(text, dst, units);
}

// printf-style text with "." as the decimal point whatever the locale.
void formatValue(char* text, size_t size, const char* fmt, double value) {
    std::snprintf(text, size, fmt, value);
    // snprintf takes the decimal mark from the C locale, so 0.5 may come out as "0,500000". "%f"
    // writes no digit grouping, so a comma here can only be that mark.
    for (char* c = text; *c != '\0'; ++c)
        if (*c == ',') *c = '.';
}

} // namespace

// The initialisers rely on the order of the members in the class: the plug-in object first, then
// its parameter count, then the array sized from that count. The body then stores a value in every
// slot, since the new atomics must not be read before that.
Vst3ParameterTable::Vst3ParameterTable()
    : fPlugin(startSampleRate(), startBufferSize()), fParameterCount(fPlugin.getParameterCount()),
      fCachedValues(new std::atomic<float>[kVst3InternalParameterCount + fParameterCount]) {
    setCachedValue(kVst3BufferSizeParameterId, float(fPlugin.getBufferSize()));
    setCachedValue(kVst3SampleRateParameterId, float(fPlugin.getSampleRate()));
    for (uint32_t i = 0; i < fParameterCount; ++i)
        setCachedValue(kVst3InternalParameterCount + i, fPlugin.getParameterValue(i));
    for (uint32_t i = 0; i < fPlugin.getStateCount(); ++i)
        fStateMap[fPlugin.getStateKey(i)] = fPlugin.getStateDefaultValue(i);
}

void Vst3ParameterTable::setCreationDefaults(double sampleRate, uint32_t bufferSize) {
    sNextSampleRate = sampleRate;
    sNextBufferSize = bufferSize;
}

void Vst3ParameterTable::clearCreationDefaults() {
    setCreationDefaults(0.0, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Normalisation and the change test

double Vst3ParameterTable::plainToNormalized(uint32_t rindex, double plain) const {
    // Only NaN differs from itself. It has to go first, because every range comparison below is
    // false for NaN and it would reach the division.
    if (!(plain == plain)) return 0.0;
    if (rindex == kVst3BufferSizeParameterId)
        return plain < kMaxBufferSizeParameter ? std::fmax(plain, 0.0) / kMaxBufferSizeParameter : 1.0;
    if (rindex == kVst3SampleRateParameterId)
        return plain < kMaxSampleRateParameter ? std::fmax(plain, 0.0) / kMaxSampleRateParameter : 1.0;
    const uint32_t index = rindex - kVst3InternalParameterCount;
    // Ids 0 and 1 have already returned, so the subtraction above cannot wrap here; the check
    // catches ids past the last parameter.
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, 0.0);
    const ParameterRanges& ranges = fPlugin.getParameterRanges(index);
    // The two early returns clamp and also protect the division: when min equals max, any plain
    // value meets one of them. Otherwise, with a range of -60…0, -15 gives 45 / 60 = 0.75.
    if (plain <= ranges.min) return 0.0;
    if (plain >= ranges.max) return 1.0;
    return (plain - ranges.min) / (double(ranges.max) - ranges.min);
}

// The way back from plainToNormalized, with snapping: boolean and integer parameters give only
// values they can hold, so a round trip may not return the same normalised number.
double Vst3ParameterTable::normalizedToPlain(uint32_t rindex, double normalized) const {
    if (!(normalized == normalized)) normalized = 0.0;
    if (rindex == kVst3BufferSizeParameterId) return roundToInt(normalized * kMaxBufferSizeParameter);
    if (rindex == kVst3SampleRateParameterId) return normalized * kMaxSampleRateParameter;
    const uint32_t index = rindex - kVst3InternalParameterCount;
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, 0.0);
    const ParameterRanges& ranges = fPlugin.getParameterRanges(index);
    const uint32_t hints = fPlugin.getParameterHints(index);
    // The ends return the exact bounds, so rounding in the formula below cannot miss or overshoot
    // them.
    if (normalized <= 0.0) return ranges.min;
    if (normalized >= 1.0) return ranges.max;
    float value = float(ranges.min + (double(ranges.max) - ranges.min) * normalized);
    if (hints & kParameterIsBoolean) {
        // The exact middle counts as off: in a range of 0…1, a normalised 0.5 gives min and 0.51
        // gives max. The boolean hint wins if the integer hint is set too.
        const float middle = ranges.min + (ranges.max - ranges.min) * 0.5f;
        value = value > middle ? ranges.max : ranges.min;
    } else if (hints & kParameterIsInteger) {
        // In a range of 0…10, a normalised 0.37 gives 3.7 and then 4.
        value = float(roundToInt(value));
    }
    return value;
}

// Writes nothing to any stream: it runs on the audio thread. A host value outside 0…1 is brought into it, a
// NaN or an unknown id is ignored.
bool Vst3ParameterTable::setNormalized(uint32_t rindex, double normalized) {
    // NaN must be turned away before the clamp, because fmax returns its other argument for NaN
    // and would make it a valid 0.
    if (std::isnan(normalized)) return false;
    normalized = std::fmin(std::fmax(normalized, 0.0), 1.0);
    const uint32_t index = rindex - kVst3InternalParameterCount;
    // Ids 0 and 1 wrap in the subtraction above (0 becomes 4294967294), so the id itself is tested
    // as well as the index. These two change through setCachedValue, not through host values.
    if (rindex < kVst3InternalParameterCount || index >= fParameterCount) return false;
    const ParameterRanges& ranges = fPlugin.getParameterRanges(index);
    const uint32_t hints = fPlugin.getParameterHints(index);
    const float plain = float(normalizedToPlain(rindex, normalized));
    const float cached = cachedValue(rindex);

    // The change test: only a real change reaches the plug-in object.
    if (hints & kParameterIsBoolean) {
        // Both sides are compared with the middle and not with each other, because the editor can
        // store any plain value: a cached 0.8 in a range of 0…1 already counts as on.
        const float middle = ranges.min + (ranges.max - ranges.min) * 0.5f;
        if ((plain > middle) == (cached > middle)) return false;
    } else if (hints & kParameterIsInteger) {
        // In a range of 0…10, a host sending 0.52 while 5 is cached gets 5.2, then 5, and nothing
        // changes.
        if (roundToInt(plain) == roundToInt(cached)) return false;
    } else if (std::fabs(plainToNormalized(rindex, cached) - normalized) < 0.0000001) {
        return false;
    }

    setCachedValue(rindex, plain);
    // Outputs and triggers take the new value in the cache only, yet the method still reports a
    // change.
    if (!fPlugin.isParameterOutputOrTrigger(index)) fPlugin.setParameterValue(index, plain);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Saved chunk

void Vst3ParameterTable::setPlainFromEditor(uint32_t rindex, float value) {
    const uint32_t index = rindex - kVst3InternalParameterCount;
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, );
    setCachedValue(rindex, value);
    if (!fPlugin.isParameterOutputOrTrigger(index)) fPlugin.setParameterValue(index, value);
}

// ---------------------------------------------------------------------------------------------------------
// Parameter list and value texts

v3::tresult Vst3ParameterTable::getParameterInfo(int32_t rindex, v3::ParameterInfo& info) const {
    // Zeroing first matters: the flags below are added with |=, and a step count left at 0 tells
    // the host that the parameter is continuous.
    std::memset(&info, 0, sizeof(info));
    info.id = v3::ParamID(rindex);
    if (rindex == kVst3BufferSizeParameterId || rindex == kVst3SampleRateParameterId) {
        const char* const title = rindex == kVst3BufferSizeParameterId ? "Buffer Size" : "Sample Rate";
        toUtf16(title, info.title, v3::kString128Units);
        toUtf16(title, info.shortTitle, v3::kString128Units);
        toUtf16("frames", info.units, v3::kString128Units);
        info.flags = v3::ParameterInfo::kIsReadOnly | v3::ParameterInfo::kIsHidden;
        info.stepCount = rindex == kVst3BufferSizeParameterId ? int32_t(kMaxBufferSizeParameter) - 1 : 0;
        return V3_OK;
    }
    // A negative id turns into a large unsigned number here, so the one check below refuses it
    // along with ids past the end.
    const uint32_t index = uint32_t(rindex) - kVst3InternalParameterCount;
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, v3::kInvalidArgument);
    const Parameter& parameter = fPlugin.getParameter(index);
    toUtf16(parameter.name.c_str(), info.title, v3::kString128Units);
    toUtf16(parameter.shortName.c_str(), info.shortTitle, v3::kString128Units);
    toUtf16(parameter.unit.c_str(), info.units, v3::kString128Units);
    if (parameter.hints & kParameterIsAutomatable) info.flags |= v3::ParameterInfo::kCanAutomate;
    if (parameter.hints & kParameterIsOutput) info.flags |= v3::ParameterInfo::kIsReadOnly;
    if (parameter.hints & kParameterIsHidden) info.flags |= v3::ParameterInfo::kIsHidden;
    // A step count is the number of intervals, not of values: a boolean has 1, and an integer
    // range of 0…10 has 10 for its eleven values.
    if (parameter.hints & kParameterIsBoolean)
        info.stepCount = 1;
    else if (parameter.hints & kParameterIsInteger)
        info.stepCount = int32_t(parameter.ranges.max - parameter.ranges.min);
    info.defaultNormalizedValue = plainToNormalized(uint32_t(rindex), parameter.ranges.def);
    return V3_OK;
}

v3::tresult Vst3ParameterTable::getParamStringByValue(uint32_t rindex, double normalized,
                                                      v3::String128 output) const {
    char text[v3::kString128Units];
    if (rindex < kVst3InternalParameterCount) {
        // Both internal values are shown as whole numbers: a normalised 0.125 for the sample rate
        // gives "48000".
        std::snprintf(text, sizeof(text), "%d", roundToInt(normalizedToPlain(rindex, normalized)));
    } else {
        const uint32_t index = rindex - kVst3InternalParameterCount;
        DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount,
                                         v3::kInvalidArgument);
        const double plain = normalizedToPlain(rindex, normalized);
        // Only the integer hint selects whole numbers. In a range of -60…0, a normalised 0.75
        // reads "-15.000000" without it.
        if (fPlugin.getParameterHints(index) & kParameterIsInteger)
            std::snprintf(text, sizeof(text), "%d", roundToInt(plain));
        else
            formatValue(text, sizeof(text), "%f", plain);
    }
    toUtf16(text, output, v3::kString128Units);
    return V3_OK;
}

v3::tresult Vst3ParameterTable::getParamValueByString(uint32_t rindex, const v3::TChar* input,
                                                      double& normalized) const {
    DISTRHO_SAFE_ASSERT_RETURN(input != nullptr, v3::kInvalidArgument);
    // The bound stops the read within a String128 even if the host's text has no terminator.
    const std::string text = utf16ToAscii(input, v3::kString128Units - 1);
    if (rindex == kVst3BufferSizeParameterId) {
        // Ids 0 and 1 are divided straight by their scale: "1024" gives 1024 / 32768 = 0.03125.
        normalized = parseIntegerValue(text.c_str()) / kMaxBufferSizeParameter;
        return V3_OK;
    }
    if (rindex == kVst3SampleRateParameterId) {
        normalized = parseDecimalValue(text.c_str()) / kMaxSampleRateParameter;
        return V3_OK;
    }
    const uint32_t index = rindex - kVst3InternalParameterCount;
    DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, v3::kInvalidArgument);
    const double plain = (fPlugin.getParameterHints(index) & kParameterIsInteger)
                             ? double(parseIntegerValue(text.c_str()))
                             : parseDecimalValue(text.c_str());
    // Going through plainToNormalized clamps typed values: "20" in a range of -60…0 gives 1.0. On
    // the error return above, the caller's variable keeps its old content.
    normalized = plainToNormalized(rindex, plain);
    return V3_OK;
}

double Vst3ParameterTable::getParamNormalized(uint32_t rindex) const {
    if (rindex >= kVst3InternalParameterCount) {
        const uint32_t index = rindex - kVst3InternalParameterCount;
        DISTRHO_SAFE_ASSERT_UINT2_RETURN(index < fParameterCount, index, fParameterCount, 0.0);
    }
    // The answer comes from the cache, so a value that the plug-in object changes by itself shows
    // up here only once it has been stored with setCachedValue.
    return plainToNormalized(rindex, cachedValue(rindex));
}

// ---------------------------------------------------------------------------------------------------------
// States and the saved chunk

bool Vst3ParameterTable::applyState(const std::string& key, const std::string& value) {
    const bool kept = fPlugin.hasState(key.c_str());
    // A value the saved chunk could not give back is refused whole: the plug-in object keeps its previous
    // one too, so what plays is what the host's project brings back.
    if (kept && !checkStorableState(key, value)) return false;
    // A key that is not among the plug-in's states still reaches the plug-in object but not the
    // map, so it is not saved with the project.
    if (!key.empty()) fPlugin.setState(key.c_str(), value.c_str());
    if (kept) fStateMap[key] = value;
    return true;
}

v3::tresult Vst3ParameterTable::receiveHostStateMessage(v3::IMessage* message) {
    DISTRHO_SAFE_ASSERT_RETURN(message != nullptr, v3::kInvalidArgument);
    const char* const msgid = message->getMessageID();
    DISTRHO_SAFE_ASSERT_RETURN(msgid != nullptr, v3::kInvalidArgument);
    v3::IAttributeList* const attrs = message->getAttributes();
    DISTRHO_SAFE_ASSERT_RETURN(attrs != nullptr, v3::kInvalidArgument);
    int64_t target = 0;
    const v3::tresult res = attrs->getInt("__dpf_msg_target__", target);
    DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
    // The target is checked before the message id, so a message meant for another receiver is
    // turned away even if its id is known.
    DISTRHO_SAFE_ASSERT_INT_RETURN(target == kTargetController, target, v3::kInternalError);

    if (std::strcmp(msgid, "state-set") == 0) {
        std::string key, value;
        const v3::tresult result = readStateMessage(attrs, key, value);
        if (result != V3_OK) return result;
        // A refused value is reported to the sender as an invalid argument, and both the map and
        // the plug-in object keep the old one.
        return applyState(key, value) ? V3_OK : v3::kInvalidArgument;
    }
    d_stderr("comp2ctrl_notify received unknown msg '%s'", msgid);
    return v3::kNotImplemented;
}

v3::tresult Vst3ParameterTable::writeChunk(v3::IBStream* stream) {
    DISTRHO_SAFE_ASSERT_RETURN(stream != nullptr, v3::kInvalidArgument);
    std::vector<std::pair<std::string, std::string>> parameters;
    for (uint32_t i = 0; i < fParameterCount; ++i) {
        // Outputs and triggers are left out here and skipped again in chunkParameter, so the two
        // loops must keep the same condition.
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
    while (remaining > 0) {
        int32_t wrtn = 0;
        const v3::tresult res = stream->write(data, remaining, &wrtn);
        DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
        // A stream may take only part of the data, so the loop continues from where it stopped.
        // Success with nothing written has to end as an error, or the loop would never finish.
        DISTRHO_SAFE_ASSERT_RETURN(wrtn > 0, v3::kInternalError);
        // A count larger than what was offered would move the pointer past the end of the chunk.
        if (wrtn > remaining) wrtn = remaining;
        data += wrtn;
        remaining -= wrtn;
    }
    return V3_OK;
}

v3::tresult Vst3ParameterTable::readChunk(v3::IBStream* stream, ChunkListener& listener) {
    DISTRHO_SAFE_ASSERT_RETURN(stream != nullptr, v3::kInvalidArgument);
    // The reader gets this table as its target: what it parses comes back through chunkState and
    // chunkParameter while feed runs, which is why the listener must be set before the first feed.
    StateChunkReader reader(*this);
    fChunkListener = &listener;
    uint8_t buffer[511];
    v3::tresult result = V3_OK;
    for (;;) {
        int32_t read = 0;
        const v3::tresult res = stream->read(buffer, int32_t(sizeof(buffer)), &read);
        // Errors leave the loop with break and not return, so that the listener pointer is cleared
        // below. Whatever was applied before the error stays applied.
        if (res != V3_OK) {
            d_safe_assert("res == V3_OK", __FILE__, __LINE__);
            result = res;
            break;
        }
        // The chunk's end is found by the reader, not by the stream, so running out of data while
        // more is needed is a failure.
        if (read <= 0) {
            d_safe_assert("read > 0", __FILE__, __LINE__);
            result = v3::kInternalError;
            break;
        }
        if (read > int32_t(sizeof(buffer))) read = int32_t(sizeof(buffer));
        const StateChunkReader::Status status = reader.feed(buffer, size_t(read));
        if (status == StateChunkReader::Status::Failed) result = v3::kInternalError;
        // Both a finished and a failed chunk stop here; only the failed one has changed the result
        // from V3_OK.
        if (status != StateChunkReader::Status::NeedMore) break;
    }
    fChunkListener = nullptr;
    return result;
}

void Vst3ParameterTable::chunkState(const std::string& key, const std::string& value) {
    // Unknown or unstorable states are dropped without an error, so one bad entry does not stop
    // the rest of the chunk from loading.
    if (!fPlugin.hasState(key.c_str()) || !checkStorableState(key, value)) return;
    fStateMap[key] = value;
    fPlugin.setState(key.c_str(), value.c_str());
    fChunkListener->chunkStateRead(key, value);
}

// Values are matched by symbol and not by position, so a chunk still loads after parameters are
// reordered. The first match ends the search, and an unknown symbol changes nothing.
void Vst3ParameterTable::chunkParameter(const std::string& symbol, const std::string& valueText) {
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
        fPlugin.setParameterValue(i, value);
        // The listener comes last so that it finds the new value in both the cache and the plug-in
        // object.
        fChunkListener->chunkParameterRead(rindex);
        return;
    }
}

} // namespace DISTRHO
