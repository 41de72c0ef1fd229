// Conditioning of a recorded impulse response after resampling: the lead-in before the onset is cut, the
// tail is cut where it sinks below the peak- and noise-derived threshold, the length is capped at 12 s and
// the last 50 ms fade out. Both channels are cut at the same points.
#pragma once

#include <vector>

// Both channels must be of equal length; they are replaced by the trimmed ones (both emptied for a
// silent recording). `sr` is the engine rate in Hz. Main thread (loader).
void przytnijOdpowiedz(std::vector<float>& lewa, std::vector<float>& prawa, double sr);
