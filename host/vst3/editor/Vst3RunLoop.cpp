#include "Vst3RunLoop.hpp"

#include "ExceptionGuard.hpp"
#include "host/vst3/lifetime/Vst3RefCount.hpp"

namespace DISTRHO {

// A handler the host calls back; freed when the last reference (ours or the host's) goes. Disarmed when we
// unregister it: a host that still holds it and calls it later (a timer already due, an event already read)
// reaches nothing of an editor that may be gone by then.
template <class Interface> class CallbackHandler : public Interface {
  public:
    explicit CallbackHandler(std::function<void()> callback) : callback_(std::move(callback)) {}
    virtual ~CallbackHandler() = default;

    v3::tresult V3_API queryInterface(const v3::TUID iid, void** obj) override {
        if (obj == nullptr) return v3::kInvalidArgument;
        if (v3::sameIid(iid, v3::iidFUnknown) || v3::sameIid(iid, ownIid())) {
            addRef();
            *obj = static_cast<Interface*>(this);
            return V3_OK;
        }
        *obj = nullptr;
        return v3::kNoInterface;
    }
    uint32_t V3_API addRef() override { return refs_.add(); }
    uint32_t V3_API release() override {
        const int32_t left = refs_.drop();
        if (left == 0) delete this;
        return uint32_t(left);
    }

    // Main thread, after unregistering. The callback is kept (it may be the one running now), never called.
    void disarm() noexcept { armed_ = false; }

  protected:
    virtual const v3::Iid& ownIid() const = 0;
    void call() {
        if (armed_ && callback_) guardedCall("run loop", [this] { callback_(); });
    }

  private:
    std::function<void()> callback_;
    bool armed_ = true;
    Vst3RefCount refs_{1};
};

class Vst3RunLoop::EventHandler final : public CallbackHandler<v3::IEventHandler> {
  public:
    using CallbackHandler::CallbackHandler;
    void V3_API onFDIsSet(int) override { call(); }

  private:
    const v3::Iid& ownIid() const override { return v3::iidIEventHandler; }
};

class Vst3RunLoop::TimerHandler final : public CallbackHandler<v3::ITimerHandler> {
  public:
    using CallbackHandler::CallbackHandler;
    void V3_API onTimer() override { call(); }

  private:
    const v3::Iid& ownIid() const override { return v3::iidITimerHandler; }
};

Vst3RunLoop::Vst3RunLoop(v3::IRunLoop* loop) : loop_(loop) {
    loop_->addRef();
}

Vst3RunLoop::~Vst3RunLoop() {
    stopTimer();
    while (!watches_.empty())
        unwatchFd(watches_.back().first);
    loop_->release();
}

bool Vst3RunLoop::watchFd(int fd, std::function<void()> onReadable) {
    auto* const handler = new EventHandler(std::move(onReadable));
    if (loop_->registerEventHandler(handler, fd) != V3_OK) {
        handler->release();
        return false;
    }
    watches_.emplace_back(fd, handler);
    return true;
}

void Vst3RunLoop::unwatchFd(int fd) {
    for (auto it = watches_.begin(); it != watches_.end(); ++it) {
        if (it->first != fd) continue;
        EventHandler* const handler = it->second;
        watches_.erase(it);
        loop_->unregisterEventHandler(handler);
        handler->disarm();
        handler->release();
        return;
    }
}

bool Vst3RunLoop::startTimer(uint32_t milliseconds, std::function<void()> onTick) {
    stopTimer();
    auto* const handler = new TimerHandler(std::move(onTick));
    if (loop_->registerTimer(handler, milliseconds) != V3_OK) {
        handler->release();
        return false;
    }
    timer_ = handler;
    return true;
}

void Vst3RunLoop::stopTimer() {
    if (timer_ == nullptr) return;
    TimerHandler* const handler = timer_;
    timer_ = nullptr;
    loop_->unregisterTimer(handler);
    handler->disarm();
    handler->release();
}

} // namespace DISTRHO
