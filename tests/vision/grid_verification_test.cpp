#include <gtest/gtest.h>

#include <cmath>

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

namespace {

// Crossings of a 9 x 9 grid of unit cells, `bent` moving each (col, row) in
// grid units, seen through a steep perspective.
template <typename Bent>
vision::Lattice Seen(Bent bent) {
    const cv::Point2f square[4] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
    const cv::Point2f picture[4] = {{240, 140}, {480, 50}, {490, 365}, {200, 405}};
    const cv::Mat h = cv::getPerspectiveTransform(square, picture);
    std::vector<cv::Point2f> grid, pic;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) grid.push_back(bent(float(c), float(r)));
    cv::perspectiveTransform(grid, pic, h);
    vision::Lattice l;
    for (size_t i = 0; i < 100; ++i) l.points[i] = pic[i];
    return l;
}

}  // namespace

TEST(CellsEvenAlongLines, ARowOffAtACornerIsUnevenATiltOrBendIsNot) {
    struct Case {
        const char* name;
        vision::Lattice lattice;
        bool even;
    };
    const Case cases[] = {
        {"flat page, steep perspective", Seen([](float c, float r) { return cv::Point2f(c, r); }), true},
        // a page bent about its columns: the cells near its sides foreshortened to about 0.8
        {"bent page", Seen([](float c, float r) {
             return cv::Point2f(4.5f + 4.5f * std::sin(0.6f * (c - 4.5f) / 4.5f) / std::sin(0.6f), r);
         }),
         true},
        // the top right corner on the cell line below the border: the rows
        // above box line 3 squeezed into two cells there, growing from the left
        {"top right a row off", Seen([](float c, float r) {
             return cv::Point2f(c, r < 3 ? r + c / 9 * (1 - r / 3) : r);
         }),
         false},
        {"all crossings on one point", Seen([](float, float) { return cv::Point2f(1, 1); }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(vision::CellsEvenAlongLines(c.lattice), c.even) << c.name;
}
