// Heap-allocation counting for real-time tests: everything allocated through operator new between the two
// calls is counted, on any thread.
#pragma once

void wlaczLiczenieAlokacji();
long wylaczLiczenieAlokacji(); // returns the count
