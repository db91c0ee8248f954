// The per-frame pipeline: which frames it analyses and the order of its stages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FramePixels.h"
#include "pipeline/FramePipeline.h"

namespace {

// An empty printed Sudoku: white margin, thin lines and thick lines at 0, 3, 6, 9.
Frame EmptyPuzzleFrame(int bits = 24) {
    Frame f = SolidFrame(320, 240, bits);
    const int x0 = 70, y0 = 30, cell = 20;
    for (int i = 0; i <= 9; ++i) {
        const int thick = i % 3 == 0 ? 3 : 1;
        FillRect(f, x0 + i * cell - thick / 2, y0, x0 + i * cell - thick / 2 + thick, y0 + 9 * cell + 1, 0x000000);
        FillRect(f, x0, y0 + i * cell - thick / 2, x0 + 9 * cell + 1, y0 + i * cell - thick / 2 + thick, 0x000000);
    }
    return f;
}

void FillHistory(CSolutionHistory& history) {
    history.Clear();
    for (int s = 0; s < 3; ++s) {
        int solution[81];
        for (int i = 0; i < 81; ++i) solution[i] = (i + s) % 9 + 1;
        for (int k = 0; k < 8; ++k) {
            // Each call gets a fresh copy, so the solution stays the same for all eight additions
            // whatever the call does to its array.
            int copy[81];
            std::memcpy(copy, solution, sizeof copy);
            history.AddAndChoose(copy);
        }
    }
}

std::vector<uint32_t> Counts(const CSolutionHistory& history) {
    std::vector<uint32_t> counts;
    for (const auto& slot : history.slots) counts.push_back(slot.count);
    // The total number of additions goes last, after the slot counts; the decay check below relies
    // on this position.
    counts.push_back(static_cast<uint32_t>(history.addCount));
    return counts;
}

}  // namespace

TEST(RunFramePipeline, FramesUnfitForAnalysisStayAsTheyWere) {
    PipelineSession session;
    struct Case {
        const char* what;
        void (*change)(FrameView&);
    };
    // Each entry spoils one property of an otherwise valid view, so a refusal can be traced to
    // that property. The last one claims SIZE_MAX bytes so that the buffer length cannot be the
    // reason: its 2^40 pixels are too many for 32-bit indices.
    const Case cases[] = {
        {"16 bits", [](FrameView& f) { f.bitsPerPixel = 16; }},
        {"8 bits", [](FrameView& f) { f.bitsPerPixel = 8; }},
        {"negative height", [](FrameView& f) { f.height = -f.height; }},
        {"negative width", [](FrameView& f) { f.width = -1; }},
        {"padded rows", [](FrameView& f) { f.rowBytes = static_cast<size_t>(f.width) * 3 + 4; }},
        {"null pixels", [](FrameView& f) { f.data = nullptr; }},
        {"one byte short", [](FrameView& f) { f.byteCount -= 1; }},
        {"beyond 32-bit indices",
         [](FrameView& f) { f.width = 1 << 20, f.height = 1 << 20, f.byteCount = SIZE_MAX; }},
    };
    DisplayOptions options;
    // With these overlays on, a stage that ran by mistake would be likely to leave a trace in the
    // pixels.
    options.showBlackPixels = options.showWhitePixels = options.showRotation = options.showRect = 1;
    for (const Case& c : cases) {
        Frame f = EmptyPuzzleFrame();
        const auto before = f.pixels;
        FrameView buffer = f.View();
        c.change(buffer);
        const FrameOutcome outcome = RunFramePipeline(buffer, options, Engine::Classic, session);
        EXPECT_FALSE(outcome.analysed) << c.what;
        EXPECT_FALSE(outcome.rotationFound) << c.what;
        // A refused frame reports the same reason as a rejected grid, so only the analysed flag
        // tells the two apart.
        EXPECT_EQ(outcome.reason, "no grid") << c.what;
        EXPECT_EQ(f.pixels, before) << c.what;
    }
}

