// std::lround's rounding of a float (half away from zero) without the
// library call: the line profiles round a dozen positions each, and a
// search makes hundreds of profiles.
#pragma once

#include <cmath>

namespace vision {

inline long RoundToInt(float x) {
    if (!(std::fabs(x) < 1e9f)) return std::lround(x);
    const int i = int(x);  // toward zero, exact: x is whole from 2^24 on
    const float rest = x - float(i);
    return long(i) + (rest >= 0.5f ? 1 : rest <= -0.5f ? -1 : 0);
}

}  // namespace vision
