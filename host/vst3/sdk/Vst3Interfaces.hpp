// The VST3 interfaces this module implements or calls, with their records, written from the published
// interface reference. Method order is the vtable order and must not change.
#pragma once

#include "Vst3Base.hpp"

namespace v3 {

// ---- factory ----

struct PFactoryInfo {
    enum {
        kNoFlags = 0,
        kClassesDiscardable = 1,
        kLicenseCheck = 2,
        kComponentNonDiscardable = 8,
        kUnicode = 16
    };
    // The host reads this record straight from memory, so array sizes and field order are part of
    // the contract: 64 + 256 + 128 characters and a 4-byte flag word make 452 bytes. Each text has
    // to fit with its closing 0.
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};

struct PClassInfo {
    // The cardinality that sets no limit on the number of instances.
    enum { kManyInstances = 0x7FFFFFFF };
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
};

// Repeats the fields of PClassInfo in the same order, 116 bytes, then adds 324 more for 440 in
// all. It is a separate record, so a factory fills both.
struct PClassInfo2 {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

// Only the display texts are UTF-16 here; category and subCategories stay 8-bit. A 64-unit name
// takes 128 bytes, so the record cannot be copied from PClassInfo2 as a block.
struct PClassInfoW {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char16 name[64];
    uint32_t classFlags;
    char subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
  public:
    virtual tresult V3_API getFactoryInfo(PFactoryInfo* info) = 0;
    // Gives the bound for the class getters, whose indices run from 0 to one less than this count.
    virtual int32_t V3_API countClasses() = 0;
    virtual tresult V3_API getClassInfo(int32_t index, PClassInfo* info) = 0;
    // Both identifiers are typed as strings but point to 16 raw bytes, so compare them with
    // sameIid and not as text. The caller owns the reference returned in obj.
    virtual tresult V3_API createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

// Deriving places the new method after the inherited ones in the vtable, so older hosts can use
// the same object as an IPluginFactory.
class IPluginFactory2 : public IPluginFactory {
  public:
    virtual tresult V3_API getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
  public:
    virtual tresult V3_API getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    virtual tresult V3_API setHostContext(FUnknown* context) = 0;
};

// ---- host services ----

class IAttributeList : public FUnknown {
  public:
    using AttrID = const char*;
    virtual tresult V3_API setInt(AttrID id, int64_t value) = 0;
    virtual tresult V3_API getInt(AttrID id, int64_t& value) = 0;
    virtual tresult V3_API setFloat(AttrID id, double value) = 0;
    virtual tresult V3_API getFloat(AttrID id, double& value) = 0;
    virtual tresult V3_API setString(AttrID id, const TChar* string) = 0;
    // The size counts bytes, not characters: a String128 needs 256. Passing 128 would offer only
    // half of the buffer.
    virtual tresult V3_API getString(AttrID id, TChar* string, uint32_t sizeInBytes) = 0;
    virtual tresult V3_API setBinary(AttrID id, const void* data, uint32_t sizeInBytes) = 0;
    // Hands back a pointer to the list's own data and not a copy, so take what is needed before
    // the message is released.
    virtual tresult V3_API getBinary(AttrID id, const void*& data, uint32_t& sizeInBytes) = 0;
};

class IMessage : public FUnknown {
  public:
    virtual FIDString V3_API getMessageID() = 0;
    virtual void V3_API setMessageID(FIDString id) = 0;
    virtual IAttributeList* V3_API getAttributes() = 0;
};

// The host joins the component and the controller through this interface and may put its own
// object between them, so the other side must not be cast to a known class.
class IConnectionPoint : public FUnknown {
  public:
    virtual tresult V3_API connect(IConnectionPoint* other) = 0;
    virtual tresult V3_API disconnect(IConnectionPoint* other) = 0;
    virtual tresult V3_API notify(IMessage* message) = 0;
};

class IHostApplication : public FUnknown {
  public:
    virtual tresult V3_API getName(String128 name) = 0;
    // The identifiers are not const here, so the pointer from Iid::data() does not convert; copy
    // the 16 bytes into a local TUID first.
    virtual tresult V3_API createInstance(TUID cid, TUID iid, void** obj) = 0;
};

// One user gesture is beginEdit, then performEdit as often as the value moves, then endEdit, all
// with the same id. Hosts use the brackets to record automation, so a missing endEdit leaves the
// parameter held.
class IComponentHandler : public FUnknown {
  public:
    virtual tresult V3_API beginEdit(ParamID id) = 0;
    virtual tresult V3_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult V3_API endEdit(ParamID id) = 0;
    virtual tresult V3_API restartComponent(int32_t flags) = 0;
};

// The changes of one parameter within one block, in order of sample offset. The last point holds
// the value the parameter has at the end of the block.
class IParamValueQueue : public FUnknown {
  public:
    virtual ParamID V3_API getParameterId() = 0;
    virtual int32_t V3_API getPointCount() = 0;
    virtual tresult V3_API getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    // The index is an output: the position the new point received in the queue.
    virtual tresult V3_API addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;
};

class IParameterChanges : public FUnknown {
  public:
    virtual int32_t V3_API getParameterCount() = 0;
    virtual IParamValueQueue* V3_API getParameterData(int32_t index) = 0;
    // Finds or creates the queue for the id, and index receives its position. The queue belongs to
    // the list and is not for use after the process call; null means none was available.
    virtual IParamValueQueue* V3_API addParameterData(const ParamID& id, int32_t& index) = 0;
};

// ---- component ----

enum MediaTypes { kAudio = 0, kEvent = 1 };
// The interfaces pass these as int32_t aliases and not as enum types, so the compiler does not
// stop a value outside the enum and a receiver has to check it.
enum BusDirections { kInput = 0, kOutput = 1 };
enum BusTypes { kMain = 0, kAux = 1 };
enum BusFlags { kDefaultActive = 1 };
enum SymbolicSampleSizes { kSample32 = 0, kSample64 = 1 };
enum ProcessModes { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
// An arrangement is a bit set with one bit per speaker, so the number of set bits is the channel
// count: 3 is binary 11, two channels.
constexpr SpeakerArrangement kStereo = 3;      // left and right
// One bit, hence one channel, but a different bit from left or right, so mono is not a subset of
// kStereo.
constexpr SpeakerArrangement kMono = 1u << 19; // the one mono (centre) speaker

struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32_t channelCount;
    String128 name;
    BusType busType;
    uint32_t flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32_t busIndex;
    int32_t channel;
};

// The usual order is initialize, bus arrangement and setup, setActive on, setProcessing on, then
// process; shutting down runs backwards. Setup changes belong in the inactive state, because
// activation is where buffers are prepared for them.
class IComponent : public IPluginBase {
  public:
    // Writes 16 bytes into the caller's array. The host passes this class id to the factory to
    // create the matching controller.
    virtual tresult V3_API getControllerClassId(TUID classId) = 0;
    virtual tresult V3_API setIoMode(IoMode mode) = 0;
    virtual int32_t V3_API getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult V3_API getBusInfo(MediaType type, BusDirection dir, int32_t index, BusInfo& bus) = 0;
    virtual tresult V3_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult V3_API activateBus(MediaType type, BusDirection dir, int32_t index, TBool state) = 0;
    virtual tresult V3_API setActive(TBool state) = 0;
    // Reads the chunk that getState wrote, so a change to one side has to be matched in the other,
    // and older chunks still arrive from saved sessions.
    virtual tresult V3_API setState(IBStream* state) = 0;
    virtual tresult V3_API getState(IBStream* state) = 0;
};

struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    // An upper limit, not the block length: with 512 here, blocks of 1 to 512 samples may follow,
    // so buffers are sized by it and loops run by numSamples.
    int32_t maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    int32_t numChannels;
    // One bit per channel, bit 0 for channel 0: the value 3 marks both channels of a stereo bus as
    // silent.
    uint64_t silenceFlags;
    // Both members share one pointer, and symbolicSampleSize in the process data tells which is
    // valid. Reading the other would take pairs of floats for doubles.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    // Can be 0 when a host only delivers parameter changes, and the audio buffers may then be
    // absent.
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    // Null when the host has no changes to pass, so test it before use.
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    void* inputEvents;    // IEventList, unused here
    void* outputEvents;   // IEventList, unused here
    void* processContext; // ProcessContext, unused here
};

class IAudioProcessor : public FUnknown {
  public:
    // Proposes one arrangement per bus. kResultFalse declines, and the host then asks
    // getBusArrangement what the processor uses instead.
    virtual tresult V3_API setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                              SpeakerArrangement* outputs, int32_t numOuts) = 0;
    virtual tresult V3_API getBusArrangement(BusDirection dir, int32_t index, SpeakerArrangement& arr) = 0;
    virtual tresult V3_API canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t V3_API getLatencySamples() = 0;
    virtual tresult V3_API setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult V3_API setProcessing(TBool state) = 0;
    virtual tresult V3_API process(ProcessData& data) = 0;
    virtual uint32_t V3_API getTailSamples() = 0;
};

// Which parts of the process context (transport, tempo, time) the processor reads; a bit set of flags
// (kNeedSystemTime = 1 … kNeedTransportState = 1 << 10). Hosts since 3.7 ask every audio processor.
class IProcessContextRequirements : public FUnknown {
  public:
    // The flags are combined with OR; 0 says that no part of the context is needed.
    virtual uint32_t V3_API getProcessContextRequirements() = 0;
};

// ---- controller ----

struct ParameterInfo {
    // Bits to be combined: the program parameter uses kIsList and kIsProgramChange, 8 + 0x8000 =
    // 0x8008.
    enum {
        kNoFlags = 0,
        kCanAutomate = 1,
        kIsReadOnly = 2,
        kIsWrapAround = 4,
        kIsList = 8,
        kIsHidden = 16,
        kIsProgramChange = 0x8000,
        kIsBypass = 0x10000
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // 0 means continuous, 1 a switch, and n gives n + 1 states: 6 makes seven entries at distances
    // of 1/6.
    int32_t stepCount;
    ParamValue defaultNormalizedValue;
    int32_t unitId;
    int32_t flags;
};

class IEditController : public IPluginBase {
  public:
    // Receives the component's chunk, so that the controller shows the processor's values; the
    // setState below is for the controller's own data.
    virtual tresult V3_API setComponentState(IBStream* state) = 0;
    virtual tresult V3_API setState(IBStream* state) = 0;
    virtual tresult V3_API getState(IBStream* state) = 0;
    virtual int32_t V3_API getParameterCount() = 0;
    virtual tresult V3_API getParameterInfo(int32_t paramIndex, ParameterInfo& info) = 0;
    virtual tresult V3_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                 String128 string) = 0;
    virtual tresult V3_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue V3_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    // The inverse of normalizedParamToPlain. For the seven programs, normalised 0.5 and plain 3
    // belong together.
    virtual ParamValue V3_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue V3_API getParamNormalized(ParamID id) = 0;
    // Brings the host's value to the controller. It is not a user edit, so answering with
    // performEdit would send the value back to its source.
    virtual tresult V3_API setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult V3_API setComponentHandler(IComponentHandler* handler) = 0;
    // The caller receives a reference to release; null means there is no view of that name.
    virtual void* V3_API createView(FIDString name) = 0; // IPlugView
};

// ---- units and program lists ----

constexpr UnitID kRootUnitId = 0;
// 0 is already the root's id, so the absence of a parent needs a value outside the valid ids.
constexpr UnitID kNoParentUnitId = -1;
// Negative for the same reason: 0 is a valid list id, and kVst3ProgramListId uses it.
constexpr ProgramListID kNoProgramListId = -1;

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    // Refers to ProgramListInfo::id and not to a list index; kNoProgramListId stands for a unit
    // without programs.
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32_t programCount;
};

