#include <gtest/gtest.h>

#include <random>

#include <opencv2/imgproc.hpp>

#include "vision/MeanDarkness.h"

namespace {

// OpenCV's blur and saturating subtraction are the oracle, down the columns,
// along the rows, and (on the transposed picture) along the rows again: the same bytes for the
// radii a rectified grid's cells take (12 to 24 pixels), windows longer
// than the picture, one-pixel pictures, a region of a larger picture, and
// a window longer than OpenCV's 16-bit sums. (OpenCV's blur of a region
// reads the larger picture beyond the region's edges.)
TEST(DarknessBelowColumnMean, GivesOpenCvsBytes) {
    cv::setNumThreads(1);
    const cv::Size sizes[] = {{209, 209}, {132, 132}, {264, 264}, {50, 7}, {1, 1}, {1, 30}, {30, 1}, {8, 3}, {17, 9}};
    const int radii[] = {0, 1, 3, 6, 12, 19, 24, 40, 127, 130};
    for (const cv::Size& s : sizes)
        for (int radius : radii)
            for (bool region : {false, true}) {
                cv::Mat whole(s.height + 4, s.width + 4, CV_8U);
                cv::randu(whole, 0, 256);
                cv::Mat smooth;
                cv::GaussianBlur(whole, smooth, cv::Size(5, 5), 2);
                smooth.copyTo(whole, whole > 40);
                const cv::Mat grey =
                    region ? whole(cv::Rect(2, 2, s.width, s.height)) : whole(cv::Rect(0, 0, s.width, s.height)).clone();
                cv::Mat mean, expected, got;
                cv::blur(grey, mean, cv::Size(1, 2 * radius + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
                cv::subtract(mean, grey, expected);
                for (bool avx2 : {true, false}) {
                    vision::DarknessBelowColumnMean(grey, radius, got, avx2);
                    ASSERT_EQ(cv::norm(got, expected, cv::NORM_INF), 0)
                        << s << ", radius " << radius << (region ? ", region" : "") << (avx2 ? ", AVX2" : ", plain");
                }
                cv::Mat expectedRows, gotRows;
                cv::blur(grey, mean, cv::Size(2 * radius + 1, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
                cv::subtract(mean, grey, expectedRows);
                for (bool avx2 : {true, false}) {
                    vision::DarknessBelowRowMean(grey, radius, gotRows, avx2);
                    ASSERT_EQ(cv::norm(gotRows, expectedRows, cv::NORM_INF), 0) << s << ", radius " << radius
                        << (region ? ", region" : "") << ", row mean" << (avx2 ? ", AVX2" : ", plain");
                }

                if (region) continue;  // the transposed picture is a whole one
                cv::Mat across, expectedT, greyT, gotT;
                cv::blur(grey, mean, cv::Size(2 * radius + 1, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
                cv::subtract(mean, grey, across);
                cv::transpose(across, expectedT);
                cv::transpose(grey, greyT);
                vision::DarknessBelowColumnMean(greyT, radius, gotT);
                ASSERT_EQ(cv::norm(gotT, expectedT, cv::NORM_INF), 0) << s << ", radius " << radius << ", along rows";
            }
}

// The largest window sums, white paper and stripes of black and white (the
// fast passes sum in 16 bits, the row's running sums wrapping; no window may).
TEST(DarknessBelowColumnMean, GivesOpenCvsBytesAtTheLargestSums) {
    cv::setNumThreads(1);
    cv::Mat white(40, 600, CV_8U, cv::Scalar(255)), stripes(40, 600, CV_8U, cv::Scalar(0));
    for (int x = 0; x < stripes.cols; x += 5) stripes.col(x).setTo(255);
    for (const cv::Mat* grey : {&white, &stripes})
        for (int radius : {12, 127}) {
            cv::Mat mean, expected, got, transposed, expectedDown, gotDown;
            cv::blur(*grey, mean, cv::Size(2 * radius + 1, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
            cv::subtract(mean, *grey, expected);
            cv::transpose(*grey, transposed);
            cv::blur(transposed, mean, cv::Size(1, 2 * radius + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
            cv::subtract(mean, transposed, expectedDown);
            for (bool avx2 : {true, false}) {
                vision::DarknessBelowRowMean(*grey, radius, got, avx2);
                EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0) << "radius " << radius << (avx2 ? ", AVX2" : ", plain");
                vision::DarknessBelowColumnMean(transposed, radius, gotDown, avx2);
                EXPECT_EQ(cv::norm(gotDown, expectedDown, cv::NORM_INF), 0)
                    << "radius " << radius << (avx2 ? ", AVX2" : ", plain") << ", down the columns";
            }
        }
}

// Rows made as they are asked for, in overlapping runs and out of order,
// partly beyond the picture: each the same bytes as OpenCV's, on both paths.
TEST(RowMeanDarknessRows, GivesOpenCvsBytesRowByRow) {
    cv::setNumThreads(1);
    std::mt19937 rng(3);
    for (const cv::Size& s : {cv::Size(231, 231), cv::Size(17, 40), cv::Size(1, 9)})
        for (int radius : {0, 5, 21}) {
            cv::Mat grey(s, CV_8U), mean, expected;
            cv::randu(grey, 0, 256);
            cv::blur(grey, mean, cv::Size(2 * radius + 1, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
            cv::subtract(mean, grey, expected);
            for (bool avx2 : {true, false}) {
                cv::Mat dark;
                vision::RowMeanDarknessRows rows(grey, radius, dark, avx2);
                ASSERT_EQ(dark.size(), s);
                std::vector<bool> asked(size_t(s.height), false);
                std::uniform_int_distribution<int> at(-3, s.height + 2), len(0, 6);
                for (int k = 0; k < 40; ++k) {
                    const int y0 = at(rng), y1 = y0 + len(rng);
                    rows.Need(y0, y1);
                    for (int y = std::max(y0, 0); y < std::min(y1, s.height); ++y) asked[size_t(y)] = true;
                    for (int y = 0; y < s.height; ++y) {
                        if (!asked[size_t(y)]) continue;
                        ASSERT_EQ(cv::norm(dark.row(y), expected.row(y), cv::NORM_INF), 0)
                            << s << ", radius " << radius << ", row " << y << (avx2 ? ", AVX2" : ", plain");
                    }
                }
            }
        }
}

// An empty picture has an empty darkness (its data and a fresh result's are
// both null, which is no aliasing).
TEST(DarknessBelowColumnMean, EmptyForAnEmptyPicture) {
    for (const cv::Size& s : {cv::Size(0, 0), cv::Size(0, 5), cv::Size(5, 0)}) {
        cv::Mat dark, rows;
        EXPECT_NO_THROW(vision::DarknessBelowColumnMean(cv::Mat(s, CV_8U), 3, dark)) << s;
        EXPECT_TRUE(dark.empty()) << s;
        EXPECT_NO_THROW(vision::DarknessBelowRowMean(cv::Mat(s, CV_8U), 3, rows)) << s;
        EXPECT_TRUE(rows.empty()) << s;
    }
}

}  // namespace
