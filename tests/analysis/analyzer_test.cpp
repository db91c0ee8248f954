// The analyzer's construction and pixel access.
#include <gtest/gtest.h>

#include "TestFrame.h"
#include "analysis/FrameAnalyzer.h"

TEST(FrameAnalyzer, ConstructionFillsMonoWhiteAndZeroesTheGrid) {
    TestFrame frame(7, 5);
    DisplayOptions options;
    CFrameAnalyzer a(24, frame.bytes.data(), 7, 5, &options);
    EXPECT_EQ(a.frameData, frame.bytes.data());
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
        TestFrame frame(c.w, c.h);
        CFrameAnalyzer a(24, frame.bytes.data(), c.w, c.h, &options);
        EXPECT_EQ(a.rhoOffset, c.rhoOffset) << c.w << " x " << c.h;
    }
}

TEST(FrameAnalyzer, PutPixelWritesBlueGreenRedAndOnlyThatPixel) {
    DisplayOptions options;
    TestFrame f24(3, 2, 24, 0x123456);
    CFrameAnalyzer a24(24, f24.bytes.data(), 3, 2, &options);
    a24.PutPixel(1, 1, 0x00AA46);
    const uint8_t* p = f24.Pixel(1, 1);
    EXPECT_EQ(p[0], 0x46);
    EXPECT_EQ(p[1], 0xAA);
    EXPECT_EQ(p[2], 0x00);
    EXPECT_EQ(f24.Get(0, 1), 0x123456u);
    EXPECT_EQ(f24.Get(2, 1), 0x123456u);
    EXPECT_EQ(f24.Get(1, 0), 0x123456u);

    TestFrame f32(3, 2, 32, 0x123456);
    for (size_t i = 3; i < f32.bytes.size(); i += 4) f32.bytes[i] = 0x77;
    CFrameAnalyzer a32(32, f32.bytes.data(), 3, 2, &options);
    a32.PutPixel(2, 0, 0x00AA46);
    const uint8_t* q = f32.Pixel(2, 0);
    EXPECT_EQ(q[0], 0x46);
    EXPECT_EQ(q[1], 0xAA);
    EXPECT_EQ(q[2], 0x00);
    EXPECT_EQ(q[3], 0x00);  // the whole 32-bit colour is stored
    EXPECT_EQ(f32.Pixel(1, 0)[3], 0x77);
    EXPECT_EQ(f32.Pixel(0, 1)[3], 0x77);
}

TEST(FrameAnalyzer, GetPixelReturnsTheFourthByteOf32BitFrames) {
    DisplayOptions options;
    TestFrame f32(2, 2, 32, 0xA1B2C3);
    f32.Pixel(1, 1)[3] = 0x9F;
    CFrameAnalyzer a32(32, f32.bytes.data(), 2, 2, &options);
    EXPECT_EQ(a32.GetPixel(1, 1), 0x9FA1B2C3u);
    EXPECT_EQ(a32.GetPixel(0, 1), 0x00A1B2C3u);

    TestFrame f24(2, 2, 24, 0xA1B2C3);
    CFrameAnalyzer a24(24, f24.bytes.data(), 2, 2, &options);
    EXPECT_EQ(a24.GetPixel(1, 0), 0xA1B2C3u);
}

TEST(FrameAnalyzer, OtherDepthsNeitherReadNorWrite) {
    DisplayOptions options;
    TestFrame f(2, 2, 24, 0xA1B2C3);
    const auto before = f.bytes;
    CFrameAnalyzer a(16, f.bytes.data(), 2, 2, &options);
    a.PutPixel(0, 0, 0x00AA46);
    EXPECT_EQ(a.GetPixel(0, 0), 0u);
    EXPECT_EQ(f.bytes, before);
}
