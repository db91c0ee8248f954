// Follows a grid from frame to frame: each frame starts from the last
// lattice (its outline rectified, its lines searched near where they were)
// and searches the whole picture afresh only when that no longer fits. A page
// that has not moved costs one small warp instead of a search.
#pragma once

#include <optional>

#include "vision/GridFinder.h"
#include "vision/Lattice.h"
#include "vision/PictureSource.h"
#include "vision/ReducedGrey.h"

namespace vision {

class GridTracker {
public:
    struct Result {
        std::optional<Lattice> lattice;  // picture order
        bool followed = false;           // found from the last frame's lattice
    };

    // `trace` (may be null) is filled when a fresh search ran.
    Result Next(const PictureSource& src, GridSearchTrace* trace);
    void Reset() { last_.reset(); }
    const std::optional<Lattice>& Last() const { return last_; }

private:
    std::optional<Lattice> last_;
    ReducedGrey scratch_;
};

}  // namespace vision
