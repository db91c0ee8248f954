// The digits the robust engine paints: DejaVu Sans Bold, rendered offline
// into 64 x 64 coverage tiles (tools/digit-atlas/make-digit-atlas.py), with
// halved copies down to 4 x 4 made once, so that a small cell samples a tile
// near its own size and stays smooth.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vision {

class DigitAtlas {
public:
    static constexpr int kTile = 64;
    static constexpr int kLevels = 5;  // 64, 32, 16, 8, 4

    static const DigitAtlas& Get();

    // Tile of digit 1..9 at level (0 = 64 x 64): rows top down, 0..255, a
    // row every Stride(level) bytes, with a border of zeros one texel wide
    // around it, so that (-1, -1) .. (Size, Size) may be read.
    const uint8_t* Tile(int digit, int level) const {
        const int stride = Stride(level);
        return levels_[level].data() + (digit - 1) * stride * stride + stride + 1;
    }
    // What the 2 x 2 texels from (x, y) of that tile hold, in the tile's own
    // layout (Blocks(...)[y * Stride + x] for x, y in -1 .. Size - 1): the
    // painter skips paper and fills full ink without weighing four texels.
    enum Block : uint8_t { kPaper = 0, kEdge = 1, kInk = 2 };
    const uint8_t* Blocks(int digit, int level) const {
        const int stride = Stride(level);
        return blocks_[level].data() + (digit - 1) * stride * stride + stride + 1;
    }
    // The four texels a bilinear sample at (x, y) of that tile weighs, as
    // each row's first texel and its step to the second: 16-bit lanes
    // t(x, y), t(x + 1, y) - t(x, y), t(x, y + 1), t(x + 1, y + 1) - t(x, y + 1),
    // lowest first, texels off the tile 0; RowSteps(...)[y * QuadStride + x]
    // for x, y in -2 .. Size. One load a pixel, ready for a multiply-add by
    // (256, wx), and a position clamped to -2 or Size reads paper.
    const uint64_t* RowSteps(int digit, int level) const {
        const int stride = QuadStride(level);
        return steps_[level].data() + (digit - 1) * stride * stride + 2 * stride + 2;
    }
    static int Size(int level) { return kTile >> level; }
    static int Stride(int level) { return Size(level) + 2; }
    static int QuadStride(int level) { return Size(level) + 4; }

    // The box around a digit's ink in tile units of level 0: x0, y0, x1, y1
    // (x1, y1 exclusive); painting needs nothing outside it.
    const std::array<int, 4>& InkBox(int digit) const { return ink_[digit - 1]; }

private:
    DigitAtlas();
    std::array<std::vector<uint8_t>, kLevels> levels_;
    std::array<std::vector<uint8_t>, kLevels> blocks_;
    std::array<std::vector<uint64_t>, kLevels> steps_;
    std::array<std::array<int, 4>, 9> ink_{};
};

}  // namespace vision
