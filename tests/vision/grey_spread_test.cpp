#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <opencv2/imgproc.hpp>

#include "vision/GreySpread.h"

namespace {

// cv::meanStdDev is the oracle, to the bit: regions of noise, of smooth grey
// and of paper with a stroke, from one pixel to a whole picture, at the
// picture's edges, all white and all black.
TEST(GreySpread, SameAsOpenCvsStandardDeviation) {
    std::mt19937 rng(3);
    cv::Mat noise(300, 310, CV_8U), smooth, page(300, 310, CV_8U, cv::Scalar(231));
    cv::randu(noise, 0, 256);
    cv::GaussianBlur(noise, smooth, cv::Size(9, 9), 3);
    cv::line(page, {20, 10}, {200, 280}, cv::Scalar(25), 3);
    cv::Mat white(40, 40, CV_8U, cv::Scalar(255)), black(40, 40, CV_8U, cv::Scalar(0));
    int compared = 0;
    for (const cv::Mat* m : {&noise, &smooth, &page, &white, &black})
        for (int k = 0; k < 300; ++k) {
            const int w = 1 + int(rng() % unsigned(k % 10 == 0 ? m->cols : 24));
            const int h = 1 + int(rng() % unsigned(k % 10 == 0 ? m->rows : 24));
            const cv::Rect r(int(rng() % unsigned(m->cols - w + 1)), int(rng() % unsigned(m->rows - h + 1)), w, h);
            cv::Scalar mean, sd;
            cv::meanStdDev((*m)(r), mean, sd);
            const double got = vision::GreySpread(*m, r);
            ASSERT_EQ(std::memcmp(&got, &sd[0], sizeof got), 0) << r << ": " << got << " against " << sd[0];
            ++compared;
        }
    cv::Scalar mean, sd;
    cv::meanStdDev(noise, mean, sd);
    const double whole = vision::GreySpread(noise, cv::Rect(0, 0, noise.cols, noise.rows));
    EXPECT_EQ(std::memcmp(&whole, &sd[0], sizeof whole), 0);
    EXPECT_EQ(compared, 1500);
}

}  // namespace
