// The parameter changes of one block: one queue per parameter, in the order they were added.
#pragma once

#include "TestParamValueQueue.hpp"

#include <memory>
#include <vector>

namespace testhost {

// Holds at most one queue per parameter id as long as queues are added through its methods,
// because addParameterData searches before it makes one. The test fills queues through `queue`,
// and the plug-in reads them by index or adds its own. The pointers handed out carry no extra
// reference, as the queues belong to this object.
class TestParameterChanges final : public v3::IParameterChanges {
  public:
    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override {
        return answerQuery(iid, obj, static_cast<v3::IParameterChanges*>(this),
                           {v3::iidFUnknown, v3::iidIParameterChanges}, refs);
    }
    uint32_t V3_API addRef() override { return uint32_t(++refs); }
    uint32_t V3_API release() override { return uint32_t(--refs); }

    int32_t V3_API getParameterCount() override { return int32_t(queues.size()); }
    v3::IParamValueQueue* V3_API getParameterData(int32_t index) override {
        return index >= 0 && index < int32_t(queues.size()) ? queues[size_t(index)].get() : nullptr;
    }
    v3::IParamValueQueue* V3_API addParameterData(const v3::ParamID& id, int32_t& index) override {
        // With queues for ids 5 and 9, adding 9 again returns the second queue and index 1, while
        // adding 7 makes a third at index 2.
        for (size_t i = 0; i < queues.size(); ++i) {
            if (queues[i]->id == id) {
                index = int32_t(i);
                return queues[i].get();
            }
        }
        index = int32_t(queues.size());
        queues.push_back(std::make_unique<TestParamValueQueue>(id));
        return queues.back().get();
    }

    // Test side: the queue of `id`, made when missing.
    TestParamValueQueue& queue(v3::ParamID id) {
        int32_t index;
        // The downcast holds because addParameterData makes every queue as a TestParamValueQueue.
        return *static_cast<TestParamValueQueue*>(addParameterData(id, index));
    }
    const TestParamValueQueue* find(v3::ParamID id) const {
        for (const auto& q : queues)
            if (q->id == id) return q.get();
        return nullptr;
    }

    // Held by pointer so that a queue keeps its address when the vector grows.
    std::vector<std::unique_ptr<TestParamValueQueue>> queues;
    std::atomic<int32_t> refs{1};
};

} // namespace testhost
