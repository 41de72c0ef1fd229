// Heap-allocation counting for real-time tests.
#pragma once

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
