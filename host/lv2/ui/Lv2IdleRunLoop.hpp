// The platform window's RunLoop driven by an LV2 host's idle calls (ui:idleInterface): the UI has no thread
// or loop of its own, so each idle call looks once, without waiting, at the watched descriptors and runs the
// timer when its interval has passed. Main (user-interface) thread only.
#pragma once

#include "platform/PlatformWindow.hpp"

#include <chrono>
#include <functional>
#include <map>

namespace DISTRHO {

class Lv2IdleRunLoop final : public RunLoop {
  public:
    using Clock = std::chrono::steady_clock;

    bool watchFd(int fd, std::function<void()> onReadable) override;
    void unwatchFd(int fd) override;
    bool startTimer(uint32_t milliseconds, std::function<void()> onTick) override;
    void stopTimer() override;

    // One idle call at `now`: every readable descriptor's handler (poll with a zero timeout), then the
    // timer's when at least its interval has passed since it last ran (or since it started). A host calling
    // less often than the interval gets one tick per call, never a burst.
    void idle(Clock::time_point now = Clock::now());

    size_t watchedCount() const noexcept { return fds_.size(); }
    bool timerRunning() const noexcept { return bool(timer_); }

  private:
    std::map<int, std::function<void()>> fds_;
    std::function<void()> timer_;
    Clock::duration interval_{};
    Clock::time_point lastTick_{};
};

} // namespace DISTRHO
