// Boards as a person reads them: top row of the picture first.
#pragma once

#include <string>

// Board (index 9 * row + col, row 0 at the bottom of the picture) in reading
// order, top row first; empty cells as `empty`.
inline std::string BoardInReadingOrder(const int board[81], char empty) {
    std::string out;
    out.reserve(81);
    for (int row = 8; row >= 0; --row)
        for (int col = 0; col < 9; ++col) {
            const int v = board[9 * row + col];
            out += v >= 1 && v <= 9 ? static_cast<char>('0' + v) : empty;
        }
    return out;
}
