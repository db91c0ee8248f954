// Follows a grid from frame to frame. A page that has not moved (the grey
// under its crossings and cells as it was) keeps its lattice at the cost of a
// few hundred samples; a page that moved is fitted again from the last
// lattice (its outline rectified, its lines searched near where they were);
// the whole picture is searched afresh only when that no longer fits, and
// every frame while the grid held is printed in every cell (yesterday's
// solution is no puzzle, and today's may come into view beside it): a
// puzzle found so is taken, else the full grid followed as any page.
#pragma once

#include <array>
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
        bool still = false;              // ... which had not moved
    };

    // `trace` (may be null) is filled when a fresh search ran.
    Result Next(const PictureSource& src, GridSearchTrace* trace);
    void Reset() {
        last_.reset();
        lastFilled_ = false;
    }
    const std::optional<Lattice>& Last() const { return last_; }

private:
    static constexpr int kSamples = 181;  // the crossings and a paper point of each cell
    void Remember(const PictureSource& src, const Lattice& l);
    bool Unmoved(const PictureSource& src) const;

    std::optional<Lattice> last_;
    bool lastFilled_ = false;  // last_ is printed in every cell
    std::array<float, kSamples> samples_{};
    int width_ = 0, height_ = 0;
    ReducedGrey scratch_;
};

}  // namespace vision
