/*
 * Rebuilds the squeezed border lines of a 10 by 10 lattice of crossings from the lines inside
 * them, and judges a lattice afterwards. Both functions flatten the picture points first, because
 * cell sides can only be compared once perspective is gone, and then hold each side against the
 * median of its own line. The mend flattens twice: through the corners to find the narrow sides,
 * then through a plane fitted without the suspect lines. It extrapolates in that second view and
 * maps the result back into the picture.
 */
#include "vision/BorderMend.h"
#include "vision/LatticeCellSides.h"
#include "vision/Median.h"

#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace vision {

namespace {

constexpr float kNarrowCell = 0.7f;
// a mended lattice's cells against the plane through all its crossings
constexpr float kMendedNarrow = 0.75f, kMendedWide = 1.3f;

}  // namespace

bool MendedEvenly(const Lattice& l) {
    std::vector<cv::Point2f> pic(l.points.begin(), l.points.end()), ideal, flat;
    for (const cv::Point2f& p : pic)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) ideal.emplace_back(float(c), float(r));
    // Method 0 is a plain least-squares fit, so no crossing is dropped as an outlier.
    const cv::Mat plane = cv::findHomography(pic, ideal, 0);
    if (plane.empty() || !cv::checkRange(plane)) return false;
    cv::perspectiveTransform(pic, flat, plane);
    const std::optional<CellSidesAlongLines> s = CellSidesOf(flat);
    if (!s) return false;
    for (int o = 0; o < 2; ++o)
        for (int k = 0; k < 10; ++k)
            for (float side : s->side[o][k])
                if (side < kMendedNarrow * s->median[o][k] || side > kMendedWide * s->median[o][k]) return false;
    return true;
}

std::optional<Lattice> BorderMendPrior(const Lattice& l) {
    const std::optional<std::vector<cv::Point2f>> square = FlatThroughCorners(l);
    if (!square) return std::nullopt;
    const std::optional<CellSidesAlongLines> s = CellSidesOf(*square);
    if (!s) return std::nullopt;
    // squeezed[o][0]: the first row (o = 0) or column (o = 1) of cells, [1] the last
    bool squeezed[2][2] = {};
    for (int o = 0; o < 2; ++o)
        for (int k = 0; k < 10; ++k)
            for (int i = 0; i < 9; ++i) {
                if (s->side[o][k][i] >= kNarrowCell * s->median[o][k]) continue;
                // Sides 0 and 8 touch a border; one narrow side anywhere between them gives up the
                // whole mend.
                if (i != 0 && i != 8) return std::nullopt;
                // A single narrow side marks the entire border line; i / 8 maps 0 to the first and
                // 8 to the last.
                squeezed[o][i / 8] = true;
            }
    if (!squeezed[0][0] && !squeezed[0][1] && !squeezed[1][0] && !squeezed[1][1]) return std::nullopt;
    // extrapolated where perspective is undone: the plane through the crossings off the squeezed lines
    auto onSqueezed = [&](int r, int c) {
        return (squeezed[0][0] && r == 0) || (squeezed[0][1] && r == 9) || (squeezed[1][0] && c == 0) ||
               (squeezed[1][1] && c == 9);
    };
    std::vector<cv::Point2f> kept, ideal;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            if (!onSqueezed(r, c)) {
                kept.push_back(l.points[size_t(10 * r + c)]);
                ideal.emplace_back(float(c), float(r));
            }
    // Even with all four borders left out, 64 crossings remain to fit.
    const cv::Mat plane = cv::findHomography(kept, ideal, 0);
    if (plane.empty() || !cv::checkRange(plane)) return std::nullopt;
    std::vector<cv::Point2f> pic(l.points.begin(), l.points.end()), flat;
    cv::perspectiveTransform(pic, flat, plane);
    auto at = [&](int r, int c) -> cv::Point2f& { return flat[size_t(10 * r + c)]; };
    // Rows go before columns: where two squeezed borders meet, the column pass replaces the corner
    // using row points already moved.
    for (int o = 0; o < 2; ++o)
        for (int side = 0; side < 2; ++side) {
            if (!squeezed[o][side]) continue;
            const int border = side == 0 ? 0 : 9, in1 = side == 0 ? 1 : 8, in2 = side == 0 ? 2 : 7;
            for (int t = 0; t < 10; ++t) {
                // With inner lines at 1.02 and 2.00, the border lands at 0.04.
                if (o == 0) at(border, t) = 2 * at(in1, t) - at(in2, t);
                else at(t, border) = 2 * at(t, in1) - at(t, in2);
            }
        }
    cv::perspectiveTransform(flat, pic, plane.inv());
    Lattice out = l;
    out.outerKnown = false;
    for (size_t i = 0; i < 100; ++i) {
        if (!std::isfinite(pic[i].x) || !std::isfinite(pic[i].y)) return std::nullopt;
        out.points[i] = pic[i];
    }
    return out;
}

}  // namespace vision
