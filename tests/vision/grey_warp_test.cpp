#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include <opencv2/imgproc.hpp>

#include "vision/GreyWarp.h"

namespace {

// OpenCV's own warp is the oracle: the same bytes for quads inside the
// picture, across its edges and far beyond them, strongly foreshortened
// ones, on pictures from one pixel up, into squares of the sizes a
// candidate is rectified to and odd shapes (OpenCV's block partition
// changes with the output's height and width).
TEST(WarpGreyPerspective, GivesOpenCvsBytes) {
    cv::setNumThreads(1);
    std::mt19937 rng(20261222);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const cv::Size sources[] = {{320, 240}, {400, 225}, {97, 61}, {1, 1}, {1, 9}, {13, 1}, {2, 2}};
    const cv::Size outputs[] = {{209, 209}, {132, 132}, {264, 264}, {63, 17}, {5, 3}, {300, 2}, {1, 1}, {65, 65}};
    int compared = 0;
    for (const cv::Size& s : sources)
        for (const cv::Size& o : outputs)
            for (int trial = 0; trial < 12; ++trial) {
                cv::Mat src(s, CV_8U);
                cv::randu(src, 0, 256);
                // paper and lines, so neighbours are often equal too
                for (int y = 0; y < s.height; y += 3) src.row(y).setTo(trial % 2 ? 30 : 250);
                // the square's corners in the picture: inside, across the edge, beyond it
                const double reach = trial < 6 ? 1.0 : trial < 10 ? 1.6 : 40.0;
                const double cx = uniform(-0.2, 1.2) * s.width, cy = uniform(-0.2, 1.2) * s.height;
                const double r = reach * 0.5 * std::max(s.width, s.height);
                cv::Point2f quad[4], square[4] = {{0, 0}, {float(o.width), 0}, {float(o.width), float(o.height)},
                                                  {0, float(o.height)}};
                for (int k = 0; k < 4; ++k) {
                    const double angle = uniform(0, 0.4) + (k * CV_PI) / 2 + CV_PI / 4 * (trial % 3);
                    const double d = r * uniform(0.3, 1.0);
                    quad[k] = cv::Point2f(float(cx + d * std::cos(angle)), float(cy + d * std::sin(angle)));
                }
                const cv::Matx33d h(cv::getPerspectiveTransform(square, quad));
                cv::Mat expected, got;
                cv::warpPerspective(src, expected, h, o, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                                    cv::BORDER_REPLICATE);
                for (bool avx2 : {true, false}) {
                    vision::WarpGreyPerspective(src, got, h, o, avx2);
                    ASSERT_EQ(got.size(), expected.size());
                    ASSERT_EQ(cv::norm(got, expected, cv::NORM_INF), 0)
                        << s << " into " << o << ", trial " << trial << (avx2 ? ", AVX2" : ", SSE2");
                }
                ++compared;
            }
    EXPECT_EQ(compared, 7 * 8 * 12);
}

// Rectifications as the search makes them, the output about as fine as the
// source or finer (where eight pixels' samples lie within a few source
// columns and the AVX2 path reads them from one window of the source):
// turned to either side, at every place in the picture including its
// last columns and rows, from whole pictures and from regions of a larger
// one (rows longer than the region), and from sources barely wide or tall
// enough for a window; sources over 1024 pixels wide or tall too (their
// positions do not fit the 16-bit window test), and small regions of them.
TEST(WarpGreyPerspective, GivesOpenCvsBytesWhereSamplesLieClose) {
    cv::setNumThreads(1);
    std::mt19937 rng(7);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    cv::Mat whole(260, 420, CV_8U), large(1100, 1090, CV_8U), wide(12, 33000, CV_8U);
    cv::randu(whole, 0, 256);
    cv::randu(large, 0, 256);
    cv::randu(wide, 0, 256);
    const cv::Mat sources[] = {whole(cv::Rect(0, 0, 320, 240)).clone(), whole(cv::Rect(3, 5, 400, 225)),
                               whole(cv::Rect(0, 0, 17, 3)).clone(), whole(cv::Rect(401, 250, 19, 10)),
                               whole(cv::Rect(0, 0, 16, 40)).clone(), large, large(cv::Rect(0, 0, 1030, 200)),
                               large(cv::Rect(0, 0, 300, 1025)), large(cv::Rect(7, 9, 300, 200)),
                               wide(cv::Rect(100, 0, 200, 12))};
    const cv::Size outputs[] = {{209, 209}, {132, 132}, {264, 264}, {71, 13}};
    int compared = 0;
    for (const cv::Mat& src : sources)
        for (const cv::Size& o : outputs)
            for (int trial = 0; trial < 10; ++trial) {
                // a source pixel for every 0.4 to 1.9 output pixels, at any turn up to 45 degrees
                const double scale = uniform(0.4, 1.9), turn = uniform(-0.8, 0.8);
                const double cx = uniform(-0.1, 1.1) * src.cols, cy = uniform(-0.1, 1.1) * src.rows;
                const double hw = 0.5 * o.width / scale, hh = 0.5 * o.height / scale;
                const double c = std::cos(turn), sn = std::sin(turn), tilt = uniform(0.85, 1.0);
                const cv::Point2d corner[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
                cv::Point2f quad[4];
                for (int k = 0; k < 4; ++k) {
                    const double x = corner[k].x * (k < 2 ? tilt : 1.0), y = corner[k].y;
                    quad[k] = cv::Point2f(float(cx + c * x - sn * y), float(cy + sn * x + c * y));
                }
                const cv::Point2f square[4] = {{0, 0}, {float(o.width), 0}, {float(o.width), float(o.height)},
                                               {0, float(o.height)}};
                const cv::Matx33d h(cv::getPerspectiveTransform(square, quad));
                cv::Mat expected, got;
                cv::warpPerspective(src, expected, h, o, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
                for (bool avx2 : {true, false}) {
                    vision::WarpGreyPerspective(src, got, h, o, avx2);
                    ASSERT_EQ(cv::norm(got, expected, cv::NORM_INF), 0)
                        << src.size() << " into " << o << ", trial " << trial << (avx2 ? ", AVX2" : ", SSE2");
                }
                ++compared;
            }
    EXPECT_EQ(compared, 10 * 4 * 10);
}

// A homography that sends a row through the line at infinity (w = 0 at some
// pixel) and one that is affine with a non-unit last entry.
TEST(WarpGreyPerspective, GivesOpenCvsBytesAtTheLineAtInfinity) {
    cv::setNumThreads(1);
    cv::Mat src(50, 70, CV_8U);
    cv::randu(src, 0, 256);
    const cv::Matx33d cases[] = {{1, 0, 0, 0, 1, 0, 0.01, 0, -0.5},
                                 {0.7, 0.1, 5, -0.2, 0.9, 3, 0.002, -0.003, 0.1},
                                 {0.5, 0, 2, 0, 0.5, 1, 0, 0, 2}};
    for (const cv::Matx33d& h : cases) {
        cv::Mat expected, got;
        cv::warpPerspective(src, expected, h, cv::Size(120, 90), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                            cv::BORDER_REPLICATE);
        for (bool avx2 : {true, false}) {
            vision::WarpGreyPerspective(src, got, h, cv::Size(120, 90), avx2);
            EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0) << h << (avx2 ? ", AVX2" : ", SSE2");
        }
    }
}

// In place (the picture and the result one Mat), as OpenCV allows: its
// bytes whether the result keeps the picture's size or not.
TEST(WarpGreyPerspective, GivesOpenCvsBytesInPlace) {
    cv::setNumThreads(1);
    cv::Mat src(60, 80, CV_8U);
    cv::randu(src, 0, 256);
    const cv::Matx33d h(0.9, 0.2, 4, -0.1, 1.1, 2, 0.001, 0.0005, 1);
    for (const cv::Size& size : {cv::Size(80, 60), cv::Size(33, 47), cv::Size(120, 90)})
        for (bool avx2 : {true, false}) {
            cv::Mat expected, inPlace = src.clone();
            cv::warpPerspective(src, expected, h, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
            vision::WarpGreyPerspective(inPlace, inPlace, h, size, avx2);
            ASSERT_EQ(inPlace.size(), size);
            EXPECT_EQ(cv::norm(inPlace, expected, cv::NORM_INF), 0) << size << (avx2 ? ", AVX2" : ", SSE2");
        }
}

}  // namespace

