// The solution the Final Solution display paints: the history's choice after
// the last solved frame. Index 9 * row + col; all 0 until the first solve.
#pragma once

extern int FinalSolution[81];
