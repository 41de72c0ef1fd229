// A worker thread of the binding's own, for hosts that offer no work:schedule: the audio thread posts
// messages into a fixed ring without a lock or an allocation and wakes the thread with a semaphore; the
// thread hands each message, in order, to the callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <semaphore.h>
#include <thread>
#include <vector>

namespace DISTRHO {

class Lv2OwnWorker {
  public:
    using Callback = std::function<void(const void* data, uint32_t size)>;

    // Main thread. Room for `slots` messages of up to `maxSize` bytes each; starts the thread.
    Lv2OwnWorker(uint32_t slots, uint32_t maxSize, Callback callback);
    // Main thread. Lets the thread finish the message it is handling, drops the rest and joins it.
    ~Lv2OwnWorker();

    // Audio thread. False when the message is too big or the ring is full (the message is dropped).
    bool post(const void* data, uint32_t size) noexcept;

  private:
    void loop();

    const uint32_t fSlots;
    const uint32_t fMaxSize;
    const Callback fCallback;
    std::vector<uint8_t> fRing; // fSlots × (4-byte size + fMaxSize bytes), allocated here, never resized
    std::atomic<uint32_t> fWritten{0}; // messages posted (audio thread writes)
    std::atomic<uint32_t> fRead{0};    // messages handled (worker thread writes)
    std::atomic<bool> fStop{false};
    sem_t fWake;
    std::thread fThread;
};

} // namespace DISTRHO
