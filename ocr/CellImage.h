// The upright work image of one cell and points in it.
#pragma once

#include <cstdint>
#include <cstring>

inline constexpr int kCellImageSize = 100;

// 100 rows of 100 bytes, 0 = black, 255 = white. Row n is frame row
// A.y + 2 + n of the cell, so rows grow upwards on screen like frame rows.
struct CellImage {
    uint8_t pixels[kCellImageSize][kCellImageSize];  // [row][column]

    void Clear() { std::memset(pixels, 255, sizeof pixels); }
};

// A (column, row) position in a CellImage.
struct CellPoint {
    int column = 0;
    int row = 0;
};
