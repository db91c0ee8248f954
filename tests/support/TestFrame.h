// A small frame for tests: bottom-up BGR rows of 24 or 32 bits, no padding.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/FramePipeline.h"

// Keeps a picture in one byte vector that tests paint and read by coordinates, and lends that
// memory to the code under test through Buffer. Coordinates go unchecked: callers keep x in [0,
// width) and y in [0, height).
struct TestFrame {
    int width;
    int height;
    int bits;
    std::vector<uint8_t> bytes;

    TestFrame(int w, int h, int bitsPerPixel = 24, uint32_t colour = 0xFFFFFF)
        : width(w), height(h), bits(bitsPerPixel),
          bytes(static_cast<size_t>(w) * h * (bitsPerPixel / 8), 0) {
        Fill(colour);
    }

    int BytesPerPixel() const { return bits / 8; }
    // The cast makes the row product size_t rather than int. In a 24-bit frame 10 wide, pixel (2,
    // 1) starts at byte (1 * 10 + 2) * 3 = 36.
    uint8_t* Pixel(int x, int y) { return bytes.data() + (static_cast<size_t>(y) * width + x) * BytesPerPixel(); }
    const uint8_t* Pixel(int x, int y) const {
        return bytes.data() + (static_cast<size_t>(y) * width + x) * BytesPerPixel();
    }

    // Colour 0xRRGGBB; the fourth byte of a 32-bit pixel becomes 0.
    void Set(int x, int y, uint32_t colour) {
        uint8_t* p = Pixel(x, y);
        p[0] = colour & 0xFF;
        p[1] = (colour >> 8) & 0xFF;
        p[2] = (colour >> 16) & 0xFF;
        if (bits == 32) p[3] = 0;
    }
    uint32_t Get(int x, int y) const {
        const uint8_t* p = Pixel(x, y);
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    void Fill(uint32_t colour) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) Set(x, y, colour);
    }
    void FillRect(int x0, int y0, int x1, int y1, uint32_t colour) {  // [x0, x1) x [y0, y1)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Set(x, y, colour);
    }

    // The result borrows the vector's memory, so this frame must outlive it and bytes must not be
    // resized meanwhile.
    FrameBuffer Buffer() {
        FrameBuffer f;
        f.data = bytes.data();
        f.width = width;
        f.height = height;
        f.bitsPerPixel = bits;
        f.byteCount = bytes.size();
        return f;
    }
};
