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
    const uint64_t* steps;  // DigitAtlas::RowSteps at the tile's texel (-2, -2)
    int stride;             // words from one row of them to the next (DigitAtlas::QuadStride)
    int32_t limit;          // positions 0 .. limit - 1 lie in the tile (16.16, shifted by one texel)
    int opacityK;           // 256: full opacity
    uint8_t b, g, r;
    // the colour's bytes for four pixels, laid out once a digit (see MakeRowInk)
    alignas(16) uint8_t colourBytes[16];
};

// The ink of one digit's painting, for pixels of `bytesPerPixel` bytes.
RowInk MakeRowInk(const uint64_t* steps, int stride, int32_t limit, int opacityK, uint8_t b, uint8_t g, uint8_t r,
                  size_t bytesPerPixel);

// Whether this processor blends four pixels at a time (SSE4.1); without,
// the painter's own pixel loop blends every pixel.
bool BlendsFourAtATime();

// How many of the `count` pixels p, p + Bpp, ... the four-pixel groups may
// blend: as far as 16 bytes from each group's first pixel lie before `end`.
template <size_t Bpp>
__attribute__((always_inline)) inline int FourPixelGroupsFit(const uint8_t* p, const uint8_t* end, int count) {
    if (count < 1 || end < p || end - p < 16) return 0;
    const int64_t groups = ((end - p) - 16) / int64_t(4 * Bpp) + 1;
    return count < 4 * groups ? count : int(4 * groups);
}

// How many of an affine row's `count` pixels from p, whose tile positions
// start at (fx, fy) and step by (sx, sy), the four-pixel groups may blend:
// as FourPixelGroupsFit allows, and 0 when the positions do not fit 32 bits.
// The caller blends the rest.
template <size_t Bpp>
__attribute__((always_inline)) inline int AffinePixelsFit(const uint8_t* p, const uint8_t* end, int64_t fx, int64_t fy, int64_t sx, int64_t sy,
                           int count) {
    const int n = FourPixelGroupsFit<Bpp>(p, end, count);
    if (n == 0) return 0;
    const int64_t last = int64_t(n) + 3;  // the last group's lanes run on past n
    auto fits = [](int64_t v) { return v > -(int64_t(1) << 30) && v < (int64_t(1) << 30); };
    if (!fits(fx) || !fits(fy) || !fits(4 * sx) || !fits(4 * sy) || !fits(fx + last * sx) || !fits(fy + last * sy))
        return 0;
    return n;
}

// An affine row's pixels for the four-pixel groups, as AffinePixelsFit allows.
struct AffineRow {
    uint8_t* p;
    int32_t fx, fy;
    int count;
};

// Blends each row four pixels at a time (when BlendsFourAtATime), positions
// stepping by (sx, sy);
// writes no byte of any other pixel. The rows of one digit in one call, so
// that what every group blends with is laid out once.
template <size_t Bpp>
void BlendAffineRows(const RowInk& ink, const AffineRow* rows, int n, int32_t sx, int32_t sy);

// A row in full perspective: the inverse map's two numerators and its
// denominator at the first pixel, each a running float sum stepped by
// (du, dv, dw) from pixel to pixel; a pixel's tile position is
// u w (n / w) - 0.5 across and v w (n / w) - 0.5 down, in 16.16 fixed
// point shifted by a texel as (t + 1) 65536 for -1 < t < 30000 (else out of
// the tile), and a pixel where |w| <= 1e-12 is left alone.
struct PerspectiveRow {
    uint8_t* p;
    float uw, vw, w;
    int count;
};

// The painter's perspective pixels of each row four at a time (as far as
// FourPixelGroupsFit allows, when BlendsFourAtATime), the same
// running sums lane by lane; writes no byte of any other pixel.
template <size_t Bpp>
void BlendPerspectiveRows(const RowInk& ink, const PerspectiveRow* rows, int n, float du, float dv, float dw,
                          float tileSize);

// Four tile positions t to 16.16 fixed point as the perspective groups make
// them: (t + 1) 65536 in double, truncated, for -1 < t < 30000, else -1
// (for the tests; false without SSE4.1).
bool PerspectiveFixedPoint(const float (&t)[4], int32_t (&out)[4]);

// Blends `count` consecutive pixels from p at the given opacities (one byte
// each) in one colour, four at a time, as far as 16 bytes from each group's
// first pixel lie before `end`: a recorded painting replayed. Returns how
// many it blended (0 without SSE4.1); the caller blends the rest.
template <size_t Bpp>
int BlendSpan(uint8_t* p, const uint8_t* end, const uint8_t* alphas, int count, uint8_t b, uint8_t g, uint8_t r);

}  // namespace vision
