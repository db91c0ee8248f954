// What a robust session keeps from frame to frame.
#pragma once

#include <memory>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "vision/BoardVotes.h"
#include "vision/DigitNetwork.h"
#include "vision/GridTracker.h"
#include "vision/Lattice.h"
#include "vision/PageCorrections.h"
#include "vision/SolutionPainter.h"

namespace vision {

// What a frame's digits were painted from.
struct PaintInputs {
    Lattice lattice;
    bool ocr = false, recentSolution = false, finalSolution = false;
    BoardClaim frameClaim, shown;
};

struct RobustSessionState {
    // The last frame's lattice in the picture's order; empty when that frame
    // found no grid. What the crossing sweeps and tests measure.
    std::optional<Lattice> lattice;
    GridTracker tracker;
    BoardVotes votes{VoteSettings{}, GuardSettings{}};
    // loaded at the first grid; a model that cannot be read leaves every page unread
    std::unique_ptr<DigitNetwork> network;
    bool networkTried = false;
    std::string networkError;
    // Digits a person corrected, the puzzle's cells in reading order as the
    // outcome's givens: -1 = as read, 0 = empty, 1..9 = that given. They
    // belong to the tracked page: the engine takes them over its reading and
    // sets them all back to -1 once another page comes into view.
    std::array<int8_t, 81> corrections = MakeNoCorrections();
    PageCorrections correctionKeeper;
    int lastTurn = 0;  // the turn the last read frame was claimed or read at
    // The last frame's painted digits and what they were painted from: the
    // next frame of a still page with the same claims and views replays them.
    PaintRecord painted;
    std::optional<PaintInputs> paintedFrom;

    static std::array<int8_t, 81> MakeNoCorrections() {
        std::array<int8_t, 81> none;
        none.fill(-1);
        return none;
    }
};

}  // namespace vision
