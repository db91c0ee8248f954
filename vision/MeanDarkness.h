// How much darker each pixel is than the mean of its column around it (the
// 2 * radius + 1 rows centred on it, the edge rows repeated outwards), 0
// where it is lighter: the profile across a grid's horizontal lines, to
// which the lines crossing them add nothing. The same bytes as
//   cv::blur(grey, mean, cv::Size(1, 2 * radius + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
//   cv::subtract(mean, grey, dark);
// in one pass (a region of a larger picture and windows over 256 rows are
// left to OpenCV). Along the rows, the vertical lines' profile, as the
// grid lies (no transposed copy).
#pragma once

#include <opencv2/core.hpp>

namespace vision {

// `grey` CV_8UC1; `dark` becomes CV_8UC1 of its size (not `grey` itself).
// `allowAvx2`: false takes the plain loops even where the processor has AVX2
// (for the tests of both).
void DarknessBelowColumnMean(const cv::Mat& grey, int radius, cv::Mat& dark, bool allowAvx2 = true);

// The same against the mean of the pixel's row around it (the 2 * radius + 1
// columns centred on it): cv::blur with cv::Size(2 * radius + 1, 1).
void DarknessBelowRowMean(const cv::Mat& grey, int radius, cv::Mat& dark, bool allowAvx2 = true);

}  // namespace vision
