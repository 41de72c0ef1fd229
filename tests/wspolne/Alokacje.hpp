// Heap-allocation counting for real-time tests, and allocation failures on demand.
#pragma once

#include <cstddef>

// Everything allocated through operator new between the two calls is counted, on any thread.
void wlaczLiczenieAlokacji();
long wylaczLiczenieAlokacji(); // returns the count

// Allocations and frees through operator new and delete made by the calling thread only, between the two
// calls: for one audio callback while other threads allocate as they please.
struct AlokacjeWatku {
    long przydzialy = 0;
    long zwolnienia = 0;
};
void wlaczLiczenieWatku();
AlokacjeWatku wylaczLiczenieWatku();

// The largest single request through operator new made by the calling thread between the two calls: a
// bound on the memory an operation builds at once.
void wlaczPomiarNajwiekszego();
size_t wylaczPomiarNajwiekszego(); // bytes
// Fault injection, on every thread: from this call on, the n-th allocation through operator new (1: the
// next one) throws std::bad_alloc; 0 switches it off. Returns how many allocations the previous setting
// counted.
long ustawAwarieAlokacji(long n);
// Every allocation through operator new larger than `bajty` throws std::bad_alloc, on every thread, as when
// the address space runs out for a large response; 0 lifts the limit.
void ustawLimitAlokacji(std::size_t bajty);
