// A lattice squeezed at its border, mended. When the border line is not
// found where it is printed (faded, or a fold or a shadow's edge along it),
// the outline's corners can sit inside the first row of cells and the
// border is fitted onto whatever dark lies there: the lattice's other lines
// are right, its cells along the border narrow. The inner lines' spacing
// says where the border must be.
#pragma once

#include <optional>

#include "vision/Lattice.h"

namespace vision {

// The lattice with each border line whose cells are squeezed (seen square
// through the lattice's own corners, narrower than 0.7 of the median cell
// along their line) put one cell spacing beyond the next line inward, as a
// prior to fit the lines again from. nullopt when no border is squeezed, or
// cells away from the border are too: a lattice off by rows is no border
// fault.
std::optional<Lattice> BorderMendPrior(const Lattice& squeezed);

// Whether a lattice fitted again from such a prior holds: seen flat through
// the plane that fits all its crossings (not its own corners, which the
// mend moved), every cell along each line within 0.75 to 1.3 of the median
// there. A border put back a row off, or bent out into print beside the
// grid on part of its length, widens the cells there.
bool MendedEvenly(const Lattice& mended);

}  // namespace vision
