/*
 * Encodes a buffer as an RGBA PNG through stb_image_write, compiled privately into this unit, and
 * does nothing without a target folder or pixels.
 */
#include "Rysunek.hpp"

#include <cstdlib>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace dgltest {

void dumpPng(const DGL::PixelBuffer& b, const std::string& name) {
    const char* dir = std::getenv("DGL_PNG_DIR");
    if (dir == nullptr || *dir == 0 || b.width == 0) return;
    const std::string path = std::string(dir) + "/" + name + ".png";
    // Rows are packed, so the stride is four bytes times the width.
    stbi_write_png(path.c_str(), int(b.width), int(b.height), 4, b.rgba.data(), int(b.width * 4));
}

} // namespace dgltest
