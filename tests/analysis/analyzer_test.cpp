// The analyzer's construction and pixel access.
#include <gtest/gtest.h>

#include "FramePixels.h"
#include "pipeline/FrameAnalyzer.h"

// The pointers must be the caller's own: the analyzer works on the given buffer and options
// without copying them, so both have to outlive it.
TEST(FrameAnalyzer, ConstructionFillsMonoWhiteAndZeroesTheGrid) {
    Frame frame = SolidFrame(7, 5);
    DisplayOptions options;
    CFrameAnalyzer a(24, frame.pixels.data(), 7, 5, &options);
    EXPECT_EQ(a.frameData, frame.pixels.data());
    EXPECT_EQ(a.width, 7);
    EXPECT_EQ(a.height, 5);
    EXPECT_EQ(a.bitsPerPixel, 24);
    EXPECT_EQ(a.options, &options);
    ASSERT_NE(a.monoImage, nullptr);
    for (int i = 0; i < 35; ++i) EXPECT_EQ(a.monoImage[i], 255) << i;
    for (const FramePoint& p : a.gridPoints.points) {
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
    }
}

// A vote row is rho plus this offset, so a wrong value would shift every line. The cases include
// empty and one-pixel frames.
TEST(FrameAnalyzer, RhoOffsetIsHalfTheTruncatedDiagonalSum) {
    struct Case {
        int w, h, rhoOffset;
    };
    const Case cases[] = {
        {320, 240, 395},                // 791.96 -> 791 -> 395
        {640, 480, 791},                // 1583.92 -> 1583 -> 791
        {1920, 1080, 2121},             // 4242.64 -> 4242 -> 2121
        {0, 0, 0},          {1, 1, 1},  // 2.83 -> 2 -> 1
        {1, 0, 0},                      // 1.41 -> 1 -> 0
    };
    DisplayOptions options;
    for (const Case& c : cases) {
        Frame frame = SolidFrame(c.w, c.h);
        CFrameAnalyzer a(24, frame.pixels.data(), c.w, c.h, &options);
        EXPECT_EQ(a.rhoOffset, c.rhoOffset) << c.w << " x " << c.h;
    }
}

// The background has three different bytes, so a swapped channel or a write to a neighbour shows
// up.
TEST(FrameAnalyzer, PutPixelWritesBlueGreenRedAndOnlyThatPixel) {
    DisplayOptions options;
    Frame f24 = SolidFrame(3, 2, 24, 0x123456);
    CFrameAnalyzer a24(24, f24.pixels.data(), 3, 2, &options);
    a24.PutPixel(1, 1, 0x00AA46);
    const uint8_t* p = PixelPtr(f24, 1, 1);
    EXPECT_EQ(p[0], 0x46);
    EXPECT_EQ(p[1], 0xAA);
    EXPECT_EQ(p[2], 0x00);
    EXPECT_EQ(PixelAt(f24, 0, 1), 0x123456u);
    EXPECT_EQ(PixelAt(f24, 2, 1), 0x123456u);
    EXPECT_EQ(PixelAt(f24, 1, 0), 0x123456u);

    Frame f32 = SolidFrame(3, 2, 32, 0x123456);
    // Marks every fourth byte, so that a write to it can be told from one that leaves it alone.
    for (size_t i = 3; i < f32.pixels.size(); i += 4) f32.pixels[i] = 0x77;
    CFrameAnalyzer a32(32, f32.pixels.data(), 3, 2, &options);
    a32.PutPixel(2, 0, 0x00AA46);
    const uint8_t* q = PixelPtr(f32, 2, 0);
    EXPECT_EQ(q[0], 0x46);
    EXPECT_EQ(q[1], 0xAA);
    EXPECT_EQ(q[2], 0x00);
    EXPECT_EQ(q[3], 0x00);  // the whole 32-bit colour is stored
    // The pixels beside and below keep their mark, so the 32-bit write stayed within its own four
    // bytes.
    EXPECT_EQ(PixelPtr(f32, 1, 0)[3], 0x77);
    EXPECT_EQ(PixelPtr(f32, 0, 1)[3], 0x77);
}

// The fourth byte lands in the top 8 bits. A caller comparing a 32-bit pixel with a plain RGB
// colour has to mask it off; with 24 bits those bits are 0.
TEST(FrameAnalyzer, GetPixelReturnsTheFourthByteOf32BitFrames) {
    DisplayOptions options;
    Frame f32 = SolidFrame(2, 2, 32, 0xA1B2C3);
    PixelPtr(f32, 1, 1)[3] = 0x9F;
    CFrameAnalyzer a32(32, f32.pixels.data(), 2, 2, &options);
    EXPECT_EQ(a32.GetPixel(1, 1), 0x9FA1B2C3u);
    EXPECT_EQ(a32.GetPixel(0, 1), 0x00A1B2C3u);

    Frame f24 = SolidFrame(2, 2, 24, 0xA1B2C3);
    CFrameAnalyzer a24(24, f24.pixels.data(), 2, 2, &options);
    EXPECT_EQ(a24.GetPixel(1, 0), 0xA1B2C3u);
}

// At 16 bits a read gives 0 and a write is dropped. Comparing the whole buffer catches a stray
// write anywhere in it.
TEST(FrameAnalyzer, OtherDepthsNeitherReadNorWrite) {
    DisplayOptions options;
    Frame f = SolidFrame(2, 2, 24, 0xA1B2C3);
    const auto before = f.pixels;
    CFrameAnalyzer a(16, f.pixels.data(), 2, 2, &options);
    a.PutPixel(0, 0, 0x00AA46);
    EXPECT_EQ(a.GetPixel(0, 0), 0u);
    EXPECT_EQ(f.pixels, before);
}
