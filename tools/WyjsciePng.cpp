/*
 * Encodes an RGBA picture as PNG in memory, then hands the finished bytes to the general file
 * writer, so an encoding failure leaves the output path untouched.
 */
#include "WyjsciePng.hpp"

#include "WyjscieWav.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace render {

std::vector<uint8_t> zakodujPng(const DGL::PixelBuffer& obraz) {
    std::vector<uint8_t> png;
    // Captures nothing, so it converts to the C callback the encoder expects; the vector travels
    // as the context pointer.
    auto dopisz = [](void* cel, void* dane, int rozmiar) {
        auto* v = static_cast<std::vector<uint8_t>*>(cel);
        v->insert(v->end(), static_cast<uint8_t*>(dane), static_cast<uint8_t*>(dane) + rozmiar);
    };
    stbi_write_png_to_func(dopisz, &png, int(obraz.width), int(obraz.height), 4, obraz.rgba.data(),
                           int(obraz.width * 4));
    return png;
}

bool zapiszPng(const std::string& sciezka, const DGL::PixelBuffer& obraz, std::string& blad) {
    const std::vector<uint8_t> png = zakodujPng(obraz);
    // An empty result is the sign of failed encoding.
    if (png.empty()) {
        blad = "nie udało się zakodować obrazu PNG";
        return false;
    }
    return zapiszPlik(sciezka, png.data(), png.size(), blad);
}

} // namespace render
