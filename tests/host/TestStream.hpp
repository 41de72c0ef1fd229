// A memory byte stream for saved chunks. Reads can be limited to a few bytes at a time and writes to a
// few bytes per call, to exercise the module's loops; a read or write can be made to fail.
#pragma once

#include "TestRefCount.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace testhost {

class TestStream final : public v3::IBStream {
  public:
    explicit TestStream(std::string bytes = std::string()) : data(std::move(bytes)) {}

    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override {
        return answerQuery(iid, obj, static_cast<v3::IBStream*>(this), {v3::iidFUnknown, v3::iidIBStream},
                           refs);
    }
    uint32_t V3_API addRef() override { return uint32_t(++refs); }
    uint32_t V3_API release() override { return uint32_t(--refs); }

    v3::tresult V3_API read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override {
        ++readCalls;
        if (failReads) return v3::kInternalError;
        const size_t n = std::min({size_t(std::max(numBytes, 0)), data.size() - position, maxPerCall});
        std::memcpy(buffer, data.data() + position, n);
        position += n;
        if (numBytesRead != nullptr) *numBytesRead = int32_t(n);
        return v3::kResultOk;
    }
    v3::tresult V3_API write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override {
        if (failWrites) return v3::kOutOfMemory;
        const size_t n = std::min(size_t(std::max(numBytes, 0)), maxPerCall);
        data.append(static_cast<const char*>(buffer), n);
        if (numBytesWritten != nullptr) *numBytesWritten = int32_t(n);
        return v3::kResultOk;
    }
    v3::tresult V3_API seek(int64_t pos, int32_t, int64_t* result) override {
        position = size_t(std::clamp<int64_t>(pos, 0, int64_t(data.size())));
        if (result != nullptr) *result = int64_t(position);
        return v3::kResultOk;
    }
    v3::tresult V3_API tell(int64_t* pos) override {
        if (pos != nullptr) *pos = int64_t(position);
        return v3::kResultOk;
    }

    std::string data;
    size_t position = 0;
    size_t maxPerCall = size_t(-1);
    bool failReads = false;
    bool failWrites = false;
    int readCalls = 0;
    std::atomic<int32_t> refs{1};
};

} // namespace testhost
