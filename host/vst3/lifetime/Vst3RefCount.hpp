// The reference count of every VST3 object of the module. Threads: any (hosts add and drop references on
// the main thread and sometimes on the audio thread); the count is atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace DISTRHO {

class Vst3RefCount {
  public:
    explicit Vst3RefCount(int32_t initial) noexcept : count_(initial) {}

    // The count after adding one reference.
    uint32_t add() noexcept { return uint32_t(++count_); }
    // The count after dropping one; 0 (never below) when the last one went.
    int32_t drop() noexcept {
        const int32_t left = --count_;
        return left > 0 ? left : 0;
    }
    int32_t count() const noexcept { return count_; }

  private:
    std::atomic<int32_t> count_;
};

} // namespace DISTRHO
