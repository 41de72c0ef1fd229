// Counts heap allocations made while a test has counting switched on (see Alokacje.hpp).
#include "Alokacje.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> liczenie{false};
std::atomic<long> licznik{0};
// Only the owning thread touches the thread_local values, so plain variables do; the settings that
// act on every thread are atomic.
thread_local bool liczenieWatku = false;
thread_local AlokacjeWatku licznikWatku;
thread_local bool pomiarNajwiekszego = false;
thread_local std::size_t najwiekszy = 0;
std::atomic<long> awaria{0};       // the allocation that throws, counted from the setting; 0: none
std::atomic<long> odUstawienia{0}; // allocations since the setting
std::atomic<std::size_t> limit{0};

void* przydziel(std::size_t rozmiar, std::size_t wyrownanie = 0) {
    // Counted before the request can be refused, so an allocation that throws below is still in
    // this total. The calling thread's own counters are updated only after both refusals.
    if (liczenie.load(std::memory_order_relaxed)) licznik.fetch_add(1, std::memory_order_relaxed);
    // The old value plus one numbers this request from 1. With awaria at 3 the third request
    // throws and the fourth goes through again; awaria at 0 matches none of them.
    const long ktora = odUstawienia.fetch_add(1, std::memory_order_relaxed) + 1;
    if (ktora == awaria.load(std::memory_order_relaxed)) throw std::bad_alloc();
    const std::size_t gorna = limit.load(std::memory_order_relaxed);
    if (gorna != 0 && rozmiar > gorna) throw std::bad_alloc();
    if (liczenieWatku) ++licznikWatku.przydzialy;
    // Records the size as asked for, before a zero is raised to 1 or the size is rounded up to the
    // alignment.
    if (pomiarNajwiekszego && rozmiar > najwiekszy) najwiekszy = rozmiar;
    // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
    // null, which would be taken for exhaustion below.
    if (rozmiar == 0) rozmiar = 1;
    // malloc already satisfies alignments up to that of max_align_t. Above it the size is rounded
    // up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at 64 become 128.
    // std::free releases both kinds.
    void* p = wyrownanie > alignof(std::max_align_t)
                  ? std::aligned_alloc(wyrownanie, (rozmiar + wyrownanie - 1) / wyrownanie * wyrownanie)
                  : std::malloc(rozmiar);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void zwolnij(void* p) noexcept {
    // Deleting a null pointer is legal and releases nothing, so it isn't counted.
    if (p != nullptr && liczenieWatku) ++licznikWatku.zwolnienia;
    std::free(p);
}
} // namespace

void wlaczLiczenieWatku() {
    licznikWatku = {};
    liczenieWatku = true;
}

AlokacjeWatku wylaczLiczenieWatku() {
    liczenieWatku = false;
    return licznikWatku;
}

void wlaczPomiarNajwiekszego() {
    najwiekszy = 0;
    pomiarNajwiekszego = true;
}

size_t wylaczPomiarNajwiekszego() {
    pomiarNajwiekszego = false;
    return najwiekszy;
}

long ustawAwarieAlokacji(long n) {
    // Failures are off while the counter restarts, so the previous n can't match a number from the
    // new count.
    awaria.store(0);
    const long bylo = odUstawienia.exchange(0);
    awaria.store(n);
    return bylo;
}

void ustawLimitAlokacji(std::size_t bajty) {
    limit.store(bajty);
}

void wlaczLiczenieAlokacji() {
    // Zeroed before counting starts; the other order could wipe out allocations of other threads.
    licznik.store(0);
    liczenie.store(true);
}

long wylaczLiczenieAlokacji() {
    liczenie.store(false);
    return licznik.load();
}

void* operator new(std::size_t n) {
    return przydziel(n);
}
void* operator new[](std::size_t n) {
    return przydziel(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return przydziel(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return przydziel(n, std::size_t(a));
}
// The nothrow forms too (the standard library's temporary buffers use them): each pairs with a delete here.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    // This form is noexcept, so an injected or real bad_alloc must become nullptr here; if it
    // escaped, the program would terminate.
    try {
        return przydziel(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return przydziel(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return przydziel(n, std::size_t(a));
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return przydziel(n, std::size_t(a));
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    zwolnij(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    zwolnij(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    zwolnij(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    zwolnij(p);
}
void operator delete(void* p) noexcept {
    zwolnij(p);
}
void operator delete[](void* p) noexcept {
    zwolnij(p);
}
void operator delete(void* p, std::size_t) noexcept {
    zwolnij(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    zwolnij(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    zwolnij(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    zwolnij(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    zwolnij(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    zwolnij(p);
}
