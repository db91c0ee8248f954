// Digits a person corrected on a paused picture, kept with the page they were
// made on while live video goes on, until another puzzle comes into view.
#pragma once

#include <array>
#include <cstdint>

#include "vision/CellProbabilities.h"

namespace vision {

// -1 = as read, 0 = empty, 1..9 = that given; the puzzle's cells in reading
// order at the turn the page was read when they were made.
using CorrectionDigits = std::array<int8_t, 81>;

class PageCorrections {
public:
    // Cells a frame reads surely against the page the corrections were made on
    // (corrected cells aside) that mean another puzzle is in view.
    static constexpr int kNewPuzzleCells = 4;

    // Takes `corrections` over this frame's readings (turns[k]: the page read
    // at k quarter turns). `lastTurn` is the turn the previous frame was read
    // at: the one the person saw when correcting. The other turns are made
    // unreadable, so the claim stays at the corrected one. Clears
    // `corrections` when the frame shows another puzzle. Returns true when
    // the corrections changed since the last frame, so the frames' votes must
    // start over for the claim to follow them at once.
    bool Apply(CorrectionDigits& corrections, std::array<CellProbabilities, 4>& turns, int lastTurn);

    // The turn the corrections hold at; -1 when there are none.
    int Turn() const { return turn_; }

private:
    int turn_ = -1;
    CorrectionDigits base_{};     // the page as surely read when they were made (-2 = unsure)
    CorrectionDigits applied_{};  // the corrections of the last frame
    bool anyApplied_ = false;
};

}  // namespace vision
