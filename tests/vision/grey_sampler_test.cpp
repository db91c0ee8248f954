/*
 * Runs the sampler and a simple bilinear reference over the same random bytes and points, and asks
 * for identical floats. Each mix of size, channel count, row order and padding gets its own byte
 * buffer, wrapped in a PictureSource from which the sampler is built. The same points also check
 * Inside against plain bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "vision/PictureSource.h"

namespace {

// The plain sample: each channel converted and summed in float, the rows
// found through the source's own row order.
float PlainGreyAt(const vision::PictureSource& src, cv::Point2f p) {
    // Clamping comes before the split into whole and fraction, so a point past an edge takes the
    // edge's grey: at width 97, x = 100 becomes 96.
    const float x = std::clamp(p.x, 0.0f, float(src.Width() - 1));
    const float y = std::clamp(p.y, 0.0f, float(src.Height() - 1));
    const int x0 = int(x), y0 = int(y);
    // On the last column x1 falls back to x0 and fx is 0, so nothing past the row is read.
    const int x1 = std::min(x0 + 1, src.Width() - 1), y1 = std::min(y0 + 1, src.Height() - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    const int ch = src.pixels.channels();
    const uint8_t* r0 = src.pixels.data + src.pixels.step[0] * size_t(src.BufferRow(y0));
    const uint8_t* r1 = src.pixels.data + src.pixels.step[0] * size_t(src.BufferRow(y1));
    auto grey = [&](const uint8_t* row, int xx) {
        const uint8_t* px = row + xx * ch;
        // Weights 1:2:1 over four: bytes 10, 20, 30 give 20. A fourth channel is ignored.
        return 0.25f * (float(px[0]) + 2.0f * float(px[1]) + float(px[2]));
    };
    // Keep this grouping: the test compares bits, and regrouped float sums can round differently.
    return (1 - fy) * ((1 - fx) * grey(r0, x0) + fx * grey(r0, x1)) + fy * ((1 - fx) * grey(r1, x0) + fx * grey(r1, x1));
}

// The sampler gives the plain sample's value to the bit: at points
// inside, on the last row and column, beyond the edges (clamped), on both
// row orders, both depths, padded rows and a picture of one pixel.
TEST(GreySampler, GivesThePlainSamplesValueToTheBit) {
    std::mt19937 rng(20261222);
    std::uniform_real_distribution<float> u(-0.2f, 1.2f);
    const cv::Size sizes[] = {{97, 61}, {1, 1}, {2, 40}, {33, 2}};
    for (const cv::Size& s : sizes)
        for (int channels : {3, 4})
            for (bool bottomUp : {false, true})
                for (size_t padding : {size_t(0), size_t(7)}) {
                    const size_t step = size_t(s.width * channels) + padding;
                    std::vector<uint8_t> bytes(step * size_t(s.height));
                    for (uint8_t& b : bytes) b = uint8_t(rng());
                    vision::PictureSource src;
                    // The Mat borrows the vector's memory, so bytes must outlive src and its use.
                    src.pixels = cv::Mat(s.height, s.width, channels == 3 ? CV_8UC3 : CV_8UC4, bytes.data(), step);
                    src.bottomUp = bottomUp;
                    const vision::GreySampler sampler(src);
                    std::vector<cv::Point2f> points = {{0, 0},
                                                       {float(s.width - 1), float(s.height - 1)},
                                                       {float(s.width - 1), 0.5f},
                                                       {0.25f, float(s.height - 1)}};
                    // At width 97, x runs from -19.4 to 116.4, so some points need clamping.
                    for (int i = 0; i < 400; ++i)
                        points.emplace_back(u(rng) * float(s.width), u(rng) * float(s.height));
                    for (const cv::Point2f& p : points) {
                        const float a = sampler.At(p), b = PlainGreyAt(src, p);
                        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << s << " at " << p << " channels " << channels
                                                                     << (bottomUp ? " bottom-up" : "");
                        // The last column counts as inside: at width 97, 96 is in and 96.5 is out.
                        const bool inside = p.x >= 0 && p.y >= 0 && p.x <= float(s.width - 1) && p.y <= float(s.height - 1);
                        ASSERT_EQ(sampler.Inside(p), inside) << p;
                    }
                }
}

}  // namespace
