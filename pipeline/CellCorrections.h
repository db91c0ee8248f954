// Digits a person corrected on a paused picture: for each of the 81 cells in
// the puzzle's reading order as the outcome's givens are given (top row
// first), -1 = as read, 0 = empty, 1..9 = that given. The engines take them
// over their own reading; none set, a frame goes through exactly as without.
#pragma once

#include <array>
#include <cstdint>

struct CellCorrections {
    std::array<int8_t, 81> digits;

    CellCorrections() { Clear(); }
    void Clear() { digits.fill(-1); }
    bool Any() const {
        for (int8_t d : digits)
            if (d >= 0) return true;
        return false;
    }
    // -1 (as read), 0 (empty) or 1..9; anything else leaves the cell as read.
    void Set(int cell, int digit) {
        if (cell < 0 || cell >= 81) return;
        digits[static_cast<size_t>(cell)] = digit >= 0 && digit <= 9 ? static_cast<int8_t>(digit) : int8_t{-1};
    }
};
