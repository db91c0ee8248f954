/*
 * Builds the digit tables once, on the first Get(), and hands out the same read-only atlas from
 * then on. The constructor copies the embedded tiles into level 0 and halves them level by level,
 * then derives from each finished level the texel classes and packed bilinear steps. Ink boxes
 * come straight from the embedded tiles. The zeroed ring around each tile lets the derived tables
 * read one texel past its edges.
 */
#include "vision/DigitAtlas.h"

#include <algorithm>

namespace vision {
namespace {

constexpr uint8_t kTiles[9 * DigitAtlas::kTile * DigitAtlas::kTile] = {
#include "vision/DigitAtlas.inc"
};

}  // namespace

const DigitAtlas& DigitAtlas::Get() {
    static const DigitAtlas atlas;
    return atlas;
}

DigitAtlas::DigitAtlas() {
    // Levels must go upwards, since each reads the one before; only texels inside a tile are
    // written, so its ring stays 0.
    for (int level = 0; level < kLevels; ++level) {
        const int n = Size(level), stride = Stride(level);
        levels_[level].assign(static_cast<size_t>(9 * stride * stride), 0);
        for (int d = 1; d <= 9; ++d) {
            uint8_t* dst = const_cast<uint8_t*>(Tile(d, level));
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    if (level == 0) {
                        dst[y * stride + x] = kTiles[((d - 1) * kTile + y) * kTile + x];
                        continue;
                    }
                    // each level halves the one before, 2 x 2 texels averaged
                    const uint8_t* src = Tile(d, level - 1);
                    const int s = Stride(level - 1);
                    const int sum = src[2 * y * s + 2 * x] + src[2 * y * s + 2 * x + 1] + src[(2 * y + 1) * s + 2 * x] +
                                    src[(2 * y + 1) * s + 2 * x + 1];
                    // Adding 2 rounds to nearest: a sum of 2 gives 1, and four full texels give
                    // 1022 / 4 = 255, so solid ink stays 255.
                    dst[y * stride + x] = static_cast<uint8_t>((sum + 2) / 4);
                }
        }
    }
    for (int level = 0; level < kLevels; ++level) {
        const int n = Size(level), stride = Stride(level);
        const int quadStride = QuadStride(level);
        blocks_[level].assign(levels_[level].size(), kPaper);
        // Positions -2 and Size are never written below and keep this 0, which reads as paper.
        steps_[level].assign(size_t(9 * quadStride * quadStride), 0);
        for (int d = 1; d <= 9; ++d) {
            const uint8_t* t = Tile(d, level);
            uint8_t* b = const_cast<uint8_t*>(Blocks(d, level));
            uint64_t* steps = const_cast<uint64_t*>(RowSteps(d, level));
            for (int y = -1; y < n; ++y)
                for (int x = -1; x < n; ++x) {
                    const uint8_t* q = t + y * stride + x;
                    const int lo = std::min({q[0], q[1], q[stride], q[stride + 1]});
                    const int hi = std::max({q[0], q[1], q[stride], q[stride + 1]});
                    b[y * stride + x] = hi == 0 ? kPaper : lo == 255 ? kInk : kEdge;
                    // Going through 16 bits stops a negative step's sign from flooding the higher
                    // lanes: -255 becomes 0xFF01.
                    auto lane = [](int v) { return uint64_t(uint16_t(int16_t(v))); };
                    steps[y * quadStride + x] = lane(q[0]) | lane(q[1] - q[0]) << 16 | lane(q[stride]) << 32 |
                                                lane(q[stride + 1] - q[stride]) << 48;
                }
        }
    }
    for (int d = 0; d < 9; ++d) {
        // Starts inside out, so the first inked texel sets all four sides.
        std::array<int, 4> box{kTile, kTile, 0, 0};
        const uint8_t* tile = kTiles + d * kTile * kTile;
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x)
                if (tile[y * kTile + x]) {
                    box[0] = std::min(box[0], x);
                    box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x + 1);
                    box[3] = std::max(box[3], y + 1);
                }
        ink_[d] = box;
    }
}

}  // namespace vision
