// Basic VST3 types, result codes and interface identifiers, written from the published interface reference.
// Windows uses the COM conventions (identifier byte order and HRESULT-style results); other systems use the
// plain byte order and the small non-COM result codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
// The check macro and the calling convention are chosen together, since both belong to the binary
// contract with the host. On 32-bit Windows a method without __stdcall would disagree with its
// caller about who cleans the stack.
#define V3_COM_COMPATIBLE 1
#define V3_API __stdcall
#else
// Defined as 0 and not left out, so that it can be tested by value; V3_API then leaves the
// compiler's default calling convention.
#define V3_COM_COMPATIBLE 0
#define V3_API
#endif

namespace v3 {

using tresult = int32_t;
using TBool = uint8_t;
using char16 = char16_t;
using TChar = char16;
constexpr size_t kString128Units = 128; // a String128 holds its text and a closing 0 in these
using String128 = char16[kString128Units];
using TUID = char[16];
using FIDString = const char*;
using ParamID = uint32_t;
using ParamValue = double;
using SpeakerArrangement = uint64_t;
using MediaType = int32_t;
using BusDirection = int32_t;
using BusType = int32_t;
using IoMode = int32_t;
using UnitID = int32_t;
using ProgramListID = int32_t;

#if V3_COM_COMPATIBLE
// The cast is needed because these codes have the top bit set and exceed the positive range of
// int32_t. They come out negative, which is how COM tells failure from success.
constexpr tresult kNoInterface = int32_t(0x80004002u);
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
// Not negative, so a COM-style sign test counts it as success. Compare with kResultTrue instead;
// and since true is 0, a result must not be used directly as a bool.
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = int32_t(0x80070057u);
constexpr tresult kNotImplemented = int32_t(0x80004001u);
constexpr tresult kInternalError = int32_t(0x80004005u);
constexpr tresult kNotInitialized = int32_t(0x8000FFFFu);
constexpr tresult kOutOfMemory = int32_t(0x8007000Eu);
#else
// The only negative code in this branch. The other errors are small positive numbers, so a test
// for a value below 0 would miss them; compare with kResultOk.
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif

// Short names used in the framework's check messages.
#define V3_OK ::v3::kResultOk
// The same value as V3_OK, so the two cannot be told apart in a result.
#define V3_TRUE ::v3::kResultTrue
#define V3_SAMPLE_32 ::v3::kSample32

// A 16-byte interface identifier made of four 32-bit words as the reference writes them.
struct Iid {
    // Already in the platform's byte order, so identifiers are compared and copied as plain
    // memory.
    uint8_t bytes[16];

    // TUID is an array of char, so this view lets an Iid be passed where an interface takes a
    // const TUID. It is 16 raw bytes without a closing 0 and may hold zeros inside, so string
    // functions do not fit it.
    const char* data() const noexcept { return reinterpret_cast<const char*>(bytes); }
};

// The byte order must match the host's, or no identifier would compare equal. The first word
// 0x22888DDB is stored as DB 8D 88 22 on Windows and as 22 88 8D DB elsewhere. The second word
// 0x156E45AE becomes 6E 15 AE 45 on Windows, its two halves swapped separately; the third and
// fourth words are stored alike on both.
constexpr Iid makeIid(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
#if V3_COM_COMPATIBLE
    // GUID layout: a little-endian 32-bit word, two little-endian 16-bit words, then eight plain bytes.
    return Iid{{uint8_t(l1), uint8_t(l1 >> 8), uint8_t(l1 >> 16), uint8_t(l1 >> 24), uint8_t(l2 >> 16),
                uint8_t(l2 >> 24), uint8_t(l2), uint8_t(l2 >> 8), uint8_t(l3 >> 24), uint8_t(l3 >> 16),
                uint8_t(l3 >> 8), uint8_t(l3), uint8_t(l4 >> 24), uint8_t(l4 >> 16), uint8_t(l4 >> 8),
                uint8_t(l4)}};
#else
    return Iid{{uint8_t(l1 >> 24), uint8_t(l1 >> 16), uint8_t(l1 >> 8), uint8_t(l1), uint8_t(l2 >> 24),
                uint8_t(l2 >> 16), uint8_t(l2 >> 8), uint8_t(l2), uint8_t(l3 >> 24), uint8_t(l3 >> 16),
                uint8_t(l3 >> 8), uint8_t(l3), uint8_t(l4 >> 24), uint8_t(l4 >> 16), uint8_t(l4 >> 8),
                uint8_t(l4)}};
#endif
}

// A null identifier matches nothing. All 16 bytes are compared, since iidFUnknown begins with
// eight zero bytes and a text comparison would stop there.
inline bool sameIid(const char* a, const Iid& b) noexcept {
    return a != nullptr && std::memcmp(a, b.bytes, 16) == 0;
}

// Interface identifiers.
constexpr Iid iidFUnknown = makeIid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
// These words are fixed by the published interfaces. One wrong digit still compiles, but the query
// for that interface then finds no match and the other side treats it as unsupported.
constexpr Iid iidIPluginBase = makeIid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
// The three factory versions have separate identifiers although their classes derive from each
// other, so a query has to be answered for each one.
constexpr Iid iidIPluginFactory = makeIid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
constexpr Iid iidIPluginFactory2 = makeIid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
constexpr Iid iidIPluginFactory3 = makeIid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
constexpr Iid iidIComponent = makeIid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
constexpr Iid iidIAudioProcessor = makeIid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
constexpr Iid iidIEditController = makeIid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
constexpr Iid iidIConnectionPoint = makeIid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
constexpr Iid iidIMessage = makeIid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
constexpr Iid iidIAttributeList = makeIid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
constexpr Iid iidIBStream = makeIid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
constexpr Iid iidIParameterChanges = makeIid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
constexpr Iid iidIParamValueQueue = makeIid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
constexpr Iid iidIComponentHandler = makeIid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
constexpr Iid iidIHostApplication = makeIid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
constexpr Iid iidIMidiMapping = makeIid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
constexpr Iid iidIProcessContextRequirements = makeIid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
constexpr Iid iidIUnitInfo = makeIid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

// Every interface starts with these three calls.
class FUnknown {
  public:
    // On success the object handed out carries a reference that the caller must release. The array
    // parameter is really a pointer, so the compiler does not check that 16 bytes stand behind it.
    virtual tresult V3_API queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32_t V3_API addRef() = 0;
    // Objects end through this call, not through delete by the caller. A virtual destructor in
    // FUnknown would add vtable entries and shift every method declared after it.
    virtual uint32_t V3_API release() = 0;
};

class IPluginBase : public FUnknown {
  public:
    // Comes before other use of the object and is paired with terminate, after which references to
    // the context should be gone.
    virtual tresult V3_API initialize(FUnknown* context) = 0;
    virtual tresult V3_API terminate() = 0;
};

class IBStream : public FUnknown {
  public:
    enum { kIBSeekSet = 0, kIBSeekCur, kIBSeekEnd };
    // A stream may deliver fewer bytes than asked, for instance at its end, so the reader must
    // look at numBytesRead as well as the result.
    virtual tresult V3_API read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
    // The buffer is only read from, although it is not const; the signature follows the published
    // one.
    virtual tresult V3_API write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
    virtual tresult V3_API seek(int64_t pos, int32_t mode, int64_t* result) = 0;
    virtual tresult V3_API tell(int64_t* pos) = 0;
};

} // namespace v3
