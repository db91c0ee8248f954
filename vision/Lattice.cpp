// (the lattice type is header-only; this file keeps the library non-empty
// until the engine's stages land)
#include "vision/Lattice.h"
