// Converts between pictures (QImage, top row first) and capture frames
// (bottom-up rows, blue first, 24 or 32 bits, no padding).
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

// The picture as a frame; the fourth byte of a 32-bit pixel is 0. Empty for
// a null image or a depth other than 24 or 32.
std::vector<uint8_t> ImageToFrameBytes(const QImage& image, int bitsPerPixel);
// The frame as an RGB picture, top row first. Null when the byte count does
// not match width * height * bytes per pixel or the depth is not 24 or 32.
QImage FrameBytesToImage(const uint8_t* data, size_t byteCount, int width, int height, int bitsPerPixel);
