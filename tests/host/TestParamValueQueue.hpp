// One parameter's automation points within a block.
#pragma once

#include "TestRefCount.hpp"

#include <utility>
#include <vector>

namespace testhost {

// Stores offset and value pairs in the order they are added, with no sorting and no merging of
// equal offsets, so whoever fills the queue decides the order the plug-in sees. Tests may also
// write `points` directly. The count never deletes the queue; in a TestParameterChanges its
// unique_ptr does.
class TestParamValueQueue final : public v3::IParamValueQueue {
  public:
    explicit TestParamValueQueue(v3::ParamID parameterId) : id(parameterId) {}

    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override {
        return answerQuery(iid, obj, static_cast<v3::IParamValueQueue*>(this),
                           {v3::iidFUnknown, v3::iidIParamValueQueue}, refs);
    }
    uint32_t V3_API addRef() override { return uint32_t(++refs); }
    uint32_t V3_API release() override { return uint32_t(--refs); }

    v3::ParamID V3_API getParameterId() override { return id; }
    int32_t V3_API getPointCount() override { return int32_t(points.size()); }
    v3::tresult V3_API getPoint(int32_t index, int32_t& sampleOffset, v3::ParamValue& value) override {
        // Checked while still signed, as a negative index would turn into a huge size_t. The
        // outputs stay untouched on refusal.
        if (index < 0 || index >= int32_t(points.size())) return v3::kInvalidArgument;
        sampleOffset = points[size_t(index)].first;
        value = points[size_t(index)].second;
        return v3::kResultOk;
    }
    v3::tresult V3_API addPoint(int32_t sampleOffset, v3::ParamValue value, int32_t& index) override {
        // Taken before the append, so it names the new point: with two stored, the third gets
        // index 2.
        index = int32_t(points.size());
        points.emplace_back(sampleOffset, value);
        return v3::kResultOk;
    }

    v3::ParamID id;
    std::vector<std::pair<int32_t, double>> points;
    std::atomic<int32_t> refs{1};
};

} // namespace testhost
