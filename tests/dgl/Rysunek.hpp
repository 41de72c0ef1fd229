// Helpers of the drawing-layer tests: a target buffer, coverage read-back and a PNG dump for looking at
// the pictures (written only when DGL_PNG_DIR names a folder).
#pragma once

#include "dgl/NanoVG.hpp"

#include <cstdint>
#include <string>

namespace dgltest {

// A transparent (or opaque black) target of w × h.
inline DGL::PixelBuffer target(uint32_t w, uint32_t h, bool opaque = false) {
    DGL::PixelBuffer b;
    b.resize(w, h);
    if (opaque)
        for (size_t i = 3; i < b.rgba.size(); i += 4)
            b.rgba[i] = 255;
    return b;
}

// Coverage of a white fill drawn onto a transparent target: the alpha channel on 0…1.
inline double coverage(const DGL::PixelBuffer& b, uint32_t x, uint32_t y) {
    return b.pixel(x, y)[3] / 255.0;
}

inline double totalCoverage(const DGL::PixelBuffer& b) {
    double sum = 0;
    for (size_t i = 3; i < b.rgba.size(); i += 4)
        sum += b.rgba[i] / 255.0;
    return sum;
}

// Writes `b` as DGL_PNG_DIR/name.png when that variable is set.
void dumpPng(const DGL::PixelBuffer& b, const std::string& name);

} // namespace dgltest
