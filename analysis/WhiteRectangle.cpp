// Placeholder until white rectangle detection lands.
#include "analysis/FrameAnalyzer.h"

bool CFrameAnalyzer::LocateGrid(int32_t) { return false; }
