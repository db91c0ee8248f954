// The constant tables of the box walks: cells box by box, and each index's box range.
#pragma once

// Cells box by box (boxes 0 to 8, each row-major): entry k is column
// 3 * ((k / 9) % 3) + (k % 9) % 3 and row 3 * (k / 27) + (k % 9) / 3.
inline constexpr int BoxOrderCol[81] = {
    0, 1, 2, 0, 1, 2, 0, 1, 2,  3, 4, 5, 3, 4, 5, 3, 4, 5,  6, 7, 8, 6, 7, 8, 6, 7, 8,
    0, 1, 2, 0, 1, 2, 0, 1, 2,  3, 4, 5, 3, 4, 5, 3, 4, 5,  6, 7, 8, 6, 7, 8, 6, 7, 8,
    0, 1, 2, 0, 1, 2, 0, 1, 2,  3, 4, 5, 3, 4, 5, 3, 4, 5,  6, 7, 8, 6, 7, 8, 6, 7, 8,
};
inline constexpr int BoxOrderRow[81] = {
    0, 0, 0, 1, 1, 1, 2, 2, 2,  0, 0, 0, 1, 1, 1, 2, 2, 2,  0, 0, 0, 1, 1, 1, 2, 2, 2,
    3, 3, 3, 4, 4, 4, 5, 5, 5,  3, 3, 3, 4, 4, 4, 5, 5, 5,  3, 3, 3, 4, 4, 4, 5, 5, 5,
    6, 6, 6, 7, 7, 7, 8, 8, 8,  6, 6, 6, 7, 7, 7, 8, 8, 8,  6, 6, 6, 7, 7, 7, 8, 8, 8,
};

// First and last row (or column) of the box that holds row (or column) i.
inline constexpr int BoxRangeFirst[9] = {0, 0, 0, 3, 3, 3, 6, 6, 6};
inline constexpr int BoxRangeLast[9] = {2, 2, 2, 5, 5, 5, 8, 8, 8};
