// The pixels of each picture row that a convex quad's stretch takes in:
// from the floor of its edges' least crossing of the row to the ceiling of
// their greatest, each crossing qx[i] + (qx[j] - qx[i]) (y - ya) / (yb - ya),
// clipped to the frame. Each edge's slope is divided out once; a crossing so
// near a whole pixel that the slope's rounding could move its floor or
// ceiling is measured by the division itself, so every row gets the stretch
// the division gives.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vision {

class QuadRowStretch {
public:
    QuadRowStretch(const double (&qx)[4], const double (&qy)[4], int width) : width_(width) {
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            Edge& e = edges_[i];
            e.x = qx[i], e.xEnd = qx[j], e.y = qy[i], e.yEnd = qy[j];
            e.low = std::min(e.y, e.yEnd), e.high = std::max(e.y, e.yEnd);
            e.flat = e.y == e.yEnd;
            e.slope = e.flat ? 0.0 : (e.xEnd - e.x) / (e.yEnd - e.y);
        }
    }

    // Row y's stretch [left, right]; false when it holds no pixel.
    bool At(int y, int& left, int& right) const {
        const double fy = y;
        double least = 1e300, greatest = -1e300;  // floors and ceilings of the crossings
        for (const Edge& e : edges_) {
            if (fy < e.low || fy > e.high) continue;
            if (e.flat) {
                least = std::min({least, std::floor(e.x), std::floor(e.xEnd)});
                greatest = std::max({greatest, std::ceil(e.x), std::ceil(e.xEnd)});
                continue;
            }
            const double x = e.x + e.slope * (fy - e.y);
            const double slack = 1e-12 * (1.0 + std::fabs(e.x) + std::fabs(x - e.x));
            if (std::fabs(x) < 1e9) {
                const double f = Floor(x);
                if (x - f > slack && f + 1.0 - x > slack) {
                    least = std::min(least, f);
                    greatest = std::max(greatest, f + 1.0);
                    continue;
                }
            }
            const double exact = e.x + (e.xEnd - e.x) * (fy - e.y) / (e.yEnd - e.y);
            least = std::min(least, std::floor(exact));
            greatest = std::max(greatest, std::ceil(exact));
        }
        const double l = std::max(0.0, least), r = std::min(width_ - 1.0, greatest);
        if (!(l <= r)) return false;
        left = int(l), right = int(r);
        return true;
    }

private:
    struct Edge {
        double x, xEnd, y, yEnd, low, high, slope;
        bool flat;
    };
    // for |v| < 2^62
    static double Floor(double v) {
        const int64_t i = int64_t(v);
        return double(i - (double(i) > v));
    }
    Edge edges_[4];
    int width_;
};

}  // namespace vision
