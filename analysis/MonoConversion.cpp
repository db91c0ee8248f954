// Placeholder until the monochrome conversion lands.
#include "analysis/FrameAnalyzer.h"

void CFrameAnalyzer::ConvertToMono() {}
void CFrameAnalyzer::BuildIntegralImage(uint32_t*) {}
