/*
 * Rebuilds whole grids from quadrilaterals that may each be one of their boxes. Every large enough
 * quad gets a homography from the unit square, and its inverse puts the centres of similar-sized
 * quads into that box's units. Each of the nine places is then scored by how many centres fall
 * where boxes would lie, and its grid is projected back to the picture. Sorting by votes comes
 * before the duplicate check, so the best-supported copy of a grid is the one kept.
 */
#include "vision/GridFromBoxes.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace vision {

namespace {

double Area(const Quad& q) {
    double a = 0;
    for (int i = 0; i < 4; ++i) a += double(q[i].x) * q[(i + 1) % 4].y - double(q[(i + 1) % 4].x) * q[i].y;
    // The shoelace sum is signed by winding; the absolute value makes either direction do.
    return std::abs(0.5 * a);
}

cv::Point2f Centre(const Quad& q) { return (q[0] + q[1] + q[2] + q[3]) * 0.25f; }

cv::Point2f Apply(const cv::Matx33d& h, cv::Point2f p) {
    const cv::Vec3d v = h * cv::Vec3d(p.x, p.y, 1);
    return {float(v[0] / v[2]), float(v[1] / v[2])};
}

}  // namespace

std::vector<Quad> QuadsOfBoxes(const std::vector<Quad>& quads, cv::Size picture, size_t limit) {
    struct Scored {
        int votes;
        Quad quad;
    };
    std::vector<Scored> grids;
    const cv::Point2f unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Quad& raw : quads) {
        const Quad box = OrderQuad(raw);
        const double area = Area(box);
        // Written negated so that a NaN area is skipped too.
        if (!(area > 16)) continue;
        const cv::Point2f corners[4] = {box[0], box[1], box[2], box[3]};
        const cv::Matx33d toBox(cv::getPerspectiveTransform(unit, corners));
        const cv::Matx33d fromBox = toBox.inv();
        // the other boxes, in this box's units
        std::vector<cv::Point2f> others;
        for (const Quad& o : quads) {
            const double a = Area(o);
            // For a box of area 1000, quads from 600 to 1600 count, which leaves out single cells
            // (about a ninth) and whole grids (about nine times).
            if (&o == &raw || a < 0.6 * area || a > 1.6 * area) continue;
            others.push_back(Apply(fromBox, Centre(o)));
        }
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                int votes = 1;
                for (const cv::Point2f& p : others) {
                    // Shifts to grid units: with the box at column 1, row 0, a right neighbour
                    // centred at (1.5, 0.5) lands on (2.5, 0.5) and votes; at column 2 it lands on
                    // 3.5, outside.
                    const float u = p.x + float(col), v = p.y + float(row);
                    if (u <= 0 || v <= 0 || u >= 3 || v >= 3) continue;
                    // near the centre of one of the grid's boxes
                    votes += std::abs(u - std::floor(u) - 0.5f) < 0.2f && std::abs(v - std::floor(v) - 0.5f) < 0.2f;
                }
                if (votes < 2) continue;
                const float c = float(col), r = float(row);
                // At column 1, row 2 the grid spans (-1, -2) to (2, 1) in box units.
                const Quad grid = {Apply(toBox, {-c, -r}), Apply(toBox, {3 - c, -r}), Apply(toBox, {3 - c, 3 - r}),
                                   Apply(toBox, {-c, 3 - r})};
                // a grid may leave the picture by a little, not by a box
                bool inside = true;
                const float mx = 0.1f * float(picture.width), my = 0.1f * float(picture.height);
                for (const cv::Point2f& p : grid)
                    inside = inside && std::isfinite(p.x) && std::isfinite(p.y) && p.x > -mx && p.y > -my &&
                             p.x < float(picture.width) + mx && p.y < float(picture.height) + my;
                if (inside) grids.push_back({votes, grid});
            }
    }
    // Stable, so equal votes keep the input's order.
    std::stable_sort(grids.begin(), grids.end(), [](const Scored& a, const Scored& b) { return a.votes > b.votes; });
    // the same grid from each of its boxes: once, from the box most agreed on
    std::vector<Quad> out;
    for (const Scored& g : grids) {
        if (out.size() >= limit) break;
        const double side = std::sqrt(Area(g.quad));
        bool seen = false;
        for (const Quad& o : out) {
            double worst = 0;
            for (int i = 0; i < 4; ++i) worst = std::max(worst, double(cv::norm(o[i] - g.quad[i])));
            // Relative to size: at a side of 300 pixels, all four corners must lie within 24.
            seen = seen || worst < 0.08 * side;
        }
        if (!seen) out.push_back(g.quad);
    }
    return out;
}

}  // namespace vision
