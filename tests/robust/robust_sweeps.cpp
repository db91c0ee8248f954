// The robust engine's long sweeps on rendered scenes, run by hand:
//   robust_scene_tests --gtest_also_run_disabled_tests --gtest_filter='RobustSweep.*'
// NINELIGHT_SWEEP_FRAMES sets the frames per condition (default 50).
#include <gtest/gtest.h>

#include <cstdlib>

#include "RobustSweeps.h"

namespace {

int PerCondition() {
    const char* n = std::getenv("NINELIGHT_SWEEP_FRAMES");
    return n ? std::max(1, std::atoi(n)) : 50;
}

}  // namespace

// All 100 crossings within max(2 px, 0.08 cell) on at least 98% of frames.
TEST(RobustSweep, DISABLED_Crossings) {
    PrintSweep("Robust lattice: frames with every crossing within max(2 px, 0.08 cell)", SweepKind::Grid,
               MeasureConditions(GridConditions(), SweepKind::Grid, PerCondition()));
}

// At least 98% of frames solved in every face; no wrong claim anywhere.
TEST(RobustSweep, DISABLED_Reading) {
    PrintSweep("Robust reading: frames solved exactly, by face and page variant", SweepKind::Reading,
               MeasureConditions(ReadingConditions(), SweepKind::Reading, PerCondition()));
}

// No grid and no claim on prints that hold no puzzle; a solution grid never claimed.
TEST(RobustSweep, DISABLED_Negatives) {
    PrintSweep("Robust negatives: grids found and claims made where no puzzle is", SweepKind::Negative,
               MeasureConditions(NegativeConditions(), SweepKind::Negative, PerCondition()));
}
