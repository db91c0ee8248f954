// The median of a few measurements (the upper one of an even count); 0 of none.
#pragma once

#include <algorithm>
#include <vector>

namespace vision {

inline float Median(std::vector<float> v) {
    if (v.empty()) return 0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + long(mid), v.end());
    return v[mid];
}

}  // namespace vision
