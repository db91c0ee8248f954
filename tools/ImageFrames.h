// Image files as capture frames, and frames written back as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A frame the tool owns: bottom-up BGR rows, no padding.
struct OwnedFrame {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    std::vector<uint8_t> bytes;
};

// Larger images are refused before they are decoded.
inline constexpr long long kMaxImagePixels = 100'000'000;

// Reads an image file (any format Qt reads) into a frame of the given depth.
// False with a one-line reason in `error` (the caller names the file).
bool LoadImageFrame(const std::string& path, int bitsPerPixel, OwnedFrame& frame, std::string& error);

// Writes the frame as a PNG, top row first. False with a reason in `error`.
bool SaveFramePng(const OwnedFrame& frame, const std::string& path, std::string& error);
