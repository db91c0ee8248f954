// Placeholder until cell reading lands: no cell is read.
#include "analysis/FrameAnalyzer.h"

void CFrameAnalyzer::ReadCell(int, int) {}
int CFrameAnalyzer::ReadAllCells() { return 0; }
