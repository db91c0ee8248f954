#include "vision/GridTracker.h"
#include "vision/GridVerification.h"
#include "vision/Median.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vision {

namespace {

// Mean absolute grey change, per sample, below which a page has not moved:
// well above a webcam's noise between frames, well below the change a shift
// of a line's width makes at the crossings.
constexpr float kStillChange = 6.0f;

template <typename F>
void ForEachSample(const Lattice& l, F&& f) {
    int k = 0;
    for (const cv::Point2f& p : l.points) f(k++, p);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            // a fifth into the cell from its top-left crossing: paper, beside the lines
            const cv::Point2f a = l.points[10 * r + c], b = l.points[10 * (r + 1) + c + 1];
            f(k++, a + 0.2f * (b - a));
        }
}

// Pages that moved more than this share of a cell are searched afresh.
constexpr float kFollowShift = 1.0f / 6.0f;
// ... and those whose lines moved more than this at the fit's first look:
// beyond a follow by half as much again, where the first look's estimate of
// a followed page's move errs by a few hundredths of a cell
constexpr float kGiveUpShift = 0.25f;
// ... or more than this before any fit, read off the reduction: a followed
// page's box lines read within a sixth of a cell there
constexpr float kGiveUpUnfitted = 0.35f;

float CellSide(const Lattice& l) {
    return float(cv::norm(l.points[9] - l.points[0]) + cv::norm(l.points[99] - l.points[90]) +
                 cv::norm(l.points[90] - l.points[0]) + cv::norm(l.points[99] - l.points[9])) / 36.0f;
}

float MeanShift(const Lattice& a, const Lattice& b) {
    float s = 0;
    for (int i = 0; i < 100; ++i) s += float(cv::norm(a.points[i] - b.points[i]));
    return s / 100.0f;
}

bool Inside(const Lattice& l, const PictureSource& src) {
    for (const cv::Point2f& p : l.points)
        if (!(p.x >= -0.5f && p.y >= -0.5f && p.x <= float(src.Width()) && p.y <= float(src.Height())))
            return false;
    return true;
}

// Bilinear grey of a reduced picture; the point must lie inside it.
float ReducedAt(const cv::Mat& grey, cv::Point2f p) {
    const int x0 = int(p.x), y0 = int(p.y);
    const int x1 = std::min(x0 + 1, grey.cols - 1), y1 = std::min(y0 + 1, grey.rows - 1);
    const float fx = p.x - float(x0), fy = p.y - float(y0);
    const uint8_t* r0 = grey.ptr<uint8_t>(y0);
    const uint8_t* r1 = grey.ptr<uint8_t>(y1);
    return (1 - fy) * ((1 - fx) * float(r0[x0]) + fx * float(r0[x1])) + fy * ((1 - fx) * float(r1[x0]) + fx * float(r1[x1]));
}

// How far the page's box lines and border moved from the lattice, in cells,
// read straight off the reduced picture before any fit: across each of
// their pieces near one end (digits keep to a cell's middle), the deepest
// narrow dark feature within half a cell of where the line was; the median
// move across the horizontal lines and across the vertical ones, together.
// 0 when too few pieces show a line to say (faint lines: the fit decides).
float BoxLinesMoved(const ReducedGrey& reduced, const Lattice& l) {
    const cv::Mat& grey = reduced.grey;
    if (grey.empty()) return 0;
    std::array<cv::Point2f, 100> q;
    for (size_t i = 0; i < 100; ++i) q[i] = reduced.FromPicture(l.points[i]);
    const float cell = float(cv::norm(q[9] - q[0]) + cv::norm(q[99] - q[90]) + cv::norm(q[90] - q[0]) +
                             cv::norm(q[99] - q[9])) / 36.0f;
    if (!(cell >= 8) || cell > 200) return 0;
    const int reach = int(std::ceil(0.5f * cell)), w = std::max(1, int(std::lround(0.12f * cell)));
    const int n = 2 * (reach + w) + 1;
    float g[512];
    std::vector<float> moves[2];
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; i += 3)
            for (int j = 0; j < 9; ++j) {
                // o = 0: row line i between columns j and j + 1; o = 1: column line i between rows j and j + 1
                const cv::Point2f a = o == 0 ? q[size_t(10 * i + j)] : q[size_t(10 * j + i)];
                const cv::Point2f b = o == 0 ? q[size_t(10 * i + j + 1)] : q[size_t(10 * (j + 1) + i)];
                const cv::Point2f d = b - a;
                const float len = std::hypot(d.x, d.y);
                if (!(len > 0)) continue;
                const cv::Point2f across(-d.y / len, d.x / len);
                // a sixth of a cell from alternate ends: off the crossing line, short of the digits
                const cv::Point2f base = a + (j % 2 == 0 ? 1.0f / 6 : 5.0f / 6) * d;
                const cv::Point2f first = base - across * float(reach + w), last = base + across * float(reach + w);
                auto inside = [&](cv::Point2f p) {
                    return p.x >= 0 && p.y >= 0 && p.x <= float(grey.cols - 1) && p.y <= float(grey.rows - 1);
                };
                if (!inside(first) || !inside(last)) continue;
                for (int k = 0; k < n; ++k) g[k] = ReducedAt(grey, first + across * float(k));
                // darker than the paper a line's width either side: a line, not the dark side of a step
                int best = -1;
                float depth = 10;
                for (int k = w; k < n - w; ++k) {
                    const float v = 0.5f * (g[k - w] + g[k + w]) - g[k];
                    if (v > depth) {
                        depth = v;
                        best = k;
                    }
                }
                if (best >= 0) moves[o].push_back(float(best - reach - w));
            }
    if (moves[0].size() < 12 || moves[1].size() < 12) return 0;
    return std::hypot(Median(moves[0]), Median(moves[1])) / cell;
}

}  // namespace

