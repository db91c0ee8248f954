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

constexpr size_t kClasses = 81 * 10;

}  // namespace

BoardVotes::BoardVotes(const VoteSettings& votes, const GuardSettings& guard) : votes_(votes), guard_(guard) {
    votes_.window = std::max(1, votes_.window);
    votes_.minFrames = std::clamp(votes_.minFrames, 1, votes_.window);
}

void BoardVotes::Reset() {
    // memo_ stays: a board's count does not depend on the page it came from;
    // the frames' buffers stay for the next page
    count_ = 0;
    average_.clear();
    averaged_.clear();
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

// stage 1 of Add for one turn: the frames' agreement on every cell, the mean
// of their log-probabilities, normalised (a geometric mean). Frames that agree
// on a class make it sure even when each leans only somewhat; one frame's sure
// misread is outvoted; frames of the same page are not independent, so mild
// leanings are not multiplied into certainty.
void BoardVotes::Average(size_t turn) {
    if (averaged_[turn]) return;
    averaged_[turn] = 1;
    // the sums run over the frames oldest first, class by class
    alignas(32) float logMean[kClasses] = {};
    for (size_t f = 0; f < count_; ++f) {
        FrameVote& frame = frames_[f];
        float* logs = frame.logs[turn][0].data();
        if (!frame.logged[turn]) {
            frame.logged[turn] = 1;
            const float* p = frame.read[turn][0].data();
            for (size_t i = 0; i < kClasses; ++i) logs[i] = std::log(Floor(p[i]));
        }
        for (size_t i = 0; i < kClasses; ++i) logMean[i] += logs[i];
    }
    const float share = 1.0f / static_cast<float>(count_);
    for (int cell = 0; cell < 81; ++cell) {
        const float* m = logMean + 10 * cell;
        std::array<float, 10>& out = average_[turn][cell];
        const float top = *std::max_element(m, m + 10);
        float sum = 0;
        for (int c = 0; c < 10; ++c) sum += out[c] = std::exp((m[c] - top) * share);
        for (int c = 0; c < 10; ++c) out[c] /= sum;
    }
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
    const bool otherScores = count_ > 0 && frames_[0].scores.size() != turnScores.size();
    if (!samePage || count_ == 0 || frames_[0].read.size() != turns.size() || otherSolution || otherScores ||
        ReadsAgainstVotes(turns)) {
        Reset();
        result.restarted = true;
    }
    // the window full: the oldest frame's buffers take the new one
    if (count_ == static_cast<size_t>(votes_.window)) {
        std::rotate(frames_.begin(), frames_.begin() + 1, frames_.begin() + static_cast<std::ptrdiff_t>(count_));
        --count_;
    }
    if (count_ == frames_.size()) frames_.emplace_back();
    FrameVote& vote = frames_[count_++];
    vote.read.assign(turns.begin(), turns.end());
    vote.logs.resize(turns.size());
    vote.logged.assign(turns.size(), 0);
    vote.scores.assign(turnScores.begin(), turnScores.end());
    std::vector<float> meanScores(turnScores.size(), 0.0f);
    for (size_t f = 0; f < count_; ++f)
        for (size_t k = 0; k < frames_[f].scores.size(); ++k)
            meanScores[k] += frames_[f].scores[k] / static_cast<float>(count_);
    average_.resize(turns.size());
    averaged_.assign(turns.size(), 0);

    // stage 2. the guard on the votes, once enough frames voted; the votes of
    // the turns it reads, and of the agreed turn (the next frame is checked
    // against it)
    if (count_ == 1) {
        agreed_ = result.frame;
    } else {
        const TurnsRead read(turns.size(), meanScores, guard_);
        for (size_t k = 0; k < turns.size(); ++k)
            if (read.Reads(k)) Average(k);
        agreed_ = GuardTurns(average_, guard_, &memo_, meanScores);
    }
    if (agreed_.quarterTurns >= 0 && static_cast<size_t>(agreed_.quarterTurns) < turns.size())
        Average(static_cast<size_t>(agreed_.quarterTurns));
    if (static_cast<int>(count_) < votes_.minFrames && agreed_.claimed) {
        agreed_.claimed = false;
        agreed_.reason = "unreadable";
        agreed_.solution = {};
    }
    result.agreed = agreed_;
    return result;
}

}  // namespace vision
