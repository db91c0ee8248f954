// From a cell's quadrilateral in the monochrome image to its work image and digit box.
#pragma once

#include <cstdint>

#include "analysis/Geometry.h"
#include "ocr/CellImage.h"

// The monochrome image: width x height bytes, (x, y) at x + y * width,
// 0 = black. Positions outside it read as white.
struct MonoView {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Corners as in GridPoints: a = (r, c), b = (r, c + 1), c = (r + 1, c),
// d = (r + 1, c + 1); a to c is up the frame rows, a to b along the columns.
struct CellQuad {
    FramePoint a, b, c, d;
};

// Black pixels of the ink window (about the middle third of the width and the
// part of the height between a third from the a side and a quarter from the
// c side, sheared along the a-c edge). Counting may stop once the count has
// reached limit.
int64_t CountCellInk(const MonoView& mono, const CellQuad& cell, int64_t limit);

// Reads the cell: false when it is too small (under 8 pixels wide along the
// c-d edge or 12 high) or shows too little ink. Otherwise fills image with
// the cell's inside, one sample per frame pixel along the a-b slope (a cell
// over 100 x 100 inside is cut to the 100 x 100 square in its middle), and
// sets the digit box found from the middle outwards.
bool ExtractCellDigit(const MonoView& mono, const CellQuad& cell, CellImage& image, CellPoint& low,
                      CellPoint& high);
