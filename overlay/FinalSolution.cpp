// The solution the Final Solution display paints, kept across frames.
#include "overlay/FinalSolution.h"

int FinalSolution[81];
