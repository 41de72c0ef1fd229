// Fuzz target for the reader of "state-set" messages: lengths, texts and missing attributes chosen by the
// input. Checks that reading never touches memory it should not (the sanitizers watch) and that a read
// that succeeds gives texts no longer than their announced lengths.
#include "host/vst3/messages/StateMessage.hpp"
#include "TestAttributeList.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Takes n bytes from the input (fewer at its end).
std::string take(const uint8_t*& data, size_t& size, size_t n) {
    n = n < size ? n : size;
    std::string bytes(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return bytes;
}

std::u16string units(const std::string& bytes) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const uint8_t flags = data[0];
    // Small lengths, sometimes negative.
    const int32_t keyLength = int16_t(data[1] | (data[2] << 8));
    const int32_t valueLength = int16_t(data[3] | (data[4] << 8));
    data += 5;
    size -= 5;
    const std::string keyBytes = take(data, size, size / 2);
    const std::string valueBytes = take(data, size, size);

    testhost::TestAttributeList attrs;
    if (flags & 1) attrs.setInt("key:length", keyLength);
    if (flags & 2) attrs.setInt("value:length", (flags & 16) ? int64_t(1) << 40 : valueLength);
    if (flags & 4) attrs.setString("key", units(keyBytes).c_str());
    if (flags & 8) attrs.setString("value", units(valueBytes).c_str());

    std::string key = "x", value = "y";
    const v3::tresult res = DISTRHO::readStateMessage(&attrs, key, value);
    if (res == v3::kResultOk) {
        if (key.size() > size_t(keyLength) || value.size() > size_t(valueLength < 0 ? 0 : valueLength))
            std::abort();
    } else if (!key.empty() || !value.empty()) {
        std::abort();
    }
    return 0;
}
