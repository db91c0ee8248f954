// The pixels of each picture row that a convex quad's stretch takes in:
// from the floor of its edges' least crossing of the row to the ceiling of
// their greatest, each crossing qx[i] + (qx[j] - qx[i]) (y - ya) / (yb - ya),
// clipped to the frame. Each edge's slope is divided out once and the four
// crossings are made two at a time without a branch; a row where a
// crossing lies so near a whole pixel that the slope's rounding could move
// its floor or ceiling (or an edge is level or far off) is measured by the
// division itself, so every row gets the stretch the division gives.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

namespace vision {

class QuadRowStretch {
public:
    QuadRowStretch(const double (&qx)[4], const double (&qy)[4], int width) : width_(width) {
        alignas(16) double x[4], y[4], low[4], high[4], slope[4], slack[4], sure[4];
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            x_[i] = qx[i], xEnd_[i] = qx[j], y_[i] = qy[i], yEnd_[i] = qy[j];
            x[i] = qx[i], y[i] = qy[i];
            low[i] = std::min(qy[i], qy[j]), high[i] = std::max(qy[i], qy[j]);
            const bool flat = qy[i] == qy[j];
            slope[i] = flat ? 0.0 : (qx[j] - qx[i]) / (qy[j] - qy[i]);
            // the two roundings differ by a few units in the last place of
            // |x| + |x - qx[i]|, which is at most |qx[i]| + |qx[j] - qx[i]|
            slack[i] = 1e-12 * (1.0 + std::fabs(qx[i]) + std::fabs(qx[j] - qx[i]));
            sure[i] = !flat && std::fabs(qx[i]) < 1e9 && std::fabs(qx[j]) < 1e9 ? 1.0 : 0.0;
        }
        for (int i = 0; i < 4; ++i) exactOnly_ |= !std::isfinite(qx[i]) || !std::isfinite(qy[i]);
        for (int h = 0; h < 2; ++h) {
            x0_[h] = _mm_load_pd(x + 2 * h), y0_[h] = _mm_load_pd(y + 2 * h);
            low_[h] = _mm_load_pd(low + 2 * h), high_[h] = _mm_load_pd(high + 2 * h);
            slope_[h] = _mm_load_pd(slope + 2 * h), slack_[h] = _mm_load_pd(slack + 2 * h);
            sure_[h] = _mm_cmpneq_pd(_mm_load_pd(sure + 2 * h), _mm_setzero_pd());
        }
        if (exactOnly_) return;
        // Between two corners' heights (a row on neither) the same edges
        // cross every row: for a convex quad two of them, whose crossings
        // are all a row's stretch needs.
        for (int i = 0; i < 4; ++i) corner_[i] = qy[i];
        std::sort(corner_, corner_ + 4);
        for (int b = 0; b < 3; ++b) {
            const double mid = 0.5 * (corner_[b] + corner_[b + 1]);
            int pair[2], active = 0;
            for (int i = 0; i < 4; ++i)
                if (mid >= low[i] && mid <= high[i]) {
                    if (active < 2) pair[active] = i;
                    ++active;
                }
            band_[b].two = active == 2 && corner_[b] < mid && mid < corner_[b + 1];
            if (!band_[b].two) continue;
            band_[b].x0 = _mm_setr_pd(x[pair[0]], x[pair[1]]), band_[b].y0 = _mm_setr_pd(y[pair[0]], y[pair[1]]);
            band_[b].slope = _mm_setr_pd(slope[pair[0]], slope[pair[1]]);
            band_[b].slack = _mm_setr_pd(slack[pair[0]], slack[pair[1]]);
            band_[b].sure = _mm_cmpneq_pd(_mm_setr_pd(sure[pair[0]], sure[pair[1]]), _mm_setzero_pd());
        }
    }

    // Row y's stretch [left, right]; false when it holds no pixel.
    __attribute__((always_inline)) bool At(int y, int& left, int& right) const {
        const double fy = y;
        if (exactOnly_) return Clip(Exact(fy), left, right);
        const __m128d vy = _mm_set1_pd(fy), one = _mm_set1_pd(1.0);
        // rounds to a whole number (|x| < 2^51, the default rounding)
        const __m128d magic = _mm_set1_pd(6755399441055744.0);
        if (fy > corner_[0] && fy < corner_[3] && fy != corner_[1] && fy != corner_[2]) {
            const Band& band = band_[(fy > corner_[1]) + (fy > corner_[2])];
            if (band.two) {
                __m128d f;
                if (!BandFloors(band, vy, f)) return Clip(Exact(fy), left, right);
                const double f0 = _mm_cvtsd_f64(f), f1 = _mm_cvtsd_f64(_mm_unpackhi_pd(f, f));
                return Clip({std::min(f0, f1), std::max(f0 + 1.0, f1 + 1.0)}, left, right);
            }
        }
        __m128d least = _mm_set1_pd(1e300), greatest = _mm_set1_pd(-1e300);
        int unsure = 0;
        for (int h = 0; h < 2; ++h) {
            const __m128d active = _mm_and_pd(_mm_cmpge_pd(vy, low_[h]), _mm_cmple_pd(vy, high_[h]));
            const __m128d x = _mm_add_pd(x0_[h], _mm_mul_pd(slope_[h], _mm_sub_pd(vy, y0_[h])));
            const __m128d r = _mm_sub_pd(_mm_add_pd(x, magic), magic);
            const __m128d f = _mm_sub_pd(r, _mm_and_pd(_mm_cmpgt_pd(r, x), one));  // floor
            const __m128d frac = _mm_sub_pd(x, f);
            const __m128d ok = _mm_and_pd(
                _mm_and_pd(_mm_cmpgt_pd(frac, slack_[h]), _mm_cmpgt_pd(_mm_sub_pd(one, frac), slack_[h])), sure_[h]);
            unsure |= _mm_movemask_pd(_mm_andnot_pd(ok, active));
            least = _mm_min_pd(least, _mm_or_pd(_mm_and_pd(active, f), _mm_andnot_pd(active, _mm_set1_pd(1e300))));
            greatest = _mm_max_pd(greatest, _mm_or_pd(_mm_and_pd(active, _mm_add_pd(f, one)),
                                                      _mm_andnot_pd(active, _mm_set1_pd(-1e300))));
        }
        if (unsure) return Clip(Exact(fy), left, right);
        return Clip({std::min(_mm_cvtsd_f64(least), _mm_cvtsd_f64(_mm_unpackhi_pd(least, least))),
                     std::max(_mm_cvtsd_f64(greatest), _mm_cvtsd_f64(_mm_unpackhi_pd(greatest, greatest)))},
                    left, right);
    }

