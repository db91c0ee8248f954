// Agreement over frames: the readings of the recent frames of one tracked
// page are combined cell by cell (soft votes: a normalised geometric mean of
// the frames' probabilities) and the guard decides on the combination. A cell misread in one frame is outvoted by the others, and a
// board no single frame reads surely may still be read from several.
//
// A new page must never show the old page's solution: the votes start over
// when the tracker lost the page, when the frame surely reads cells against
// the votes (the page's givens changed), or when the frame alone claims a
// solution other than the agreed one.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "vision/BoardGuard.h"
#include "vision/CellProbabilities.h"

namespace vision {

struct VoteSettings {
    int window = 6;        // frames voting, the latest ones
    int minFrames = 2;     // frames of the same page before the votes claim
    int changedCells = 3;  // cells surely read against the votes that mean a new page
};

struct VoteResult {
    BoardClaim frame;   // this frame's own claim (Recent Solution; a single photo's answer)
    BoardClaim agreed;  // the claim of the frames' votes (Final Solution); none before minFrames
    bool restarted = false;  // the votes started over at this frame
};

class BoardVotes {
public:
    explicit BoardVotes(const VoteSettings& votes = {}, const GuardSettings& guard = {});

    // One frame's readings at each quarter turn (turns[k]: k counter-clockwise
    // quarter turns, the same picture order as the earlier frames of the page).
    // samePage: the tracker followed the page from the previous frame.
    // turnScores: the frame's evidence for each turn (GuardTurns), may be empty;
    // the votes take the frames' mean.
    VoteResult Add(std::span<const CellProbabilities> turns, bool samePage,
                   std::span<const float> turnScores = {});

    // Forgets every vote (no grid, or a page searched afresh).
    void Reset();

    int Frames() const { return static_cast<int>(count_); }
    const BoardClaim& Agreed() const { return agreed_; }

private:
    // One frame's vote: its readings, and their log-probabilities, each
    // turn's taken when that turn is first averaged (most turns of a page
    // are never read).
    struct FrameVote {
        std::vector<CellProbabilities> read;
        std::vector<CellProbabilities> logs;
        std::vector<char> logged;  // per turn: logs[turn] is taken
        std::vector<float> scores; // its turn scores (or none)
    };

    bool ReadsAgainstVotes(std::span<const CellProbabilities> turns) const;
    // average_[turn] from the frames' votes
    void Average(size_t turn);

    VoteSettings votes_;
    GuardSettings guard_;
    // oldest first; frames_[0, count_) vote, the rest keep their buffers
    std::vector<FrameVote> frames_;
    size_t count_ = 0;
    // per turn, the frames' agreement: only the turns the guard reads and the
    // agreed one are taken (averaged_), the others are stale
    std::vector<CellProbabilities> average_;
    std::vector<char> averaged_;
    BoardClaim agreed_;
    SolveMemo memo_;
};

}  // namespace vision
