// The guard against a simulated reader, outside CI (a sweep):
//   build/tests/vision/vision_tests --gtest_also_run_disabled_tests --gtest_filter='GuardSweep.*'
// Every puzzle of the four sets is read with noise: most cells sure and
// right, some unsure (the right class 0.4-0.9, another one most of the rest),
// some wrong (another class 0.5-0.99, the right one a share of the rest).
// Prints boards claimed and wrong claims per noise level, for one frame and
// for the votes of five frames with fresh noise each; wrong claims come from
// misreads the reading gives no hint of, which only other frames mend.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "GuardBoards.h"
#include "Puzzles.h"
#include "vision/BoardGuard.h"
#include "vision/BoardVotes.h"

namespace {

struct Noise {
    double wrong, unsure;
};
const Noise kLevels[] = {{0, 0.02}, {0, 0.08}, {0.001, 0.02}, {0.005, 0.05}, {0.02, 0.05}};

// One noisy reading of board b.
vision::CellProbabilities Read(const vision::Board& b, const Noise& noise, std::mt19937& rng) {
    std::uniform_real_distribution<float> U(0, 1);
    vision::CellProbabilities p{};
    for (int c = 0; c < 81; ++c) {
        const float r = U(rng);
        const int truth = b[c], other = (truth + 1 + static_cast<int>(rng() % 9)) % 10;
        float pt, po;
        if (r < noise.wrong) {
            po = 0.5f + 0.49f * U(rng);
            pt = (1 - po) * U(rng);
        } else if (r < noise.wrong + noise.unsure) {
            pt = 0.4f + 0.5f * U(rng);
            po = (1 - pt) * (0.5f + 0.5f * U(rng));
        } else {
            pt = 0.95f + 0.05f * U(rng);
            po = (1 - pt) * U(rng);
        }
        for (int k = 0; k < 10; ++k) p[c][k] = (1 - pt - po) / 8;
        p[c][truth] = pt;
        p[c][other] = po;
    }
    return p;
}

TEST(GuardSweep, DISABLED_SimulatedReader) {
    std::printf("One frame:\n| wrong cells | unsure cells | boards | claimed | wrong claims |\n|---|---|---|---|---|\n");
    for (const Noise& noise : kLevels) {
        std::mt19937 rng(7);
        int boards = 0, claimed = 0, wrong = 0;
        for (const char* set : {"easy", "medium", "hard", "seventeen"}) {
            const auto puzzles = LoadPuzzleLines(std::string(set) + ".txt");
            const auto solutions = LoadPuzzleLines(std::string(set) + ".solutions.txt");
            for (size_t i = 0; i < puzzles.size(); ++i) {
                const vision::BoardClaim claim = vision::GuardBoard(Read(guardtest::Parse(puzzles[i]), noise, rng));
                ++boards;
                claimed += claim.claimed;
                wrong += claim.claimed && guardtest::Text(claim.solution) != solutions[i];
            }
        }
        std::printf("| %.3f | %.3f | %d | %d | %d |\n", noise.wrong, noise.unsure, boards, claimed, wrong);
    }
}

// Five frames of each page, each read with fresh noise: the votes' claim
// after each frame.
TEST(GuardSweep, DISABLED_SimulatedFrames) {
    std::printf("Votes over frames (claimed / wrong after frame 1..5):\n| wrong cells | unsure cells | boards | f1 | f2 | f3 | f4 | f5 |\n|---|---|---|---|---|---|---|---|\n");
    for (const Noise& noise : kLevels) {
        std::mt19937 rng(7);
        int boards = 0, claimed[5] = {}, wrong[5] = {};
        for (const char* set : {"easy", "medium", "hard", "seventeen"}) {
            const auto puzzles = LoadPuzzleLines(std::string(set) + ".txt");
            const auto solutions = LoadPuzzleLines(std::string(set) + ".solutions.txt");
            for (size_t i = 0; i < puzzles.size(); i += 4) {
                const vision::Board b = guardtest::Parse(puzzles[i]);
                vision::BoardVotes votes;
                for (int f = 0; f < 5; ++f) {
                    const std::vector<vision::CellProbabilities> turns = {Read(b, noise, rng)};
                    const vision::BoardClaim agreed = votes.Add(turns, f > 0).agreed;
                    claimed[f] += agreed.claimed;
                    wrong[f] += agreed.claimed && guardtest::Text(agreed.solution) != solutions[i];
                }
                ++boards;
            }
        }
        std::printf("| %.3f | %.3f | %d |", noise.wrong, noise.unsure, boards);
        for (int f = 0; f < 5; ++f) std::printf(" %d / %d |", claimed[f], wrong[f]);
        std::printf("\n");
    }
}

}  // namespace
