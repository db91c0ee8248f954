// Frame conversion of the V4L2 driver: row order, depths, YUYV colour.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "capture/v4l2/PixelConversion.h"

namespace {

// BT.601 limited range in floating point: the reference the integer code
// must stay within one level of.
void ReferenceYuv(int y, int u, int v, int out[3]) {
    // Luma spans 219 levels from 16 and chroma 224 levels around 128; each is stretched to 255
    // before the colour matrix is applied.
    const double c = (y - 16) * 255.0 / 219.0, d = (u - 128) * 255.0 / 224.0, e = (v - 128) * 255.0 / 224.0;
    const double r = c + 1.402 * e, g = c - 0.344136 * d - 0.714136 * e, b = c + 1.772 * d;
    auto clip = [](double x) { return int(std::lround(std::fmin(255.0, std::fmax(0.0, x)))); };
    // Blue first, to match the byte order of the converted frames.
    out[0] = clip(b);
    out[1] = clip(g);
    out[2] = clip(r);
}

// The plain per-pixel formula the fast converter must match byte for byte.
std::vector<uint8_t> PlainYuyv(const std::vector<uint8_t>& src, uint32_t stride, int w, int h, int bits) {
    const int bpp = bits / 8;
    std::vector<uint8_t> dst(size_t(w) * h * bpp);
    auto clip = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Two pixels share four bytes, Y0 U Y1 V. x / 2 selects the group and (x & 1) * 2 the
            // pixel's own luma, so an odd width still reads a whole group for its last pixel.
            const uint8_t* pair = &src[y * stride + (x / 2) * 4];
            // The factors are scaled by 256: 255 / 219 * 256 is about 298. Adding 128 before the
            // shift rounds to nearest, so luma 235 with neutral chroma gives (298 * 219 + 128) >>
            // 8 = 255.
            const int c = 298 * (pair[(x & 1) * 2] - 16), d = pair[1] - 128, e = pair[3] - 128;
            // Source row y goes to row h - 1 - y, which makes the result bottom-up.
            uint8_t* p = &dst[(size_t(h - 1 - y) * w + x) * bpp];
            p[0] = clip((c + 516 * d + 128) >> 8);
            p[1] = clip((c - 100 * d - 208 * e + 128) >> 8);
            p[2] = clip((c + 409 * e + 128) >> 8);
            if (bpp == 4) p[3] = 0;
        }
    return dst;
}

}  // namespace

TEST(V4l2Conversion, FastYuyvGivesThePlainFormulasBytes) {
    // A fixed seed gives the same bytes on each run, so a mismatch can be reproduced.
    std::mt19937 rng(11);
    std::vector<std::pair<int, int>> sizes = {{640, 480}};
    // Widths 1 to 40 cover odd widths and whatever remains after a block of pixels in the fast
    // converter; heights vary from 1 to 3.
    for (int w = 1; w <= 40; ++w) sizes.push_back({w, 1 + w % 3});
    for (auto [w, h] : sizes)
        for (int bits : {24, 32}) {
            // Whole groups of four bytes plus 0 to 8 bytes of padding: width 3 gives 8 + 6 = 14.
            // The padding holds random bytes too, so reading it as pixels would show.
            const uint32_t stride = uint32_t((w + 1) / 2 * 4 + (w % 5) * 2);
            std::vector<uint8_t> src(stride * h);
            for (uint8_t& b : src) b = uint8_t(rng());
            std::vector<uint8_t> fast(size_t(w) * h * bits / 8);
            ASSERT_TRUE(ConvertToBottomUp(V4L2_PIX_FMT_YUYV, src.data(), src.size(), stride, w, h, fast.data(), bits));
            ASSERT_EQ(fast, PlainYuyv(src, stride, w, h, bits)) << w << "x" << h << " at " << bits;
        }
}

