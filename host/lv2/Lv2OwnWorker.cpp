#include "Lv2OwnWorker.hpp"

#include "ExceptionGuard.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace DISTRHO {

namespace {

constexpr size_t kHeader = 8; // the message's size, then its posting number

} // namespace

Lv2OwnWorker::Lv2OwnWorker(uint32_t keys, uint32_t maxSize, Callback callback)
    : fMaxSize(maxSize), fCallback(std::move(callback)), fSlots(new Slot[keys]), fTaken(new Taken[keys]), fKeys(keys) {
    for (uint32_t k = 0; k < fKeys; ++k)
        fSlots[k].buffers.assign(3 * (kHeader + size_t(fMaxSize)), 0);
    sem_init(&fWake, 0, 0);
    try {
        fThread = std::thread([this] { loop(); });
    } catch (...) {
        sem_destroy(&fWake);
        throw;
    }
}

Lv2OwnWorker::~Lv2OwnWorker() {
    fStop.store(true);
    sem_post(&fWake);
    fThread.join();
    sem_destroy(&fWake);
}

uint8_t* Lv2OwnWorker::buffer(Slot& slot, uint32_t index) const noexcept {
    return slot.buffers.data() + size_t(index) * (kHeader + size_t(fMaxSize));
}

bool Lv2OwnWorker::post(uint32_t key, const void* data, uint32_t size) noexcept {
    if (key >= fKeys || size > fMaxSize) return false;
    Slot& slot = fSlots[key];
    uint8_t* const b = buffer(slot, slot.back);
    const uint32_t number = fPosted.load(std::memory_order_relaxed); // only this thread writes it
    const uint32_t header[2] = {size, number};
    std::memcpy(b, header, kHeader);
    if (size > 0) std::memcpy(b + kHeader, data, size);
    // Release: the bytes above are the worker's once it takes this buffer. A message it had not taken yet
    // comes back as the audio thread's next buffer: replaced.
    slot.back = slot.middle.exchange(slot.back | kNew, std::memory_order_acq_rel) & ~kNew;
    // Release: a worker that reads this count sees the slot above marked new (or already taken).
    fPosted.store(number + 1, std::memory_order_release);
    sem_post(&fWake);
    return true;
}

bool Lv2OwnWorker::waitUntilHandled(double seconds) {
    const uint32_t target = fPosted.load(std::memory_order_acquire);
    std::unique_lock<std::mutex> lock(fMutex);
    return fHandledChanged.wait_for(lock, std::chrono::duration<double>(seconds),
                                    [&] { return int32_t(fHandled - target) >= 0 || fStop.load(); });
}

// Worker thread.
void Lv2OwnWorker::loop() noexcept {
    Taken* const taken = fTaken.get();
    for (;;) {
        while (sem_wait(&fWake) != 0) {
        }
        if (fStop.load()) return;
        // Every message numbered below `seen` is in its slot now, or was taken at an earlier look.
        const uint32_t seen = fPosted.load(std::memory_order_acquire);
        uint32_t count = 0;
        for (uint32_t k = 0; k < fKeys; ++k) {
            Slot& slot = fSlots[k];
            if ((slot.middle.load(std::memory_order_relaxed) & kNew) == 0) continue;
            slot.front = slot.middle.exchange(slot.front, std::memory_order_acq_rel) & ~kNew;
            uint32_t header[2];
            std::memcpy(header, buffer(slot, slot.front), kHeader);
            taken[count++] = {header[1], k};
        }
        // In posting order (numbers taken as distances from one of them, so their wrapping does not matter).
        if (count > 0) {
            const uint32_t base = taken[0].number;
            std::sort(taken, taken + count, [base](const Taken& a, const Taken& b) {
                return int32_t(a.number - base) < int32_t(b.number - base);
            });
        }
        for (uint32_t i = 0; i < count; ++i) {
            const Taken& t = taken[i];
            if (fStop.load()) return;
            const uint8_t* const b = buffer(fSlots[t.key], fSlots[t.key].front);
            uint32_t size;
            std::memcpy(&size, b, 4);
            guardedCall("worker", [&] { fCallback(b + kHeader, size); });
        }
        guardedCall("worker", [&] {
            const std::lock_guard<std::mutex> lock(fMutex);
            fHandled = seen;
        });
        fHandledChanged.notify_all();
    }
}

} // namespace DISTRHO
