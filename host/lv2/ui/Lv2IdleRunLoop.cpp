/*
 * Watching and starting only record handlers, one per descriptor and one timer; idle() runs them,
 * descriptors first, then the timer, through copies so that a handler may change what is
 * registered.
 */
#include "Lv2IdleRunLoop.hpp"

#include <poll.h>
#include <vector>

namespace DISTRHO {

bool Lv2IdleRunLoop::watchFd(int fd, std::function<void()> onReadable) {
    if (fd < 0 || !onReadable) return false;
    // Watching a descriptor again replaces its handler.
    fds_[fd] = std::move(onReadable);
    return true;
}

void Lv2IdleRunLoop::unwatchFd(int fd) {
    fds_.erase(fd);
}

bool Lv2IdleRunLoop::startTimer(uint32_t milliseconds, std::function<void()> onTick) {
    if (milliseconds == 0 || !onTick) return false;
    interval_ = std::chrono::milliseconds(milliseconds);
    lastTick_ = Clock::now();
    timer_ = std::move(onTick);
    return true;
}

void Lv2IdleRunLoop::stopTimer() {
    timer_ = nullptr;
}

void Lv2IdleRunLoop::idle(Clock::time_point now) {
    if (!fds_.empty()) {
        // A snapshot, so handlers can edit fds_ during the loop; a descriptor they add is first
        // polled on the next idle call.
        std::vector<pollfd> watched;
        watched.reserve(fds_.size());
        for (const auto& entry : fds_)
            watched.push_back({entry.first, POLLIN, 0});
        if (poll(watched.data(), nfds_t(watched.size()), 0) > 0) {
            for (const pollfd& p : watched) {
                // POLLHUP and POLLERR arrive unasked and also run the handler.
                if (p.revents == 0) continue;
                const auto found = fds_.find(p.fd);
                if (found == fds_.end()) continue;  // unwatched by an earlier handler
                const auto handler = found->second; // a handler may unwatch its own descriptor
                handler();
            }
        }
    }
    if (timer_ && now - lastTick_ >= interval_) {
        // Counted from this call, not from the missed deadline: with a 16 ms interval, a call 50
        // ms late ticks once and the next is due 16 ms on. Set before the tick, so a restart
        // inside it keeps its own start time.
        lastTick_ = now;
        const auto tick = timer_; // the tick may stop the timer
        tick();
    }
}

} // namespace DISTRHO
