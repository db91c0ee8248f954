#include "vision/GridTracker.h"
#include "vision/GridVerification.h"

#include <algorithm>
#include <cmath>

namespace vision {

namespace {

// Mean absolute grey change, per sample, below which a page has not moved:
// well above a webcam's noise between frames, well below the change a shift
// of a line's width makes at the crossings.
constexpr float kStillChange = 6.0f;

float GreyAt(const PictureSource& src, cv::Point2f p) { return src.GreyAt(p); }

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

}  // namespace

void GridTracker::Remember(const PictureSource& src, const Lattice& l) {
    last_ = l;
    width_ = src.Width();
    height_ = src.Height();
    ForEachSample(l, [&](int k, cv::Point2f p) { samples_[size_t(k)] = GreyAt(src, p); });
}

bool GridTracker::Unmoved(const PictureSource& src) const {
    if (!last_ || src.Width() != width_ || src.Height() != height_) return false;
    float change = 0;
    ForEachSample(*last_, [&](int k, cv::Point2f p) { change += std::abs(GreyAt(src, p) - samples_[size_t(k)]); });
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
        // whose lines already show it so at the first look is not fitted on
        std::optional<Lattice> next = FitVerified(src, reduce ? &scratch_ : nullptr, outline, &l, kGiveUpShift);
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
