#include "vision/LatticeFit.h"
#include "vision/MeanDarkness.h"
#include "vision/Median.h"
#include "vision/RoundToInt.h"
#include "vision/GreyWarp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <emmintrin.h>

#include <opencv2/imgproc.hpp>

namespace vision {

namespace {

// cells are rectified at about their size in the level they come from, so a
// thin line stays a line, up to this many pixels
constexpr int kMaxCell = 24;
// the reduced level serves while its cells are at least this many pixels
constexpr double kReducedCell = 16.0;
// a line piece stands this share of its darkness above its shoulders
constexpr float kContrast = 0.5f;

struct Peak {
    float pos = 0;
    float strength = 0;
    float mass = 0;
    bool line = false;
};

// The darkness of one kind of line, as the grid lies: for horizontal lines
// a row of `dark` per position across them, for vertical lines a column.
struct DarknessPlane {
    const cv::Mat* dark = nullptr;
    bool columns = false;
    RowMeanDarknessRows* rows = nullptr;  // the rows of `dark` made as they are read; null: all made

    int Across() const { return columns ? dark->cols : dark->rows; }
    int Along() const { return columns ? dark->rows : dark->cols; }

    // sums[k]: the darkness at across position lo + k, summed over the along
    // positions [a0, a1) and [b0, b1)
    void Sums(int lo, int len, int a0, int a1, int b0, int b1, int* sums) const {
        if (columns) return ColumnSums(lo, len, a0, a1, b0, b1, sums);
        const int cols = dark->cols;
        if (a1 - a0 <= 8 && b1 - b0 <= 8 && a0 + 8 <= cols && b0 + 8 <= cols) {
            // a piece's ends are a few pixels each: two rows' first ends in
            // one register and their second in another, summed by two SADs
            auto mask = [](int n) { return n >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1; };
            const uint64_t ma = mask(a1 - a0), mb = mask(b1 - b0);
            const __m128i maskA = _mm_set1_epi64x(int64_t(ma)), maskB = _mm_set1_epi64x(int64_t(mb));
            const __m128i zero = _mm_setzero_si128();
            const size_t step = dark->step[0];
            const uint8_t* d = dark->ptr<uint8_t>(lo);
            auto eight = [](const uint8_t* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); };
            int k = 0;
            for (; k + 2 <= len; k += 2, d += 2 * step) {
                const __m128i ends = _mm_unpacklo_epi64(eight(d + a0), eight(d + step + a0));
                const __m128i others = _mm_unpacklo_epi64(eight(d + b0), eight(d + step + b0));
                const __m128i both = _mm_add_epi32(_mm_sad_epu8(_mm_and_si128(ends, maskA), zero),
                                                   _mm_sad_epu8(_mm_and_si128(others, maskB), zero));
                sums[k] = _mm_cvtsi128_si32(both);
                sums[k + 1] = _mm_cvtsi128_si32(_mm_unpackhi_epi64(both, both));
            }
            if (k < len) {
                const __m128i both = _mm_add_epi32(_mm_sad_epu8(_mm_and_si128(eight(d + a0), maskA), zero),
                                                   _mm_sad_epu8(_mm_and_si128(eight(d + b0), maskB), zero));
                sums[k] = _mm_cvtsi128_si32(both);
            }
            return;
        }
        for (int k = 0; k < len; ++k) {
            const uint8_t* d = dark->ptr<uint8_t>(lo + k);
            int s = 0;
            for (int x = a0; x < a1; ++x) s += d[x];
            int t = 0;
            for (int x = b0; x < b1; ++x) t += d[x];
            sums[k] = s + t;
        }
    }

