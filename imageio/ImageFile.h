// Image files as capture frames, and frames written back as PNG. The one
// loader of the command-line tool and of still-image cameras, so a file reads
// the same wherever it is opened.
#pragma once

#include <string>

#include "frame/Frame.h"

// Larger images are refused before they are decoded.
inline constexpr long long kMaxImagePixels = 100'000'000;

// Reads an image file (any format Qt reads) into a bottom-up frame of the
// given depth (24 or 32): EXIF orientation applied, transparency composited
// on white. False with a one-line reason in `error` (the caller names the file).
bool LoadImageFrame(const std::string& path, int bitsPerPixel, Frame& frame, std::string& error);

// Writes the frame as a PNG, top row first. False with a reason in `error`.
bool SaveFramePng(const Frame& frame, const std::string& path, std::string& error);
