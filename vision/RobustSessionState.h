// What a robust session keeps from frame to frame.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vision/BoardVotes.h"
#include "vision/DigitNetwork.h"
#include "vision/GridTracker.h"
#include "vision/Lattice.h"

namespace vision {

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
};

}  // namespace vision