    void ColumnSums(int lo, int len, int a0, int a1, int b0, int b1, int* sums) const {
        if (rows) {
            rows->Need(a0, a1);
            rows->Need(b0, b1);
        }
        if (len >= 16 && (a1 - a0) + (b1 - b0) <= 257) {
            // sixteen positions at a time in 16-bit lanes (257 bytes fit); the
            // last group overlaps the one before it and writes the same sums
            const __m128i zero = _mm_setzero_si128();
            for (int at = 0; at < len; at += 16) {
                const int o = std::min(at, len - 16);
                __m128i low = zero, high = zero;
                auto add = [&](int y0, int y1) {
                    for (int y = y0; y < y1; ++y) {
                        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dark->ptr<uint8_t>(y) + lo + o));
                        low = _mm_add_epi16(low, _mm_unpacklo_epi8(v, zero));
                        high = _mm_add_epi16(high, _mm_unpackhi_epi8(v, zero));
                    }
                };
                add(a0, a1);
                add(b0, b1);
                __m128i* out = reinterpret_cast<__m128i*>(sums + o);
                _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
                _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
                _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
                _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
            }
            return;
        }
        std::fill(sums, sums + len, 0);
        auto add = [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const uint8_t* d = dark->ptr<uint8_t>(y) + lo;
                for (int k = 0; k < len; ++k) sums[k] += d[k];
            }
        };
        add(a0, a1);
        add(b0, b1);
    }
};

// A piece's sums from its first look, for its second: where the second
// sums the same positions over a range within the first's (a piece's ends
// moved by less than half a pixel, its search narrowed round the line),
// they are taken from there.
struct KeptSums {
    static constexpr int kRoom = 64;
    int lo = 0, len = 0, a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    int sums[kRoom + 12];  // len of them, then the zeros after them
};

enum class Keep { kNo, kMake, kUse };

// What a profile's shape takes from the grid's cell, made once per grid.
struct PeakShape {
    int inset, reachIn;  // a piece's ends: from inset to reachIn past each crossing line
    float halfCell;
    float near, far;     // the shoulders, either side of the peak
    int half;            // the mass, either side of the peak

    explicit PeakShape(int cell)
        : inset(std::max(1, int(RoundToInt(0.06f * float(cell))))),
          reachIn(std::max(inset + 2, int(RoundToInt(0.25f * float(cell))))),
          halfCell(0.5f * float(cell)),
          near(0.25f * float(cell)),
          far(0.45f * float(cell)),
          half(std::max(1, int(RoundToInt(0.2f * float(cell))))) {}
};

// The first of the largest of q[0, n), n >= 1 (none negative or NaN: the
// first equal to their maximum is the one a scan keeping the first
// largest finds).
inline int FirstLargest(const float* q, int n) {
    __m128 m = _mm_set1_ps(q[0]);
    int i = 0;
    for (; i + 4 <= n; i += 4) m = _mm_max_ps(m, _mm_loadu_ps(q + i));
    m = _mm_max_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_max_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
    float largest = _mm_cvtss_f32(m);
    for (; i < n; ++i) largest = std::max(largest, q[i]);
    int k = 0;
    while (q[k] != largest) ++k;
    return k;
}

