#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "vision/RoundToInt.h"

namespace {

// std::lround is the oracle: every half and its neighbours one float step
// either side, both signs, around 2^23 and 2^24 where floats become whole,
// random floats of every size, and the values the fast path leaves to it.
TEST(RoundToInt, RoundsAsLround) {
    auto check = [](float x) { ASSERT_EQ(vision::RoundToInt(x), std::lround(x)) << x; };
    for (int k = -4000; k <= 4000; ++k) {
        const float half = float(k) + 0.5f;
        for (float x : {half, std::nextafter(half, 1e30f), std::nextafter(half, -1e30f), float(k),
                        std::nextafter(float(k), 1e30f), std::nextafter(float(k), -1e30f)})
            check(x);
    }
    for (float base : {8388608.0f, 16777216.0f, 0.0f})
        for (float sign : {1.0f, -1.0f}) {
            float x = sign * base;
            for (int k = 0; k < 50; ++k) x = std::nextafter(x, sign * 1e30f), check(x);
            x = sign * base;
            for (int k = 0; k < 50; ++k) x = std::nextafter(x, -sign * 1e30f), check(x);
        }
    std::mt19937 rng(7);
    for (int k = 0; k < 200000; ++k) {
        uint32_t bits = rng();
        float x;
        std::memcpy(&x, &bits, 4);
        if (!std::isfinite(x) || std::fabs(x) > 1e15f) continue;
        check(x);
    }
    for (float x : {0.49999997f, -0.49999997f, 1e9f, -1e9f, 3e9f, -0.0f}) check(x);
}

}  // namespace
