// Readings for the guard and vote tests: a board string turned into the
// probabilities a reader might give, with chosen cells made unsure.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "vision/CellProbabilities.h"
#include "vision/UniqueSolver.h"

namespace guardtest {

inline vision::Board Parse(const std::string& line) {
    vision::Board b{};
    for (int i = 0; i < 81; ++i) b[i] = line[i] >= '1' && line[i] <= '9' ? static_cast<uint8_t>(line[i] - '0') : 0;
    return b;
}

inline std::string Text(const vision::Board& b) {
    std::string s(81, '.');
    for (int i = 0; i < 81; ++i)
        if (b[i]) s[i] = static_cast<char>('0' + b[i]);
    return s;
}

// The cells that hold a given, in reading order.
inline std::vector<int> Givens(const vision::Board& b) {
    std::vector<int> cells;
    for (int i = 0; i < 81; ++i)
        if (b[i]) cells.push_back(i);
    return cells;
}

// Each cell read as board says with probability sure, the rest spread evenly.
inline vision::CellProbabilities Reading(const vision::Board& board, float sure = 0.995f) {
    vision::CellProbabilities p{};
    for (int cell = 0; cell < 81; ++cell)
        for (int k = 0; k < 10; ++k) p[cell][k] = k == board[cell] ? sure : (1.0f - sure) / 9.0f;
    return p;
}

// One cell read as a mix: {class, probability} pairs, the rest spread evenly.
inline void SetCell(vision::CellProbabilities& p, int cell, std::vector<std::pair<int, float>> mix) {
    float used = 0;
    for (const auto& m : mix) used += m.second;
    const float rest = (1.0f - used) / static_cast<float>(10 - mix.size());
    for (int k = 0; k < 10; ++k) p[cell][k] = rest;
    for (const auto& m : mix) p[cell][m.first] = m.second;
}

}  // namespace guardtest
