// Byte blocks compiled into the library.
#pragma once

#include <cstddef>
#include <cstdint>

// The stored hall response: a RIFF/WAVE image, 577 320 bytes.
extern const uint8_t poglosSalaWav[];
extern const size_t poglosSalaWavRozmiar;
