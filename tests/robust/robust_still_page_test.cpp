// A page that does not move between frames: its digits are painted from the
// last frame's record, and what is painted still follows the views shown.
#include <gtest/gtest.h>

#include <string>

#include "scene/PuzzleScene.h"
#include "vision/RobustEngine.h"
#include "vision/SolutionPainter.h"

namespace {

constexpr const char* kPuzzle =
    "8..........36......7..9.2...5...7.......457.....1...3...1....68..85...1..9....4..";

// Pixels whose colour is near the reading's green.
int GreenPixels(const Frame& f) {
    int n = 0;
    const size_t bpp = size_t(f.bitsPerPixel / 8);
    for (size_t i = 0; i + 2 < f.pixels.size(); i += bpp) {
        const int b = f.pixels[i], g = f.pixels[i + 1], r = f.pixels[i + 2];
        n += g > 120 && g > r + 60 && g > b + 60;
    }
    return n;
}

TEST(RobustStillPage, PaintsTheSameBytesAndFollowsTheViews) {
    SceneOptions options;
    options.width = 640;
    options.height = 480;
    options.givens = kPuzzle;
    options.rotationDegrees = 5;
    for (int bits : {24, 32}) {
        options.bitsPerPixel = bits;
        const RenderedScene scene = RenderPuzzleScene(options);
        vision::RobustSession session;
        vision::RobustDisplay solutionOnly, withReading;
        withReading.ocr = true;
        // the views frame by frame, the page still throughout
        const vision::RobustDisplay views[] = {solutionOnly, solutionOnly, solutionOnly, withReading,
                                               withReading, solutionOnly};
        std::vector<Frame> shown;
        for (const vision::RobustDisplay& d : views) {
            Frame f = scene;
            const vision::RobustOutcome out = vision::RunRobustFrame(f.View(), d, session);
            ASSERT_TRUE(out.solved) << out.reason;
            shown.push_back(std::move(f));
        }
        EXPECT_NE(shown[0].pixels, scene.pixels);
        EXPECT_EQ(shown[1].pixels, shown[0].pixels);
        EXPECT_EQ(shown[2].pixels, shown[0].pixels);
        EXPECT_EQ(GreenPixels(shown[2]), 0);
        EXPECT_GT(GreenPixels(shown[3]), 500) << "the reading switched on over a still page";
        EXPECT_EQ(shown[4].pixels, shown[3].pixels);
        EXPECT_EQ(shown[5].pixels, shown[0].pixels) << "the reading switched off again";
    }
}

}  // namespace
