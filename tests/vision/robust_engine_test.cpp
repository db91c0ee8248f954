#include <gtest/gtest.h>

#include "vision/RobustEngine.h"

namespace {

TEST(RunRobustFrame, BlankFramesOfAnySizeHaveNoGrid) {
    vision::RobustSession session;
    for (int bits : {24, 32}) {
        for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {1, 7}, {7, 1}, {33, 17}, {640, 480}}) {
            Frame f(w, h, bits);
            std::fill(f.pixels.begin(), f.pixels.end(), uint8_t{255});
            const vision::RobustOutcome out = vision::RunRobustFrame(f.View(), {}, session);
            EXPECT_FALSE(out.gridFound) << w << "x" << h;
            EXPECT_TRUE(out.corners.empty());
            EXPECT_EQ(out.reason, "no grid");
        }
    }
}

}  // namespace
