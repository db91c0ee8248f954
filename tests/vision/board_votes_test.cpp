#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "GuardBoards.h"
#include "Puzzles.h"
#include "PlainBoardVotes.h"
#include "SameClaim.h"
#include "vision/BoardVotes.h"

namespace {

using namespace guardtest;
using vision::Board;
using vision::CellProbabilities;

struct Page {
    Board puzzle;
    std::string solution;
};

Page PageOf(size_t i) {
    return {Parse(LoadPuzzleLines("medium.txt").at(i)), LoadPuzzleLines("medium.solutions.txt").at(i)};
}

// Four turns as a reader gives them: the page upright at turn 0, the other
// turns read as nothing sure.
std::vector<CellProbabilities> Turns(const CellProbabilities& upright) {
    std::vector<CellProbabilities> turns(4);
    for (int k = 1; k < 4; ++k)
        for (int cell = 0; cell < 81; ++cell) SetCell(turns[k], cell, {{(cell + k) % 10, 0.4f}});
    turns[0] = upright;
    return turns;
}

std::string Agreed(const vision::VoteResult& r) { return r.agreed.claimed ? Text(r.agreed.solution) : ""; }

TEST(BoardVotes, SureFramesAgreeFromTheSecondFrame) {
    const Page a = PageOf(0);
    vision::BoardVotes votes;
    const auto turns = Turns(Reading(a.puzzle));
    vision::VoteResult r = votes.Add(turns, false);
    EXPECT_TRUE(r.restarted);
    EXPECT_TRUE(r.frame.claimed);
    EXPECT_EQ(Agreed(r), "");
    r = votes.Add(turns, true);
    EXPECT_FALSE(r.restarted);
    EXPECT_EQ(Agreed(r), a.solution);
    EXPECT_EQ(r.agreed.quarterTurns, 0);
    EXPECT_EQ(votes.Frames(), 2);
}

// A cell misread surely in one frame of several is outvoted: the claim holds
// through it, though that frame alone claims nothing.
TEST(BoardVotes, OneMisreadFrameIsOutvoted) {
    const Page a = PageOf(0);
    const std::vector<int> givens = Givens(a.puzzle);
    vision::BoardVotes votes;
    const auto good = Turns(Reading(a.puzzle));
    Board wrong = a.puzzle;
    wrong[givens[0]] = a.puzzle[givens[1]];
    const auto bad = Turns(Reading(wrong));
    const std::vector<const std::vector<CellProbabilities>*> frames = {&good, &good, &good, &bad, &good, &good};
    for (size_t i = 0; i < frames.size(); ++i) {
        const vision::VoteResult r = votes.Add(*frames[i], i > 0);
        EXPECT_FALSE(r.restarted && i > 0) << i;
        if (i >= 1) {
            EXPECT_EQ(Agreed(r), a.solution) << i;
        }
        if (frames[i] == &bad) {
            EXPECT_FALSE(r.frame.claimed);
        }
    }
}

// Frames that are each too unsure to claim, in different cells, agree on a
// board that can be claimed.
TEST(BoardVotes, UnsureFramesTogetherClaim) {
    const Page a = PageOf(3);
    const std::vector<int> givens = Givens(a.puzzle);
    vision::BoardVotes votes;
    std::string agreed;
    for (int f = 0; f < 4; ++f) {
        CellProbabilities p = Reading(a.puzzle);
        for (int k = 0; k < 10; ++k) {
            const int cell = givens[(10 * f + k) % givens.size()];
            SetCell(p, cell, {{a.puzzle[cell], 0.5f}, {0, 0.45f}});
        }
        const vision::VoteResult r = votes.Add(Turns(p), f > 0);
        EXPECT_FALSE(r.frame.claimed) << f;
        EXPECT_EQ(r.frame.reason, "unreadable") << f;
        agreed = Agreed(r);
    }
    EXPECT_EQ(agreed, a.solution);
}

// The fault votes must never show: the old page's solution over a new page.
// The tracker follows the page through the switch (samePage stays true).
TEST(BoardVotes, ANewPuzzleReplacesTheOldSolutionAtOnce) {
    const Page a = PageOf(0), b = PageOf(1);
    vision::BoardVotes votes;
    for (int f = 0; f < 6; ++f) votes.Add(Turns(Reading(a.puzzle)), f > 0);
    ASSERT_TRUE(votes.Agreed().claimed);
    struct Case {
        const char* what;
        float sure;
    };
    for (const Case& c : {Case{"sure frames", 0.995f}, Case{"barely sure frames", 0.91f}}) {
        SCOPED_TRACE(c.what);
        vision::BoardVotes v;
        for (int f = 0; f < 6; ++f) v.Add(Turns(Reading(a.puzzle)), f > 0);
        for (int f = 0; f < 5; ++f) {
            const vision::VoteResult r = v.Add(Turns(Reading(b.puzzle, c.sure)), true);
            EXPECT_NE(Agreed(r), a.solution) << f;
            if (f == 0) {
                EXPECT_TRUE(r.restarted);
            }
            if (f >= 1) {
                EXPECT_EQ(Agreed(r), b.solution) << f;
            }
        }
    }
}

// The votes start over when the page was searched afresh, the reader's
// turns change in number, or a frame holds no reading.
TEST(BoardVotes, VotesStartOver) {
    const Page a = PageOf(0);
    const auto turns = Turns(Reading(a.puzzle));
    vision::BoardVotes votes;
    votes.Add(turns, false);
    votes.Add(turns, true);
    ASSERT_TRUE(votes.Agreed().claimed);
    vision::VoteResult r = votes.Add(turns, false);
    EXPECT_TRUE(r.restarted);
    EXPECT_FALSE(r.agreed.claimed);
    EXPECT_EQ(votes.Frames(), 1);
    votes.Add(turns, true);
    r = votes.Add(std::span(turns).first(1), true);
    EXPECT_TRUE(r.restarted);
    EXPECT_EQ(votes.Frames(), 1);
    r = votes.Add({}, true);
    EXPECT_TRUE(r.restarted);
    EXPECT_FALSE(r.agreed.claimed);
    EXPECT_EQ(votes.Frames(), 0);
    votes.Add(turns, true);
    votes.Reset();
    EXPECT_EQ(votes.Frames(), 0);
    EXPECT_FALSE(votes.Agreed().claimed);
}

// Only the latest frames vote: unreadable frames from before are forgotten.
TEST(BoardVotes, OnlyTheWindowVotes) {
    const Page a = PageOf(2);
    vision::VoteSettings settings;
    settings.window = 3;
    vision::BoardVotes votes(settings);
    std::vector<CellProbabilities> blank(4);  // nothing read at all
    for (int f = 0; f < 5; ++f) votes.Add(blank, f > 0);
    std::vector<std::string> agreed;
    for (int f = 0; f < 4; ++f) agreed.push_back(Agreed(votes.Add(Turns(Reading(a.puzzle, 0.99f)), true)));
    EXPECT_EQ(votes.Frames(), 3);
    EXPECT_EQ(agreed.back(), a.solution);
}

// Whatever the reader hands over, NaN, infinities, negatives and values far
// over 1 included, nothing breaks and nothing is claimed.
TEST(BoardVotes, GarbageReadingsClaimNothing) {
    std::mt19937 rng(3);
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), -1.0f, 0.0f, 1e-40f, 1e30f, 0.5f};
    vision::BoardVotes votes;
    for (int f = 0; f < 30; ++f) {
        std::vector<CellProbabilities> turns(1 + rng() % 4);
        for (CellProbabilities& t : turns)
            for (auto& cell : t)
                for (float& p : cell) p = rng() % 3 ? odd[rng() % 8] : std::uniform_real_distribution<float>(0, 1)(rng);
        const vision::VoteResult r = votes.Add(turns, f % 7 != 0);
        EXPECT_FALSE(r.frame.claimed) << f;
        EXPECT_FALSE(r.agreed.claimed) << f;
    }
}

