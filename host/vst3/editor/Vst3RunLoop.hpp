// The host frame's run loop (Linux IRunLoop) as the platform window's RunLoop: each watched descriptor and
// the timer get a handler object registered with the host. Threads: main thread only.
#pragma once

#include "platform/PlatformWindow.hpp"
#include "host/vst3/sdk/Vst3PlugView.hpp"

#include <vector>

namespace DISTRHO {

class Vst3RunLoop final : public RunLoop {
  public:
    // Keeps `loop` with a reference until destruction.
    explicit Vst3RunLoop(v3::IRunLoop* loop);
    ~Vst3RunLoop() override;

    bool watchFd(int fd, std::function<void()> onReadable) override;
    void unwatchFd(int fd) override;
    bool startTimer(uint32_t milliseconds, std::function<void()> onTick) override;
    void stopTimer() override;

  private:
    class EventHandler;
    class TimerHandler;

    v3::IRunLoop* const loop_;
    // Made here and registered with the host (which may add references); released after unregistering.
    std::vector<std::pair<int, EventHandler*>> watches_;
    TimerHandler* timer_ = nullptr;
};

} // namespace DISTRHO
