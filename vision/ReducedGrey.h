// The picture shrunk by a whole factor, grey, top row first: where grid
// candidates are searched. Reduced pixel (u, v) is the mean of the picture's
// factor x factor block at (u * factor, v * factor) (from a factor of 3 on,
// of every other row of it), so its centre lies at picture
// (factor * u + (factor - 1) / 2, ...).
#pragma once

#include <opencv2/core.hpp>

#include "vision/PictureSource.h"

namespace vision {

struct ReducedGrey {
    cv::Mat grey;  // CV_8U
    int factor = 1;

    cv::Point2f ToPicture(cv::Point2f p) const {
        const float o = 0.5f * float(factor - 1);
        return {p.x * float(factor) + o, p.y * float(factor) + o};
    }
    cv::Point2f FromPicture(cv::Point2f p) const {
        const float o = 0.5f * float(factor - 1);
        return {(p.x - o) / float(factor), (p.y - o) / float(factor)};
    }
};

// The factor that brings the picture's long side nearest to longSide pixels.
int ReductionFactor(int width, int height, int longSide);

// Which code reduces: the fastest this processor runs, or the portable
// vector code alone (for the tests: both give the same bytes).
enum class ReductionPath { kFastest, kPortable };

// Fills `out` (reusing its buffer); an empty grey for an empty source. Rows
// and columns the factor does not fill are dropped.
void ReduceToGrey(const PictureSource& src, int factor, ReducedGrey& out,
                  ReductionPath path = ReductionPath::kFastest);

}  // namespace vision
