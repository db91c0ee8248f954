#include "vision/SolutionPainter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <emmintrin.h>

#include "vision/CellQuad.h"
#include "vision/DigitAtlas.h"
#include "vision/PaintRow.h"
#include "vision/QuadRowStretch.h"

namespace vision {
namespace {

// Cells whose side is shorter than this hold no legible digit.
constexpr double kMinCellSide = 6.0;

struct Layout {
    int bytesPerPixel = 0;
    size_t rowBytes = 0;
};

// The frame's layout, or bytesPerPixel 0 when painting must not touch it.
Layout Check(const FrameView& f) {
    Layout l;
    if (!f.data || f.width <= 0 || f.height <= 0 || (f.bitsPerPixel != 24 && f.bitsPerPixel != 32)) return l;
    const int bpp = f.bitsPerPixel / 8;
    const size_t packed = static_cast<size_t>(f.width) * static_cast<size_t>(bpp);
    const size_t rowBytes = f.rowBytes ? f.rowBytes : packed;
    if (rowBytes < packed) return l;
    if (f.byteCount < rowBytes * static_cast<size_t>(f.height - 1) + packed) return l;
    l.bytesPerPixel = bpp;
    l.rowBytes = rowBytes;
    return l;
}

// The projective map of the unit square onto the quad (0,0) -> tl, (1,0) ->
// tr, (1,1) -> br, (0,1) -> bl, and its inverse; rows of 3 x 3, last = 1.
struct Homography {
    double m[9];
};

bool SquareToQuad(const CellQuad& q, Homography& h) {
    const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y;
    const double x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double den = dx1 * dy2 - dx2 * dy1;
    if (!std::isfinite(den) || std::fabs(den) < 1e-9) return false;
    const double g = (sx * dy2 - dx2 * sy) / den, k = (dx1 * sy - sx * dy1) / den;
    h = {{x1 - x0 + g * x1, x3 - x0 + k * x3, x0, y1 - y0 + g * y1, y3 - y0 + k * y3, y0, g, k, 1.0}};
    for (const double v : h.m)
        if (!std::isfinite(v)) return false;
    return true;
}

bool Invert(const Homography& a, Homography& inv) {
    const double* m = a.m;
    const double c0 = m[4] * m[8] - m[5] * m[7], c1 = m[5] * m[6] - m[3] * m[8], c2 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    inv = {{c0, m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4], c1, m[0] * m[8] - m[2] * m[6],
            m[2] * m[3] - m[0] * m[5], c2, m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]}};
    return true;
}

// A quad that can carry a digit: finite, convex (no fold), large enough.
bool Paintable(const CellQuad& q) {
    double area2 = 0;
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a = q[i], b = q[(i + 1) % 4], c = q[(i + 2) % 4];
        if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
        const double cross = (double(b.x) - a.x) * (double(c.y) - b.y) - (double(b.y) - a.y) * (double(c.x) - b.x);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign)) return false;
        sign = s;
        area2 += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(area2) / 2 >= kMinCellSide * kMinCellSide;
}

// x / 255 for x up to 255 * 255, rounded, without a division
uint8_t Div255(int x) { return static_cast<uint8_t>((x + 128 + ((x + 128) >> 8)) >> 8); }

bool SameLayout(const FrameView& f, const PaintRecord& r) {
    return f.width == r.width && f.height == r.height && f.bitsPerPixel == r.bitsPerPixel &&
           (f.rowBytes ? f.rowBytes : size_t(f.width) * size_t(f.bitsPerPixel / 8)) == r.rowBytes &&
           f.byteCount == r.byteCount;
}

}  // namespace

void PaintRecord::Start(const FrameView& frame) {
    width = frame.width;
    height = frame.height;
    bitsPerPixel = frame.bitsPerPixel;
    rowBytes = frame.rowBytes ? frame.rowBytes : size_t(std::max(frame.width, 0)) * size_t(frame.bitsPerPixel / 8);
    byteCount = frame.byteCount;
    // offsets are 32 bits: a larger frame is painted afresh every time
    complete = Check(frame).bytesPerPixel != 0 && frame.byteCount <= UINT32_MAX;
    spans.clear();
    alphas.clear();
    runs.clear();
}

