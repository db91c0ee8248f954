// Pixel access and painting on a Frame, for tests: bottom-up BGR rows of 24
// or 32 bits, no padding. Colours are 0xRRGGBB.
#pragma once

#include <cstdint>

#include "frame/Frame.h"

inline int BytesPerPixel(const Frame& f) { return f.bitsPerPixel / 8; }

inline uint8_t* PixelPtr(Frame& f, int x, int y) {
    return f.pixels.data() + (static_cast<size_t>(y) * f.width + x) * BytesPerPixel(f);
}
inline const uint8_t* PixelPtr(const Frame& f, int x, int y) {
    return f.pixels.data() + (static_cast<size_t>(y) * f.width + x) * BytesPerPixel(f);
}

// The fourth byte of a 32-bit pixel becomes 0.
inline void SetPixel(Frame& f, int x, int y, uint32_t colour) {
    uint8_t* p = PixelPtr(f, x, y);
    p[0] = colour & 0xFF;
    p[1] = (colour >> 8) & 0xFF;
    p[2] = (colour >> 16) & 0xFF;
    if (f.bitsPerPixel == 32) p[3] = 0;
}
inline uint32_t PixelAt(const Frame& f, int x, int y) {
    const uint8_t* p = PixelPtr(f, x, y);
    return p[0] | (p[1] << 8) | (p[2] << 16);
}
inline void FillRect(Frame& f, int x0, int y0, int x1, int y1, uint32_t colour) {  // [x0, x1) x [y0, y1)
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) SetPixel(f, x, y, colour);
}
inline void FillFrame(Frame& f, uint32_t colour) { FillRect(f, 0, 0, f.width, f.height, colour); }

// A frame of one colour, white unless told.
inline Frame SolidFrame(int w, int h, int bitsPerPixel = 24, uint32_t colour = 0xFFFFFF) {
    Frame f(w, h, bitsPerPixel);
    FillFrame(f, colour);
    return f;
}
