// The median of a few measurements (the upper one of an even count); 0 of none.
#pragma once

#include <algorithm>
#include <vector>

namespace vision {

// The same of v[0, n), reordered in place: no copy on the heap, for the
// line analysis's two hundred a grid.
inline float MedianOfFew(float* v, int n) {
    if (n <= 0) return 0;
    std::nth_element(v, v + n / 2, v + n);
    return v[n / 2];
}

inline float Median(std::vector<float> v) { return MedianOfFew(v.data(), int(v.size())); }

}  // namespace vision
