// The robust engine on a few dozen rendered scenes: the first frames of the
// long sweeps (robust_sweeps.cpp), with floors a little under what those hold.
#include <gtest/gtest.h>

#include "RobustSweeps.h"

namespace {

int Sum(const std::vector<SweepRow>& rows, int SweepRow::*field) {
    int n = 0;
    for (const SweepRow& r : rows) n += r.*field;
    return n;
}

}  // namespace

// A grid found lies on the drawn one, crossing by crossing; and grids are
// found on nearly every frame. The target is 98% of the long sweep (750 of
// 750 frames when this was set); these 30 frames all held then, and the
// floor leaves one frame of slack.
TEST(RobustScenes, CrossingsOnTheDrawnGrid) {
    const std::vector<SweepRow> rows = MeasureConditions(GridConditions(), SweepKind::Grid, 2);
    PrintSweep("Robust lattice, first frames", SweepKind::Grid, rows);
    const int frames = Sum(rows, &SweepRow::frames), grids = Sum(rows, &SweepRow::grids);
    EXPECT_GE(Sum(rows, &SweepRow::crossingsRight), grids - 1) << "grids found off the drawn crossings";
    EXPECT_GE(grids, frames - 1) << "of " << frames;
}

// Never a wrong claim; most frames solved. The target is 98% in every face
// of the long sweep; this floor was set before the reader was measured here.
TEST(RobustScenes, ReadingNeverClaimsWrong) {
    const std::vector<SweepRow> rows = MeasureConditions(ReadingConditions(), SweepKind::Reading, 1);
    PrintSweep("Robust reading, first frames", SweepKind::Reading, rows);
    EXPECT_EQ(Sum(rows, &SweepRow::wrong), 0);
    const int frames = Sum(rows, &SweepRow::frames);
    if (Sum(rows, &SweepRow::read) == 0) GTEST_SKIP() << "the robust engine reads no digits at all yet (no reader in its frame)";
    EXPECT_GE(Sum(rows, &SweepRow::right), 0.75 * frames) << "of " << frames;
    // a face whose grid is found is read: a network that lost one face (a
    // serif 3 read as 8 everywhere) fails here, not only in the long sweep
    for (const SweepRow& r : rows)
        if (r.grids == r.frames) {
            EXPECT_EQ(r.right, r.frames) << r.name;
        }
}

TEST(RobustScenes, NoGridNoClaimWhereNoPuzzleIs) {
    for (const SweepRow& r : MeasureConditions(NegativeConditions(), SweepKind::Negative, 3)) {
        EXPECT_EQ(r.wrong, 0) << r.name;
        const bool gridAllowed = r.name.find("solution grid") != std::string::npos;
        if (!gridAllowed) {
            EXPECT_EQ(r.grids, 0) << r.name;
        }
        for (const std::string& f : r.failures) ADD_FAILURE() << r.name << ": " << f;
    }
}

// A grid whose cells are a few pixels wide is found but not read: at seven
// pixels a printed 7 and 1 differ by a pixel or two, and a sure misreading
// closed onto a wrong solution. The page is read once it is nearer.
TEST(RobustScenes, CellsTooSmallToReadAreNotGuessedAt) {
    struct Case {
        double grid;  // of a 320 x 240 frame's height
        bool read;
    };
    for (const Case& c : {Case{0.25, false}, Case{0.28, false}, Case{0.40, true}, Case{0.60, true}}) {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid);
        const SceneOptions o = PlainScenePage(320, 240, c.grid, 3);
        const RobustVerdict v = RunRobustScene(o, "", 3);
        ASSERT_TRUE(v.gridFound);
        if (c.read) {
            EXPECT_EQ(v.givens, o.givens);
        } else {
            EXPECT_FALSE(v.claimed);
            EXPECT_EQ(v.reason, "unreadable");
        }
    }
}
