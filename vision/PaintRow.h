// A stretch of a digit's row blended four pixels at a time, without a
// branch per pixel: every pixel's bilinear coverage is weighed (paper gives
// 0, and a blend of 0 keeps a pixel's bytes), so the painter does not stall
// at each change between paper, edge and full ink. The same integer steps as
// the painter's own pixel loop, so the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vision {

struct RowInk {
    const uint32_t* quads;  // DigitAtlas::Quads at the tile's texel (-1, -1)
    int stride;             // words from one tile row to the next
    int32_t limit;          // positions 0 .. limit - 1 lie in the tile (16.16, shifted by one texel)
    int opacityK;           // 256: full opacity
    uint8_t b, g, r;
};

// Blends the `count` pixels p, p + Bpp, ... whose tile positions start at
// (fx, fy) and step by (sx, sy), four at a time, as far as 16 bytes from
// each group's first pixel lie before `end`; writes no byte of any other
// pixel. Returns how many it blended (0 when the processor lacks SSE4.1 or
// the positions do not fit 32 bits); the caller blends the rest.
template <size_t Bpp>
int BlendRow(const RowInk& ink, uint8_t* p, const uint8_t* end, int64_t fx, int64_t fy, int64_t sx, int64_t sy,
                 int count);

// Blends `count` consecutive pixels from p at the given opacities (one byte
// each) in one colour, four at a time, as far as 16 bytes from each group's
// first pixel lie before `end`: a recorded painting replayed. Returns how
// many it blended (0 without SSE4.1); the caller blends the rest.
template <size_t Bpp>
int BlendSpan(uint8_t* p, const uint8_t* end, const uint8_t* alphas, int count, uint8_t b, uint8_t g, uint8_t r);

}  // namespace vision
