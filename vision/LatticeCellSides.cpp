/*
 * Maps a lattice's crossings flat through its four corners, then takes the cell sides from such
 * flat crossings, so that a page's tilt doesn't make even cells look uneven.
 */
#include "vision/LatticeCellSides.h"
#include "vision/Median.h"

#include <cmath>
#include <iterator>

#include <opencv2/imgproc.hpp>

namespace vision {

std::optional<CellSidesAlongLines> CellSidesOf(const std::vector<cv::Point2f>& flat) {
    if (flat.size() != 100) return std::nullopt;
    CellSidesAlongLines s{};
    for (int o = 0; o < 2; ++o)
        for (int k = 0; k < 10; ++k) {
            float* sides = s.side[o][k];
            for (int i = 0; i < 9; ++i) {
                // Crossings lie ten apart down a column, one apart along a row: for k = 3, i = 2
                // the height runs from 23 to 33, the width from 32 to 33.
                const size_t a = o == 0 ? size_t(10 * i + k) : size_t(10 * k + i);
                const size_t b = o == 0 ? a + 10 : a + 1;
                sides[i] = o == 0 ? flat[b].y - flat[a].y : flat[b].x - flat[a].x;
                if (!std::isfinite(sides[i])) return std::nullopt;
            }
            const float median = Median(std::vector<float>(sides, sides + 9));
            // Only the median must be positive; a single side may still be zero or negative.
            if (!(median > 0)) return std::nullopt;
            s.median[o][k] = median;
        }
    return s;
}

std::optional<std::vector<cv::Point2f>> FlatThroughCorners(const Lattice& l) {
    const cv::Point2f corner[4] = {l.points[0], l.points[9], l.points[99], l.points[90]};
    for (const cv::Point2f& p : corner)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    const cv::Point2f square[4] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
    const cv::Mat h = cv::getPerspectiveTransform(corner, square);
    if (!cv::checkRange(h)) return std::nullopt;
    // Only the corners were checked: another crossing may still be non-finite, which CellSidesOf
    // rejects.
    std::vector<cv::Point2f> pic(l.points.begin(), l.points.end()), flat;
    cv::perspectiveTransform(pic, flat, h);
    return flat;
}

}  // namespace vision
