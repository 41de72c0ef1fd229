// Bringing a recorded response to the engine's sample rate: linear interpolation, no anti-alias filter.
#pragma once

#include <cstddef>
#include <vector>

// Longest resampled channel accepted (2^27 samples, 46 minutes at 48 kHz). A stated file rate far below
// the engine's would otherwise ask for many gigabytes; such a channel comes out empty.
constexpr size_t maksymalnaDlugoscPrzeprobkowania = size_t(1) << 27;

// Replaces `x` by its resampled version of ⌊length × engine rate / file rate⌋ samples; a file rate of 0
// (or an absurd ratio) gives an empty channel. Main thread (loader).
void przeprobkuj(std::vector<float>& x, double czestotliwoscPliku, double czestotliwoscSilnika);
