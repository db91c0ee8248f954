#include "vision/BoardVotes.h"

#include <algorithm>
#include <cmath>

namespace vision {
namespace {

int Likeliest(const std::array<float, 10>& p, float& probability) {
    int best = 0;
    for (int k = 1; k < 10; ++k)
        if (p[k] > p[best]) best = k;
    probability = p[best];
    return best;
}

// A reader's probability as a vote: NaN and zero count as very unlikely, not
// as impossible, so one frame cannot veto a class all the others read.
float Floor(float p) { return p > 1e-4f ? std::min(p, 1.0f) : 1e-4f; }

}  // namespace

BoardVotes::BoardVotes(const VoteSettings& votes, const GuardSettings& guard) : votes_(votes), guard_(guard) {
    votes_.window = std::max(1, votes_.window);
    votes_.minFrames = std::clamp(votes_.minFrames, 1, votes_.window);
}

void BoardVotes::Reset() {
    // memo_ stays: a board's count does not depend on the page it came from
    frames_.clear();
    scores_.clear();
    average_.clear();
    agreed_ = BoardClaim{};
}

// Whether the frame surely reads enough cells otherwise than the votes surely
// do, at the turn the votes read best.
bool BoardVotes::ReadsAgainstVotes(std::span<const CellProbabilities> turns) const {
    const int k = agreed_.quarterTurns;
    if (k < 0 || k >= static_cast<int>(turns.size()) || k >= static_cast<int>(average_.size())) return false;
    int against = 0;
    for (int cell = 0; cell < 81; ++cell) {
        float now = 0, voted = 0;
        const int a = Likeliest(turns[k][cell], now);
        const int b = Likeliest(average_[k][cell], voted);
        against += a != b && now >= guard_.sure && voted >= guard_.sure;
    }
    return against >= votes_.changedCells;
}

VoteResult BoardVotes::Add(std::span<const CellProbabilities> turns, bool samePage,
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
            for (float& p : cell) p = std::log(Floor(p));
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

}  // namespace vision