void PaintRecord::EndPainting(PaintColour colour) {
    if (!runs.empty() && runs.back().end == spans.size()) return;  // nothing noted
    if (!runs.empty() && runs.back().colour.b == colour.b && runs.back().colour.g == colour.g &&
        runs.back().colour.r == colour.r)
        runs.back().end = spans.size();
    else
        runs.push_back({colour, spans.size()});
}

namespace {

template <size_t Bpp>
void ReplayRuns(const FrameView& frame, const PaintRecord& record) {
    const size_t n = record.spans.size(), pixels = record.alphas.size();
    // the stretches a few rows ahead on their way from memory: they lie a
    // frame's row apart
    constexpr size_t kAhead = 4;
    size_t s = 0, i = 0;
    for (const PaintRecord::Run& run : record.runs) {
        const int cb = run.colour.b, cg = run.colour.g, cr = run.colour.r;
        const size_t end = std::min(run.end, n);
        for (; s < end; ++s) {
            if (s + kAhead < n) __builtin_prefetch(frame.data + record.spans[s + kAhead].offset, 1);
            uint8_t* p = frame.data + record.spans[s].offset;
            const size_t last = std::min(pixels, i + record.spans[s].count);
            const int done = BlendSpan<Bpp>(p, frame.data + frame.byteCount, record.alphas.data() + i,
                                            static_cast<int>(std::min<size_t>(last - i, 1u << 30)), run.colour.b,
                                            run.colour.g, run.colour.r);
            i += size_t(done), p += Bpp * size_t(done);
            for (; i < last; ++i, p += Bpp) {
                const int a = record.alphas[i];
                if (a == 255) {  // full ink at full opacity: the colour itself
                    p[0] = uint8_t(cb), p[1] = uint8_t(cg), p[2] = uint8_t(cr);
                    continue;
                }
                const int keep = 255 - a;
                p[0] = Div255(p[0] * keep + cb * a);
                p[1] = Div255(p[1] * keep + cg * a);
                p[2] = Div255(p[2] * keep + cr * a);
            }
        }
    }
}

}  // namespace

void Replay(const FrameView& frame, const PaintRecord& record) {
    if (!record.complete || !SameLayout(frame, record)) return;
    const Layout layout = Check(frame);
    if (layout.bytesPerPixel == 4) ReplayRuns<4>(frame, record);
    else if (layout.bytesPerPixel == 3) ReplayRuns<3>(frame, record);
}

