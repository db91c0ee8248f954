#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "vision/ReducedGrey.h"

namespace {

// The reduction written out pixel by pixel: a block's rows (every other one
// from a factor of 3 on), each pixel's B + 2G + R, their sum scaled by the
// same 16.16 reciprocal of the count.
cv::Mat PlainReduceToGrey(const vision::PictureSource& src, int k) {
    const int ow = src.Width() / k, oh = src.Height() / k;
    if (src.Empty() || ow <= 0 || oh <= 0) return {};
    const int step = k >= 3 ? 2 : 1;
    const int rows = (k + step - 1) / step;
    const uint64_t scale = (uint64_t(1) << 16) / uint64_t(4 * k * rows);
    cv::Mat out(oh, ow, CV_8U);
    for (int v = 0; v < oh; ++v)
        for (int u = 0; u < ow; ++u) {
            uint64_t s = 0;
            for (int dy = 0; dy < k; dy += step)
                for (int dx = 0; dx < k; ++dx) {
                    const uint8_t* p = src.pixels.ptr<uint8_t>(src.BufferRow(v * k + dy)) +
                                       (u * k + dx) * src.pixels.channels();
                    s += p[0] + 2 * p[1] + p[2];
                }
            out.at<uint8_t>(v, u) = uint8_t(std::min<uint64_t>(255, (s * scale + (1u << 15)) >> 16));
        }
    return out;
}

// Random pictures with dark strokes and flat patches (the fast path's runs
// of 16 pixels, its tails, both depths, padded rows, both row orders, every
// factor the search uses and some it does not) reduce to the same bytes,
// on the fastest path and on the portable one.
TEST(ReduceToGrey, GivesThePlainReductionsBytes) {
    std::mt19937 rng(20261222);
    const struct {
        int width, height, factor;
    } shapes[] = {{400, 300, 2}, {480, 270, 3}, {640, 360, 5}, {400, 300, 4}, {333, 251, 1},
                  {47, 31, 6},   {95, 77, 7},    {130, 60, 9},    {17, 17, 16},    {300, 140, 130},
                  {5, 5, 7},     {64, 3, 2},     {1, 1, 1},      {118, 9, 2},     {14, 4, 2},
                  {77, 9, 3},    {150, 20, 6},   {86, 10, 5},    {203, 11, 5},    {26, 12, 3}};
    int compared = 0;
    for (const auto& shape : shapes)
        for (int channels : {3, 4})
            for (bool bottomUp : {false, true})
                for (size_t padding : {size_t(0), size_t(13)}) {
                    const size_t step = size_t(shape.width) * size_t(channels) + padding;
                    std::vector<uint8_t> bytes(step * size_t(shape.height));
                    for (uint8_t& b : bytes) b = uint8_t(rng());
                    // strokes of ink and saturated paper, as on a page
                    for (int s = 0; s < 20; ++s) {
                        const uint8_t level = s % 2 ? 255 : uint8_t(rng() % 40);
                        const int y = int(rng() % uint32_t(shape.height));
                        for (int x = 0; x < shape.width; ++x)
                            for (int c = 0; c < channels; ++c) bytes[size_t(y) * step + size_t(x * channels + c)] = level;
                    }
                    vision::PictureSource src;
                    src.pixels = cv::Mat(shape.height, shape.width, channels == 3 ? CV_8UC3 : CV_8UC4,
                                         bytes.data(), step);
                    src.bottomUp = bottomUp;
                    const cv::Mat plain = PlainReduceToGrey(src, shape.factor);
                    for (vision::ReductionPath path : {vision::ReductionPath::kFastest, vision::ReductionPath::kPortable}) {
                        vision::ReducedGrey fast;
                        fast.grey = cv::Mat(3, 3, CV_8U, cv::Scalar(7));  // a buffer to be reused
                        vision::ReduceToGrey(src, shape.factor, fast, path);
                        ASSERT_EQ(fast.factor, shape.factor);
                        ASSERT_EQ(fast.grey.empty(), plain.empty()) << shape.width << "x" << shape.height;
                        if (plain.empty()) continue;
                        ASSERT_EQ(fast.grey.size(), plain.size());
                        ASSERT_EQ(cv::countNonZero(fast.grey != plain), 0)
                            << shape.width << "x" << shape.height << " /" << shape.factor << " channels " << channels
                            << (bottomUp ? " bottom-up" : " top-down") << " padding " << padding
                            << (path == vision::ReductionPath::kPortable ? " portable" : "");
                        ++compared;
                    }
                }
    EXPECT_GE(compared, 180);
}

// White paper sums to the most each path holds (a column of 64 rows in 16
// bits, beyond it the 32-bit sums): no sum wraps.
TEST(ReduceToGrey, KeepsWhiteAtTheLargestSums) {
    for (int factor : {2, 3, 5, 7, 127, 128, 129}) {
        const int side = 2 * factor + 1;
        std::vector<uint8_t> bytes(size_t(side) * size_t(side) * 3, 255);
        vision::PictureSource src;
        src.pixels = cv::Mat(side, side, CV_8UC3, bytes.data());
        vision::ReducedGrey out;
        vision::ReduceToGrey(src, factor, out);
        ASSERT_EQ(out.grey.size(), cv::Size(2, 2)) << factor;
        EXPECT_EQ(cv::countNonZero(out.grey != PlainReduceToGrey(src, factor)), 0) << "factor " << factor;
    }
    // and wide enough for the vector paths: eight outputs and more a row
    for (int factor : {2, 3, 4, 5, 6}) {
        std::vector<uint8_t> bytes(size_t(factor * 9 * factor * 2 * 3), 255);
        vision::PictureSource src;
        src.pixels = cv::Mat(2 * factor, 9 * factor, CV_8UC3, bytes.data());
        for (vision::ReductionPath path : {vision::ReductionPath::kFastest, vision::ReductionPath::kPortable}) {
            vision::ReducedGrey out;
            vision::ReduceToGrey(src, factor, out, path);
            ASSERT_EQ(out.grey.size(), cv::Size(9, 2));
            EXPECT_EQ(cv::countNonZero(out.grey != 255), 0) << "factor " << factor;
        }
    }
}

TEST(ReduceToGrey, EmptiesForNothingToReduce) {
    std::vector<uint8_t> bytes(4 * 3 * 3, 100);
    vision::PictureSource src;
    src.pixels = cv::Mat(4, 3, CV_8UC3, bytes.data());
    vision::ReducedGrey out;
    vision::ReduceToGrey(src, 5, out);  // the factor is larger than the picture
    EXPECT_TRUE(out.grey.empty());
    vision::ReduceToGrey(vision::PictureSource{}, 2, out);
    EXPECT_TRUE(out.grey.empty());
    vision::ReduceToGrey(src, 0, out);  // taken as 1
    EXPECT_EQ(out.factor, 1);
    ASSERT_EQ(out.grey.size(), cv::Size(3, 4));
    EXPECT_EQ(out.grey.at<uint8_t>(0, 0), 100);
}

}  // namespace