// The frames' turn scores vote too: a page read as a puzzle only at a turn
// its ink rules out is not claimed, however many frames read it so.
TEST(BoardVotes, TurnScoresVote) {
    const Page a = PageOf(0);
    std::vector<CellProbabilities> turns = Turns(Reading(Board{}, 0.5f));
    turns[2] = Reading(a.puzzle);
    const std::vector<float> upright = {0.0f, -40.0f, -30.0f, -40.0f};
    vision::BoardVotes votes;
    for (int f = 0; f < 4; ++f) {
        const vision::VoteResult r = votes.Add(turns, f > 0, upright);
        EXPECT_FALSE(r.frame.claimed);
        EXPECT_FALSE(r.agreed.claimed);
    }
    // scores that agree with the reading: claimed from the second frame
    const std::vector<float> halfTurn = {-30.0f, -40.0f, 0.0f, -40.0f};
    vision::BoardVotes other;
    other.Add(turns, false, halfTurn);
    const vision::VoteResult r = other.Add(turns, true, halfTurn);
    EXPECT_EQ(Agreed(r), a.solution);
    EXPECT_EQ(r.agreed.quarterTurns, 2);
}

}  // namespace

namespace {

// The votes average only the turns the guard reads, each turn's logs taken
// once: the same claims, bit for bit, as the votes that average every turn
// every frame, over pages that come, change, turn, blur and break, with and
// without turn scores, at several windows.
TEST(BoardVotes, SameAsEveryTurnAveragedEveryFrame) {
    std::mt19937 rng(11);
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f,
                         0.0f, 1e-40f, 1e30f};
    int claims = 0, restarts = 0;
    for (int run = 0; run < 24; ++run) {
        vision::VoteSettings settings;
        settings.window = 1 + run % 7;
        settings.minFrames = 1 + run % 3;
        vision::BoardVotes fast(settings);
        plainvotes::PlainBoardVotes plain(settings);
        Page page = PageOf(size_t(run % 5));
        int upright = run % 4;
        for (int f = 0; f < 40; ++f) {
            const std::string where = "run " + std::to_string(run) + " frame " + std::to_string(f);
            const int event = int(rng() % 20);
            if (event == 0) page = PageOf(rng() % 8);  // another puzzle in view
            if (event == 1) upright = int(rng() % 4);  // the page turned
            const float sure = std::uniform_real_distribution<float>(0.6f, 0.999f)(rng);
            std::vector<CellProbabilities> turns(event == 2 ? 1 + rng() % 3 : 4);
            for (size_t k = 0; k < turns.size(); ++k) {
                if (int(k) == upright) {
                    turns[k] = Reading(page.puzzle, sure);
                    const std::vector<int> givens = Givens(page.puzzle);
                    for (int u = int(rng() % 5); u > 0; --u) {  // some unsure cells
                        const int cell = givens[rng() % givens.size()];
                        SetCell(turns[k], cell, {{int(rng() % 10), 0.5f}, {page.puzzle[cell], 0.4f}});
                    }
                } else {
                    for (int cell = 0; cell < 81; ++cell)
                        SetCell(turns[k], cell, {{int((cell + k + rng() % 2) % 10), 0.4f}});
                }
            }
            if (event == 3)  // garbage from a broken reading
                for (auto& cell : turns[0]) cell[rng() % 10] = odd[rng() % 6];
            std::vector<float> scores;
            if (run % 3 != 0) {
                scores.assign(turns.size(), -40.0f);
                for (float& s : scores) s = -std::uniform_real_distribution<float>(0.0f, 30.0f)(rng);
                if (size_t(upright) < scores.size()) scores[size_t(upright)] = 0.0f;
                if (rng() % 10 == 0) scores[rng() % scores.size()] = std::numeric_limits<float>::quiet_NaN();
                if (rng() % 15 == 0) scores.pop_back();  // not one per turn: ignored
            }
            const bool samePage = rng() % 12 != 0;
            if (rng() % 50 == 0) {
                fast.Reset();
                plain.Reset();
            }
            const vision::VoteResult a = fast.Add(turns, samePage, scores);
            const vision::VoteResult b = plain.Add(turns, samePage, scores);
            ExpectSameClaim(a.frame, b.frame, where + " frame");
            ExpectSameClaim(a.agreed, b.agreed, where + " agreed");
            EXPECT_EQ(a.restarted, b.restarted) << where;
            EXPECT_EQ(fast.Frames(), plain.Frames()) << where;
            claims += a.agreed.claimed;
            restarts += a.restarted;
        }
    }
    // the sequences reach both claims and restarts
    EXPECT_GT(claims, 50);
    EXPECT_GT(restarts, 50);
}

}  // namespace
