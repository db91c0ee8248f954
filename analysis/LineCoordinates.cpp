// Truncated sample coordinates, vectorised with the same double operations.
#include "analysis/LineCoordinates.h"

#include "analysis/WideVectors.h"

NINELIGHT_WIDE_VECTORS void LineCoordinates(const double* __restrict v, int32_t n, double add, double rhoOffset,
                                            double s, double limit, int32_t* __restrict out) {
    for (int32_t i = 0; i < n; ++i) {
        const double q = (v[i] + add - rhoOffset) / s;
        // trunc(q) is in [1, limit) exactly when q is; NaN is in neither.
        const bool inside = q >= 1.0 && q < limit;
        out[i] = static_cast<int32_t>(inside ? q : 0.0);
    }
}
