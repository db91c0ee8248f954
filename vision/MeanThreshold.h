// The search's threshold: ink is what lies `offset` grey levels or more
// below the mean of the block x block square around it, the picture's edge
// rows and columns repeated outwards. The same bytes as
//   cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C,
//                         cv::THRESH_BINARY_INV, block, offset)
// from whole window sums kept as the block slides (OpenCV box-filters into
// a mean picture first, then looks each pixel up against it).
#pragma once

#include <opencv2/core.hpp>

namespace vision {

// Which code sums along the rows: the fastest this processor runs, or the
// portable code alone (for the tests: both give the same bytes).
enum class ThresholdPath { kFastest, kPortable };

// `grey` CV_8UC1; `block` odd, at least 3; `ink` becomes CV_8UC1, 255 = ink.
void MeanThresholdInk(const cv::Mat& grey, int block, int offset, cv::Mat& ink,
                      ThresholdPath path = ThresholdPath::kFastest);

}  // namespace vision