void PaintDigit(const FrameView& frame, const CellQuad& quad, int digit, PaintColour colour,
                float opacity, PaintRecord* record) {
    // stage 1. preconditions: a frame to paint, a digit, a cell to hold it
    const Layout layout = Check(frame);
    if (record != nullptr && !SameLayout(frame, *record)) record->complete = false;
    if (layout.bytesPerPixel == 0 || digit < 1 || digit > 9 || !(opacity > 0.0f) || !Paintable(quad)) return;
    Homography fwd, inv;
    if (!SquareToQuad(quad, fwd) || !Invert(fwd, inv)) return;

    // stage 2. the tile level nearest the cell's size, at least as fine
    const double side = std::sqrt(std::fabs((double(quad[2].x) - quad[0].x) * (double(quad[3].y) - quad[1].y) -
                                            (double(quad[2].y) - quad[0].y) * (double(quad[3].x) - quad[1].x)) /
                                  2.0);
    int level = 0;
    while (level + 1 < DigitAtlas::kLevels && DigitAtlas::Size(level + 1) >= side) ++level;
    const DigitAtlas& atlas = DigitAtlas::Get();
    const uint8_t* tile = atlas.Tile(digit, level);
    const uint8_t* blocks = atlas.Blocks(digit, level);
    const int n = DigitAtlas::Size(level);

    // stage 3. the picture quad of the digit's ink (a texel of margin for
    // the filter) and its box, clipped to the frame
    const std::array<int, 4>& ink = atlas.InkBox(digit);
    const double margin = 1 << level;  // one texel of the level, in level-0 texels
    const double inkU[4] = {ink[0] - margin, ink[2] + margin, ink[2] + margin, ink[0] - margin};
    const double inkV[4] = {ink[1] - margin, ink[1] - margin, ink[3] + margin, ink[3] + margin};
    double qx[4], qy[4];
    double minY = 1e300, maxY = -1e300;
    for (int i = 0; i < 4; ++i) {
        const double u = inkU[i] / DigitAtlas::kTile, v = inkV[i] / DigitAtlas::kTile;
        const double w = fwd.m[6] * u + fwd.m[7] * v + fwd.m[8];
        if (!(w > 1e-9)) return;  // the ink would reach past the horizon
        qx[i] = (fwd.m[0] * u + fwd.m[1] * v + fwd.m[2]) / w;
        qy[i] = (fwd.m[3] * u + fwd.m[4] * v + fwd.m[5]) / w;
        minY = std::min(minY, qy[i]), maxY = std::max(maxY, qy[i]);
    }
    const double y0 = std::max(0.0, std::floor(minY)), y1 = std::min(frame.height - 1.0, std::ceil(maxY));
    if (!(y0 <= y1)) return;  // wholly above or below (NaN-safe)
    const int top = static_cast<int>(y0), bottom = static_cast<int>(y1);

    // stage 4. the map from picture to tile texels. Across one cell a
    // perspective is nearly affine: the affine map that touches it at the
    // ink's centre is used when it strays less than a tenth of a texel at
    // the ink's corners (no division per pixel); otherwise the exact one.
    const double fn = n;
    auto exact = [&](double x, double y, double& tx, double& ty) {
        const double w = inv.m[6] * x + inv.m[7] * y + inv.m[8];
        tx = (inv.m[0] * x + inv.m[1] * y + inv.m[2]) / w * fn - 0.5;
        ty = (inv.m[3] * x + inv.m[4] * y + inv.m[5]) / w * fn - 0.5;
    };
    const double cx = (qx[0] + qx[1] + qx[2] + qx[3]) / 4, cy = (qy[0] + qy[1] + qy[2] + qy[3]) / 4;
    double ctx, cty, dxx, dxy, dyx, dyy;
    {
        const double h = 0.5;
        double ax, ay, bx, by;
        exact(cx, cy, ctx, cty);
        exact(cx + h, cy, ax, ay);
        exact(cx - h, cy, bx, by);
        dxx = (ax - bx) / (2 * h), dyx = (ay - by) / (2 * h);
        exact(cx, cy + h, ax, ay);
        exact(cx, cy - h, bx, by);
        dxy = (ax - bx) / (2 * h), dyy = (ay - by) / (2 * h);
    }
    bool affine = true;
    for (int i = 0; i < 4; ++i) {
        double tx, ty;
        exact(qx[i], qy[i], tx, ty);
        const double ax = ctx + dxx * (qx[i] - cx) + dxy * (qy[i] - cy);
        const double ay = cty + dyx * (qx[i] - cx) + dyy * (qy[i] - cy);
        if (!(std::fabs(ax - tx) < 0.1 && std::fabs(ay - ty) < 0.1)) affine = false;
    }

    // stage 5. row by row, the stretch of the ink quad (convex: one stretch
    // per row), each pixel mapped back into the tile and blended
    const int alpha = static_cast<int>(std::min(opacity, 1.0f) * 256.0f + 0.5f);
    const int stride = DigitAtlas::Stride(level);
    float m[9];
    for (int i = 0; i < 9; ++i) m[i] = static_cast<float>(inv.m[i]);
    const float fnf = static_cast<float>(n);
    const int cb = colour.b, cg = colour.g, cr = colour.r;
    const int64_t limit = static_cast<int64_t>(n + 1) << 16;
    const bool recording = record != nullptr && record->complete;
    const QuadRowStretch stretch(qx, qy, frame.width);
    // an affine row's steps, the same for every row (a row with steps this
    // large is not painted)
    const bool steps = std::fabs(dxx) < 30000 && std::fabs(dyx) < 30000;
    const int64_t sx = steps ? static_cast<int64_t>(dxx * 65536.0) : 0;
    const int64_t sy = steps ? static_cast<int64_t>(dyx * 65536.0) : 0;
    // Whether every affine row's tile positions, from its first pixel to the
    // last group's lanes past its last, lie well within +-8000 texels: the
    // pixels of the rows lie in the ink quad's box, a pixel wider each side
    // and three lanes on.
    bool rowsInRange = false;
    if (affine && steps && std::fabs(dxx) < 1000 && std::fabs(dyx) < 1000) {
        const double xLow = std::floor(std::min({qx[0], qx[1], qx[2], qx[3]})) - 1;
        const double xHigh = std::ceil(std::max({qx[0], qx[1], qx[2], qx[3]})) + 4;
        const double across = std::max(std::fabs(xLow - cx), std::fabs(xHigh - cx));
        const double down = std::max(std::fabs(top - cy), std::fabs(bottom - cy));
        const double reachX = std::fabs(ctx) + std::fabs(dxx) * across + std::fabs(dxy) * down;
        const double reachY = std::fabs(cty) + std::fabs(dyx) * across + std::fabs(dyy) * down;
        rowsInRange = reachX < 8000 && reachY < 8000;
    }
    // a tile position in texels to the blend's fixed point; far-off values
    // become one that is outside the tile
    auto fixed = [](double t) -> int64_t {
        return t > -1.0 && t < 30000.0 ? static_cast<int64_t>((t + 1.0) * 65536.0) : -1;
    };
    // the rows, noting each blend in the record or not, at full opacity or
    // not, for 3 or 4 bytes a pixel: separate loops, so that each keeps its
    // values in registers and painting without a record costs nothing more
    auto rows = [&](auto recordTag, auto opaqueTag, auto bppTag) __attribute__((always_inline)) {
        constexpr bool kRecord = decltype(recordTag)::value;
        constexpr size_t bpp = decltype(bppTag)::value;
        // at full opacity a texel's coverage is its opacity
        const int opacityK = decltype(opaqueTag)::value ? 256 : alpha;
        // one pixel at tile position (fx, fy) - 1 in 16.16 fixed point (so that
        // -1 .. n maps to 0 .. (n + 1) << 16): bilinear coverage, 8-bit weights.
        // Everything by value: a store through a byte pointer may alias any
        // captured reference and would reload it for every pixel.
        // Returns the opacity blended, 0 for none. A pixel on full ink has
        // coverage 255, so its opacity is the same all over the digit.
        const int inkAlpha = (255 * opacityK) >> 8, inkKeep = 255 - inkAlpha;
        auto blend = [=](uint8_t* p, int64_t fx, int64_t fy) __attribute__((always_inline)) -> int {
            // one unsigned comparison each: negative positions wrap past the limit
            if (uint64_t(fx) >= uint64_t(limit) || uint64_t(fy) >= uint64_t(limit)) return 0;
            const ptrdiff_t at = ((fy >> 16) - 1) * stride + ((fx >> 16) - 1);
            const uint8_t block = blocks[at];
            if (block == DigitAtlas::kPaper) return 0;  // most of the box
            if (block == DigitAtlas::kInk) {
                // full coverage: the weights do not matter
                if (inkKeep == 0) {
                    p[0] = uint8_t(cb), p[1] = uint8_t(cg), p[2] = uint8_t(cr);
                    return inkAlpha;
                }
                if (inkAlpha == 0) return 0;
                p[0] = Div255(p[0] * inkKeep + cb * inkAlpha);
                p[1] = Div255(p[1] * inkKeep + cg * inkAlpha);
                p[2] = Div255(p[2] * inkKeep + cr * inkAlpha);
                return inkAlpha;
            }
            const uint8_t* t = tile + at;
            const int wx = (fx >> 8) & 255, wy = (fy >> 8) & 255;
            const int upper = t[0] * (256 - wx) + t[1] * wx;
            const int lower = t[stride] * (256 - wx) + t[stride + 1] * wx;
            const int coverage = (upper * (256 - wy) + lower * wy + (1 << 15)) >> 16;  // 0..255
            if (coverage == 0) return 0;
            const int a = (coverage * opacityK) >> 8, keep = 255 - a;
            if (a == 0) return 0;  // a blend of nothing keeps the pixel's bytes
            p[0] = Div255(p[0] * keep + cb * a);
            p[1] = Div255(p[1] * keep + cg * a);
            p[2] = Div255(p[2] * keep + cr * a);
            return a;
        };
        const RowInk rowInk = MakeRowInk(atlas.RowSteps(digit, level) - 2 * DigitAtlas::QuadStride(level) - 2, DigitAtlas::QuadStride(level), static_cast<int32_t>(limit),
                                         opacityK, colour.b, colour.g, colour.r, bpp);
        auto note = [&](const uint8_t* p, int a) {
            if constexpr (kRecord) {
                if (a == 0) return;
                record->Note(static_cast<size_t>(p - frame.data), static_cast<uint8_t>(a));
            }
        };
        const uint8_t* const end = frame.data + frame.byteCount;
        const bool four = BlendsFourAtATime();
        // rows for the four-pixel groups, gathered and blended a batch at a
        // time (rows never share a pixel, so the order does not matter)
        constexpr int kBatch = 64;
        AffineRow affineRows[kBatch];
        PerspectiveRow perspectiveRows[kBatch];
        int batched = 0;
        auto flush = [&] {
            if (affine) BlendAffineRows<bpp>(rowInk, affineRows, batched, int32_t(sx), int32_t(sy));
            else BlendPerspectiveRows<bpp>(rowInk, perspectiveRows, batched, m[0], m[3], m[6], fnf);
            batched = 0;
        };
        // a batch of rows' stretches first, in a loop of their own: each
        // row's is independent of the last, so they overlap
        int lefts[kBatch], rights[kBatch];
        bool any[kBatch];
        if (!kRecord && affine && four && rowsInRange) {
            // every row's start and every lane's position fit the groups'
            // 32 bits and none is skipped as far off: a row needs no more
            // than its start
            const __m128d centre = _mm_setr_pd(ctx, cty), along = _mm_setr_pd(dxx, dyx), down = _mm_setr_pd(dxy, dyy);
            const __m128d one = _mm_set1_pd(1.0), scale = _mm_set1_pd(65536.0);
            for (int first = top; first <= bottom; first += kBatch) {
                const int n = std::min(kBatch, bottom - first + 1);
                stretch.Rows(first, n, lefts, rights, any);
                for (int i = 0; i < n; ++i) {
                    if (!any[i]) continue;
                    const int y = first + i, left = lefts[i], count = rights[i] - left + 1;
                    uint8_t* p = frame.data + layout.rowBytes * static_cast<size_t>(frame.height - 1 - y) + bpp * left;
                    // the row's start across and down side by side, each lane
                    // the operations of t = c + d (left - cx) + e (y - cy)
                    const __m128d t = _mm_add_pd(
                        _mm_add_pd(centre, _mm_mul_pd(along, _mm_set1_pd(double(left) - cx))),
                        _mm_mul_pd(down, _mm_set1_pd(double(y) - cy)));
                    const __m128i start = _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(t, one), scale));
                    // only a row at the buffer's end keeps pixels from the groups
                    if (end - p >= ptrdiff_t(16 + bpp * size_t(count))) {
                        AffineRow& row = affineRows[batched++];
                        row.p = p, row.count = count;
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(&row.fx), start);
                        continue;
                    }
                    int64_t fx = _mm_cvtsi128_si32(start), fyy = _mm_cvtsi128_si32(_mm_shuffle_epi32(start, 1));
                    const int done = FourPixelGroupsFit<bpp>(p, end, count);
                    if (done > 0) affineRows[batched++] = {p, int32_t(fx), int32_t(fyy), done};
                    p += bpp * size_t(done), fx += done * sx, fyy += done * sy;
                    for (int x = left + done; x <= rights[i]; ++x, p += bpp, fx += sx, fyy += sy) blend(p, fx, fyy);
                }
                if (batched > 0) flush();
            }
            return;
        }
        for (int y = top, first = top; y <= bottom; ++y) {
            if (y == first) {
                const int n = std::min(kBatch, bottom - first + 1);
                stretch.Rows(first, n, lefts, rights, any);
            }
            const int i = y - first;
            if (i + 1 == kBatch) first += kBatch;  // the next row starts the next batch
            if (!any[i]) continue;
            const int left = lefts[i], right = rights[i];
            uint8_t* p = frame.data + layout.rowBytes * static_cast<size_t>(frame.height - 1 - y) + bpp * left;
            const float fy = static_cast<float>(y);
            const int count = right - left + 1;
            if (affine) {
                const double tx = ctx + dxx * (left - cx) + dxy * (y - cy);
                const double ty = cty + dyx * (left - cx) + dyy * (y - cy);
                // the stretch lies in the ink quad: start and steps are small,
                // and 64 bits hold any sum of them along a row
                if (!(std::fabs(tx) < 30000 && std::fabs(ty) < 30000 && steps)) continue;
                int64_t fx = static_cast<int64_t>((tx + 1.0) * 65536.0);
                int64_t fyy = static_cast<int64_t>((ty + 1.0) * 65536.0);
                int x = left;
                if constexpr (!kRecord) {
                    // four at a time where it can, the rest (and a recording) pixel by pixel
                    const int done = four ? AffinePixelsFit<bpp>(p, end, fx, fyy, sx, sy, count) : 0;
                    if (done > 0) {
                        affineRows[batched++] = {p, int32_t(fx), int32_t(fyy), done};
                        if (batched == kBatch) flush();
                        x += done, p += bpp * size_t(done), fx += done * sx, fyy += done * sy;
                    }
                }
                for (; x <= right; ++x, p += bpp, fx += sx, fyy += sy) note(p, blend(p, fx, fyy));
                continue;
            }
            // exact: the inverse map's numerators and denominator step linearly
            float uw = m[0] * left + m[1] * fy + m[2], vw = m[3] * left + m[4] * fy + m[5];
            float w = m[6] * left + m[7] * fy + m[8];
            int x = left;
            if constexpr (!kRecord) {
                const int done = four ? FourPixelGroupsFit<bpp>(p, end, count) : 0;
                if (done > 0) {
                    perspectiveRows[batched++] = {p, uw, vw, w, done};
                    if (batched == kBatch) flush();
                    if (done == count) continue;
                    // the sums run on through the pixels the groups take
                    for (; x < left + done; ++x, p += bpp) uw += m[0], vw += m[3], w += m[6];
                }
            }
            for (; x <= right; ++x, p += bpp, uw += m[0], vw += m[3], w += m[6]) {
                if (!(std::fabs(w) > 1e-12f)) continue;
                const float scale = fnf / w;
                note(p, blend(p, fixed(uw * scale - 0.5f), fixed(vw * scale - 0.5f)));
            }
        }
        if (batched > 0) flush();
    };
    using Yes = std::true_type;
    using No = std::false_type;
    using Three = std::integral_constant<size_t, 3>;
    using Four = std::integral_constant<size_t, 4>;
    const bool opaque = alpha == 256, four = layout.bytesPerPixel == 4;
    if (recording) {
        if (opaque) four ? rows(Yes{}, Yes{}, Four{}) : rows(Yes{}, Yes{}, Three{});
        else four ? rows(Yes{}, No{}, Four{}) : rows(Yes{}, No{}, Three{});
    } else {
        if (opaque) four ? rows(No{}, Yes{}, Four{}) : rows(No{}, Yes{}, Three{});
        else four ? rows(No{}, No{}, Four{}) : rows(No{}, No{}, Three{});
    }
    if (recording) record->EndPainting(colour);
}

