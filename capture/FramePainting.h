// Drawing of a captured frame (bottom-up rows, packed) into a window.
#pragma once

#include <QRect>
#include <cstddef>
#include <cstdint>

#include "capture/CaptureTypes.h"

class QPainter;

// Bytes a packed frame of this geometry needs; 0 for a non-positive size or
// depth.
size_t PackedFrameBytes(int width, int height, int bits);

// Draws the frame upright into `target`, stretched when the sizes differ
// (nearest pixel, as the painter comes). Draws nothing and answers false when
// fewer than PackedFrameBytes are available or the depth is not one of 8, 16,
// 24, 32. An 8-bit frame takes its colours from `colourTable` (`colours`
// entries), grey without one.
bool DrawBottomUpFrame(QPainter& painter, const QRect& target, const uint8_t* data, size_t available, int width,
                       int height, int bits, const RGBQUAD* colourTable = nullptr, int colours = 0);