// The controller's description of its units and their program lists (hosts list the programs as factory
// presets and choose one through the program-change parameter).
class IUnitInfo : public FUnknown {
  public:
    virtual int32_t V3_API getUnitCount() = 0;
    virtual tresult V3_API getUnitInfo(int32_t unitIndex, UnitInfo& info) = 0;
    virtual int32_t V3_API getProgramListCount() = 0;
    virtual tresult V3_API getProgramListInfo(int32_t listIndex, ProgramListInfo& info) = 0;
    // Takes the list's id but the program's index, from 0 to programCount - 1.
    virtual tresult V3_API getProgramName(ProgramListID listId, int32_t programIndex, String128 name) = 0;
    virtual tresult V3_API getProgramInfo(ProgramListID listId, int32_t programIndex, const char* attributeId,
                                          String128 attributeValue) = 0;
    // Answers yes with kResultTrue, which is 0; kResultFalse tells the host not to ask for pitch
    // names.
    virtual tresult V3_API hasProgramPitchNames(ProgramListID listId, int32_t programIndex) = 0;
    virtual tresult V3_API getProgramPitchName(ProgramListID listId, int32_t programIndex, int16_t midiPitch,
                                               String128 name) = 0;
    virtual UnitID V3_API getSelectedUnit() = 0;
    virtual tresult V3_API selectUnit(UnitID unitId) = 0;
    virtual tresult V3_API getUnitByBus(MediaType type, BusDirection dir, int32_t busIndex, int32_t channel,
                                        UnitID& unitId) = 0;
    // The first argument may be either kind of id, and here both the root unit and the program
    // list have 0, so the number alone does not tell them apart.
    virtual tresult V3_API setUnitProgramData(int32_t listOrUnitId, int32_t programIndex, IBStream* data) = 0;
};

} // namespace v3
