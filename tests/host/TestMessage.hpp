// The host's message: an identifier and an attribute list. Made on the heap by the host application and
// destroyed by its last release.
#pragma once

#include "TestAttributeList.hpp"

namespace testhost {

class TestMessage final : public v3::IMessage {
  public:
    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override {
        return answerQuery(iid, obj, static_cast<v3::IMessage*>(this), {v3::iidFUnknown, v3::iidIMessage},
                           refs);
    }
    uint32_t V3_API addRef() override { return uint32_t(++refs); }
    uint32_t V3_API release() override {
        const int32_t left = --refs;
        if (left == 0) delete this;
        return uint32_t(left);
    }

    v3::FIDString V3_API getMessageID() override { return hasId ? id.c_str() : nullptr; }
    void V3_API setMessageID(v3::FIDString newId) override {
        hasId = newId != nullptr;
        id = hasId ? newId : "";
    }
    v3::IAttributeList* V3_API getAttributes() override { return &attributes; }

    std::string id;
    bool hasId = false;
    TestAttributeList attributes;
    std::atomic<int32_t> refs{1};
};

} // namespace testhost
