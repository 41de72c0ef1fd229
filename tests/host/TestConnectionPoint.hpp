// A connection point on the host's side. Records the messages it receives (identifier and a copy of the
// attributes) and, when given a target, passes each one on, like a host's connection proxy; `onMessage`
// runs before the message is passed on.
#pragma once

#include "TestMessage.hpp"

#include <functional>
#include <vector>

namespace testhost {

struct ReceivedMessage {
    std::string id;
    std::map<std::string, int64_t> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::u16string> strings;
};

class TestConnectionPoint final : public v3::IConnectionPoint {
  public:
    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override {
        return answerQuery(iid, obj, static_cast<v3::IConnectionPoint*>(this),
                           {v3::iidFUnknown, v3::iidIConnectionPoint}, refs);
    }
    uint32_t V3_API addRef() override { return uint32_t(++refs); }
    uint32_t V3_API release() override { return uint32_t(--refs); }

    v3::tresult V3_API connect(v3::IConnectionPoint* other) override {
        peer = other;
        return v3::kResultOk;
    }
    v3::tresult V3_API disconnect(v3::IConnectionPoint*) override {
        peer = nullptr;
        return v3::kResultOk;
    }
    v3::tresult V3_API notify(v3::IMessage* message) override {
        ReceivedMessage copy;
        copy.id = message->getMessageID() != nullptr ? message->getMessageID() : "";
        if (auto* attrs = dynamic_cast<TestAttributeList*>(message->getAttributes())) {
            copy.ints = attrs->ints;
            copy.floats = attrs->floats;
            copy.strings = attrs->strings;
        }
        received.push_back(copy);
        if (onMessage) onMessage(received.back());
        return forwardTo != nullptr ? forwardTo->notify(message) : v3::kResultOk;
    }

    // Sends a message made here to the connected peer; returns the peer's answer.
    v3::tresult send(TestMessage* message) {
        const v3::tresult res = peer != nullptr ? peer->notify(message) : v3::kInternalError;
        message->release();
        return res;
    }

    v3::IConnectionPoint* peer = nullptr;
    v3::IConnectionPoint* forwardTo = nullptr;
    std::vector<ReceivedMessage> received;
    std::function<void(const ReceivedMessage&)> onMessage;
    std::atomic<int32_t> refs{1};
};

} // namespace testhost
