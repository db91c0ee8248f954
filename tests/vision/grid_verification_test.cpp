#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "vision/GridVerification.h"

namespace {

constexpr int kC = 20;  // rectified cell, pixels; the margin is one cell

// A rectified grid: box lines 3 pixels, cell lines 1 pixel and faint, and
// bold vertical strokes down the middle of cells (1s, stems of 4s), where a
// line halfway between two lines would run: one in each row and column, and
// two more in one column (a column holds each digit once).
vision::RectifiedGrid Grid(int cellLineGrey) {
    vision::RectifiedGrid g;
    g.cell = kC;
    g.margin = kC;
    g.size = 11 * kC;
    g.toPicture = cv::Matx33d::eye();
    g.grey = cv::Mat(g.size, g.size, CV_8U, cv::Scalar(230));
    for (int i = 0; i <= 9; ++i) {
        const int p = kC + i * kC;
        const bool box = i % 3 == 0;
        cv::line(g.grey, {kC, p}, {10 * kC, p}, cv::Scalar(box ? 20 : cellLineGrey), box ? 3 : 1);
        cv::line(g.grey, {p, kC}, {p, 10 * kC}, cv::Scalar(box ? 20 : cellLineGrey), box ? 3 : 1);
    }
    auto stroke = [&](int r, int c) {
        const int x = kC + c * kC + kC / 2, y = kC + r * kC;
        cv::line(g.grey, {x, y + 3}, {x, y + kC - 3}, cv::Scalar(30), 3);
    };
    for (int r = 0; r < 9; ++r) stroke(r, (2 * r) % 9);
    for (int r : {0, 8}) stroke(r, 4);
    return g;
}

bool Halfway(const vision::RectifiedGrid& g) {
    vision::LineEvidence ev;
    vision::AnalyseLines(g, nullptr, ev);
    return !vision::NoLinesHalfway(g, ev);
}

TEST(NoLinesHalfway, StrokesInCellsAreNoLineButAFinerGridsLinesAre) {
    EXPECT_FALSE(Halfway(Grid(150)));
    EXPECT_FALSE(Halfway(Grid(60)));

    // a line halfway across the whole grid, as faint as the cell lines
    vision::RectifiedGrid finer = Grid(150);
    cv::line(finer.grey, {kC, kC + 4 * kC + kC / 2}, {10 * kC, kC + 4 * kC + kC / 2}, cv::Scalar(150), 1);
    EXPECT_TRUE(Halfway(finer));

    // ... or only across five cells: more than digits' strokes make
    vision::RectifiedGrid part = Grid(150);
    cv::line(part.grey, {kC + kC / 2, kC + 2 * kC}, {kC + kC / 2, kC + 7 * kC}, cv::Scalar(150), 1);
    EXPECT_TRUE(Halfway(part));

    // an empty picture is no grid at all
    vision::RectifiedGrid none = Grid(150);
    none.grey.release();
    vision::LineEvidence ev;
    EXPECT_FALSE(vision::NoLinesHalfway(none, ev));
}

}  // namespace