TEST(RunFramePipeline, UnpaddedRowsAndSpareBytesAreFine) {
    PipelineSession session;
    Frame f = EmptyPuzzleFrame();
    FrameView buffer = f.View();
    buffer.rowBytes = static_cast<size_t>(f.width) * 3;
    // Growing the vector may move its storage, so the view's pointer has to be taken again
    // afterwards, together with the new length.
    f.pixels.resize(f.pixels.size() + 16);
    buffer.data = f.pixels.data();
    buffer.byteCount = f.pixels.size();
    EXPECT_TRUE(RunFramePipeline(buffer, DisplayOptions{}, Engine::Classic, session).analysed);
}

TEST(RunFramePipeline, EmptyFrameStopsAtRotationAndLeavesTheHistoryAlone) {
    PipelineSession session;
    FillHistory(session.classic.solutionHistory);
    const auto counts = Counts(session.classic.solutionHistory);
    // An empty frame still needs a non-null pointer, because null pixels are refused before
    // analysis. The byte's value shows whether anything was written through it.
    uint8_t byte = 0x5A;
    FrameView buffer;
    buffer.data = &byte;
    buffer.width = 0;
    buffer.height = 0;
    const FrameOutcome outcome = RunFramePipeline(buffer, DisplayOptions{}, Engine::Classic, session);
    EXPECT_TRUE(outcome.analysed);
    EXPECT_FALSE(outcome.rotationFound);
    EXPECT_FALSE(outcome.gridFound);
    EXPECT_FALSE(outcome.cellsRead);
    EXPECT_EQ(byte, 0x5A);
    // Without a rotation the run ends before the grid stage, so the decay that follows a rejected
    // grid does not happen.
    EXPECT_EQ(Counts(session.classic.solutionHistory), counts);
}

TEST(RunFramePipeline, RejectedGridDecaysTheHistoryAndReadsNoCells) {
    PipelineSession session;
    // A blank band still yields a rotation (angle 60); the grid is then rejected.
    FillHistory(session.classic.solutionHistory);
    auto counts = Counts(session.classic.solutionHistory);
    Frame f = SolidFrame(200, 20);
    const FrameOutcome outcome = RunFramePipeline(f.View(), DisplayOptions{}, Engine::Classic, session);
    EXPECT_TRUE(outcome.analysed);
    EXPECT_TRUE(outcome.rotationFound);
    EXPECT_EQ(outcome.rotation.angle, 60);
    EXPECT_EQ(outcome.rotationDegrees, 60);
    EXPECT_FALSE(outcome.gridFound);
    EXPECT_FALSE(outcome.cellsRead);
    EXPECT_EQ(outcome.engine, Engine::Classic);
    EXPECT_EQ(outcome.reason, "no grid");
    EXPECT_TRUE(outcome.corners.empty());
    EXPECT_EQ(outcome.givensRead, "");
    EXPECT_EQ(outcome.solutionShown, "") << "nothing solved yet";
    for (int i = 0; i < 81; ++i) EXPECT_EQ(outcome.givens[i], 0);
    // A rejected grid cuts each slot count to a quarter, rounded down, so 8 becomes 2 and 3
    // becomes 0. The loop stops before the last entry, the number of additions, which is reset to
    // 0 instead.
    for (size_t i = 0; i + 1 < counts.size(); ++i) counts[i] /= 4;
    counts.back() = 0;
    EXPECT_EQ(Counts(session.classic.solutionHistory), counts);
}

