// Two claims the same to the bit, for the tests that hold a fast step to its
// plain oracle.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vision/BoardGuard.h"

namespace guardtest {

inline void ExpectSameClaim(const vision::BoardClaim& fast, const vision::BoardClaim& plain,
                            const std::string& where) {
    EXPECT_EQ(fast.claimed, plain.claimed) << where;
    EXPECT_EQ(fast.reason, plain.reason) << where;
    EXPECT_EQ(fast.quarterTurns, plain.quarterTurns) << where;
    EXPECT_EQ(fast.givens, plain.givens) << where;
    EXPECT_EQ(fast.solution, plain.solution) << where;
    EXPECT_EQ(0, std::memcmp(fast.confidence.data(), plain.confidence.data(), sizeof(fast.confidence))) << where;
    EXPECT_EQ(fast.changes, plain.changes) << where;
    EXPECT_EQ(0, std::memcmp(&fast.logLikelihood, &plain.logLikelihood, sizeof(double))) << where;
}

}  // namespace guardtest
