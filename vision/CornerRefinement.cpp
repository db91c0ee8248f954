#include "vision/CornerRefinement.h"
#include "vision/GreyLine.h"
#include "vision/Median.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace vision {

namespace {

cv::Point2f At(const Lattice& l, int r, int c) { return l.points[size_t(10 * r + c)]; }

float Norm(cv::Point2f v) { return std::hypot(v.x, v.y); }


// One border line near one corner: where the two lines inward predict it,
// at the crossings one to four cells from the corner (the corner's own
// crossing is the extrapolated one, and the border itself may have followed
// print beside it).
struct Side {
    cv::Point2f predicted[5];  // [0] unused
    float cell = 0;
};

// Where a border line was measured: offsets (along the outward normal) of
// its inner edge at positions s along the estimate line, and thicknesses.
struct Fit {
    cv::Point2f origin, u, n;  // the line s -> origin + s * u + offset * n
    float a = 0, b = 0;        // inner edge offset = a + b * s
    float thickness = 0;
    bool ok = false;
};

// Least squares offset = a + b * s, dropping the worst point while it lies
// further than tol; false when fewer than minCount remain or they span less
// than minSpan.
bool RobustLine(std::vector<cv::Point2f> pts, float tol, size_t minCount, float minSpan, float& a, float& b) {
    while (pts.size() >= minCount) {
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const cv::Point2f& p : pts) {
            n += 1;
            sx += p.x;
            sy += p.y;
            sxx += double(p.x) * p.x;
            sxy += double(p.x) * p.y;
        }
        const double den = n * sxx - sx * sx;
        if (std::abs(den) < 1e-9) return false;
        b = float((n * sxy - sx * sy) / den);
        a = float((sy - b * sx) / n);
        size_t worst = pts.size();
        float worstRes = tol;
        for (size_t i = 0; i < pts.size(); ++i) {
            const float res = std::abs(pts[i].y - (a + b * pts[i].x));
            if (res > worstRes) {
                worstRes = res;
                worst = i;
            }
        }
        if (worst == pts.size()) {
            float lo = pts[0].x, hi = pts[0].x;
            for (const cv::Point2f& p : pts) {
                lo = std::min(lo, p.x);
                hi = std::max(hi, p.x);
            }
            return hi - lo >= minSpan;
        }
        pts.erase(pts.begin() + long(worst));
    }
    return false;
}

Fit MeasureSide(const GreyLineSampler& src, const Side& side, cv::Point2f origin, cv::Point2f u,
                cv::Point2f n) {
    Fit f;
    f.origin = origin;
    f.u = u;
    f.n = n;
    const float cell = side.cell;
    const float reach = 0.3f * cell, window = 0.12f * cell;
    const float step = std::clamp(cell / 40.0f, 0.5f, 1.0f);
    const int m = int(std::ceil(reach / step));
    std::vector<float> g(size_t(2 * m + 1));
    std::vector<cv::Point2f> inner;
    std::vector<float> thick;
    float crossings[4] = {0, 0, 0, 0};
    for (int k = 1; k < 4; ++k) crossings[k] = f.u.dot(side.predicted[k] - f.origin);
    for (int seg = 0; seg < 3; ++seg) {
        for (int t = 0; t < 3; ++t) {
            // away from the crossings, where the lines across would darken the whole profile
            const float s = crossings[seg] + (crossings[seg + 1] - crossings[seg]) * (0.3f + 0.2f * float(t));
            const cv::Point2f base = f.origin + f.u * s;
            // the picture's grey at each point; none off the picture
            if (!src.Along(base, f.n, step, -m, 2 * m + 1, g.data())) continue;
            // the line's darkest point near the estimate, the paper inside it
            const int w = std::max(1, int(std::lround(window / step)));
            int lo = m;
            for (int i = m - w; i <= m + w; ++i)
                if (g[size_t(i)] < g[size_t(lo)]) lo = i;
            float paper = 0;
            for (int i = 0; i <= m - w; ++i) paper = std::max(paper, g[size_t(i)]);
            const float ink = g[size_t(lo)];
            if (paper - ink < std::max(12.0f, 0.2f * paper)) continue;
            const float thr = 0.5f * (paper + ink);
            int i = lo;
            while (i > 0 && g[size_t(i)] < thr) --i;
            if (g[size_t(i)] < thr) continue;
            // the half-way crossing between samples i and i + 1
            const float innerEdge = (float(i - m) + (g[size_t(i)] - thr) / (g[size_t(i)] - g[size_t(i + 1)])) * step;
            int o = lo;
            while (o < 2 * m && g[size_t(o)] < thr) ++o;
            if (g[size_t(o)] >= thr) {
                const float outerEdge = (float(o - 1 - m) + (thr - g[size_t(o - 1)]) / (g[size_t(o)] - g[size_t(o - 1)])) * step;
                thick.push_back(outerEdge - innerEdge);
            }
            inner.emplace_back(s, innerEdge);
        }
    }
    // a line is a few pixels thick; a run of print beyond it is not its thickness
    std::vector<float> lineThick;
    for (float t : thick)
        if (t > 0 && t < 0.2f * cell) lineThick.push_back(t);
    // under a bar of print its outer edge does not show: thickness 0, unknown
    if (lineThick.size() >= 3) f.thickness = Median(lineThick);
    f.ok = RobustLine(inner, std::max(0.75f, 0.02f * cell), 5, cell, f.a, f.b);
    return f;
}

