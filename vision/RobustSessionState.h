// What a robust session keeps from frame to frame.
#pragma once

#include <memory>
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
    // loaded at the first grid from modelPath; a model that cannot be read
    // leaves every page unread, and networkError says why (naming the file)
    std::string modelPath = DigitNetwork::DefaultModelPath();
    std::unique_ptr<DigitNetwork> network;
    bool networkTried = false;
    std::string networkError;
    // What the corrections the frames bring (see RunRobustFrame) were made on.
    PageCorrections correctionKeeper;
    int lastTurn = 0;  // the turn the last read frame was claimed or read at
    // The last frame's painted digits and what they were painted from: the
    // next frame of a still page with the same claims and views replays them.
    PaintRecord painted;
    std::optional<PaintInputs> paintedFrom;
};

}  // namespace vision
