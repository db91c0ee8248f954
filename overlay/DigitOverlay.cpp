// Placeholder until the overlay lands: nothing is drawn or solved.
#include "analysis/FrameAnalyzer.h"
#include "overlay/FinalSolution.h"

int FinalSolution[81];

void CFrameAnalyzer::DrawDigit(int, int, int, int) {}
int CFrameAnalyzer::SolvePuzzle() { return 0; }
void CFrameAnalyzer::DrawFinalSolution() {}
