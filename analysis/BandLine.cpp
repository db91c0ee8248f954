// Placeholder until the band line search lands.
#include "analysis/FrameAnalyzer.h"

bool CFrameAnalyzer::FindBandLine(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, HoughLine&) {
    return false;
}
void CFrameAnalyzer::DrawRectangleOutline(const HoughLine&, const HoughLine&, const HoughLine&, const HoughLine&,
                                          FramePoint, FramePoint, FramePoint, FramePoint, uint32_t) {}
