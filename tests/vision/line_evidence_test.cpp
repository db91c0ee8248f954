#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <opencv2/imgproc.hpp>

#include "GridScenes.h"
#include "PlainLineEvidence.h"
#include "vision/LatticeFit.h"
#include "vision/PictureSource.h"
#include "vision/ReducedGrey.h"

namespace {

using gridscenes::Pose;
using gridscenes::Print;

// The evidence to the bit: every float, flag and count.
::testing::AssertionResult SameEvidence(const vision::RectifiedGrid& grid, const vision::Lattice* prior, float reach,
                                        vision::LineDarkness darkness) {
    vision::LineEvidence fast, plain;
    std::memset(static_cast<void*>(&fast), 0x5a, sizeof fast);  // nothing left over from before
    vision::AnalyseLines(grid, prior, fast, reach, darkness);
    plain::PlainAnalyseLines(grid, prior, plain, reach, darkness);
    if (std::memcmp(&fast, &plain, sizeof fast) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pieces " << fast.presentCount << " against " << plain.presentCount
                                         << ", halfway " << fast.midPresent << " against " << plain.midPresent;
}

// A lattice near the drawn one: each crossing moved by up to `jitter` pixels.
vision::Lattice Jittered(const std::array<cv::Point2f, 100>& drawn, float jitter, std::mt19937& rng) {
    std::uniform_real_distribution<float> d(-jitter, jitter);
    vision::Lattice l;
    for (int i = 0; i < 100; ++i) l.points[size_t(i)] = drawn[size_t(i)] + cv::Point2f(d(rng), d(rng));
    return l;
}

// Grids rectified from pages at many poses and prints, from the reduced
// picture and in full detail, searched from the regular grid and from a
// prior off the drawn lines, against the mean and against the paper beside
// the lines; and quads cut by the picture's edge.
TEST(LineEvidence, SameAsThePlainAnalysis) {
    cv::setNumThreads(1);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    const Print prints[] = {Print::Sudoku, Print::SudokuUnderTitleBar, Print::Calendar, Print::GraphPaper,
                            Print::SixBySix, Print::Text, Print::Chessboard};
    const cv::Size sizes[] = {{640, 480}, {320, 240}, {1280, 720}, {1920, 1080}, {400, 400}};
    int grids = 0;
    for (int k = 0; k < 40; ++k) {
        Pose pose;
        const cv::Size size = sizes[k % std::size(sizes)];
        pose.width = size.width;
        pose.height = size.height;
        pose.side = 0.3 + 0.65 * u(rng);
        pose.turn = -45 + 90 * u(rng);
        pose.tiltX = 0.4 * u(rng);
        pose.shiftX = k % 7 == 0 ? 0.3 : 0.1 * (u(rng) - 0.5);
        pose.shiftY = 0.1 * (u(rng) - 0.5);
        std::array<cv::Point2f, 100> drawn;
        const cv::Mat bgr = gridscenes::Render(prints[k % std::size(prints)], pose, unsigned(k + 1), &drawn);
        const vision::PictureSource src = vision::SourceOfPicture(bgr);
        vision::ReducedGrey reduced;
        vision::ReduceToGrey(src, 2 + k % 3, reduced);
        const vision::Quad quad = {drawn[0], drawn[9], drawn[99], drawn[90]};
        for (bool fromReduced : {true, false}) {
            vision::RectifiedGrid grid;
            if (!vision::RectifyQuad(src, fromReduced ? &reduced : nullptr, quad, grid)) continue;
            ++grids;
            const vision::Lattice prior = Jittered(drawn, float(0.05 * pose.side * pose.height / 9), rng);
            for (vision::LineDarkness darkness : {vision::LineDarkness::kAgainstMean, vision::LineDarkness::kAgainstPaperBeside}) {
                EXPECT_TRUE(SameEvidence(grid, nullptr, 0.35f, darkness)) << "frame " << k;
                EXPECT_TRUE(SameEvidence(grid, &prior, 0.15f, darkness)) << "frame " << k << ", prior";
            }
        }
    }
    EXPECT_GT(grids, 60);
}

// Rectified grids of noise and of odd sizes: the cell and margin the
// rectification never makes, a picture smaller than its lines (profiles
// clipped at every edge), a prior far off the picture.
TEST(LineEvidence, SameAsThePlainAnalysisOnOddGrids) {
    cv::setNumThreads(1);
    std::mt19937 rng(5);
    struct Case {
        int cell, margin, rows, cols;
    };
    const Case cases[] = {{12, 12, 132, 132}, {24, 24, 264, 264}, {19, 19, 209, 209}, {16, 8, 150, 170},
                          {20, 20, 90, 230},  {12, 12, 5, 5},     {13, 13, 1, 143},  {15, 15, 2, 1}};
    for (const Case& c : cases)
        for (int seed = 0; seed < 3; ++seed) {
            vision::RectifiedGrid grid;
            grid.cell = c.cell;
            grid.margin = c.margin;
            grid.size = std::max(c.rows, c.cols);
            grid.toPicture = cv::Matx33d(1.5, 0.1, 3, -0.05, 1.5, 7, 0, 0, 1);
            grid.grey = cv::Mat(c.rows, c.cols, CV_8U);
            cv::randu(grid.grey, 0, 256);
            if (seed > 0) {
                cv::GaussianBlur(grid.grey, grid.grey, cv::Size(5, 5), 1.5);
                for (int i = 0; i <= 9; ++i) {
                    const int p = c.margin + i * c.cell;
                    cv::line(grid.grey, {0, p}, {c.cols, p + seed}, cv::Scalar(20), i % 3 ? 1 : 3);
                    cv::line(grid.grey, {p, 0}, {p - seed, c.rows}, cv::Scalar(30), i % 3 ? 1 : 3);
                }
            }
            vision::Lattice prior;
            for (int i = 0; i < 100; ++i) {
                const cv::Vec3d v = grid.toPicture * cv::Vec3d(c.margin + (i % 10) * c.cell + seed * 3, c.margin + (i / 10) * c.cell - seed * 40, 1);
                prior.points[size_t(i)] = cv::Point2f(float(v[0] / v[2]), float(v[1] / v[2]));
            }
            for (vision::LineDarkness darkness : {vision::LineDarkness::kAgainstMean, vision::LineDarkness::kAgainstPaperBeside}) {
                EXPECT_TRUE(SameEvidence(grid, nullptr, 0.35f, darkness)) << c.rows << " x " << c.cols << ", seed " << seed;
                EXPECT_TRUE(SameEvidence(grid, &prior, 0.35f, darkness)) << c.rows << " x " << c.cols << ", seed " << seed << ", prior";
            }
        }
}

}  // namespace
