// The guard against a simulated reader, outside CI (a sweep):
//   build/tests/vision/vision_tests --gtest_also_run_disabled_tests --gtest_filter='GuardSweep.*'
// Every puzzle of the four sets is read with noise: most cells sure and
// right, some unsure (the right class 0.4-0.9, another one most of the rest),
// some wrong (another class 0.5-0.99, the right one a share of the rest).
// Prints boards claimed and wrong claims per noise level; wrong claims come
// from misreads the reading gives no hint of, which only other frames mend.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "GuardBoards.h"
#include "Puzzles.h"
#include "vision/BoardGuard.h"

namespace {

TEST(GuardSweep, DISABLED_SimulatedReader) {
    struct Noise {
        double wrong, unsure;
    };
    const Noise levels[] = {{0, 0.02}, {0, 0.08}, {0.001, 0.02}, {0.005, 0.05}, {0.02, 0.05}};
    std::printf("| wrong cells | unsure cells | boards | claimed | wrong claims |\n|---|---|---|---|---|\n");
    for (const Noise& noise : levels) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> U(0, 1);
        int boards = 0, claimed = 0, wrong = 0;
        for (const char* set : {"easy", "medium", "hard", "seventeen"}) {
            const auto puzzles = LoadPuzzleLines(std::string(set) + ".txt");
            const auto solutions = LoadPuzzleLines(std::string(set) + ".solutions.txt");
            for (size_t i = 0; i < puzzles.size(); ++i) {
                const vision::Board b = guardtest::Parse(puzzles[i]);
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
                const vision::BoardClaim claim = vision::GuardBoard(p);
                ++boards;
                claimed += claim.claimed;
                wrong += claim.claimed && guardtest::Text(claim.solution) != solutions[i];
            }
        }
        std::printf("| %.3f | %.3f | %d | %d | %d |\n", noise.wrong, noise.unsure, boards, claimed, wrong);
    }
}

}  // namespace
