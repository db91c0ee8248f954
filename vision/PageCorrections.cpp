/*
 * Lays corrected digits over a frame's cell probabilities and decides when they lapse. The first
 * call with a digit set fixes the turn and a snapshot of its sure readings. Later calls compare
 * that turn with the snapshot, then overwrite the corrected cells and flatten the other turns.
 */
#include "vision/PageCorrections.h"

#include <algorithm>

namespace vision {

namespace {

constexpr float kSure = 0.9f;
// Outside -1..9, so it can't pass for a class.
constexpr int8_t kUnsure = -2;

CorrectionDigits SureClasses(const CellProbabilities& cells) {
    CorrectionDigits sure;
    for (size_t i = 0; i < 81; ++i) {
        const auto& p = cells[i];
        const auto best = std::max_element(p.begin(), p.end());
        sure[i] = *best >= kSure ? static_cast<int8_t>(best - p.begin()) : kUnsure;
    }
    return sure;
}

bool AnySet(const CorrectionDigits& c) {
    return std::any_of(c.begin(), c.end(), [](int8_t d) { return d >= 0; });
}

}  // namespace

bool PageCorrections::Apply(CorrectionDigits& corrections, std::array<CellProbabilities, 4>& turns,
                            int lastTurn) {
    for (int8_t& d : corrections)
        if (d < -1 || d > 9) d = -1;
    if (!AnySet(corrections)) {
        const bool changed = anyApplied_;
        turn_ = -1;
        anyApplied_ = false;
        return changed;
    }

    if (turn_ < 0) {
        // Any int lands in 0..3: -1 gives 3.
        turn_ = ((lastTurn % 4) + 4) % 4;
        base_ = SureClasses(turns[static_cast<size_t>(turn_)]);
    } else {
        const CorrectionDigits now = SureClasses(turns[static_cast<size_t>(turn_)]);
        int against = 0;
        // A cell unsure in either reading is no evidence; base_ stays the first snapshot even when
        // digits are added later.
        for (size_t i = 0; i < 81; ++i)
            if (corrections[i] < 0 && now[i] != kUnsure && base_[i] != kUnsure && now[i] != base_[i]) ++against;
        if (against >= kNewPuzzleCells) {
            corrections.fill(-1);
            turn_ = -1;
            const bool changed = anyApplied_;
            anyApplied_ = false;
            return changed;
        }
    }

    CellProbabilities& cells = turns[static_cast<size_t>(turn_)];
    for (size_t i = 0; i < 81; ++i) {
        if (corrections[i] < 0) continue;
        // as sure as a reading gets, not certain: the votes take logarithms
        cells[i].fill(0.0001f);
        // With nine others at 0.0001 the cell sums to 1.
        cells[i][static_cast<size_t>(corrections[i])] = 0.9991f;
    }
    for (size_t k = 0; k < 4; ++k)
        if (static_cast<int>(k) != turn_)
            for (auto& cell : turns[k]) cell.fill(0.1f);

    // applied_ outlives a clearing, so anyApplied_ makes the same digits set again count as
    // changed.
    const bool changed = !anyApplied_ || corrections != applied_;
    applied_ = corrections;
    anyApplied_ = true;
    return changed;
}

}  // namespace vision
