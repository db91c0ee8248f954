// Digit bit masks of the rows, columns and boxes, derived from a board's cells.
#pragma once

#include <cstdint>

#include "solver/SudokuSolver.h"

// Bit v for a digit 1..9; a value outside that range can never equal a
// digit under test, so it takes no bit.
inline uint16_t DigitBit(int value) {
    return static_cast<unsigned>(value - 1) < 9u ? static_cast<uint16_t>(1u << value) : 0;
}

inline constexpr uint16_t kAllDigits = 0x3FE;  // bits 1..9

inline constexpr int BoxOfCell(int index) { return 3 * (index / 27) + (index % 9) / 3; }

// Candidate flags as a mask: the digits whose flag is exactly 1.
inline uint16_t CandidateMask(const SolverCell& cell) {
    uint16_t mask = 0;
    for (int v = 1; v <= 9; ++v)
        if (cell.candidate[v] == 1) mask |= static_cast<uint16_t>(1u << v);
    return mask;
}

struct HouseMasks {
    uint16_t row[9];
    uint16_t col[9];
    uint16_t box[9];

    explicit HouseMasks(const SolverCell* cells) {
        for (int h = 0; h < 9; ++h) row[h] = col[h] = box[h] = 0;
        for (int i = 0; i < 81; ++i) Add(i, DigitBit(cells[i].value));
    }
    uint16_t Used(int index) const { return row[index / 9] | col[index % 9] | box[BoxOfCell(index)]; }
    void Add(int index, uint16_t bit) {
        row[index / 9] |= bit;
        col[index % 9] |= bit;
        box[BoxOfCell(index)] |= bit;
    }
};
