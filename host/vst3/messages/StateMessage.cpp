/*
 * Packs a key and a value into a message's attribute list and unpacks them again. The writer
 * stores both byte counts before the texts; the reader fetches those counts first, sizes its
 * 16-bit buffers by them and turns the units back into bytes. Both stop at the first error, and
 * the reader then hands back two empty strings.
 */
#include "StateMessage.hpp"

#include "ConsoleOutput.hpp"
#include "host/vst3/state/Utf16Text.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace DISTRHO {

namespace {

// Longest text a state message may carry, in bytes; anything longer is treated as no memory for it.
constexpr int64_t kMaxStateTextLength = int64_t(1) << 24;

// Room for length + 1 units, or null when there is no memory for it (no exception crosses the module).
using Units = std::unique_ptr<char16_t, decltype(&std::free)>;
// The limit itself is refused: 16777215 is the longest length that passes, giving 16777216 units
// or 33554432 bytes. That keeps the byte sizes passed to getString within uint32_t.
Units allocateUnits(int64_t length) {
    return Units(length < kMaxStateTextLength
                     ? static_cast<char16_t*>(std::malloc(size_t(length + 1) * sizeof(char16_t)))
                     : nullptr,
                 &std::free);
}

v3::tresult readKey(v3::IAttributeList* attrs, int64_t length, std::string& text) {
    const Units units = allocateUnits(length);
    char16_t* const key16 = units.get();
    DISTRHO_SAFE_ASSERT_RETURN(key16 != nullptr, v3::kOutOfMemory);
    key16[0] = 0;
    // getString takes the room in bytes, not units: a length of 3 means 4 units, so 8 bytes.
    const v3::tresult res = attrs->getString("key", key16, uint32_t((length + 1) * sizeof(char16_t)));
    DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
    // Ends the text at the announced length, whatever the list wrote there.
    key16[length] = 0;
    text = unitsToBytes(key16, size_t(length));
    return v3::kResultOk;
}

} // namespace

v3::tresult readStateMessage(v3::IAttributeList* attrs, std::string& key, std::string& value) {
    key.clear();
    value.clear();
    int64_t keyLength = -1, valueLength = -1;
    v3::tresult res = attrs->getInt("key:length", keyLength);
    DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
    DISTRHO_SAFE_ASSERT_RETURN(keyLength >= 0, v3::kInternalError);
    res = attrs->getInt("value:length", valueLength);
    DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, res);
    DISTRHO_SAFE_ASSERT_RETURN(valueLength >= 0, v3::kInternalError);

    res = readKey(attrs, keyLength, key);
    if (res != V3_OK) return res;
    // An empty value needs no read, so a list without a "value" string is accepted when its length
    // is 0.
    if (valueLength != 0) {
        const Units units = allocateUnits(valueLength);
        char16_t* const value16 = units.get();
        // The key has been read by now; the comma expression empties it again so that a failure
        // never leaves a key without its value.
        DISTRHO_SAFE_ASSERT_RETURN(value16 != nullptr, (key.clear(), v3::kOutOfMemory));
        value16[0] = 0;
        res = attrs->getString("value", value16, uint32_t((valueLength + 1) * sizeof(char16_t)));
        DISTRHO_SAFE_ASSERT_RETURN(res == V3_OK, (key.clear(), res));
        value16[valueLength] = 0;
        value = unitsToBytes(value16, size_t(valueLength));
    }
    return V3_OK;
}

v3::tresult writeStateMessage(v3::IAttributeList* attrs, const std::string& key, const std::string& value) {
    v3::tresult res = attrs->setInt("key:length", int64_t(key.size()));
    if (res == V3_OK) res = attrs->setInt("value:length", int64_t(value.size()));
    // The temporary string from bytesToUnits lives until the end of the statement, so its pointer
    // is valid during setString but not after it.
    if (res == V3_OK) res = attrs->setString("key", bytesToUnits(key).c_str());
    if (res == V3_OK) res = attrs->setString("value", bytesToUnits(value).c_str());
    return res;
}

} // namespace DISTRHO