// The point of `f` at an offset from its inner edge, as a line p + t * v.
void LineOf(const Fit& f, float offset, cv::Point2f& p, cv::Point2f& v) {
    p = f.origin + f.n * (f.a + offset);
    v = f.u + f.n * f.b;
}

std::optional<cv::Point2f> Meet(cv::Point2f p, cv::Point2f v, cv::Point2f q, cv::Point2f w) {
    const float den = v.x * w.y - v.y * w.x;
    if (std::abs(den) < 1e-3f * Norm(v) * Norm(w)) return std::nullopt;
    const cv::Point2f d = q - p;
    const float t = (d.x * w.y - d.y * w.x) / den;
    return p + v * t;
}


// The estimate line of a side: through its predicted points, direction u
// away from the corner, n outward (away from the lines inward).
bool Estimate(const Side& side, cv::Point2f inward1, cv::Point2f& mid, cv::Point2f& u, cv::Point2f& n) {
    const cv::Point2f d = side.predicted[4] - side.predicted[1];
    const float len = Norm(d);
    if (!(len > 0) || !(side.cell >= 4)) return false;
    u = d / len;
    n = cv::Point2f(-u.y, u.x);
    mid = cv::Point2f(0, 0);
    for (int k = 1; k < 5; ++k) mid += side.predicted[k] * 0.25f;
    if (n.dot(mid - inward1) < 0) n = -n;
    return true;
}

}  // namespace

void RefineCorners(const PictureSource& src, Lattice& l) {
    // each corner: its row and column, and the steps along and into the grid
    struct CornerAt {
        int r, c, dr, dc;
    };
    constexpr CornerAt kCorners[4] = {{0, 0, 1, 1}, {0, 9, 1, -1}, {9, 9, -1, -1}, {9, 0, -1, 1}};
    Lattice out = l;
    const GreyLineSampler grey(src);
    for (int i = 0; i < 4; ++i) {
        const CornerAt& k = kCorners[i];
        const cv::Point2f corner = At(l, k.r, k.c);
        out.outer[size_t(i)] = corner;
        if (src.Empty()) continue;
        // the border one line spacing beyond the first line inward
        Side row, col;
        for (int t = 1; t < 5; ++t) {
            const cv::Point2f r1 = At(l, k.r + k.dr, k.c + t * k.dc), r2 = At(l, k.r + 2 * k.dr, k.c + t * k.dc);
            const cv::Point2f c1 = At(l, k.r + t * k.dr, k.c + k.dc), c2 = At(l, k.r + t * k.dr, k.c + 2 * k.dc);
            row.predicted[t] = 2 * r1 - r2;
            col.predicted[t] = 2 * c1 - c2;
            row.cell += Norm(r1 - r2) / 4;
            col.cell += Norm(c1 - c2) / 4;
        }
        cv::Point2f rm, ru, rn, cm, cu, cn;
        if (!Estimate(row, At(l, k.r + k.dr, k.c + 2 * k.dc), rm, ru, rn) ||
            !Estimate(col, At(l, k.r + 2 * k.dr, k.c + k.dc), cm, cu, cn))
            continue;
        // both measured from where their estimates meet
        const std::optional<cv::Point2f> origin = Meet(rm, ru, cm, cu);
        if (!origin) continue;
        const Fit a = MeasureSide(grey, row, *origin, ru, rn), b = MeasureSide(grey, col, *origin, cu, cn);
        if (!a.ok || !b.ok || (a.thickness <= 0 && b.thickness <= 0)) continue;
        // a border hidden on its outer side is as thick as the one across the corner
        const float ta = a.thickness > 0 ? a.thickness : b.thickness;
        const float tb = b.thickness > 0 ? b.thickness : a.thickness;
        cv::Point2f p, v, q, w;
        LineOf(a, 0.5f * ta, p, v);
        LineOf(b, 0.5f * tb, q, w);
        const std::optional<cv::Point2f> centre = Meet(p, v, q, w);
        LineOf(a, ta, p, v);
        LineOf(b, tb, q, w);
        const std::optional<cv::Point2f> edge = Meet(p, v, q, w);
        if (!centre || !edge) continue;
        // the crossings next to the corner hold it within half a cell
        const float cell = 0.5f * (row.cell + col.cell);
        if (!(Norm(*centre - corner) <= 0.5f * cell) || !(Norm(*edge - *centre) <= 0.25f * cell)) continue;
        // a crossing as close as the lattice puts any stays: the cells are
        // read as the lattice cuts them; one pulled off by print is replaced
        cv::Point2f& crossing = out.points[size_t(10 * k.r + k.c)];
        if (Norm(*centre - corner) > std::max(2.0f, 0.08f * cell)) crossing = *centre;
        out.outer[size_t(i)] = *edge;
    }
    out.outerKnown = true;
    l = out;
}

}  // namespace vision
