// The overlay's bitmap font: one glyph of 19 rows by 16 columns per digit 1 to 9.
#pragma once

#include <cstdint>

inline constexpr int kGlyphRows = 19;
inline constexpr int kGlyphColumns = 16;
inline constexpr int kGlyphBytes = kGlyphRows * kGlyphColumns;  // 304
inline constexpr int kGlyphTableBytes = 9 * kGlyphBytes;        // 2736

// Byte of digit d (1..9), row r, column c at (d - 1) * 304 + r * 16 + c:
// 0 = ink, 255 = background. Row 0 is drawn at the cell's smallest frame row,
// column 0 at its left. There is no glyph for 0.
extern const uint8_t DigitGlyphs[kGlyphTableBytes];
