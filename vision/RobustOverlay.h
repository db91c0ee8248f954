// The robust engine's diagnostic overlays, drawn into the frame: black
// pixels (the threshold the grid is searched in), the white rectangle (the
// found quadrilateral) and the grid lines (the lattice).
#pragma once

#include <opencv2/core.hpp>

#include "vision/Lattice.h"
#include "vision/LatticeFit.h"
#include "vision/PictureSource.h"

namespace vision {

// Every picture pixel whose reduced pixel is ink (255 in `ink`) painted black.
void DrawInk(PictureSource& dst, const cv::Mat& ink, int factor);
void DrawQuad(PictureSource& dst, const Quad& quad, const cv::Scalar& colour);
void DrawLattice(PictureSource& dst, const Lattice& lattice, const cv::Scalar& colour);

}  // namespace vision