// The darkness profile across a line piece, which spans along positions
// [from, to) between the lines that cross it. Only the positions near its
// two ends are summed: digits sit in the middle of a cell and would outweigh
// a faint line there, and the crossing lines themselves hide it.
// `minStrength`: a peak weaker than this is not measured further (its
// shoulders and mass left out, never a line), for a caller that would not
// take it.
Peak ProfilePeak(const DarknessPlane& dark, float expected, float fromAt, float toAt, const PeakShape& shape,
                 float radius, KeptSums* kept = nullptr, Keep keep = Keep::kNo, float minStrength = 0) {
    Peak peak;
    const int n = dark.Across(), cols = dark.Along();
    const int from = int(RoundToInt(std::clamp(fromAt, -1.0f, float(cols))));
    const int to = int(RoundToInt(std::clamp(toAt, float(from), float(cols + 1))));
    const int inset = shape.inset, reachIn = shape.reachIn;
    const int a0 = std::clamp(from + inset, 0, cols), a1 = std::clamp(from + reachIn, a0, cols);
    const int b1 = std::clamp(to - inset, 0, cols), b0 = std::clamp(to - reachIn, 0, b1);
    if (a1 <= a0 || b1 <= b0 || n < 3) return peak;
    const float reach = radius + shape.halfCell;
    const int lo = std::max(0, int(std::floor(expected - reach)));
    const int hi = std::min(n - 1, int(std::ceil(expected + reach)));
    if (hi - lo < 2) return peak;
    const int len = hi - lo + 1;
    if (len > 256) return peak;
    // where the peak is searched, inside the profile's ends
    const int s0 = std::max(lo + 1, int(std::ceil(expected - radius)));
    const int s1 = std::min(hi - 1, int(std::floor(expected + radius)));
    if (s1 < s0) return peak;

    // room past len for the groups of four below
    float p[256 + 8];
    float q[256 + 8];
    const float inv = 1.0f / float(a1 - a0 + b1 - b0);
    alignas(16) int sums[256 + 16];
    const int* summed = sums;  // len sums, then zeros past the last group of four read
    if (keep == Keep::kUse && kept->len > 0 && a0 == kept->a0 && a1 == kept->a1 && b0 == kept->b0 &&
        b1 == kept->b1 && lo >= kept->lo && lo + len <= kept->lo + kept->len) {
        summed = kept->sums + (lo - kept->lo);
    } else {
        // made straight into the piece's keeping when it keeps them
        int* made = sums;
        if (keep == Keep::kMake && len <= KeptSums::kRoom) {
            kept->lo = lo, kept->len = len, kept->a0 = a0, kept->a1 = a1, kept->b0 = b0, kept->b1 = b1;
            made = kept->sums;
        }
        dark.Sums(lo, len, a0, a1, b0, b1, made);
        std::fill(made + len, made + len + 12, 0);
        summed = made;
    }
    const __m128 vinv = _mm_set1_ps(inv);
    for (int k = 0; k < len + 3; k += 4)  // the extra lanes unused
        _mm_storeu_ps(p + k, _mm_mul_ps(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(summed + k))), vinv));
    // the smoothed profile, only where the search and its neighbours read it
    const int q0 = s0 - lo - 1, q1 = s1 - lo + 1;  // within [0, len - 1]
    const __m128 quarter = _mm_set1_ps(0.25f);
    for (int i = std::max(q0, 1); i <= q1; i += 4) {  // may run past q1, within the arrays
        const __m128 before = _mm_loadu_ps(p + i - 1), at = _mm_loadu_ps(p + i), after = _mm_loadu_ps(p + i + 1);
        _mm_storeu_ps(q + i, _mm_mul_ps(quarter, _mm_add_ps(_mm_add_ps(before, _mm_add_ps(at, at)), after)));
    }
    q[0] = p[0];
    q[len - 1] = p[len - 1];
    const int best = s0 + FirstLargest(q + (s0 - lo), s1 - s0 + 1);
    const float a = q[best - lo - 1], b = q[best - lo], c = q[best - lo + 1];
    const float den = a - 2 * b + c;
    const float delta = den < 0 ? std::clamp(0.5f * (a - c) / den, -0.5f, 0.5f) : 0.0f;
    peak.pos = float(best) + delta;
    peak.strength = b;
    if (b < minStrength) return peak;

    // shoulders: the paper a quarter to nearly half a cell either side
    auto mean = [&](float from, float to) {
        const int y0 = std::max(lo, int(RoundToInt(from)));
        const int y1 = std::min(hi, int(RoundToInt(to)));
        if (y1 < y0) return 0.0f;
        float s = 0;
        for (int y = y0; y <= y1; ++y) s += p[y - lo];
        return s / float(y1 - y0 + 1);
    };
    const float near = shape.near, far = shape.far;
    const float base = std::max(mean(float(best) - far, float(best) - near),
                                mean(float(best) + near, float(best) + far));
    peak.line = b - base >= kContrast * b && b > 0;
    const int half = shape.half;
    for (int y = std::max(lo, best - half); y <= std::min(hi, best + half); ++y)
        peak.mass += std::max(0.0f, p[y - lo] - base);
    return peak;
}