void GridTracker::Remember(const PictureSource& src, const Lattice& l) {
    last_ = l;
    width_ = src.Width();
    height_ = src.Height();
    const GreySampler grey(src);
    ForEachSample(l, [&](int k, cv::Point2f p) { samples_[size_t(k)] = grey.At(p); });
}

bool GridTracker::Unmoved(const PictureSource& src) const {
    if (!last_ || src.Width() != width_ || src.Height() != height_) return false;
    float change = 0;
    const GreySampler grey(src);
    ForEachSample(*last_, [&](int k, cv::Point2f p) { change += std::abs(grey.At(p) - samples_[size_t(k)]); });
    return change <= kStillChange * float(kSamples);
}

GridTracker::Result GridTracker::Next(const PictureSource& src, GridSearchTrace* trace) {
    Result r;
    if (src.Empty()) {
        Reset();
        return r;
    }
    bool reduced = false;  // scratch_ holds this frame's reduction
    // A grid printed in every cell is no puzzle, and today's may have come
    // into view beside it: the whole picture is searched first, and the full
    // grid followed only when no puzzle shows.
    bool searched = false, filled = false;
    std::optional<Lattice> fresh;
    if (last_ && lastFilled_) {
        fresh = SearchGrid(src, scratch_, trace, false, &filled);
        searched = reduced = true;
        if (fresh && !filled) {
            Remember(src, *fresh);
            lastFilled_ = false;
            r.lattice = fresh;
            return r;
        }
    }
    if (last_ && Inside(*last_, src)) {
        if (Unmoved(src)) {
            r.lattice = last_;
            r.followed = r.still = true;
            return r;
        }
        const Lattice l = *last_;
        const Quad outline = {l.points[0], l.points[9], l.points[99], l.points[90]};
        // the whole picture reduced only when that level shows the cells well
        // enough: a large page is fitted straight from the picture around it
        const int factor = ReductionFactor(src.Width(), src.Height(), kSearchLongSide);
        const bool reduce = ReducedLevelServes(CellSide(l), factor);
        if (reduce && !reduced) ReduceToGrey(src, factor, scratch_);
        reduced = reduced || reduce;
        // the lines are searched a third of a cell around where they were: a
        // page that moved further is found better by a fresh search, and one
        // whose box lines show it so in the reduction, or whose lines do at
        // the fit's first look, is not fitted on
        std::optional<Lattice> next;
        if (!reduce || BoxLinesMoved(scratch_, l) <= kGiveUpUnfitted)
            next = FitVerified(src, reduce ? &scratch_ : nullptr, outline, &l, kGiveUpShift);
        if (next && MeanShift(l, *next) > kFollowShift * CellSide(l)) next.reset();
        // a follow squeezed onto print at an edge
        if (next && !CellsEvenAlongLines(*next)) next.reset();
        if (next) {
            r.lattice = next;
            r.followed = true;
            Remember(src, *next);
            return r;
        }
    }
    if (!searched) fresh = SearchGrid(src, scratch_, trace, reduced, &filled);
    r.lattice = fresh;
    if (r.lattice) {
        Remember(src, *r.lattice);
        lastFilled_ = filled;
    } else {
        Reset();
    }
    return r;
}

}  // namespace vision
