// The one frame layout of the whole program: width x height pixels of 24 or
// 32 bits, rows bottom-up with no padding, blue first. Every source converts
// to it before a frame is handed on; every engine reads and paints it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A borrowed frame: the pixels belong to whoever handed it over.
struct FrameView {
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 24;
    size_t byteCount = 0;  // bytes available at data
    size_t rowBytes = 0;   // bytes per row; 0 = width * bytes per pixel (no padding)
};

// An owned frame.
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 24;
    std::vector<uint8_t> pixels;

    Frame() = default;
    Frame(int32_t w, int32_t h, int32_t bits)
        : width(w), height(h), bitsPerPixel(bits),
          pixels(static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0) *
                 static_cast<size_t>(bits / 8)) {}

    FrameView View() {
        FrameView v;
        v.data = pixels.data();
        v.width = width;
        v.height = height;
        v.bitsPerPixel = bitsPerPixel;
        v.byteCount = pixels.size();
        return v;
    }
};
