// The host application: its name and the message factory, which can keep every message it makes (with a
// reference) as a journal of what was sent, in order.
#pragma once

#include "TestMessage.hpp"

#include <cstring>
#include <vector>

namespace testhost {

// Gives the plug-in a fixed host name and makes heap messages for it on request. A new message
// starts with one reference, which passes to the caller; with `keepJournal` set the journal takes
// a second, so the message can still be read after the plug-in has released its own. The journal's
// references are given back by clearJournal, which the destructor also runs.
class TestHostApplication final : public v3::IHostApplication {
  public:
    TestHostApplication() = default;
    ~TestHostApplication() { clearJournal(); }
    // A copied journal would hold the same pointers without references of its own, and both
    // destructors would release them.
    TestHostApplication(const TestHostApplication&) = delete;
    TestHostApplication& operator=(const TestHostApplication&) = delete;

    void clearJournal() {
        for (TestMessage* message : journal)
            message->release();
        journal.clear();
    }

    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override {
        return answerQuery(iid, obj, static_cast<v3::IHostApplication*>(this),
                           {v3::iidFUnknown, v3::iidIHostApplication}, refs);
    }
    uint32_t V3_API addRef() override { return uint32_t(++refs); }
    uint32_t V3_API release() override { return uint32_t(--refs); }

    v3::tresult V3_API getName(v3::String128 name) override {
        const char16_t text[] = u"Tembrio test host";
        // The size is in bytes and includes the closing 0: 17 characters and the 0 make 18 units,
        // 36 bytes.
        std::memcpy(name, text, sizeof(text));
        return v3::kResultOk;
    }
    v3::tresult V3_API createInstance(v3::TUID cid, v3::TUID iid, void** obj) override {
        // Class and interface must both be IMessage; an attribute list is reached only through its
        // message.
        if (refuseMessages || !v3::sameIid(cid, v3::iidIMessage) || !v3::sameIid(iid, v3::iidIMessage)) {
            *obj = nullptr;
            return v3::kNoInterface;
        }
        auto* const message = new TestMessage();
        if (keepJournal) {
            message->addRef();
            journal.push_back(message);
        }
        *obj = static_cast<v3::IMessage*>(message);
        return v3::kResultOk;
    }

    bool refuseMessages = false;
    bool keepJournal = false;
    std::vector<TestMessage*> journal;
    std::atomic<int32_t> refs{1};
};

} // namespace testhost
