// Image files as capture frames, and frames written back as PNG. The one
// loader of the command-line tool and of still-image cameras, so a file reads
// the same wherever it is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/Frame.h"

// Larger images are refused before they are decoded.
inline constexpr long long kMaxImagePixels = 100'000'000;
// Larger files are refused before they are read whole.
inline constexpr size_t kMaxImageFileBytes = size_t(1) << 30;

// Reads an image file (any format Qt reads) into a bottom-up frame of the
// given depth (24 or 32): EXIF orientation applied, transparency composited
// on white. False with a one-line reason in `error` (the caller names the file).
// The name is used as the system spells it (bytes, not decoded). A picture
// that does not decode completely is refused with the reason.
bool LoadImageFrame(const std::string& path, int bitsPerPixel, Frame& frame, std::string& error);
// The same for a file's bytes already read; pictures of more than
// `maxPixels` are refused (the fuzz target keeps them small).
bool DecodeImageFrame(const uint8_t* data, size_t size, int bitsPerPixel, Frame& frame, std::string& error,
                      long long maxPixels = kMaxImagePixels);

// Writes the frame as a PNG, top row first, through a temporary file renamed
// into place (so a failed write leaves what was there). False with a reason.
bool SaveFramePng(const Frame& frame, const std::string& path, std::string& error);
