// Placeholder until grid fitting lands.
#include "analysis/FrameAnalyzer.h"

bool CFrameAnalyzer::FitGrid(const WhiteRectangle&) { return false; }
