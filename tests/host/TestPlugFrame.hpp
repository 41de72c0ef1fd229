// The host's frame around a plug-in view, with (when `offersRunLoop`) the Linux run loop: it records the
// registered handlers and timers, and lets the test fire them. With `keepsUnregistered` it acts as a host
// whose loop still holds a handler after unregistering it (a timer already due, an event already read): the
// handler moves to `unregistered`, with the host's reference, for the test to call late and release.
#pragma once

#include "TestRefCount.hpp"
#include "host/vst3/sdk/Vst3PlugView.hpp"

#include <map>
#include <vector>

namespace testhost {

// The platform type of the parent window our host offers a view.
#if defined(_WIN32)
constexpr const char* kOwnType = "HWND";
#else
constexpr const char* kOwnType = "X11EmbedWindowID";
#endif

class TestPlugFrame final : public v3::IPlugFrame, public v3::IRunLoop {
  public:
    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override {
        if (offersRunLoop && v3::sameIid(iid, v3::iidIRunLoop)) {
            ++refs;
            *obj = static_cast<v3::IRunLoop*>(this);
            return v3::kResultOk;
        }
        return answerQuery(iid, obj, static_cast<v3::IPlugFrame*>(this), {v3::iidFUnknown, v3::iidIPlugFrame},
                           refs);
    }
    uint32_t V3_API addRef() override { return uint32_t(++refs); }
    uint32_t V3_API release() override { return uint32_t(--refs); }

    v3::tresult V3_API resizeView(v3::IPlugView*, v3::ViewRect*) override { return v3::kResultOk; }

    v3::tresult V3_API registerEventHandler(v3::IEventHandler* handler, int fd) override {
        handler->addRef();
        handlers[fd] = handler;
        return v3::kResultOk;
    }
    v3::tresult V3_API unregisterEventHandler(v3::IEventHandler* handler) override {
        for (auto it = handlers.begin(); it != handlers.end(); ++it) {
            if (it->second != handler) continue;
            if (keepsUnregistered)
                unregistered.push_back(handler);
            else
                handler->release();
            handlers.erase(it);
            return v3::kResultOk;
        }
        return v3::kInvalidArgument;
    }
    v3::tresult V3_API registerTimer(v3::ITimerHandler* handler, uint64_t milliseconds) override {
        handler->addRef();
        timers.emplace_back(handler, milliseconds);
        return v3::kResultOk;
    }
    v3::tresult V3_API unregisterTimer(v3::ITimerHandler* handler) override {
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->first != handler) continue;
            if (keepsUnregistered)
                unregistered.push_back(handler);
            else
                handler->release();
            timers.erase(it);
            return v3::kResultOk;
        }
        return v3::kInvalidArgument;
    }

    bool offersRunLoop = true;
    bool keepsUnregistered = false;
    std::vector<v3::FUnknown*> unregistered; // with the host's reference
    std::map<int, v3::IEventHandler*> handlers;
    std::vector<std::pair<v3::ITimerHandler*, uint64_t>> timers;
    std::atomic<int32_t> refs{1};
};

} // namespace testhost
