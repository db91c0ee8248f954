// Rotation detection: the sampled band, the strongest line, and its overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

#include "TestFrame.h"
#include "analysis/FrameAnalyzer.h"
#include "analysis/HoughAccumulator.h"

namespace {

RotationResult Detect(TestFrame& f, const DisplayOptions& options, bool* found = nullptr) {
    CFrameAnalyzer a(f.bits, f.bytes.data(), f.width, f.height, &options);
    a.ConvertToMono();
    RotationResult r{-5, -5, -5};
    const bool ok = a.DetectRotation(r);
    if (found) *found = ok;
    return r;
}

// Parallel black lines 2 pixels thick: y = y0 + slope * x for y0 = -400, -380, ...
void DrawSlantedLines(TestFrame& f, double degrees) {
    const double slope = std::tan(degrees * 3.14159265358979 / 180.0);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const double offset = std::fmod(y - slope * x + 4000.0, 20.0);
            if (offset < 2.0) f.Set(x, y, 0x000000);
        }
}

}  // namespace

TEST(DetectRotation, BlankBandTakesTheFirstCell) {
    TestFrame f(320, 240);
    bool found = false;
    const RotationResult r = Detect(f, DisplayOptions{}, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(r.angle, 60);
    EXPECT_EQ(r.rho, 113);  // rowMin of 320 x 240
    EXPECT_EQ(r.votes, 0);
}

TEST(DetectRotation, EmptyFrameFindsNothing) {
    TestFrame f(0, 0);
    bool found = true;
    const RotationResult r = Detect(f, DisplayOptions{}, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(r.votes, -1);
}

TEST(DetectRotation, HorizontalLineGivesAngle90AndIsDrawnOneRowBelow) {
    for (int bits : {24, 32}) {
        TestFrame f(320, 240, bits);
        f.FillRect(0, 120, 320, 121, 0x000000);
        DisplayOptions options;
        options.showRotation = 1;
        bool found = false;
        const RotationResult r = Detect(f, options, &found);
        ASSERT_TRUE(found);
        EXPECT_EQ(r.angle, 90);
        EXPECT_EQ(r.rho, 120 + 395);
        EXPECT_EQ(r.votes, 36);  // columns 106, 109, ..., 211
        // cos 90 is -4.371139e-8 in single precision: every x >= 1 lands on row 119.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) ASSERT_EQ(f.Get(x, y) == 0x00AA46, y == 119 && x >= 1) << x << ", " << y;
    }
}

TEST(DetectRotation, TenDegreesEitherWay) {
    struct Case {
        double degrees;
        int angle;
    };
    for (Case c : {Case{10, 100}, Case{-10, 80}, Case{0, 90}, Case{25, 115}}) {
        TestFrame f(320, 240);
        DrawSlantedLines(f, c.degrees);  // positive: rising to the right on screen
        const RotationResult r = Detect(f, DisplayOptions{});
        EXPECT_EQ(r.angle, c.angle) << c.degrees;
    }
}

TEST(DetectRotation, AnglesStayWithin60To120) {
    for (double degrees : {40.0, -40.0, 60.0}) {
        TestFrame f(320, 240);
        DrawSlantedLines(f, degrees);
        const RotationResult r = Detect(f, DisplayOptions{});
        EXPECT_GE(r.angle, 60) << degrees;
        EXPECT_LE(r.angle, 120) << degrees;
    }
}

TEST(DetectRotation, BandSamplesLoseTwoThirdsOfTheirRed) {
    for (int bits : {24, 32}) {
        TestFrame f(320, 240, bits, 0xFFFFFF);
        f.FillRect(0, 0, 320, 40, 0xF0C080);
        f.FillRect(0, 130, 320, 240, 0x817263);
        if (bits == 32)
            for (size_t i = 3; i < f.bytes.size(); i += 4) f.bytes[i] = 0x55;
        const TestFrame before = f;
        DisplayOptions options;
        options.showRotation = 1;
        Detect(f, options);
        std::set<std::pair<int, int>> band;
        for (int y = 102; y <= 135; ++y)
            for (int x = 106; x <= 211; x += 3) band.insert({x, y});
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint32_t was = before.Get(x, y), now = f.Get(x, y);
                if (now == 0x00AA46) continue;  // the blank band's line at angle 60
                if (band.count({x, y})) {
                    ASSERT_EQ(now, ((was >> 16) / 3) << 16 | (was & 0xFFFF)) << x << ", " << y;
                    if (bits == 32) {
                        ASSERT_EQ(f.Pixel(x, y)[3], 0);
                    }
                } else {
                    ASSERT_EQ(now, was) << x << ", " << y;
                    if (bits == 32) {
                        ASSERT_EQ(f.Pixel(x, y)[3], 0x55);
                    }
                }
            }
        EXPECT_EQ(f.Get(106, 102), 0x55FFFFu);  // white becomes red 85, green 255, blue 255
        EXPECT_EQ(f.Get(211, 135), 0x2B7263u);  // red 0x81 / 3
    }
}

// The band vote on a full 180-angle table, as the oracle of the stage's own table.
TEST(DetectRotation, MatchesAFullTableSearch) {
    std::mt19937 rng(77);
    for (int i = 0; i < 60; ++i) {
        const int w = static_cast<int>(rng() % 300), h = static_cast<int>(rng() % 240);
        TestFrame f(w, h);
        DrawSlantedLines(f, static_cast<double>(rng() % 70) - 35.0);
        for (int k = 0; k < w * h / 20; ++k) f.Set(static_cast<int>(rng() % w), static_cast<int>(rng() % h), 0);
        DisplayOptions options;
        CFrameAnalyzer a(24, f.bytes.data(), w, h, &options);
        a.ConvertToMono();
        RotationResult got;
        const bool found = a.DetectRotation(got);

        HoughAccumulator full(w, h);
        const int band = std::min(w, h) / 7;
        for (int y = 3 * band; y < 4 * band; ++y)
            for (int x = w / 3; x < w - w / 3; x += 3)
                if (a.monoImage[x + y * w] == 0) full.Vote(x, y, 60, 120);
        RotationResult want{0, 0, -1};
        for (int row = full.rowMin; row < full.rowMax; ++row)
            for (int theta = 60; theta <= 120; ++theta)
                if (full.Counter(row, theta) > want.votes) want = {row, theta, full.Counter(row, theta)};
        ASSERT_EQ(found, want.votes >= 0) << w << " x " << h;
        if (!found) continue;
        EXPECT_EQ(got.rho, want.rho) << w << " x " << h;
        EXPECT_EQ(got.angle, want.angle) << w << " x " << h;
        EXPECT_EQ(got.votes, want.votes) << w << " x " << h;
    }
}
