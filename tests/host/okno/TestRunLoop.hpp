// A host's main loop in miniature for the window tests: poll() on the watched descriptors and one periodic
// timer. Main thread only.
#pragma once

#include "platform/PlatformWindow.hpp"

#include <chrono>
#include <map>
#include <poll.h>
#include <vector>

class TestRunLoop : public DISTRHO::RunLoop {
  public:
    bool watchFd(int fd, std::function<void()> onReadable) override {
        if (refuseFds) return false;
        fds_[fd] = std::move(onReadable);
        return true;
    }
    void unwatchFd(int fd) override { fds_.erase(fd); }
    bool startTimer(uint32_t milliseconds, std::function<void()> onTick) override {
        if (refuseTimer) return false;
        interval_ = std::chrono::milliseconds(milliseconds);
        next_ = Clock::now() + interval_;
        timer_ = std::move(onTick);
        return true;
    }
    void stopTimer() override { timer_ = nullptr; }

    // Runs the loop until `until` holds or `milliseconds` pass; true when `until` held.
    template <typename Condition> bool runUntil(Condition until, int milliseconds) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            if (until()) return true;
            const auto now = Clock::now();
            if (now >= deadline) return false;
            auto wake = deadline;
            if (timer_ && next_ < wake) wake = next_;
            std::vector<pollfd> watched;
            for (const auto& entry : fds_)
                watched.push_back({entry.first, POLLIN, 0});
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
            poll(watched.data(), watched.size(), int(wait < 0 ? 0 : wait + 1));
            for (const pollfd& p : watched) {
                auto found = fds_.find(p.fd);
                if (p.revents != 0 && found != fds_.end()) {
                    auto callback = found->second; // the callback may unwatch its own descriptor
                    callback();
                }
            }
            if (const auto tickTime = Clock::now(); timer_ && tickTime >= next_) {
                // Like a host's loop, a late timer fires once and keeps its period from now: no burst of
                // the ticks missed while the loop was not running (the window's set-up under a sanitizer).
                next_ += interval_;
                if (next_ <= tickTime) next_ = tickTime + interval_;
                ++ticks;
                auto callback = timer_;
                callback();
            }
        }
    }
    void runFor(int milliseconds) {
        runUntil([] { return false; }, milliseconds);
    }

    size_t watchedCount() const { return fds_.size(); }
    bool timerRunning() const { return bool(timer_); }
    // The period the timer was started with.
    long long timerMilliseconds() const { return interval_.count(); }
    // Runs the loop until the timer has fired `count` more times, at most `milliseconds`; false when it
    // had not. A wait measured in the loop's own ticks: a loaded machine makes it longer, not shorter.
    bool runTicks(int count, int milliseconds) {
        const int target = ticks + count;
        return runUntil([&] { return ticks >= target; }, milliseconds);
    }

    bool refuseFds = false;
    bool refuseTimer = false;
    int ticks = 0;

  private:
    using Clock = std::chrono::steady_clock;
    std::map<int, std::function<void()>> fds_;
    std::function<void()> timer_;
    std::chrono::milliseconds interval_{16};
    Clock::time_point next_;
};
