// The computed church response ("Serafa"): filtered, enveloped stereo noise whose length follows the size
// knob. Deterministic for a given size and rate.
#pragma once

#include "Splot.hpp"

#include <memory>
#include <vector>

// Fills both sides with n = ⌊(0.01·wielkosc·5.3 + 1.2)·fs⌋ samples. Allocates.
void obliczOdpowiedzKoscielna(float wielkosc, double czestotliwosc, std::vector<float>& lewa,
                              std::vector<float>& prawa);

// The church response for `wielkosc` at `czestotliwosc`, built for the convolution engine (scale 1). Any
// thread; allocates and takes long (about 10 ms at size 100 and 48 kHz).
std::unique_ptr<Splot::Przygotowanie> przygotujKoscielna(float wielkosc, double czestotliwosc);
