// The LV2 binding's worker thread, one per instance: every state change that run() cannot apply itself goes
// here, never to a host's worker. A job left in a host's queue would outlive the instance when the host
// destroys it first (hosts that check an instance only when work is scheduled run it on freed memory); this
// thread is stopped and joined before the instance goes, so nothing of ours runs after cleanup().
//
// Messages carry a key (the state they set); the audio thread posts each into its key's slot without a lock
// or an allocation and wakes the thread with a semaphore. A message still waiting in its slot is replaced by
// a newer one for the same key, so nothing is dropped but what a later message overrides: the latest of each
// key always arrives. The thread hands the waiting messages to the callback in the order they were posted.
//
// Each slot is a triple buffer: the audio thread fills its own buffer and exchanges it with the middle one
// (marked new); the worker exchanges its own with a middle one marked new and reads it. Only the middle
// index is shared, by atomic exchange.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <vector>

namespace DISTRHO {

class Lv2OwnWorker {
  public:
    using Callback = std::function<void(const void* data, uint32_t size)>;

    // Main thread. One slot for each of `keys` keys, for messages of up to `maxSize` bytes; starts the
    // thread. Throws when the thread cannot be made (the instance is then not made either).
    Lv2OwnWorker(uint32_t keys, uint32_t maxSize, Callback callback);
    // Any non-audio thread, never during post() or waitUntilHandled(). Lets the thread finish the message it
    // is handling, drops the rest and joins it.
    ~Lv2OwnWorker();

    // Audio thread. Posts the message for `key`, replacing one of that key still waiting. False when the
    // key is out of range or the message too big (nothing is posted).
    bool post(uint32_t key, const void* data, uint32_t size) noexcept;

    // Any non-audio thread: waits until every message posted before the call has been handled (or replaced
    // by a newer one of its key that has been), at most `seconds`; true when it got there.
    bool waitUntilHandled(double seconds);

  private:
    static constexpr uint32_t kNew = 4; // in a slot's middle index: holds a message not yet taken

    struct Slot {
        // Three buffers of a header (size, posting number) and up to fMaxSize bytes; made here, never
        // resized.
        std::vector<uint8_t> buffers;
        std::atomic<uint32_t> middle{1}; // buffer index, | kNew when it holds a message not yet taken
        uint32_t back = 0;               // audio thread's buffer
        uint32_t front = 2;              // worker's buffer
    };

    // A message the worker has taken: its posting number and its key.
    struct Taken {
        uint32_t number, key;
    };

    uint8_t* buffer(Slot& slot, uint32_t index) const noexcept;
    void loop() noexcept;

    const uint32_t fMaxSize;
    const Callback fCallback;
    std::unique_ptr<Slot[]> fSlots;
    std::unique_ptr<Taken[]> fTaken; // worker thread: one per key, made here so the worker allocates nothing
    const uint32_t fKeys;
    // Messages posted so far, numbering them: written by the audio thread (release, after the message's
    // slot), read by the worker and the waiters.
    std::atomic<uint32_t> fPosted{0};
    // The number of messages posted before the worker's last look at the slots, once it has handled what it
    // took there; guarded by fMutex.
    uint32_t fHandled = 0;
    std::mutex fMutex;
    std::condition_variable fHandledChanged;
    std::atomic<bool> fStop{false};
    sem_t fWake;
    std::thread fThread;
};

} // namespace DISTRHO
