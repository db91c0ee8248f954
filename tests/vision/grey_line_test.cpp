#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "vision/GreyLine.h"
#include "vision/PictureSource.h"

namespace {

// The line's greys against GreySampler::At at each point, to the bit, on
// both paths: lines at every angle, through the whole picture and up to its
// last row and column, crossing its edges (refused exactly when an end
// point lies outside), counts from 1 past a vector's width, both depths,
// both row orders, padded rows, and pictures of a pixel or a row.
TEST(GreyLineSampler, GivesTheSamplersGreysToTheBit) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(0, 1);
    const cv::Size sizes[] = {{97, 61}, {640, 480}, {1, 1}, {2, 40}, {33, 1}};
    int sampled = 0, refused = 0;
    for (const cv::Size& s : sizes)
        for (int channels : {3, 4})
            for (bool bottomUp : {false, true}) {
                const size_t step = size_t(s.width * channels) + (bottomUp ? 5 : 0);
                std::vector<uint8_t> bytes(step * size_t(s.height));
                for (uint8_t& b : bytes) b = uint8_t(rng());
                vision::PictureSource src;
                src.pixels = cv::Mat(s.height, s.width, channels == 3 ? CV_8UC3 : CV_8UC4, bytes.data(), step);
                src.bottomUp = bottomUp;
                const vision::GreySampler sampler(src);
                for (bool avx2 : {true, false}) {
                    const vision::GreyLineSampler line(src, avx2);
                    for (int trial = 0; trial < 300; ++trial) {
                        // from a point inside (or a little outside), in any direction
                        cv::Point2f base((1.1f * u(rng) - 0.05f) * float(s.width - 1),
                                         (1.1f * u(rng) - 0.05f) * float(s.height - 1));
                        const float angle = 6.2831853f * u(rng);
                        cv::Point2f dir(std::cos(angle), std::sin(angle));
                        float st = 0.3f + 1.5f * u(rng);
                        int count = 1 + int(u(rng) * 40), first = -int(u(rng) * float(count));
                        if (trial < 2) {
                            // along the last row, down the last column, to their ends
                            base = trial == 0 ? cv::Point2f(0, float(s.height - 1)) : cv::Point2f(float(s.width - 1), 0);
                            dir = trial == 0 ? cv::Point2f(1, 0) : cv::Point2f(0, 1);
                            st = 0.5f;
                            first = 0;
                            count = 2 * (trial == 0 ? s.width : s.height) - 1;
                        }
                        std::vector<float> got(size_t(count), -7.0f);
                        const bool inside = sampler.Inside(base + dir * (float(first) * st)) &&
                                            sampler.Inside(base + dir * (float(first + count - 1) * st));
                        ASSERT_EQ(line.Along(base, dir, st, first, count, got.data()), inside);
                        if (!inside) {
                            ++refused;
                            continue;
                        }
                        for (int k = 0; k < count; ++k) {
                            const cv::Point2f p = base + dir * (float(first + k) * st);
                            ASSERT_TRUE(sampler.Inside(p)) << p;
                            const float want = sampler.At(p);
                            ASSERT_EQ(std::memcmp(&got[size_t(k)], &want, sizeof want), 0)
                                << s << " channels " << channels << (bottomUp ? " bottom-up" : "")
                                << (avx2 ? " AVX2" : " plain") << " point " << k << " of " << count << " at " << p;
                        }
                        ++sampled;
                    }
                }
            }
    EXPECT_GT(sampled, 3000);
    EXPECT_GT(refused, 1000);
    // an empty picture has no greys
    float g = 0;
    EXPECT_FALSE(vision::GreyLineSampler(vision::PictureSource{}).Along({0, 0}, {1, 0}, 1, 0, 1, &g));
}

}  // namespace