bool Finite(const Quad& q) {
    for (const cv::Point2f& p : q)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > 1e6f || std::abs(p.y) > 1e6f)
            return false;
    return true;
}

double SignedArea(const Quad& q) {
    double a = 0;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f& p = q[i];
        const cv::Point2f& n = q[(i + 1) % 4];
        a += double(p.x) * n.y - double(n.x) * p.y;
    }
    return 0.5 * a;
}

// Piecewise-linear line through the nine segment centres.
float Along(const float (&pos)[9], int cell, int margin, float t) {
    const float u = (t - float(margin)) / float(cell) - 0.5f;  // segment-centre units
    const int j = std::clamp(int(std::floor(u)), 0, 7);
    const float f = u - float(j);
    return pos[j] + f * (pos[j + 1] - pos[j]);
}

}  // namespace

Quad OrderQuad(const Quad& q) {
    cv::Point2f c(0, 0);
    for (const cv::Point2f& p : q) c += p * 0.25f;
    Quad s = q;
    std::sort(s.begin(), s.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
        return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(b.y - c.y, b.x - c.x);
    });
    // ascending angle with y down is clockwise on screen
    int start = 0;
    float bestDir = -2;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f d = s[(i + 1) % 4] - s[i];
        const float len = std::hypot(d.x, d.y);
        const float dir = len > 0 ? d.x / len : -2;
        if (dir > bestDir) {
            bestDir = dir;
            start = i;
        }
    }
    Quad out;
    for (int i = 0; i < 4; ++i) out[i] = s[(start + i) % 4];
    return out;
}

bool ReducedLevelServes(double cellSide, int factor) { return factor >= 1 && cellSide / factor >= kReducedCell; }

bool RectifyQuad(const PictureSource& src, const ReducedGrey* reduced, const Quad& quad,
                 RectifiedGrid& out) {
    if (src.Empty() || !Finite(quad) || SignedArea(quad) < 16) return false;
    double side = 0;
    for (int i = 0; i < 4; ++i) side += cv::norm(quad[(i + 1) % 4] - quad[i]);
    const double cellFull = side / 36.0;
    // a cell line is a few hundredths of a cell across: below about 20
    // pixels a cell, the reduced level blurs it into the paper
    const bool fromReduced = reduced != nullptr && !reduced->grey.empty() && ReducedLevelServes(cellFull, reduced->factor);
    // otherwise the quad's own neighbourhood, large cells' blocks of 2 x 2
    // pixels averaged so no thin line falls between the samples (with every
    // row of each block: a reduction that skips rows loses such lines)
    const int k = fromReduced ? reduced->factor : std::clamp(int(cellFull / 20.0), 1, 2);
    const double levelCell = cellFull / k;
    const int c = std::clamp(int(std::lround(levelCell)), 12, kMaxCell);
    out.cell = c;
    out.margin = c;
    out.size = 11 * c;
    const float m = float(c), e = float(10 * c);
    const cv::Point2f dst[4] = {{m, m}, {e, m}, {e, e}, {m, e}};
    const cv::Point2f pic[4] = {quad[0], quad[1], quad[2], quad[3]};
    out.toPicture = cv::Matx33d(cv::getPerspectiveTransform(dst, pic));
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(out.toPicture.val[i])) return false;
    const double o = 0.5 * (k - 1);
    const cv::Size size(out.size, out.size);
    out.reduced = fromReduced;
    if (fromReduced) {
        const cv::Matx33d levelOfPicture(1.0 / k, 0, -o / k, 0, 1.0 / k, -o / k, 0, 0, 1);
        WarpGreyPerspective(reduced->grey, out.grey, levelOfPicture * out.toPicture, size);
        return true;
    }
    if (k == 1) {
        cv::Mat colour;
        cv::warpPerspective(src.pixels, colour, src.PictureToBuffer() * out.toPicture, size,
                            cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        cv::cvtColor(colour, out.grey, colour.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
        return true;
    }
    // the picture rectangle the rectified square (with its margin) covers,
    // each k x k block of it averaged: no thin line falls between the samples
    std::vector<cv::Point2f> square = {{0, 0}, {float(out.size), 0}, {float(out.size), float(out.size)},
                                       {0, float(out.size)}},
                             seen;
    cv::perspectiveTransform(square, seen, out.toPicture);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const cv::Point2f& p : seen) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    const int left = int(std::clamp(std::floor(x0) - 1.0f, 0.0f, float(src.Width())));
    const int top = int(std::clamp(std::floor(y0) - 1.0f, 0.0f, float(src.Height())));
    const int w = (int(std::clamp(std::ceil(x1) + 2.0f, float(left), float(src.Width()))) - left) / k * k;
    const int h = (int(std::clamp(std::ceil(y1) + 2.0f, float(top), float(src.Height()))) - top) / k * k;
    if (w < k || h < k) return false;
    PictureSource part;
    part.bottomUp = src.bottomUp;
    part.pixels = src.pixels(cv::Rect(left, src.bottomUp ? src.Height() - top - h : top, w, h));
    ReducedGrey level;
    ReduceToGrey(part, k, level);
    if (level.grey.empty()) return false;
    // level pixel (u, v) has its centre at picture (left + k u + o, top + k v + o)
    const cv::Matx33d levelOfPicture(1.0 / k, 0, -(left + o) / k, 0, 1.0 / k, -(top + o) / k, 0, 0, 1);
    WarpGreyPerspective(level.grey, out.grey, levelOfPicture * out.toPicture, size);
    return true;
}

