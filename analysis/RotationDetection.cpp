// Placeholder until rotation detection lands.
#include "analysis/FrameAnalyzer.h"

bool CFrameAnalyzer::DetectRotation(RotationResult&) { return false; }
