// The ink with what cannot outline a grid candidate taken out before its
// contours are traced: tracing costs by the length of every outline, and a
// page's digits, cells and specks are most of it while only outlines of at
// least `minSide` both ways are looked at.
//
// Holes (4-connected paper inside the ink) too small to hold such an
// outline are filled, and with them the print inside: a grid's cells and
// its digits. No filled pixel is on or beside any other outline, so
// cv::findContours (RETR_LIST) gives every outline of `ink` whose bounding
// box is at least minSide both ways point for point and in the same order,
// and fewer small ones.
#pragma once

#include <opencv2/core.hpp>

namespace vision {

// `ink` CV_8UC1, nonzero = ink; `out` (may be `ink` itself) becomes CV_8UC1,
// 255 = ink. Returns the box round out's ink (empty for none): its outlines,
// traced within the box and offset by its corner, are the same as in the
// whole of `out`.
cv::Rect KeepLargeOutlines(const cv::Mat& ink, double minSide, cv::Mat& out);

}  // namespace vision
