// The pixels of a window on the X server that differ from what a test expects there, compared as RGB.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

// The pixels of the top-left width × height of `window` that differ from `expected(x, y)` (a pointer to red,
// green and blue); -1 when the window cannot be read.
template <class Expected>
int differingPixels(Display* display, ::Window window, uint32_t width, uint32_t height, Expected expected) {
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    int differing = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, int(x), int(y));
            const uint8_t* const want = expected(x, y);
            if (((pixel >> 16) & 255) != want[0] || ((pixel >> 8) & 255) != want[1] ||
                (pixel & 255) != want[2])
                ++differing;
        }
    XDestroyImage(image);
    return differing;
}
