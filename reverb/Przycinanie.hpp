// Conditioning of a recorded impulse response at the engine rate: the lead-in before the onset is cut, the
// tail is cut where it sinks below the peak- and noise-derived threshold, the length is capped at 12 s and
// the last 50 ms fade out. Both channels are cut at the same points.
#pragma once

#include <vector>

// Both channels must be of equal length; they are replaced by the trimmed ones (both emptied for a
// silent recording). `sr` is the engine rate in Hz. Main thread (loader).
void przytnijOdpowiedz(std::vector<float>& lewa, std::vector<float>& prawa, double sr);

// Resamples both channels from `czestotliwoscPliku` to `sr` (Przeprobkowanie) and trims the result, with
// the same outcome as resampling the whole channels and then trimming them, but reading of the resampled
// response only what the trimming needs and building only what it keeps (at most 12 s). False, with both
// channels emptied, when resampling leaves nothing (a rate of 0, or a resampled length above
// maksymalnaDlugoscPrzeprobkowania). Main thread (loader).
bool przeprobkujIPrzytnij(std::vector<float>& lewa, std::vector<float>& prawa, double czestotliwoscPliku,
                          double sr);