TEST(V4l2Conversion, Bgr24RowsReversedAndPaddingSkipped) {
    const int w = 3, h = 2;
    const uint32_t stride = 12;  // 9 bytes of pixels and 3 of padding
    // 0xEE is far above the largest pixel byte, 10 * 1 + 8 = 18, so padding taken for pixels
    // stands out.
    std::vector<uint8_t> src(stride * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) src[y * stride + x] = uint8_t(10 * y + x);
    for (int bits : {24, 32}) {
        const int bpp = bits / 8;
        std::vector<uint8_t> dst(w * h * bpp, 0x55);
        ASSERT_TRUE(ConvertToBottomUp(V4L2_PIX_FMT_BGR24, src.data(), src.size(), stride, w, h, dst.data(), bits));
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &dst[(r * w + x) * bpp];
                const int y = h - 1 - r;  // bottom-up row r is top-down row h-1-r
                // Buffer row 0, column 1 comes from source row 1 and must hold 13, 14, 15, in
                // unchanged byte order.
                EXPECT_EQ(p[0], 10 * y + 3 * x);
                EXPECT_EQ(p[1], 10 * y + 3 * x + 1);
                EXPECT_EQ(p[2], 10 * y + 3 * x + 2);
                if (bits == 32) {
                    EXPECT_EQ(p[3], 0);
                }
            }
    }
}

TEST(V4l2Conversion, Rgb24SwapsRedAndBlue) {
    const uint8_t src[3] = {200, 100, 50};
    uint8_t dst[3] = {};
    ASSERT_TRUE(ConvertToBottomUp(V4L2_PIX_FMT_RGB24, src, 3, 3, 1, 1, dst, 24));
    EXPECT_EQ(dst[0], 50);
    EXPECT_EQ(dst[1], 100);
    EXPECT_EQ(dst[2], 200);
}

TEST(V4l2Conversion, YuyvMatchesBt601WithinOneLevel) {
    std::mt19937 rng(7);
    const int w = 64, h = 16;
    std::vector<uint8_t> src(w * 2 * h);
    for (uint8_t& b : src) b = uint8_t(rng());
    // Set after the random filling, which would overwrite it: the first group is one white and one
    // black pixel with neutral chroma.
    src[0] = 235, src[1] = 128, src[2] = 16, src[3] = 128;  // white, black
    std::vector<uint8_t> dst(w * h * 4);
    ASSERT_TRUE(ConvertToBottomUp(V4L2_PIX_FMT_YUYV, src.data(), src.size(), w * 2, w, h, dst.data(), 32));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // x & ~1 is the first pixel of the group, and at two bytes per pixel this gives the
            // group's offset: pixels 6 and 7 both start at byte 12.
            const uint8_t* s = &src[y * w * 2 + (x & ~1) * 2];
            int want[3];
            ReferenceYuv(s[(x & 1) * 2], s[1], s[3], want);
            const uint8_t* p = &dst[((h - 1 - y) * w + x) * 4];
            // One level of tolerance, because the integer factors are rounded while the reference
            // works in floating point.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], want[k], 1) << x << "," << y << " channel " << k;
            EXPECT_EQ(p[3], 0);
        }
    // The picture's top row is the last one in the buffer. Bytes 0 to 3 are the white pixel, bytes
    // 4 to 7 the black one.
    const uint8_t* top = &dst[(h - 1) * w * 4];
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[2], 255);
    EXPECT_EQ(top[4], 0);
    EXPECT_EQ(top[6], 0);
}

TEST(V4l2Conversion, RefusesWhatItCannotConvertAndLeavesDestination) {
    // A 4 x 4 frame at 24 bits is 48 bytes with a stride of 12. Each case departs from that in one
    // respect, and the 9s in the destination reveal a write made before the refusal.
    std::vector<uint8_t> src(4 * 4 * 3, 1), dst(4 * 4 * 3, 9);
    struct Case {
        uint32_t format;
        size_t srcBytes;
        uint32_t stride;
        int bits;
    } cases[] = {
        {V4L2_PIX_FMT_MJPEG, src.size(), 12, 24},    // compressed
        {V4L2_PIX_FMT_BGR24, src.size() - 1, 12, 24},  // short frame
        {V4L2_PIX_FMT_BGR24, src.size(), 11, 24},    // stride below a row
        {V4L2_PIX_FMT_BGR24, src.size(), 12, 16},    // depth
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ConvertToBottomUp(c.format, src.data(), c.srcBytes, c.stride, 4, 4, dst.data(), c.bits));
        EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 9));
    }
    EXPECT_FALSE(IsConvertiblePixelFormat(V4L2_PIX_FMT_MJPEG));
    EXPECT_TRUE(IsConvertiblePixelFormat(V4L2_PIX_FMT_YUYV));
}
