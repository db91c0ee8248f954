// The demo camera through the robust engine, as the view runs it: the right
// solution within five frames and kept while the page moves; after the
// puzzle is switched, the new one's solution within ten frames and the old
// one never over it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "capture/demo/DemoCamera.h"
#include "capture/demo/DemoPuzzles.h"
#include "pipeline/FramePipeline.h"
#include "vision/UniqueSolver.h"

namespace {

std::string SolutionOf(const std::string& givens) {
    vision::Board b{};
    for (size_t i = 0; i < 81 && i < givens.size(); ++i) b[i] = givens[i] >= '1' && givens[i] <= '9' ? givens[i] - '0' : 0;
    const vision::UniqueResult r = vision::SolveUnique(b);
    std::string s;
    if (r.solutions == 1)
        for (uint8_t v : r.solution) s += static_cast<char>('0' + v);
    return s;
}

class DemoRun {
public:
    DemoRun() {
        camera_.Open();
        camera_.SetFormat({640, 480, 24, 0});
        frame_ = Frame(640, 480, 24);
    }
    FrameOutcome Next() {
        EXPECT_TRUE(camera_.ReadFrame(frame_.pixels.data(), frame_.pixels.size()));
        return RunFramePipeline(frame_.View(), DisplayOptions{}, Engine::Robust, session_);
    }
    void ShowPuzzle(int index) { camera_.SetSettings({index, true}); }
    PipelineSession& Session() { return session_; }

private:
    DemoCamera camera_;
    Frame frame_;
    PipelineSession session_;
};

}  // namespace

TEST(RobustDemoCamera, SolvesTheDemoPageAndFollowsASwitchOfPuzzle) {
    const std::string first = SolutionOf(DemoPuzzles()[0].givens), second = SolutionOf(DemoPuzzles()[1].givens);
    ASSERT_EQ(first.size(), 81u);
    ASSERT_EQ(second.size(), 81u);
    DemoRun demo;
    int rightAt = -1;
    bool anyReading = false;
    for (int i = 0; i < 5; ++i) {
        const FrameOutcome out = demo.Next();
        anyReading = anyReading || !out.givensRead.empty();
        EXPECT_EQ(out.readerError, "") << "frame " << i;
        if (!out.solutionShown.empty()) {
            EXPECT_EQ(out.solutionShown, first) << "frame " << i;
        }
        if (rightAt < 0 && out.solutionShown == first) rightAt = i;
    }
    ASSERT_TRUE(anyReading) << "no digits read in 5 frames";
    ASSERT_GE(rightAt, 0) << "not solved within 5 frames";
    for (int i = 0; i < 30; ++i) EXPECT_EQ(demo.Next().solutionShown, first) << "frame " << 5 + i << " while the page moves";

    demo.ShowPuzzle(1);
    rightAt = -1;
    for (int i = 0; i < 10; ++i) {
        const FrameOutcome out = demo.Next();
        EXPECT_NE(out.solutionShown, first) << "the old solution over the new puzzle, frame " << i << " after the switch";
        if (!out.solutionShown.empty() && out.solutionShown != first) {
            EXPECT_EQ(out.solutionShown, second) << "frame " << i;
        }
        if (rightAt < 0 && out.solutionShown == second) rightAt = i;
    }
    EXPECT_GE(rightAt, 0) << "the new puzzle not solved within 10 frames of the switch";
}

// A correction made on the demo page is taken at once, stays with the page
// while it moves, and goes when the next puzzle comes into view.
TEST(RobustDemoCamera, ACorrectionStaysWithItsPageUntilAnotherPuzzleShows) {
    const std::string givens = DemoPuzzles()[0].givens, second = SolutionOf(DemoPuzzles()[1].givens);
    DemoRun demo;
    FrameOutcome out;
    for (int i = 0; i < 5 && out.solutionShown.empty(); ++i) out = demo.Next();
    ASSERT_EQ(out.readerError, "");
    ASSERT_FALSE(out.solutionShown.empty());

    // the first given of a row set to another given of that row: a clash
    int cell = -1, clash = 0;
    for (int c = 0; c < 81 && cell < 0; ++c)
        if (givens[c] >= '1' && givens[c] <= '9')
            for (int d = c + 1; d < c / 9 * 9 + 9; ++d)
                if (givens[d] >= '1' && givens[d] <= '9' && givens[d] != givens[c]) {
                    cell = c, clash = givens[d] - '0';
                    break;
                }
    ASSERT_GE(cell, 0);
    demo.Session().corrections.Set(cell, clash);
    for (int i = 0; i < 20; ++i) {
        out = demo.Next();
        EXPECT_EQ(out.givensRead[static_cast<size_t>(cell)], char('0' + clash)) << "frame " << i;
        EXPECT_TRUE(out.solutionShown.empty()) << "frame " << i;
    }
    EXPECT_TRUE(demo.Session().corrections.Any());

    demo.ShowPuzzle(1);
    bool solved = false;
    for (int i = 0; i < 10 && !solved; ++i) solved = demo.Next().solutionShown == second;
    EXPECT_TRUE(solved) << "the next puzzle not solved within 10 frames";
    EXPECT_FALSE(demo.Session().corrections.Any());
}

namespace {

// NINELIGHT_MODEL for the sessions made while it lives.
class ModelChoice {
public:
    explicit ModelChoice(const std::string& path) { setenv("NINELIGHT_MODEL", path.c_str(), 1); }
    ~ModelChoice() { unsetenv("NINELIGHT_MODEL"); }
};

}  // namespace

// A model that cannot be loaded reads every page as unreadable, and every
// outcome names the file and why, so the view and the tool can say so; a
// session started afresh keeps the model it was given.
TEST(RobustDemoCamera, AModelThatCannotBeLoadedIsNamedInEveryOutcome) {
    const std::string folder = testing::TempDir();
    const std::string notANetwork = folder + "/not-a-network.onnx";
    std::FILE* f = std::fopen(notANetwork.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a network", f);
    std::fclose(f);
    for (const std::string& model : {folder + "/no-such-model.onnx", notANetwork, folder}) {
        SCOPED_TRACE(model);
        std::unique_ptr<DemoRun> demo;
        {
            ModelChoice choice(model);
            demo = std::make_unique<DemoRun>();
        }
        for (int i = 0; i < 4; ++i) {
            if (i == 2) demo->Session().Clear();
            const FrameOutcome out = demo->Next();
            ASSERT_TRUE(out.gridFound) << "frame " << i;
            EXPECT_EQ(out.reason, "unreadable") << "frame " << i;
            EXPECT_TRUE(out.solutionShown.empty()) << "frame " << i;
            EXPECT_EQ(out.readerError.rfind("cannot load the digit model " + model + ": ", 0), 0u)
                << "frame " << i << ": " << out.readerError;
        }
    }
}
