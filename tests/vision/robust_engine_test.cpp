#include <gtest/gtest.h>

#include "GridScenes.h"
#include "vision/RobustEngine.h"

namespace {

vision::RobustDisplay EveryOverlay() {
    vision::RobustDisplay d;
    d.blackPixels = d.whiteRectangle = d.gridLines = d.ocr = d.recentSolution = true;
    return d;
}

TEST(RunRobustFrame, FramesOfAnySizeAndDepth) {
    // blank, noisy and gridded content at sizes from nothing to odd; every
    // overlay on and off. The sanitizers watch the buffers.
    const cv::Mat grid = gridscenes::Render(gridscenes::Print::Sudoku, {});
    for (int bits : {24, 32}) {
        for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {1, 7}, {7, 1}, {2, 2}, {33, 17}, {17, 33}, {641, 479}, {640, 480}}) {
            for (const vision::RobustDisplay& display : {vision::RobustDisplay{}, EveryOverlay()}) {
                vision::RobustSession session;
                cv::Mat pic;
                if (w > 0 && h > 0) cv::resize(grid, pic, cv::Size(w, h), 0, 0, cv::INTER_AREA);
                else pic = cv::Mat(0, 0, CV_8UC3);
                Frame f = pic.empty() ? Frame(w, h, bits) : gridscenes::ToFrame(pic, bits);
                for (int i = 0; i < 2; ++i) {
                    const vision::RobustOutcome out = vision::RunRobustFrame(f.View(), display, session);
                    if (!out.gridFound) {
                        EXPECT_TRUE(out.corners.empty());
                        EXPECT_EQ(out.reason, "no grid");
                    } else {
                        EXPECT_EQ(out.corners.size(), 4u);
                    }
                }
            }
        }
    }
}

// The white rectangle switch shows the found quadrilateral even with the grid
// lines on (as they are by default), whose border line it must not lie under.
TEST(RunRobustFrame, TheFoundQuadrilateralShowsBesideTheGridLines) {
    const cv::Mat pic = gridscenes::Render(gridscenes::Print::Sudoku, {640, 480, 0.7, 8});
    auto painted = [&](bool whiteRectangle) {
        vision::RobustDisplay d;
        d.gridLines = true;
        d.whiteRectangle = whiteRectangle;
        d.finalSolution = false;
        vision::RobustSession session;
        Frame f = gridscenes::ToFrame(pic, 24);
        const vision::RobustOutcome out = vision::RunRobustFrame(f.View(), d, session);
        EXPECT_TRUE(out.gridFound);
        return f;
    };
    // pixels of the rectangle's magenta (blue and red well over green); the
    // lattice's red has no blue
    auto magenta = [](const Frame& f) {
        int n = 0;
        for (size_t i = 0; i + 2 < f.pixels.size(); i += 3) {
            const int b = f.pixels[i], g = f.pixels[i + 1], r = f.pixels[i + 2];
            n += r - g > 80 && b - g > 50;
        }
        return n;
    };
    EXPECT_EQ(magenta(painted(false)), 0);
    // the grid's side is 0.7 of 480 rows: its outline about 1300 pixels long
    EXPECT_GT(magenta(painted(true)), 1000);
}

TEST(RunRobustFrame, RefusesFramesItCannotRead) {
    vision::RobustSession session;
    Frame f(64, 48, 24);
    FrameView v = f.View();
    v.byteCount -= 1;  // one byte short of the last row
    EXPECT_EQ(vision::RunRobustFrame(v, {}, session).reason, "no grid");
    v = f.View();
    v.bitsPerPixel = 16;
    EXPECT_EQ(vision::RunRobustFrame(v, {}, session).reason, "no grid");
    v = f.View();
    v.rowBytes = 10;  // shorter than a row
    EXPECT_EQ(vision::RunRobustFrame(v, {}, session).reason, "no grid");
    v = f.View();
    v.data = nullptr;
    EXPECT_EQ(vision::RunRobustFrame(v, {}, session).reason, "no grid");
}

TEST(RunRobustFrame, CornersInPictureCoordinatesAndTheTurn) {
    std::array<cv::Point2f, 100> truth;
    const cv::Mat pic = gridscenes::Render(gridscenes::Print::Sudoku, {640, 480, 0.7, 15}, 3, &truth);
    for (int bits : {24, 32}) {
        vision::RobustSession session;
        Frame f = gridscenes::ToFrame(pic, bits);
        for (int frame = 0; frame < 3; ++frame) {  // searched, then followed
            const vision::RobustOutcome out = vision::RunRobustFrame(f.View(), {}, session);
            ASSERT_TRUE(out.gridFound) << "frame " << frame << " bits " << bits;
            ASSERT_EQ(out.corners.size(), 4u);
            // the border's outer corners; unread pages come back in the picture's order
            const std::array<cv::Point2f, 4> outer = gridscenes::DrawnOuterCorners(truth);
            for (size_t i = 0; i < 4; ++i)
                EXPECT_LE(cv::norm(out.corners[i] - outer[i]), 1.5) << "frame " << frame << " corner " << i;
            EXPECT_NEAR(out.rotationDegrees, 15.0, 1.0);
        }
    }
}

}  // namespace
