// The frames' votes as first written (every turn's logs and agreement
// computed every frame): the oracle vision/BoardVotes.cpp must match, claim
// for claim and float for float.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "vision/BoardVotes.h"

namespace plainvotes {

using namespace vision;

class PlainBoardVotes {
public:
    explicit PlainBoardVotes(const VoteSettings& votes = {}, const GuardSettings& guard = {});

    // One frame's readings at each quarter turn (turns[k]: k counter-clockwise
    // quarter turns, the same picture order as the earlier frames of the page).
    // samePage: the tracker followed the page from the previous frame.
    // turnScores: the frame's evidence for each turn (GuardTurns), may be empty;
    // the votes take the frames' mean.
    VoteResult Add(std::span<const CellProbabilities> turns, bool samePage,
                   std::span<const float> turnScores = {});

    // Forgets every vote (no grid, or a page searched afresh).
    void Reset();

    int Frames() const { return static_cast<int>(frames_.size()); }
    const BoardClaim& Agreed() const { return agreed_; }

private:
    bool ReadsAgainstVotes(std::span<const CellProbabilities> turns) const;

    VoteSettings votes_;
    GuardSettings guard_;
    std::vector<std::vector<CellProbabilities>> frames_;  // log-probabilities, oldest first
    std::vector<std::vector<float>> scores_;              // per frame, its turn scores (or none)
    std::vector<CellProbabilities> average_;               // per turn, the frames' agreement
    BoardClaim agreed_;
    SolveMemo memo_;
};

namespace detail {

inline int Likeliest(const std::array<float, 10>& p, float& probability) {
    int best = 0;
    for (int k = 1; k < 10; ++k)
        if (p[k] > p[best]) best = k;
    probability = p[best];
    return best;
}

// A reader's probability as a vote: NaN and zero count as very unlikely, not
// as impossible, so one frame cannot veto a class all the others read.
inline float Floor(float p) { return p > 1e-4f ? std::min(p, 1.0f) : 1e-4f; }

}  // namespace detail

inline PlainBoardVotes::PlainBoardVotes(const VoteSettings& votes, const GuardSettings& guard) : votes_(votes), guard_(guard) {
    votes_.window = std::max(1, votes_.window);
    votes_.minFrames = std::clamp(votes_.minFrames, 1, votes_.window);
}

inline void PlainBoardVotes::Reset() {
    // memo_ stays: a board's count does not depend on the page it came from
    frames_.clear();
    scores_.clear();
    average_.clear();
    agreed_ = BoardClaim{};
}

// Whether the frame surely reads enough cells otherwise than the votes surely
// do, at the turn the votes read best.
inline bool PlainBoardVotes::ReadsAgainstVotes(std::span<const CellProbabilities> turns) const {
    const int k = agreed_.quarterTurns;
    if (k < 0 || k >= static_cast<int>(turns.size()) || k >= static_cast<int>(average_.size())) return false;
    int against = 0;
    for (int cell = 0; cell < 81; ++cell) {
        float now = 0, voted = 0;
        const int a = detail::Likeliest(turns[k][cell], now);
        const int b = detail::Likeliest(average_[k][cell], voted);
        against += a != b && now >= guard_.sure && voted >= guard_.sure;
    }
    return against >= votes_.changedCells;
}

inline VoteResult PlainBoardVotes::Add(std::span<const CellProbabilities> turns, bool samePage,
                           std::span<const float> turnScores) {
    VoteResult result;
    if (turnScores.size() != turns.size()) turnScores = {};
    result.frame = GuardTurns(turns, guard_, &memo_, turnScores);
    if (turns.empty()) {
        Reset();
        result.agreed = agreed_;
        result.restarted = true;
        return result;
    }
    const bool otherSolution = result.frame.claimed && agreed_.claimed && result.frame.solution != agreed_.solution;
    const bool otherScores = !scores_.empty() && scores_.front().size() != turnScores.size();
    if (!samePage || frames_.empty() || frames_.front().size() != turns.size() || otherSolution || otherScores ||
        ReadsAgainstVotes(turns)) {
        Reset();
        result.restarted = true;
    }
    // a frame votes with its log-probabilities, taken once
    std::vector<CellProbabilities>& votes = frames_.emplace_back(turns.begin(), turns.end());
    for (CellProbabilities& turn : votes)
        for (std::array<float, 10>& cell : turn)
            for (float& p : cell) p = std::log(detail::Floor(p));
    scores_.emplace_back(turnScores.begin(), turnScores.end());
    if (static_cast<int>(frames_.size()) > votes_.window) {
        frames_.erase(frames_.begin());
        scores_.erase(scores_.begin());
    }
    std::vector<float> meanScores(turnScores.size(), 0.0f);
    for (const std::vector<float>& s : scores_)
        for (size_t k = 0; k < s.size(); ++k) meanScores[k] += s[k] / static_cast<float>(scores_.size());

    // stage 1. the frames' agreement on every cell at every turn: the mean
    // of the log-probabilities, normalised (a geometric mean). Frames that
    // agree on a class make it sure even when each leans only somewhat; one
    // frame's sure misread is outvoted; frames of the same page are not
    // independent, so mild leanings are not multiplied into certainty.
    average_.assign(turns.size(), CellProbabilities{});
    const float share = 1.0f / static_cast<float>(frames_.size());
    for (size_t k = 0; k < turns.size(); ++k) {
        for (int cell = 0; cell < 81; ++cell) {
            std::array<float, 10> logMean{};
            for (const std::vector<CellProbabilities>& frame : frames_)
                for (int c = 0; c < 10; ++c) logMean[c] += frame[k][cell][c];
            const float top = *std::max_element(logMean.begin(), logMean.end());
            float sum = 0;
            for (int c = 0; c < 10; ++c) sum += average_[k][cell][c] = std::exp((logMean[c] - top) * share);
            for (int c = 0; c < 10; ++c) average_[k][cell][c] /= sum;
        }
    }

    // stage 2. the guard on the votes, once enough frames voted
    agreed_ = frames_.size() == 1 ? result.frame : GuardTurns(average_, guard_, &memo_, meanScores);
    if (static_cast<int>(frames_.size()) < votes_.minFrames && agreed_.claimed) {
        agreed_.claimed = false;
        agreed_.reason = "unreadable";
        agreed_.solution = {};
    }
    result.agreed = agreed_;
    return result;
}


}  // namespace plainvotes
