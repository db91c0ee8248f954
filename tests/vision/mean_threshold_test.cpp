#include <gtest/gtest.h>

#include <random>

#include <opencv2/imgproc.hpp>

#include "vision/MeanThreshold.h"

namespace {

// OpenCV's adaptive threshold is the oracle: the same bytes for the block
// sizes the search takes at every picture size (both of OpenCV's ways of
// rounding a mean: windows of up to 256 pixels and larger ones), blocks
// larger than the picture, pictures one pixel wide or high, a region of a
// larger picture, and offsets from negative to large; on the fastest path
// and the portable one. Widths off the vector width, and white paper with
// black bars, where the sums reach their largest (16 bits across a row).
TEST(MeanThresholdInk, GivesOpenCvsBytes) {
    cv::setNumThreads(1);
    std::mt19937 rng(20261222);
    const cv::Size sizes[] = {{320, 240}, {400, 225}, {384, 216}, {97, 61}, {1, 1}, {1, 40}, {33, 1}, {5, 7}, {9, 130}, {255, 17}};
    const int blocks[] = {3, 5, 15, 17, 27, 29, 55, 101, 121, 151};
    const int offsets[] = {8, 4, 14, 0, -3, 60};
    for (const cv::Size& s : sizes)
        for (int block : blocks)
            for (int offset : offsets)
                for (int kind = 0; kind < 3; ++kind) {
                    const bool region = kind != 1;
                    cv::Mat whole(s.height + 6, s.width + 6, CV_8U);
                    cv::randu(whole, 0, 256);
                    if (kind < 2) {
                        // paper with print, where means and pixels lie close together
                        cv::Mat smooth;
                        cv::GaussianBlur(whole, smooth, cv::Size(5, 5), 2);
                        smooth.copyTo(whole, whole > 64);
                    } else {
                        whole.setTo(255);
                        for (int x = int(rng() % 7); x < whole.cols; x += 5 + int(rng() % 40)) whole.col(x).setTo(0);
                        for (int y = int(rng() % 7); y < whole.rows; y += 5 + int(rng() % 40)) whole.row(y).setTo(0);
                    }
                    const cv::Mat grey = region ? whole(cv::Rect(3, 3, s.width, s.height)) : whole(cv::Rect(0, 0, s.width, s.height)).clone();
                    cv::Mat expected;
                    cv::adaptiveThreshold(grey, expected, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block,
                                          offset);
                    for (vision::ThresholdPath path : {vision::ThresholdPath::kFastest, vision::ThresholdPath::kPortable}) {
                        cv::Mat got;
                        vision::MeanThresholdInk(grey, block, offset, got, path);
                        ASSERT_EQ(got.size(), expected.size());
                        ASSERT_EQ(cv::norm(got, expected, cv::NORM_INF), 0)
                            << s << ", block " << block << ", offset " << offset << ", kind " << kind << (region ? ", region" : "")
                            << (path == vision::ThresholdPath::kPortable ? ", portable" : "");
                    }
                }
}

// In place (the grey and the ink one Mat), as OpenCV allows: its bytes, for
// windows summed both ways.
TEST(MeanThresholdInk, GivesOpenCvsBytesInPlace) {
    cv::setNumThreads(1);
    cv::Mat grey(90, 120, CV_8U);
    cv::randu(grey, 0, 256);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 2);
    for (int block : {5, 29, 151}) {
        cv::Mat expected, inPlace = grey.clone();
        cv::adaptiveThreshold(grey, expected, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, 2);
        vision::MeanThresholdInk(inPlace, block, 2, inPlace);
        EXPECT_EQ(cv::norm(inPlace, expected, cv::NORM_INF), 0) << "block " << block;
    }
}

}  // namespace