Lattice RefineLattice(const PictureSource& src, const Lattice& lattice) {
    RectifiedGrid grid;
    LineEvidence ev;
    const Quad outline = {lattice.points[0], lattice.points[9], lattice.points[99], lattice.points[90]};
    if (!RectifyQuad(src, nullptr, outline, grid)) return lattice;
    // near where it was found: the border's own line, not print beside it
    AnalyseLines(grid, &lattice, ev, 0.15f);
    return LatticeFromEvidence(grid, ev);
}

Lattice FitFoundLattice(const PictureSource& src, const RectifiedGrid& grid, const LineEvidence& ev) {
    const Lattice found = LatticeFromEvidence(grid, ev);
    // a flat page seen at full detail, nearly every line piece found, needs no second look
    float offLine = 0;
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 9; ++j)
                if (ev.present[o][i][j]) offLine = std::max(offLine, std::abs(ev.pos[o][i][j] - ev.expected[o][i][j]));
    if (ev.presentCount >= 160 && offLine <= 0.1f * float(grid.cell)) return found;
    return RefineLattice(src, found);
}

void AnalyseLines(const RectifiedGrid& grid, const Lattice* prior, LineEvidence& ev, float reach,
                  LineDarkness darkness) {
    ev = LineEvidence{};
    const int c = grid.cell, m = grid.margin;
    // darkness across each kind of line: how much darker a pixel is than the
    // column (for horizontal lines) or row around it, so the lines crossing a
    // piece add nothing to its profile
    cv::Mat mean, dark[2];
    std::optional<RowMeanDarknessRows> rows;
    if (darkness == LineDarkness::kAgainstMean) {
        DarknessBelowColumnMean(grid.grey, c, dark[0]);
        rows.emplace(grid.grey, c, dark[1]);
    } else {
        // wider than a box line blurred, narrower than a shadow's band
        const int k = std::max(5, int(std::lround(0.35f * float(c))) | 1);
        cv::morphologyEx(grid.grey, mean, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {1, k}),
                         cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        cv::subtract(mean, grid.grey, dark[0]);
        cv::morphologyEx(grid.grey, mean, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {k, 1}),
                         cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        cv::subtract(mean, grid.grey, dark[1]);
    }
    const PeakShape shape(c);
    const DarknessPlane plane[2] = {{&dark[0], false, nullptr}, {&dark[1], true, rows ? &*rows : nullptr}};

    // expected positions: the regular grid, or the prior seen through this rectification
    float rx[100], ry[100];
    bool usePrior = prior != nullptr;
    if (usePrior) {
        std::vector<cv::Point2f> pic(prior->points.begin(), prior->points.end()), rect;
        cv::perspectiveTransform(pic, rect, cv::Matx33d(grid.toPicture.inv()));
        for (int i = 0; i < 100; ++i) {
            rx[i] = rect[i].x;
            ry[i] = rect[i].y;
            if (!std::isfinite(rx[i]) || !std::isfinite(ry[i])) usePrior = false;
        }
    }
    const float radius = std::max(2.0f, reach * float(c));
    const float closeRadius = std::max(1.5f, 0.15f * float(c));
    std::vector<float> strengths;
    strengths.reserve(180);
    // where the crossing lines meet each piece's two ends
    float span[2][10][9][2];
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 9; ++j) {
                float expected = float(m + i * c);
                span[o][i][j][0] = float(m + j * c);
                span[o][i][j][1] = float(m + (j + 1) * c);
                if (usePrior) {
                    expected = o == 0 ? 0.5f * (ry[10 * i + j] + ry[10 * i + j + 1])
                                      : 0.5f * (rx[10 * j + i] + rx[10 * (j + 1) + i]);
                    span[o][i][j][0] = o == 0 ? rx[10 * i + j] : ry[10 * j + i];
                    span[o][i][j][1] = o == 0 ? rx[10 * i + j + 1] : ry[10 * (j + 1) + i];
                }
                ev.expected[o][i][j] = expected;
            }
    // stage 1: each piece's strongest peak near the prior
    const std::unique_ptr<KeptSums[]> keptSums(new KeptSums[180]);  // each piece's sums unset till made
    auto kept = [&](int o, int i, int j) { return &keptSums[size_t(90 * o + 9 * i + j)]; };
    float offset[2][10][9];
    bool seen[2][10][9];
    float shift[2][10];  // each line's move from the prior, as most of its pieces saw it
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i) {
            float moves[9];
            int nMoves = 0;
            for (int j = 0; j < 9; ++j) {
                const Peak pk = ProfilePeak(plane[o], ev.expected[o][i][j], span[o][i][j][0], span[o][i][j][1], shape, radius,
                                            kept(o, i, j), Keep::kMake);
                seen[o][i][j] = pk.line;
                offset[o][i][j] = pk.pos - ev.expected[o][i][j];
                if (pk.line) moves[nMoves++] = offset[o][i][j];
            }
            shift[o][i] = nMoves >= 3 ? MedianOfFew(moves, nMoves) : 0.0f;
        }
    // stage 2: each piece again, its ends where the crossing lines moved to,
    // close to where its neighbours put the line, so a digit's stroke beside
    // a faint line cannot draw it away
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 9; ++j) {
                float near[5];
                int nNear = 0;
                for (int t = std::max(0, j - 2); t <= std::min(8, j + 2); ++t)
                    if (seen[o][i][t]) near[nNear++] = offset[o][i][t];
                const float centre = nNear >= 2 ? MedianOfFew(near, nNear) : 0.0f;
                const float expected = ev.expected[o][i][j] + centre;
                const float from = span[o][i][j][0] + shift[1 - o][j];
                const float to = span[o][i][j][1] + shift[1 - o][j + 1];
                const Peak pk = ProfilePeak(plane[o], expected, from, to, shape, nNear >= 2 ? closeRadius : radius,
                                            kept(o, i, j), Keep::kUse);
                ev.pos[o][i][j] = pk.line ? pk.pos : expected;
                ev.strength[o][i][j] = pk.strength;
                ev.mass[o][i][j] = pk.mass;
                ev.present[o][i][j] = pk.line;
            }
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 9; ++j) ev.seen[o][i][j] = ev.present[o][i][j];
    // the lines' offsets from the prior form a smooth field over the grid (a
    // bend curves it gently): pieces off a quadratic surface through the
    // others are digits' strokes, even a row of them along one line
    const float tol = std::max(1.5f, 0.08f * float(c));
    for (int o = 0; o < 2; ++o) {
        std::vector<int> idx;
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 9; ++j)
                if (ev.present[o][i][j]) idx.push_back(10 * i + j);
        auto basis = [](int i, int j, double* b) {
            const double s = (i - 4.5) / 4.5, t = (j - 4) / 4.0;
            const double ps[3] = {1, s, s * s}, pt[3] = {1, t, t * t};
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) b[3 * p + q] = ps[p] * pt[q];
        };
        while (idx.size() >= 20) {
            cv::Mat a(int(idx.size()), 9, CV_64F), b(int(idx.size()), 1, CV_64F), coef;
            for (size_t r = 0; r < idx.size(); ++r) {
                const int i = idx[r] / 10, j = idx[r] % 10;
                basis(i, j, a.ptr<double>(int(r)));
                b.at<double>(int(r), 0) = ev.pos[o][i][j] - ev.expected[o][i][j];
            }
            if (!cv::solve(a, b, coef, cv::DECOMP_CHOLESKY | cv::DECOMP_NORMAL)) break;
            size_t worst = idx.size();
            double worstRes = tol;
            for (size_t r = 0; r < idx.size(); ++r) {
                const int i = idx[r] / 10, j = idx[r] % 10;
                double bs[9], f = 0;
                basis(i, j, bs);
                for (int k = 0; k < 9; ++k) f += bs[k] * coef.at<double>(k, 0);
                const double res = std::abs(b.at<double>(int(r), 0) - f);
                if (res > worstRes) {
                    worstRes = res;
                    worst = r;
                }
            }
            if (worst == idx.size()) break;
            const int i = idx[worst] / 10, j = idx[worst] % 10;
            ev.present[o][i][j] = false;
            ev.pos[o][i][j] = ev.expected[o][i][j];
            idx.erase(idx.begin() + long(worst));
        }
    }
    strengths.clear();
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 9; ++j)
                if (ev.present[o][i][j]) strengths.push_back(ev.strength[o][i][j]);
    ev.medianStrength = Median(strengths);
    // cell lines are often much fainter than box lines: each kind has its own floor
    std::vector<float> thinStrengths;
    for (int o = 0; o < 2; ++o)
        for (int i = 1; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                if (i % 3 != 0 && ev.present[o][i][j]) thinStrengths.push_back(ev.strength[o][i][j]);
    ev.thinStrength = Median(thinStrengths);
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 9; ++j) {
                const float floor = std::max(4.0f, 0.35f * (i % 3 == 0 ? ev.medianStrength : ev.thinStrength));
                if (ev.present[o][i][j] && ev.strength[o][i][j] < floor) {
                    ev.present[o][i][j] = false;
                    ev.pos[o][i][j] = ev.expected[o][i][j];
                }
                // against the paper beside it, the paper's own grain stands out
                // as a faint line; only a line's darkness counts as one
                if (darkness == LineDarkness::kAgainstPaperBeside && ev.strength[o][i][j] < floor)
                    ev.seen[o][i][j] = false;
                ev.presentCount += ev.present[o][i][j];
            }

    // lines halfway between lines: graph paper, finer grids, 6 x 6 puzzles
    const float midRadius = std::max(1.5f, 0.2f * float(c));
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j) {
                const float expected = 0.5f * (ev.pos[o][i][j] + ev.pos[o][i + 1][j]);
                // a followed page has moved from where its crossing lines were
                auto moved = [&](int l) { return usePrior ? shift[1 - o][l] : 0.0f; };
                const float from = 0.5f * (span[o][i][j][0] + span[o][i + 1][j][0]) + moved(j);
                const float to = 0.5f * (span[o][i][j][1] + span[o][i + 1][j][1]) + moved(j + 1);
                const float least = std::max(4.0f, 0.5f * ev.thinStrength);
                const Peak pk = ProfilePeak(plane[o], expected, from, to, shape, midRadius, nullptr, Keep::kNo, least);
                if (pk.line && pk.strength >= least) ++ev.midPresent;
            }

    // box lines against thin lines, by their ink across
    std::vector<float> thick, thin;
    for (int o = 0; o < 2; ++o)
        for (int i = 1; i < 9; ++i) {
            std::vector<float> ms;
            for (int j = 0; j < 9; ++j)
                if (ev.present[o][i][j]) ms.push_back(ev.mass[o][i][j]);
            if (ms.empty()) continue;
            (i % 3 == 0 ? thick : thin).push_back(Median(ms));
        }
    const float thinMass = Median(thin);
    ev.boxLineRatio = thinMass > 0 && !thick.empty() ? Median(thick) / thinMass : 0;
}

