#include "vision/GridExtent.h"
#include "vision/GreyLine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vision {

namespace {

cv::Point2f At(const Lattice& l, int r, int c) { return l.points[size_t(10 * r + c)]; }

// How much darker a line along `d` through `p` is than the paper beside it: a
// few samples along a cell's length from p, the darkest near the line
// against the lighter side's mean a fifth of a cell off. Negative when the
// samples leave the picture.
float LineContrast(const GreyLineSampler& src, cv::Point2f p, cv::Point2f d) {
    const float cell = std::hypot(d.x, d.y);
    if (!(cell >= 4)) return -1;
    const cv::Point2f n(-d.y / cell, d.x / cell);
    const float step = std::clamp(cell / 24.0f, 0.5f, 1.5f);
    const int core = std::max(1, int(std::ceil(0.06f * cell / step)));
    const int near = int(std::ceil(0.15f * cell / step)), far = int(std::ceil(0.25f * cell / step));
    // the greys across the line at one place along it, u = -far ... far
    float few[64];
    std::vector<float> many;
    float* g = few;
    if (2 * far + 1 > 64) {
        many.resize(size_t(2 * far + 1));
        g = many.data();
    }
    float sum = 0;
    constexpr int kAlong = 5;
    for (int k = 0; k < kAlong; ++k) {
        const cv::Point2f base = p + d * (0.2f + 0.15f * float(k));
        if (!src.Along(base, n, step, -far, 2 * far + 1, g)) return -1;
        float line = 255, side[2] = {0, 0};
        for (int u = -far; u <= far; ++u) {
            // the samples between the line and the paper weigh in neither
            if (std::abs(u) > core && std::abs(u) < near) continue;
            const float v = g[u + far];
            if (std::abs(u) <= core) line = std::min(line, v);
            else side[u > 0] += v;
        }
        sum += std::max(side[0], side[1]) / float(far - near + 1) - line;
    }
    return sum / kAlong;
}

}  // namespace

bool LinesEndAtBorder(const PictureSource& picture, const Lattice& l) {
    if (picture.Empty()) return true;
    const GreyLineSampler src(picture);
    // each side: its border line's index, the step outward, rows (0) or columns (1)
    struct Side {
        int border, out, o;
    };
    constexpr Side kSides[4] = {{0, -1, 0}, {9, 1, 0}, {0, -1, 1}, {9, 1, 1}};
    for (const Side& s : kSides) {
        // crossing t of the line parallel to the border `k` lines outward from it
        // (k = -1 the first line inside, k = 1 where the next would be beyond)
        auto at = [&](int k, int t) {
            const int in = s.border - s.out;
            const cv::Point2f edge = s.o == 0 ? At(l, s.border, t) : At(l, t, s.border);
            const cv::Point2f inner = s.o == 0 ? At(l, in, t) : At(l, t, in);
            return k < 0 ? inner : k == 0 ? edge : 2 * edge - inner;
        };
        // the lines across the border: on through a cell beyond it as clearly as through the last inside?
        // (measured only while six can still run on: the paper round a grid stops it after three)
        int lines = 0, runOn = 0;
        for (int t = 1; t < 9 && runOn + (9 - t) >= 6; ++t) {
            const cv::Point2f d = at(0, t) - at(-1, t);
            const float inside = LineContrast(src, at(-1, t), d);
            if (inside < 8) continue;
            const float beyond = LineContrast(src, at(0, t), d);
            if (beyond < 0) continue;
            ++lines;
            runOn += beyond >= 0.5f * inside;
        }
        if (lines < 6 || runOn < 6) continue;
        // and a line across them a cell beyond, where the grid's spacing puts its next line
        // (not a grid of the same cells printed beside this one, yesterday's solution under it)
        int pieces = 0, next = 0;
        for (int j = 0; j < 9 && next + (9 - j) >= 6; ++j) {
            const float inside = LineContrast(src, at(-1, j), at(-1, j + 1) - at(-1, j));
            if (inside < 8) continue;
            const float beyond = LineContrast(src, at(1, j), at(1, j + 1) - at(1, j));
            if (beyond < 0) continue;
            ++pieces;
            next += beyond >= 0.5f * inside;
        }
        if (pieces >= 6 && next >= 6) return false;
    }
    return true;
}

}  // namespace vision
