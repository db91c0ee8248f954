// Turns a camera's top-down frame into the capture layer's layout: bottom-up
// BGR rows of 24 or 32 bits without padding.
#pragma once

#include <cstddef>
#include <cstdint>

// True for the pixel formats ConvertToBottomUp understands: BGR24 (what
// libv4l2 delivers), RGB24 and YUYV (a raw UVC camera without libv4l2).
bool IsConvertiblePixelFormat(uint32_t pixelFormat);

// Bytes a top-down frame of that format needs with rows of `stride` bytes.
size_t SourceFrameBytes(uint32_t pixelFormat, int width, int height, uint32_t stride);

// Converts the top-down frame at src (rows of `stride` bytes, srcBytes
// bytes available) into dst, which holds width * height * dstBits / 8 bytes.
// YUYV is ITU-R BT.601 limited range (Y 16..235). The fourth byte of a 32-bit
// pixel is 0. False, with dst untouched, for an unknown format, a depth other
// than 24 or 32, or a source shorter than the frame.
bool ConvertToBottomUp(uint32_t pixelFormat, const uint8_t* src, size_t srcBytes, uint32_t stride,
                       int width, int height, uint8_t* dst, int dstBits);
