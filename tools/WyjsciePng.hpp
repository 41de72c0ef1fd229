// The editor picture's output: an RGBA buffer encoded as PNG and written as the WAV output is written.
#pragma once

#include "dgl/NanoVG.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// PNG of an RGBA buffer (same buffer, same bytes).
std::vector<uint8_t> zakodujPng(const DGL::PixelBuffer& obraz);

// Writes the PNG atomically (a temporary file renamed into place). False with a Polish message on failure.
bool zapiszPng(const std::string& sciezka, const DGL::PixelBuffer& obraz, std::string& blad);

} // namespace render
