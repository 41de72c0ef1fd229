// The host's attribute list of a message: integers, floats, 16-bit strings and binary blobs by name.
#pragma once

#include "TestRefCount.hpp"

#include <cstring>
#include <map>
#include <string>

namespace testhost {

// Each value type has its own map, so one name can hold an integer and a float side by side, and a
// getter looks only in the map of its own type. Setters replace the earlier value under a name;
// getters answer kResultFalse for a missing name and leave the outputs as they were. The count in
// `refs` never deletes the list, which lives as long as the object that holds it, such as a
// TestMessage. The maps are public so that test code can copy them whole, as
// TestConnectionPoint::notify does.
class TestAttributeList final : public v3::IAttributeList {
  public:
    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override {
        return answerQuery(iid, obj, static_cast<v3::IAttributeList*>(this),
                           {v3::iidFUnknown, v3::iidIAttributeList}, refs);
    }
    uint32_t V3_API addRef() override { return uint32_t(++refs); }
    uint32_t V3_API release() override { return uint32_t(--refs); }

    v3::tresult V3_API setInt(AttrID id, int64_t value) override {
        ints[id] = value;
        return v3::kResultOk;
    }
    v3::tresult V3_API getInt(AttrID id, int64_t& value) override { return read(ints, id, value); }
    v3::tresult V3_API setFloat(AttrID id, double value) override {
        floats[id] = value;
        return v3::kResultOk;
    }
    v3::tresult V3_API getFloat(AttrID id, double& value) override { return read(floats, id, value); }
    v3::tresult V3_API setString(AttrID id, const v3::TChar* string) override {
        // A null string is stored as an empty one, so the name exists afterwards and getString
        // succeeds with just the closing 0.
        strings[id] = string != nullptr ? std::u16string(string) : std::u16string();
        return v3::kResultOk;
    }
    // Copies as much as fits, always closed by a 0 unit.
    v3::tresult V3_API getString(AttrID id, v3::TChar* string, uint32_t sizeInBytes) override {
        const auto it = strings.find(id);
        // The size check also protects the subtraction below: with 1 byte the division gives 0,
        // and 0 - 1 would wrap to a huge size_t.
        if (it == strings.end() || sizeInBytes < sizeof(v3::TChar)) return v3::kResultFalse;
        // One unit is kept back for the closing 0: a 7-byte buffer has 3 whole units, so "abc" is
        // cut to "ab" and the 0 goes to index 2.
        const size_t units = std::min<size_t>(it->second.size(), sizeInBytes / sizeof(v3::TChar) - 1);
        std::memcpy(string, it->second.data(), units * sizeof(v3::TChar));
        string[units] = 0;
        return v3::kResultOk;
    }
    v3::tresult V3_API setBinary(AttrID id, const void* data, uint32_t sizeInBytes) override {
        // The explicit length keeps zero bytes inside the blob.
        binaries[id].assign(static_cast<const char*>(data), sizeInBytes);
        return v3::kResultOk;
    }
    v3::tresult V3_API getBinary(AttrID id, const void*& data, uint32_t& sizeInBytes) override {
        const auto it = binaries.find(id);
        if (it == binaries.end()) return v3::kResultFalse;
        // The caller gets a pointer into the map's own storage, not a copy. It holds until the
        // same name is set again or the list is destroyed; adding other names does not move it.
        data = it->second.data();
        sizeInBytes = uint32_t(it->second.size());
        return v3::kResultOk;
    }

    std::map<std::string, int64_t> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::u16string> strings;
    std::map<std::string, std::string> binaries;
    std::atomic<int32_t> refs{1};

  private:
    template <typename T>
    static v3::tresult read(const std::map<std::string, T>& values, AttrID id, T& value) {
        const auto it = values.find(id);
        if (it == values.end()) return v3::kResultFalse;
        value = it->second;
        return v3::kResultOk;
    }
};

} // namespace testhost
