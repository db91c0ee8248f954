// The grid's outer corners, measured at full resolution.
//
// A lattice comes from the reduced picture, and its corner crossings are
// where its border lines were extrapolated to: a title bar, text or a fold
// against the border near a corner pulls them off. Here each border line is
// profiled across in the full picture over the three cells next to each
// corner, from the side of the cells (the paper inside is the one thing
// always there): its inner edge, its thickness, so its centre and its outer
// edge. Lines fitted through those meet at the corner.
#pragma once

#include "vision/Lattice.h"
#include "vision/PictureSource.h"

namespace vision {

// Moves each corner crossing of `l` to where its two border lines' centres
// meet and sets l.outer to where their outer edges meet (outerKnown). A
// corner whose lines cannot be measured keeps its crossing, and its outer
// corner is the crossing. The picture must be the one the lattice was found in.
void RefineCorners(const PictureSource& src, Lattice& l);

}  // namespace vision
