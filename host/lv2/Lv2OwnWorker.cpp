#include "Lv2OwnWorker.hpp"

#include <cstring>

namespace DISTRHO {

Lv2OwnWorker::Lv2OwnWorker(uint32_t slots, uint32_t maxSize, Callback callback)
    : fSlots(slots), fMaxSize(maxSize), fCallback(std::move(callback)),
      fRing(size_t(slots) * (4 + size_t(maxSize))) {
    sem_init(&fWake, 0, 0);
    fThread = std::thread([this] { loop(); });
}

Lv2OwnWorker::~Lv2OwnWorker() {
    fStop.store(true);
    sem_post(&fWake);
    fThread.join();
    sem_destroy(&fWake);
}

bool Lv2OwnWorker::post(const void* data, uint32_t size) noexcept {
    const uint32_t written = fWritten.load(std::memory_order_relaxed);
    if (size > fMaxSize || written - fRead.load(std::memory_order_acquire) >= fSlots) return false;
    uint8_t* const slot = &fRing[size_t(written % fSlots) * (4 + size_t(fMaxSize))];
    std::memcpy(slot, &size, 4);
    if (size > 0) std::memcpy(slot + 4, data, size);
    fWritten.store(written + 1, std::memory_order_release);
    sem_post(&fWake);
    return true;
}

// Worker thread.
void Lv2OwnWorker::loop() {
    for (;;) {
        while (sem_wait(&fWake) != 0) {
        }
        if (fStop.load()) return;
        const uint32_t read = fRead.load(std::memory_order_relaxed);
        if (read == fWritten.load(std::memory_order_acquire)) continue;
        const uint8_t* const slot = &fRing[size_t(read % fSlots) * (4 + size_t(fMaxSize))];
        uint32_t size;
        std::memcpy(&size, slot, 4);
        fCallback(slot + 4, size);
        fRead.store(read + 1, std::memory_order_release);
    }
}

} // namespace DISTRHO
