#include "vision/GridVerification.h"
#include "vision/GreySpread.h"
#include "vision/LatticeCellSides.h"
#include "vision/Median.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace vision {

namespace {

// Pieces halfway between lines a Sudoku may show: its digits' strokes
// beside bold cell lines; and, when a second look says no line runs there,
// beside faint ones. A finer grid fills nearly all 162.
constexpr int kMidPieces = 24;
constexpr int kMidPiecesBesideStrokes = 60;
// the narrowest cell along a line, of the median one there
constexpr double kNarrowestCell = 0.7;

// `excused[o][side]`: border side (0 = line 0, 1 = line 9) of orientation o
// may fail without counting as the one weak side allowed.
bool LineStructure(const LineEvidence& ev, int midPieces, const bool (*excused)[2] = nullptr) {
    if (ev.medianStrength < 8) return false;
    int thinPieces = 0, weakBorders = 0;
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i) {
            int n = 0;
            for (int j = 0; j < 9; ++j) n += ev.seen[o][i][j];
            if (i == 0 || i == 9) {
                // one side of the border may leave the picture or run into
                // print beside it; box lines may not fade
                weakBorders += n < 3 && !(excused && excused[o][i / 9]);
                continue;
            }
            if (n < (i % 3 == 0 ? 5 : 2)) return false;
            if (i % 3 != 0) thinPieces += n;
        }
    // and most pieces where the others put their line: a grid, not strokes near where one was
    return weakBorders <= 1 && thinPieces >= 50 && ev.presentCount >= 110 && ev.midPresent <= midPieces &&
           ev.boxLineRatio >= 1.2f;
}

}  // namespace

bool LooksLikeSudoku(const LineEvidence& ev) { return LineStructure(ev, kMidPieces); }

bool LooksLikeSudokuAtEdges(const RectifiedGrid& grid, const LineEvidence& ev, cv::Size picture) {
    const int c = grid.cell, m = grid.margin;
    auto toPicture = [&](float x, float y) {
        const cv::Vec3d v = grid.toPicture * cv::Vec3d(x, y, 1);
        return cv::Point2d(v[0] / v[2], v[1] / v[2]);
    };
    auto inside = [&](cv::Point2d p) { return p.x >= 0 && p.y >= 0 && p.x <= picture.width - 1 && p.y <= picture.height - 1; };
    auto count = [&](int o, int i) {
        int n = 0;
        for (int j = 0; j < 9; ++j) n += ev.seen[o][i][j];
        return n;
    };
    bool excused[2][2] = {};
    int onEdge = 0;
    for (int o = 0; o < 2; ++o)
        for (int side = 0; side < 2; ++side) {
            const int i = 9 * side;
            if (count(o, i) >= 3) continue;
            // a quarter of a cell outwards from the border leaves the picture all along it
            bool edge = true;
            const float across = float(m + i * c) + (side ? 0.25f : -0.25f) * float(c);
            for (int k = 0; k <= 18 && edge; ++k) {
                const float along = float(m) + 0.5f * float(k * c);
                edge = !inside(o == 0 ? toPicture(along, across) : toPicture(across, along));
            }
            if (!edge) continue;
            // the structure right up to it: the line beside it whole, and the
            // crossing lines' pieces next to it there
            int next = 0;
            for (int k = 0; k < 10; ++k) next += ev.seen[1 - o][k][side ? 8 : 0];
            if (count(o, side ? 8 : 1) < 8 || next < 8) return false;
            excused[o][side] = true;
            ++onEdge;
        }
    if (onEdge == 0) return false;
    // box lines clear both ways, as for a grid whose frame shows whole
    for (int o = 0; o < 2; ++o)
        for (int i = 3; i < 9; i += 3)
            if (count(o, i) < 7) return false;
    return LineStructure(ev, kMidPieces, excused);
}

bool FrameWhole(const LineEvidence& ev) {
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; i += 3) {
            int n = 0;
            for (int j = 0; j < 9; ++j) n += ev.seen[o][i][j];
            if (n < 7) return false;
        }
    return true;
}

bool LooksLikeSudokuBesideStrokes(const LineEvidence& ev) {
    if (ev.midPresent <= kMidPieces || !LineStructure(ev, kMidPiecesBesideStrokes)) return false;
    // with its frame whole, so the candidate sits on the grid and not across
    // print beside it
    return FrameWhole(ev);
}

