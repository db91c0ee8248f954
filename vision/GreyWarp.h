// A grey picture warped through a homography, bilinear, the edge rows and
// columns repeated outwards: the same bytes as
//   cv::warpPerspective(src, dst, dstToSrc, size,
//                       cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE)
// in a third of the instructions and about half the time on the squares
// a candidate is rectified into (OpenCV computes the whole map into blocks
// first, then samples it in a second pass; here each pixel is mapped and
// sampled at once, with the same double arithmetic and 1/32 pixel fixed
// point).
#pragma once

#include <opencv2/core.hpp>

namespace vision {

// `src` CV_8UC1; `dst` becomes CV_8UC1 of `size`. `dstToSrc` maps a pixel
// of `dst` to `src` (finite). `allowAvx2`: false takes the SSE2 path even
// where the processor has AVX2 (for the tests of both).
void WarpGreyPerspective(const cv::Mat& src, cv::Mat& dst, const cv::Matx33d& dstToSrc, cv::Size size,
                         bool allowAvx2 = true);

}  // namespace vision
