// The computed church response ("Serafa"): filtered, enveloped stereo noise whose length follows the size
// knob. Deterministic for a given size and rate.
#pragma once

#include <vector>

// Fills both sides with n = ⌊(0.01·wielkosc·5.3 + 1.2)·fs⌋ samples. Allocates.
void obliczOdpowiedzKoscielna(float wielkosc, double czestotliwosc, std::vector<float>& lewa,
                              std::vector<float>& prawa);
