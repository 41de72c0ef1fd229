// The host's component handler: records every edit call as text, e.g. "begin 3", "perform 3 0.25".
#pragma once

#include "TestRefCount.hpp"

#include <string>
#include <vector>

namespace testhost {

// Each call is appended to `calls` as text in order of arrival, and performEdit also appends its
// value to `values`, so a test can check the sequence and play the edits back. The two lists run
// in step and have to be cleared together. Nothing is deleted at a count of zero, as the handler
// belongs to the test side.
class TestComponentHandler final : public v3::IComponentHandler {
  public:
    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override {
        return answerQuery(iid, obj, static_cast<v3::IComponentHandler*>(this),
                           {v3::iidFUnknown, v3::iidIComponentHandler}, refs);
    }
    uint32_t V3_API addRef() override { return uint32_t(++refs); }
    uint32_t V3_API release() override { return uint32_t(--refs); }

    v3::tresult V3_API beginEdit(v3::ParamID id) override {
        calls.push_back("begin " + std::to_string(id));
        return v3::kResultOk;
    }
    v3::tresult V3_API performEdit(v3::ParamID id, v3::ParamValue value) override {
        // The text carries only the id, so a value of 0.25 for id 3 gives "perform 3" here and
        // 0.25 in `values`.
        calls.push_back("perform " + std::to_string(id));
        values.push_back(value);
        return v3::kResultOk;
    }
    v3::tresult V3_API endEdit(v3::ParamID id) override {
        calls.push_back("end " + std::to_string(id));
        return v3::kResultOk;
    }
    v3::tresult V3_API restartComponent(int32_t flags) override {
        calls.push_back("restart " + std::to_string(flags));
        return v3::kResultOk;
    }

    std::vector<std::string> calls;
    // The n-th value belongs to the n-th "perform" entry of `calls`, not to the n-th entry
    // overall.
    std::vector<double> values;
    std::atomic<int32_t> refs{1};
};

} // namespace testhost