    // Rows first .. first + n - 1 as At gives them: any[i] whether row
    // first + i holds a pixel and then lefts[i] .. rights[i]. The rows
    // between two corners' heights go through a loop of their own.
    void Rows(int first, int n, int* lefts, int* rights, bool* any) const {
        int i = 0;
        while (i < n) {
            const double fy = first + i;
            const int b = (fy > corner_[1]) + (fy > corner_[2]);
            if (exactOnly_ || !(fy > corner_[0] && fy < corner_[3]) || fy == corner_[1] || fy == corner_[2] ||
                !band_[b].two) {
                any[i] = At(first + i, lefts[i], rights[i]);
                ++i;
                continue;
            }
            const Band& band = band_[b];
            const double upper = corner_[b + 1];
            for (; i < n && double(first + i) < upper; ++i) {
                __m128d f;
                if (!BandFloors(band, _mm_set1_pd(double(first + i)), f)) {
                    any[i] = At(first + i, lefts[i], rights[i]);
                    continue;
                }
                // whole numbers within 1e9 + 1 of 0: the sure edges' ends lie within 1e9
                const __m128i whole = _mm_cvttpd_epi32(f);
                const int f0 = _mm_cvtsi128_si32(whole), f1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
                const int left = std::max(0, std::min(f0, f1)), right = std::min(width_ - 1, std::max(f0, f1) + 1);
                lefts[i] = left, rights[i] = right, any[i] = left <= right;
            }
        }
    }

private:
    // The row as the division gives it: the floor of the least crossing
    // and the ceiling of the greatest.
    struct Bounds {
        double l, r;
    };
    bool Clip(Bounds b, int& left, int& right) const {
        const double l = std::max(0.0, b.l), r = std::min(width_ - 1.0, b.r);
        if (!(l <= r)) return false;
        left = int(l), right = int(r);
        return true;
    }
    Bounds Exact(double fy) const {
        double xs = 1e300, xe = -1e300;
        for (int i = 0; i < 4; ++i) {
            const double ya = y_[i], yb = yEnd_[i];
            if ((fy < ya && fy < yb) || (fy > ya && fy > yb)) continue;
            const double x = ya == yb ? x_[i] : x_[i] + (xEnd_[i] - x_[i]) * (fy - ya) / (yb - ya);
            xs = std::min({xs, x, ya == yb ? xEnd_[i] : x});
            xe = std::max({xe, x, ya == yb ? xEnd_[i] : x});
        }
        return {std::floor(xs), std::ceil(xe)};
    }

    __m128d x0_[2], y0_[2], low_[2], high_[2], slope_[2], slack_[2], sure_[2];
    // the rows strictly between corners' heights corner_[b] and
    // corner_[b + 1]: their two crossing edges, when there are two
    struct Band {
        __m128d x0, y0, slope, slack, sure;
        bool two = false;
    };
    // The band's two edges crossing row vy, floored; false when either
    // crossing lies within its slack of a whole pixel or its edge is unsure.
    static __attribute__((always_inline)) bool BandFloors(const Band& band, __m128d vy, __m128d& f) {
        const __m128d one = _mm_set1_pd(1.0);
        // rounds to a whole number (|x| < 2^51, the default rounding)
        const __m128d magic = _mm_set1_pd(6755399441055744.0);
        const __m128d x = _mm_add_pd(band.x0, _mm_mul_pd(band.slope, _mm_sub_pd(vy, band.y0)));
        const __m128d r = _mm_sub_pd(_mm_add_pd(x, magic), magic);
        f = _mm_sub_pd(r, _mm_and_pd(_mm_cmpgt_pd(r, x), one));  // floor
        const __m128d frac = _mm_sub_pd(x, f);
        const __m128d ok = _mm_and_pd(
            _mm_and_pd(_mm_cmpgt_pd(frac, band.slack), _mm_cmpgt_pd(_mm_sub_pd(one, frac), band.slack)), band.sure);
        return _mm_movemask_pd(ok) == 3;
    }

    Band band_[3];
    double corner_[4] = {};
    double x_[4], xEnd_[4], y_[4], yEnd_[4];
    int width_;
    bool exactOnly_ = false;  // a corner not finite: every row by the division
};

}  // namespace vision