bool NoLinesHalfway(const RectifiedGrid& grid, const LineEvidence& ev) {
    const cv::Mat& g = grid.grey;
    if (g.empty() || g.type() != CV_8U) return false;
    const int c = grid.cell, m = grid.margin;
    // grey at (along, across) for lines of orientation o; -1 off the picture
    auto at = [&](int o, float along, float across) {
        const int x = int(std::lround(o == 0 ? along : across)), y = int(std::lround(o == 0 ? across : along));
        if (x < 0 || y < 0 || x >= g.cols || y >= g.rows) return -1;
        return int(g.at<uint8_t>(y, x));
    };
    // how much darker a point is than the paper a quarter of a spacing to either side
    auto contrast = [&](int o, float along, float pos, float spacing) {
        const int v = at(o, along, pos), a = at(o, along, pos - 0.25f * spacing), b = at(o, along, pos + 0.25f * spacing);
        if (v < 0 || a < 0 || b < 0) return 0;
        return std::min(a, b) - v;
    };
    const int inset = std::max(2, int(std::lround(0.15f * float(c))));
    // the cell lines' own contrast, the measure of a line
    std::vector<float> thin;
    for (int o = 0; o < 2; ++o)
        for (int i = 1; i < 9; ++i) {
            if (i % 3 == 0) continue;
            for (int j = 0; j < 9; ++j) {
                if (!ev.present[o][i][j]) continue;
                const float spacing = 0.5f * (ev.pos[o][i + 1][j] - ev.pos[o][i - 1][j]);
                for (int t = m + j * c + inset; t < m + (j + 1) * c - inset; t += 2)
                    thin.push_back(float(contrast(o, float(t), ev.pos[o][i][j], spacing)));
            }
        }
    const float level = std::max(4.0f, 0.5f * Median(thin));
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 9; ++i) {
            int darkSegments = 0;
            for (int j = 0; j < 9; ++j) {
                const float spacing = ev.pos[o][i + 1][j] - ev.pos[o][i][j];
                const float mid = 0.5f * (ev.pos[o][i][j] + ev.pos[o][i + 1][j]);
                int dark = 0, n = 0;
                for (int t = m + j * c + inset; t < m + (j + 1) * c - inset; ++t, ++n)
                    dark += float(contrast(o, float(t), mid, spacing)) >= level;
                darkSegments += n > 0 && dark * 10 >= 7 * n;
            }
            if (darkSegments > 3) return false;
        }
    return true;
}

int FilledCells(const RectifiedGrid& grid, const LineEvidence& ev) {
    const cv::Mat& g = grid.grey;
    if (g.empty() || g.type() != CV_8U) return 0;
    const float spread = std::max(5.0f, 0.15f * ev.medianStrength);
    int filled = 0;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            // the cell's middle half, between the lines found round it
            const float x0 = ev.pos[1][c][r], x1 = ev.pos[1][c + 1][r];
            const float y0 = ev.pos[0][r][c], y1 = ev.pos[0][r + 1][c];
            const int xa = std::max(0, int(std::lround(x0 + 0.25f * (x1 - x0))));
            const int xb = std::min(g.cols, int(std::lround(x1 - 0.25f * (x1 - x0))));
            const int ya = std::max(0, int(std::lround(y0 + 0.25f * (y1 - y0))));
            const int yb = std::min(g.rows, int(std::lround(y1 - 0.25f * (y1 - y0))));
            if (xb - xa < 2 || yb - ya < 2) continue;
            filled += GreySpread(g, cv::Rect(xa, ya, xb - xa, yb - ya)) > spread;
        }
    return filled;
}

bool ThinLinesLost(const LineEvidence& ev) {
    if (ev.medianStrength < 8 || ev.boxLineRatio < 1.2f) return false;
    int weakBorders = 0;
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; i += 3) {
            int n = 0;
            for (int j = 0; j < 9; ++j) n += ev.seen[o][i][j];
            if (i == 0 || i == 9) weakBorders += n < 5;
            else if (n < 7) return false;
        }
    return weakBorders <= 1;
}

bool WorthMeasuringBesideLines(const LineEvidence& ev) {
    // lines halfway between already: a finer grid, whatever the measure
    if (ev.medianStrength < 8 || ev.midPresent > kMidPiecesBesideStrokes) return false;
    if (FrameWhole(ev)) return true;
    if (ev.presentCount < 90) return false;
    int missing = 0;
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i) {
            int n = 0;
            for (int j = 0; j < 9; ++j) n += ev.seen[o][i][j];
            missing += n < (i == 0 || i == 9 ? 3 : i % 3 == 0 ? 5 : 2);
        }
    return missing >= 1 && missing <= 4;
}

bool CellsEvenAlongLines(const Lattice& l) {
    const std::optional<std::vector<cv::Point2f>> flat = FlatThroughCorners(l);
    if (!flat) return false;
    const std::optional<CellSidesAlongLines> s = CellSidesOf(*flat);
    if (!s) return false;
    for (int o = 0; o < 2; ++o)
        for (int k = 0; k < 10; ++k)
            for (float side : s->side[o][k])
                if (side < kNarrowestCell * s->median[o][k]) return false;
    return true;
}

}  // namespace vision