float LinesMovedFromPrior(const LineEvidence& ev, int cell) {
    float move[2] = {0, 0};
    for (int o = 0; o < 2; ++o) {
        std::vector<float> d;
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 9; ++j)
                if (ev.present[o][i][j]) d.push_back(ev.pos[o][i][j] - ev.expected[o][i][j]);
        if (d.size() < 9) return 0;
        move[o] = Median(d);
    }
    return cell > 0 ? std::hypot(move[0], move[1]) / float(cell) : 0;
}

Lattice LatticeFromEvidence(const RectifiedGrid& grid, const LineEvidence& ev) {
    const int c = grid.cell, m = grid.margin;
    float line[2][10][9];
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i) {
            int known[9], n = 0;
            for (int j = 0; j < 9; ++j)
                if (ev.present[o][i][j]) known[n++] = j;
            for (int j = 0; j < 9; ++j) {
                float v = ev.expected[o][i][j];
                if (n >= 2 && !ev.present[o][i][j]) {
                    // between the nearest pieces seen, or on from the end one,
                    // bent as the neighbouring lines bend there (a curved
                    // page bends them alike)
                    int a = -1, b = -1;
                    for (int t = 0; t < n; ++t) {
                        if (known[t] < j) a = known[t];
                        if (known[t] > j && b < 0) b = known[t];
                    }
                    const float w = a >= 0 && b >= 0 ? float(j - a) / float(b - a) : 0.0f;
                    auto from = [&](int l) {  // the line's course to piece j, from its pieces seen
                        const float (&p)[9] = ev.pos[o][l];
                        return a >= 0 && b >= 0 ? p[a] + (p[b] - p[a]) * w : p[a >= 0 ? a : b];
                    };
                    float bend = 0;
                    int lines = 0;
                    for (int l : {i - 1, i + 1}) {
                        if (l < 0 || l > 9 || !ev.present[o][l][j] || (a >= 0 && !ev.present[o][l][a]) ||
                            (b >= 0 && !ev.present[o][l][b]))
                            continue;
                        bend += ev.pos[o][l][j] - from(l);
                        ++lines;
                    }
                    if (lines > 0) {
                        v = from(i) + bend / float(lines);
                    } else if (a >= 0 && b >= 0) {
                        v = from(i);
                    } else {
                        const int e = a >= 0 ? a : b;
                        v = ev.pos[o][i][e] + ev.expected[o][i][j] - ev.expected[o][i][e];
                    }
                } else if (ev.present[o][i][j]) {
                    v = ev.pos[o][i][j];
                }
                line[o][i][j] = v;
            }
        }
    std::vector<cv::Point2f> rect(100), pic;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            float x = float(m + j * c);
            float y = Along(line[0][i], c, m, x);
            x = Along(line[1][j], c, m, y);
            y = Along(line[0][i], c, m, x);
            rect[10 * i + j] = {x, y};
        }
    cv::perspectiveTransform(rect, pic, grid.toPicture);
    Lattice l;
    for (int i = 0; i < 100; ++i) l.points[i] = pic[i];
    return l;
}

}  // namespace vision