void PaintSolution(const FrameView& frame, const Lattice& puzzleLattice, const Board& givens,
                   const Board& solution, PaintColour colour, PaintRecord* record) {
    for (int cell = 0; cell < 81; ++cell)
        if (givens[cell] == 0)
            PaintDigit(frame, LatticeCell(puzzleLattice, cell / 9, cell % 9), solution[cell], colour, 1.0f, record);
}

void PaintReading(const FrameView& frame, const Lattice& puzzleLattice, const Board& read,
                  const std::array<float, 81>& confidence, PaintColour colour, PaintRecord* record) {
    for (int cell = 0; cell < 81; ++cell) {
        const float c = std::isfinite(confidence[cell]) ? confidence[cell] : 0.0f;
        const float opacity = 0.25f + 0.75f * std::clamp((c - 0.5f) / 0.45f, 0.0f, 1.0f);
        PaintDigit(frame, LatticeCell(puzzleLattice, cell / 9, cell % 9), read[cell], colour, opacity, record);
    }
}

void PaintClaimSolution(const FrameView& frame, const Lattice& pictureLattice, const BoardClaim& claim,
                        PaintRecord* record) {
    if (!claim.claimed) return;
    PaintSolution(frame, RotateLattice(pictureLattice, claim.quarterTurns), claim.givens, claim.solution,
                  kSolutionColour, record);
}

void PaintClaimReading(const FrameView& frame, const Lattice& pictureLattice, const BoardClaim& claim,
                       PaintRecord* record) {
    PaintReading(frame, RotateLattice(pictureLattice, claim.quarterTurns), claim.givens, claim.confidence,
                 kReadingColour, record);
}

}  // namespace vision