TEST(RunFramePipeline, EmptyPuzzleIsReadButNotSolvedAndShowsTheEarlierSolution) {
    PipelineSession session;
    FillHistory(session.classic.solutionHistory);
    const auto counts = Counts(session.classic.solutionHistory);
    // Stands in for a solution found on an earlier frame: every row reads 1 to 9.
    for (int i = 0; i < 81; ++i) session.classic.FinalSolution[i] = i % 9 + 1;
    Frame f = EmptyPuzzleFrame();
    const Frame before = f;
    DisplayOptions options;
    // Grid lines are off so that the changed pixels counted below come from the digits alone.
    options.showGridLines = 0;
    const FrameOutcome outcome = RunFramePipeline(f.View(), options, Engine::Classic, session);
    EXPECT_TRUE(outcome.rotationFound);
    EXPECT_EQ(outcome.rotation.angle, 90);
    ASSERT_TRUE(outcome.gridFound);
    EXPECT_TRUE(outcome.cellsRead);
    EXPECT_FALSE(outcome.givensAccepted);
    EXPECT_FALSE(outcome.solved);
    for (int i = 0; i < 81; ++i) EXPECT_EQ(outcome.givens[i], 0);
    EXPECT_EQ(Counts(session.classic.solutionHistory), counts);  // neither decayed nor added to
    // The grid the stages found is the one drawn: corners near the printed ones.
    EXPECT_NEAR(outcome.gridPoints.at(0, 0).x, 70, 2);
    EXPECT_NEAR(outcome.gridPoints.at(0, 0).y, 30, 2);
    EXPECT_NEAR(outcome.gridPoints.at(9, 9).x, 250, 2);
    EXPECT_NEAR(outcome.gridPoints.at(9, 9).y, 210, 2);
    // Seen as a person reads it: the outer corners in picture coordinates,
    // top-left first, clockwise; the boards top row first.
    const float corners[4][2] = {{70, 29}, {250, 29}, {250, 209}, {70, 209}};
    // Grid points count rows from the bottom of the picture, corners from the top. In a frame of
    // 240 rows, row 210 becomes 239 - 210 = 29 and row 30 becomes 209, which is why the expected
    // values differ by one from the printed 30 and 210.
    ASSERT_EQ(outcome.corners.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(outcome.corners[i].x, corners[i][0], 2) << i;
        EXPECT_NEAR(outcome.corners[i].y, corners[i][1], 2) << i;
    }
    EXPECT_EQ(outcome.reason, "too few givens");
    EXPECT_EQ(outcome.givensRead, std::string(81, '.'));
    std::string shown;
    // Row 0 of the stored solution is the bottom row of the picture, so the text, which starts at
    // the top, begins with row 8.
    for (int row = 8; row >= 0; --row)
        for (int col = 0; col < 9; ++col) shown += static_cast<char>('0' + (9 * row + col) % 9 + 1);
    EXPECT_EQ(outcome.solutionShown, shown);
    // The earlier solution is painted into this frame's cells, and only there.
    int painted = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (PixelAt(f, x, y) != PixelAt(before, x, y)) {
                ++painted;
                // The grid spans 70 to 250 across and 30 to 210 up; the bounds allow 4 pixels
                // beyond it on each side.
                ASSERT_GE(x, 66);
                ASSERT_LE(x, 254);
                ASSERT_GE(y, 26);
                ASSERT_LE(y, 214);
            }
    // More than ten changed pixels per cell on average, so a few stray dots would not pass for
    // drawn digits.
    EXPECT_GT(painted, 81 * 10);
}

TEST(RunFramePipeline, FinalSolutionOffLeavesARejectedPuzzleFrameUnpainted) {
    PipelineSession session;
    // There is a solution to show and, as checked below, a grid to place it in, so only the
    // switched-off option keeps the frame unpainted.
    for (int i = 0; i < 81; ++i) session.classic.FinalSolution[i] = i % 9 + 1;
    Frame f = EmptyPuzzleFrame(32);
    const auto before = f.pixels;
    DisplayOptions options;
    options.showGridLines = 0;
    options.showFinalSolution = 0;
    const FrameOutcome outcome = RunFramePipeline(f.View(), options, Engine::Classic, session);
    EXPECT_TRUE(outcome.gridFound);
    // At 32 bits this comparison includes the fourth byte of each pixel.
    EXPECT_EQ(f.pixels, before);
}
