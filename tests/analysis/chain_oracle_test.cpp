// The fast analysis stages against the chain written out step by step from
// its rules (full vote tables, a division per sample, no shortcuts), as a
// whole: painted bytes, rotation, grid points, acceptance and the history's
// decay, on random puzzle and noise frames of many sizes, both depths, with
// random overlay switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "pipeline/FrameAnalyzer.h"
#include "solver/SolutionHistory.h"

namespace {

namespace plain {

// Sine and cosine per whole degree, rounded to six decimals and used for voting only. They stay
// zero until InitTables has run, and every vote would then fall in the row `off`.
float S6[180], C6[180];
void InitTables() {
    for (int i = 0; i < 180; ++i) {
        const double rad = i * 3.14159265358979323846 / 180.0;
        S6[i] = static_cast<float>(std::round(std::sin(rad) * 1e6) / 1e6);
        C6[i] = static_cast<float>(std::round(std::cos(rad) * 1e6) / 1e6);
    }
}
// The angle is rounded to float before the sine is taken in double, and the result is narrowed
// again. Results are compared exactly, so this order of roundings matters: cosD(90) comes out
// slightly negative, not zero. The line geometry uses these two functions, not the tables.
float sinD(int d) {
    float r = (float)d * 0.017453292f;
    return (float)std::sin((double)r);
}
float cosD(int d) {
    float r = (float)d * 0.017453292f;
    return (float)std::cos((double)r);
}
// The range checks must precede the cast, since converting an out-of-range double is undefined.
// Truncation is toward zero, so -0.5 becomes 0, which the strict `0 < x` tests of the painters
// then drop.
int32_t T(double v) {  // trunc, saturating (sane frames never need it)
    if (std::isnan(v)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return (int32_t)v;
}

// `rho` is a row of the vote table, so the signed distance is rho - off. `angle` is in degrees and
// is 180 minus the angle that was voted for.
struct Line {
    int32_t rho = 0, angle = 0;
};
struct Pt {
    int32_t x = 0, y = 0;
};

// Vote table of `rows` distances by 180 angles. For 320 x 240, 560 * 1.4142 gives 791 rows, with
// off 395 and the searched rows 113 to 677. Votes outside the searched rows are counted but cannot
// win.
struct Acc {
    int32_t rows, rowMin, rowMax, off;
    std::vector<int32_t> v;
    Acc(int w, int h) {
        rows = (int32_t)((double)(w + h) * (double)1.4142135f);
        rowMin = rows / 7;
        rowMax = rows - rows / 7;
        off = rows / 2;
        v.assign((size_t)std::max(rows, 0) * 180, 0);
    }
    void Vote(int p, int q, int from, int to) {
        const float fp = (float)p, fq = (float)q;
        for (int t = from; t <= to; ++t) {
            // Each product is truncated on its own before the sum: 10.6 and 0.6 give 10, while
            // truncating their sum would give 11. Merging the casts would move votes to other
            // rows.
            const int64_t row = (int64_t)((double)fq * S6[t]) + (int64_t)((double)fp * C6[t]) + off;
            // Needed in long frames: at 500 x 12 `off` is only 362 of 724 rows, so a column near
            // 499 on an upright line lies past the table's end.
            if (row < 0 || row >= rows) continue;
            ++v[(size_t)row * 180 + t];
        }
    }
};

// One frame's run through the stages, to be called as Mono, Rot, then Locate, which calls Fit
// itself. The stages decide from `mono`; overlays are painted into the caller's frame, which is
// held by reference and must outlive the object.
struct Chain {
    std::vector<uint8_t>& f;
    int bits, w, h, off;
    std::vector<uint8_t> mono;
    DisplayOptions o;
    // Ten by ten points, row first. They remain zero when Locate stops before Fit, and the test
    // compares them in that case too.
    Pt gp[100];
    CSolutionHistory history;
    Chain(std::vector<uint8_t>& frame, int b, int W, int H, DisplayOptions opt)
        : f(frame), bits(b), w(W), h(H), o(opt) {
        off = ((int32_t)((double)(W + H) * (double)1.4142135f)) / 2;
        // Everything starts white. Mono only ever writes zeros, so pixels too near the edge for a
        // full window stay white.
        mono.assign((size_t)W * H, 255);
    }
    // Does no bounds check, so callers clip first. Rows are packed without padding. At 32 bits the
    // fourth byte is overwritten as well, with zero for all the overlay colours used here.
    void Put(int x, int y, uint32_t c) {
        size_t i = (size_t)x + (size_t)y * w;
        if (bits == 24) {
            f[i * 3] = c & 255;
            f[i * 3 + 1] = (c >> 8) & 255;
            f[i * 3 + 2] = (c >> 16) & 255;
        } else {
            f[i * 4] = c & 255;
            f[i * 4 + 1] = (c >> 8) & 255;
            f[i * 4 + 2] = (c >> 16) & 255;
            f[i * 4 + 3] = c >> 24;
        }
    }
    uint32_t Get(int x, int y) {
        size_t i = (size_t)x + (size_t)y * w;
        if (bits == 24) return f[i * 3 + 2] << 16 | f[i * 3 + 1] << 8 | f[i * 3];
        return (uint32_t)f[i * 4 + 3] << 24 | f[i * 4 + 2] << 16 | f[i * 4 + 1] << 8 | f[i * 4];
    }
    // The weights add up to 255, not 256, so a pixel with all three bytes at 255 gives 65025 >> 8
    // = 254.
    uint32_t grey(size_t i) {
        int bp = bits / 8;
        return (77u * f[i * bp] + 150u * f[i * bp + 1] + 28u * f[i * bp + 2]) >> 8;
    }
    void Mono() {
        std::vector<uint32_t> Ar((size_t)w * h);
        for (long i = (long)w * h - 1; i >= 0; --i) Ar[i] = grey(i);
        auto at = [&](int x, int y) -> uint32_t& { return Ar[(size_t)x + (size_t)y * w]; };
        if (w > 0 && h > 0) {
            // First column and first row are summed before the rest, because the inner loop reads
            // its left, lower and diagonal neighbours. Afterwards each entry holds the sum of the
            // rectangle from (0, 0) up to and including itself.
            for (int y = 1; y < h; ++y) at(0, y) += at(0, y - 1);
            for (int x = 1; x < w; ++x) at(x, 0) += at(x - 1, 0);
            for (int y = 1; y < h; ++y)
                for (int x = 1; x < w; ++x) at(x, y) += at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
        }
        // The window is 11 x 11 around the pixel and its sum reads entries six before and five
        // after, hence the bounds. A frame under 12 pixels in either direction has no such pixel
        // and stays white.
        for (int y = 6; y < h - 5; ++y)
            for (int x = 6; x < w - 5; ++x) {
                uint32_t S = at(x + 5, y + 5) - at(x - 6, y + 5) - at(x + 5, y - 6) + at(x - 6, y - 6);
                uint8_t M = (uint8_t)(S / 121);
                int g = (int)grey((size_t)x + (size_t)y * w);
                // Black means more than 2 below the window's mean: with a mean of 200, 197 is
                // black and 198 is not. M - 2 is computed as int, so means of 0 and 1 give a
                // negative limit instead of wrapping.
                if (g < M - 2) mono[(size_t)x + (size_t)y * w] = 0;
            }
        if (o.showBlackPixels || o.showWhitePixels)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (mono[x + y * w] == 0) {
                        if (o.showBlackPixels) Put(x, y, 0);
                    } else if (o.showWhitePixels)
                        Put(x, y, 0xFFFFFF);
                }
    }
    // Votes come from a strip of rows around the middle of the smaller side, in the middle third
    // of the columns. For 320 x 240 that is rows 102 to 135 and every third column from 106.
    bool Rot(int& rho, int& angle, int& votes) {
        Acc acc(w, h);
        int m = std::min(w, h), b = m / 7;
        for (int y = 3 * b; y < 4 * b; ++y)
            for (int x = w / 3; x < w - w / 3; x += 3) {
                if (o.showRotation) {
                    // Reads the frame as Mono left it, so a pixel already painted white is tinted
                    // to 0x55FFFF.
                    uint32_t c = Get(x, y);
                    uint32_t R = (c >> 16) & 255, G = (c >> 8) & 255, B = c & 255;
                    Put(x, y, ((R / 3) << 16) | (G << 8) | B);
                }
                if (mono[x + y * w] == 0) acc.Vote(x, y, 60, 120);
            }
        // Starting at -1 lets a cell with no votes win. Without any black pixel the result is
        // rowMin, 60 degrees and 0 votes, still reported as found; false needs a table without
        // rows.
        votes = -1;
        // The strict comparison keeps the first of equal cells, so the lowest row wins, then the
        // smallest angle. Changing the loop order would change the ties.
        for (int row = acc.rowMin; row < acc.rowMax; ++row)
            for (int t = 60; t <= 120; ++t)
                if (acc.v[(size_t)row * 180 + t] > votes) {
                    votes = acc.v[(size_t)row * 180 + t];
                    rho = row;
                    angle = t;
                }
        if (votes == -1) return false;
        if (o.showRotation) {
            // A voted line satisfies x * cos t + y * sin t = rho - off. Solved for y, the cosine
            // changes sign, which is the same as using 180 - t.
            int phi = 180 - angle;
            float C = cosD(phi), S = sinD(phi);
            for (int x = -off; x < off; ++x) {
                int y = T((x * (double)C + rho - off) / (double)S);
                if (0 < x && x < w && 0 < y && y < h) Put(x, y, 0x00AA46);
            }
        }
        return true;
    }
    // Samples every second pixel along each of |span| parallel lines and votes within `tol`
    // degrees of the given angle. For upright lines x and y swap roles in both sampling and
    // voting, so one formula serves both directions.
    bool Band(int rhoStart, int angle, int span, int tFrom, int tTo, int tol, int vertical, Line& res) {
        Acc acc(w, h);
        float C = cosD(angle), S = sinD(angle);
        int beta = 180 - angle;
        // A negative span searches back from rhoStart: 500 with -20 covers 480 to 499. A zero span
        // covers nothing.
        long lo = span > 0 ? rhoStart : (long)rhoStart + span,
             hi = span > 0 ? (long)rhoStart + span : rhoStart;
        for (long r = lo; r < hi; ++r)
            for (long t = tFrom; t < tTo; t += 2) {
                int u = T(((double)t * C + (double)(float)r - off) / (double)S);
                int x = vertical ? u : (int)t, y = vertical ? (int)t : u;
                if (!(0 < x && x < w && 0 < y && y < h)) continue;
                if (o.showLineSearch) Put(x, y, 0xFF00C8);
                if (mono[x + y * w] == 0) {
                    if (!vertical)
                        acc.Vote(x, y, beta - tol, beta + tol);
                    else
                        acc.Vote(y, x, beta - tol, beta + tol);
                }
            }
        int best = -1, br = 0, bt = 0;
        for (int row = acc.rowMin; row < acc.rowMax; ++row)
            for (int t = beta - tol; t <= beta + tol; ++t)
                if (acc.v[(size_t)row * 180 + t] > best) {
                    best = acc.v[(size_t)row * 180 + t];
                    br = row;
                    bt = t;
                }
        // Not reached by a band without black pixels: there the first cell wins, giving rowMin and
        // angle + tol. Fit ignores the return value and carries on with such a line.
        if (best == -1) return false;
        res = Line{br, 180 - bt};
        return true;
    }
    void Outline(Line left, Line high, Line right, Line low, Pt hl, Pt hr, Pt ll, Pt lr, uint32_t col) {
        // Serves both directions: it takes the coordinate along the line, y for left and right, x
        // for low and high, and returns the other one.
        auto X = [&](Line l, int v) {
            double C = cosD(l.angle), S = sinD(l.angle);
            return T(C * v / S + (double)(l.rho - off) / S);
        };
        for (int y = ll.y; y < hl.y; ++y) {
            int x = X(left, y);
            if (0 < x && x < w && 0 < y && y < h) Put(x, y, col);
        }
        for (int x = ll.x; x < lr.x; ++x) {
            int y = X(low, x);
            if (0 < x && x < w && 0 < y && y < h) Put(x, y, col);
        }
        for (int y = lr.y; y < hr.y; ++y) {
            int x = X(right, y);
            if (0 < x && x < w && 0 < y && y < h) Put(x, y, col);
        }
        for (int x = hl.x; x < hr.x; ++x) {
            int y = X(high, x);
            if (0 < x && x < w && 0 < y && y < h) Put(x, y, col);
        }
    }
    // At least three black pixels in the 3 x 3 block, so lone specks do not end a white run. The
    // caller must keep one pixel away from the frame's edge.
    bool dark(int x, int y) {
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) n += mono[(x + dx) + (y + dy) * w] == 0;
        return n >= 3;
    }
    // Measures the longest white run along slanted rows, picks one below and one above the middle,
    // then does the same for columns between those two. The four strips form the rectangle passed
    // to Fit. Each rejection decays the history exactly once.
    bool Locate(int a) {
        std::vector<int32_t> cr(w, 0), rr(h, 0);
        float s1 = sinD(180 - a), c1 = cosD(180 - a), s2 = sinD(a), c2 = cosD(a);
        // Only every third entry of `rr` is filled, the others stay zero. The sine is at most 1,
        // so the index stays below h.
        for (int r = off; r < off + T((double)h * s1); r += 3) {
            int run = 0, best = 0;
            for (int x = 1; x < w - 1; x += 4) {
                int y = T((x * (double)c1 + (double)(float)r - off) / s1);
                if (1 <= y && y < h - 1) {
                    if (dark(x, y)) {
                        best = std::max(best, run);
                        run = 0;
                    } else
                        run++;
                }
                // Updated at every sample, so a run reaching the far edge counts without a dark
                // block to end it. Samples outside the frame neither extend nor break a run.
                best = std::max(best, run);
            }
            rr[r - off] = best;
        }
        if (o.showRectSearch)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < rr[y]; ++x) Put(x, y, 0x966464);
        int best = 0, rlow = -1, rhigh = -1;
        // Searches outward from the middle, so among equal runs the strip nearest the middle wins.
        // A run must exceed zero, and `k < h` keeps the start inside very low frames.
        for (int k = h / 2 + 1; k >= 1; --k)
            if (k < h && rr[k] > best) {
                best = rr[k];
                rlow = k + off;
            }
        best = 0;
        for (int k = h / 2; k < h - 1; ++k)
            if (rr[k] > best) {
                best = rr[k];
                rhigh = k + off;
            }
        if (rlow < 0 || rhigh < 0) {
            history.Decay();
            return false;
        }
        for (int r = off; r < off + T((double)w * s2); r += 3) {
            int k = r - off;
            // Starts where the column meets the low strip, and covers as many rows as the two
            // strips are apart, so white paper outside them does not lengthen a run.
            int y0 = T((k * (double)c1 + (double)(float)rlow - off) / s1);
            int yEnd = y0 + (rhigh - rlow);
            int run = 0, bst = 0;
            for (int y = y0; y < yEnd; y += 4) {
                int x = T((y * (double)c2 + (double)(float)r - off) / s2);
                if (1 <= x && x < w - 1 && 1 <= y && y < h - 1) {
                    if (o.showRectSearch)
                        for (int i = 0; i < 3; ++i) {
                            Put(x, y - 1, 0x326464);
                            Put(x, y, 0x326464);
                            Put(x, y + 1, 0x326464);
                        }
                    if (dark(x, y)) {
                        bst = std::max(bst, run);
                        run = 0;
                    } else
                        run++;
                }
                bst = std::max(bst, run);
            }
            cr[k] = bst;
        }
        if (o.showRectSearch)
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < cr[x]; ++y) Put(x, y, 0x966464);
        best = 0;
        int rleft = -1, rright = -1;
        for (int k = w / 2 + 1; k >= 1; --k)
            if (k < w && cr[k] > best) {
                best = cr[k];
                rleft = k + off;
            }
        best = 0;
        for (int k = w / 2; k < w - 1; ++k)
            if (cr[k] > best) {
                best = cr[k];
                rright = k + off;
            }
        if (rleft < 0 || rright < 0) {
            history.Decay();
            return false;
        }
        Line low{rlow, 180 - a}, high{rhigh, 180 - a}, left{rleft, a}, right{rright, a};
        // Rows are written as y = kH * x + bH and columns as x = kV * y + bV, so neither slope
        // becomes infinite near upright. The two directions are perpendicular, which keeps the
        // divisor in `corner` at about 1 or more.
        float kH = (float)((double)c1 / s1), kV = (float)((double)c2 / s2);
        auto bH = [&](Line l) { return (float)((double)(l.rho - off) / s1); };
        auto bV = [&](Line l) { return (float)((double)(l.rho - off) / s2); };
        auto corner = [&](Line V, Line H) {
            Pt p;
            p.x = T(((double)kV * bH(H) + bV(V)) / (1 - (double)kH * kV));
            // Uses the already truncated x, not the exact crossing; using the exact one could
            // shift y by a pixel.
            p.y = T(bH(H) + (double)kH * p.x);
            return p;
        };
        Pt ll = corner(left, low), hl = corner(left, high), lr = corner(right, low), hr = corner(right, high);
        if (o.showRect) Outline(left, high, right, low, hl, hr, ll, lr, 0xE600AA);
        int lh = hl.y - ll.y, hw = hr.x - hl.x;
        // Height and width may differ by a third of the larger: 200 by 140 passes (60 against 66),
        // 200 by 130 does not.
        if (std::abs(lh - hw) > std::max(lh, hw) / 3) {
            history.Decay();
            return false;
        }
        bool ok = Fit(low, high, left, right, ll, lr, hl, hr);
        if (!ok) history.Decay();
        return ok;
    }
    Pt& P(int r, int c) { return gp[10 * r + c]; }
    // Finds the outer thick lines first, since the bands of the inner ones are placed from their
    // measured positions and angles. The corners come in another order than in Outline, and as all
    // are `Pt` the compiler would not notice a swap.
    bool Fit(Line low, Line high, Line left, Line right, Pt ll, Pt lr, Pt hl, Pt hr) {
        int a = left.angle;
        int lH = hl.y - ll.y, rH = hr.y - lr.y, lW = lr.x - ll.x, hW = hr.x - hl.x;
        Line V[10], H[10];
        Band(left.rho, a, (right.rho - left.rho) / 9, ll.y + lH / 9, hl.y - lH / 9, 4, 1, V[0]);
        Band(right.rho, a, (left.rho - right.rho) / 9, lr.y + rH / 9, hr.y - rH / 9, 4, 1, V[9]);
        int V0 = V[0].rho, A0 = V[0].angle, D = V[9].rho - V0, DA = V[9].angle - A0;
        // The band is centred on a third of the distance: for D = 260 it starts at 76 past the
        // left line and is 20 wide, around 86. The angle is interpolated likewise, so only 2
        // degrees of tolerance are used.
        Band(V0 + T((double)D / 3 - (double)D / 26), A0 + DA / 3, D / 13, ll.y + (lr.y - ll.y) / 3 + lH / 7,
             hl.y + (hr.y - hl.y) / 3 - lH / 7, 2, 1, V[3]);
        Band(V0 + T(2 * (double)D / 3 - (double)D / 26), A0 + (2 * DA) / 3, D / 13,
             ll.y + (2 * (lr.y - ll.y)) / 3 + lH / 7, hl.y + (2 * (hr.y - hl.y)) / 3 - lH / 7, 2, 1, V[6]);
        // The highest line is searched over an eleventh of the distance, the other three outer
        // lines over a ninth.
        Band(high.rho, 180 - a, (low.rho - high.rho) / 11, hl.x + hW / 9, hr.x - hW / 9, 4, 0, H[9]);
        Band(low.rho, 180 - a, (high.rho - low.rho) / 9, ll.x + lW / 9, lr.x - lW / 9, 4, 0, H[0]);
        int H0 = H[0].rho, B0 = H[0].angle, E = H[9].rho - H0, EA = H[9].angle - B0;
        Band(H0 + T((double)E / 3 - (double)E / 25), B0 + EA / 3, E / 12, ll.x + (hl.x - ll.x) / 3 + lW / 7,
             lr.x + (hr.x - lr.x) / 3 - lW / 7, 2, 0, H[3]);
        Band(H0 + T(2 * (double)E / 3 - (double)E / 25), B0 + (2 * EA) / 3, E / 12,
             ll.x + (2 * (hl.x - ll.x)) / 3 + lW / 7, lr.x + (2 * (hr.x - lr.x)) / 3 - lW / 7, 2, 0, H[6]);
        for (int i = 0; i <= 9; i += 3)
            for (int j = 0; j <= 9; j += 3) {
                float sV = sinD(V[i].angle), cV = cosD(V[i].angle), sH = sinD(H[j].angle),
                      cH = cosD(H[j].angle);
                float kV = (float)((double)cV / sV), bV = (float)((double)(V[i].rho - off) / sV);
                float kH = (float)((double)cH / sH), bH = (float)((double)(H[j].rho - off) / sH);
                Pt p;
                p.x = T(((double)kV * bH + bV) / (1 - (double)kV * kH));
                p.y = T(bH + (double)kH * p.x);
                P(j, i) = p;
            }
        // The second point is measured back from the far end, so the remainder of the division
        // falls in the middle gap: 40 to 90 gives 56 and 74, with gaps of 16, 18 and 16.
        for (int j = 0; j <= 9; j += 3)
            for (int c0 = 0; c0 <= 6; c0 += 3) {
                int dx = (P(j, c0 + 3).x - P(j, c0).x) / 3, dy = (P(j, c0 + 3).y - P(j, c0).y) / 3;
                P(j, c0 + 1).x = P(j, c0).x + dx;
                P(j, c0 + 2).x = P(j, c0 + 3).x - dx;
                P(j, c0 + 1).y = P(j, c0).y + dy;
                P(j, c0 + 2).y = P(j, c0 + 3).y - dy;
            }
        for (int i = 0; i <= 9; i += 3)
            for (int r0 = 0; r0 <= 6; r0 += 3) {
                int dx = (P(r0 + 3, i).x - P(r0, i).x) / 3, dy = (P(r0 + 3, i).y - P(r0, i).y) / 3;
                P(r0 + 1, i).x = P(r0, i).x + dx;
                P(r0 + 2, i).x = P(r0 + 3, i).x - dx;
                P(r0 + 1, i).y = P(r0, i).y + dy;
                P(r0 + 2, i).y = P(r0 + 3, i).y - dy;
            }
        // Points on no thick line take x from the thick columns in their own row and y from the
        // thick rows in their own column. Both loops above must have filled those first. One pass
        // sets x at (j, m) and y at the mirrored (m, j).
        const int ms[] = {1, 2, 4, 5, 7, 8};
        for (int j : ms)
            for (int m : ms) {
                int m0 = m / 3 * 3, m3 = m0 + 3;
                int d = (P(j, m3).x - P(j, m0).x) / 3;
                P(j, m).x = m == m0 + 1 ? P(j, m0).x + d : P(j, m3).x - d;
                d = (P(m3, j).y - P(m0, j).y) / 3;
                P(m, j).y = m == m0 + 1 ? P(m0, j).y + d : P(m3, j).y - d;
            }
        if (o.showGridLines) {
            for (int r = 0; r <= 9; ++r) {
                Pt A_ = P(r, 0), B = P(r, 9);
                for (int x = A_.x; x < B.x; ++x) {
                    // The loop only runs while A_.x < B.x, so the divisor is positive. A reversed
                    // row paints nothing.
                    int y = (x - A_.x) * (B.y - A_.y) / (B.x - A_.x) + A_.y;
                    if (0 < x && x < w && 0 < y && y < h) Put(x, y, 0x00FFFF);
                }
            }
            for (int c = 0; c <= 9; ++c) {
                Pt A_ = P(0, c), B = P(9, c);
                for (int y = A_.y; y < B.y; ++y) {
                    int x = (y - A_.y) * (B.x - A_.x) / (B.y - A_.y) + A_.x;
                    if (0 < x && x < w && 0 < y && y < h) Put(x, y, 0x00FFFF);
                }
            }
        }
        // Only these bounds decide; P(0, 9).x, for instance, has no lower one. The points stay in
        // `gp` even when the grid is rejected.
        return P(0, 0).x >= 0 && P(0, 0).y >= 0 && P(0, 9).y >= 0 && P(0, 9).x < w && P(9, 0).x >= 0 &&
               P(9, 0).y < h && P(9, 9).y < h && P(9, 9).x < w && P(3, 3).y >= 0 && P(6, 6).y >= 0;
    }
};

}  // namespace plain

// A printed-looking grid (thick lines every third), turned a little or a lot,
// over a plain or random background, with stray ink; or just noise.
void Puzzle(std::vector<uint8_t>& f, int w, int h, int bits, std::mt19937& rng) {
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    int bp = bits / 8;
    // A quarter of the frames start as random bytes. Half of those are returned as pure noise, the
    // others get a grid drawn on top.
    if (rng() % 4 == 0) {
        for (auto& b : f) b = rng() & 255;
        if (rng() % 2) return;
    }
    uint32_t bg = rng() % 4 ? 0xF0F0F0 : (rng() & 0xFFFFFF);
    auto set = [&](int x, int y, uint32_t c) {
        size_t i = ((size_t)y * w + x) * bp;
        f[i] = c & 255;
        f[i + 1] = (c >> 8) & 255;
        f[i + 2] = (c >> 16) & 255;
        if (bp == 4) f[i + 3] = rng() & 255;
    };
    // Skipped half the time, leaving the grid on the noise or on the zero bytes the buffer was
    // created with.
    if (rng() % 2)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, bg);
    double side = real(0.3, 1.1) * std::min(w, h), cell = side / 9;
    double cx = w * real(0.3, 0.7), cy = h * real(0.3, 0.7);
    // One in three grids turns by up to 33 degrees, past the 30 either way that Rot can report.
    double turn = (rng() % 3 ? real(-5, 5) : real(-33, 33)) * M_PI / 180, c = cos(turn), s = sin(turn);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Position in cells, with the grid's centre at 4.5 and its borders at 0 and 9. The
            // distance to the nearest whole number then decides the ink.
            double u = ((x - cx) * c + (y - cy) * s) / cell + 4.5,
                   v = (-(x - cx) * s + (y - cy) * c) / cell + 4.5;
            if (u < -0.05 || v < -0.05 || u > 9.05 || v > 9.05) continue;
            double du = fabs(u - round(u)), dv = fabs(v - round(v));
            bool mu = (int)round(u) % 3 == 0, mv = (int)round(v) % 3 == 0;
            bool ink = du < (mu ? 0.07 : 0.03) || dv < (mv ? 0.07 : 0.03);
            if (rng() % 200 == 0) ink = true;
            if (ink) set(x, y, rng() % 10 ? 0x101010 : 0x606060);
        }
}

TEST(ChainOracle, FastStagesMatchTheStepByStepChain) {
    plain::InitTables();
    // The fixed seed repeats the same frames on each run. An added or removed draw changes all
    // later frames, and with them the number accepted at the end.
    std::mt19937 rng(1);
    const int frames = 300;
    int accepted = 0;
    for (int i = 0; i < frames; ++i) {
        int w = 12 + rng() % 500, h = 12 + rng() % 400;
        const int bits = rng() % 2 ? 24 : 32;
        // Every seventh frame is tiny, including widths or heights of zero, to cover empty buffers
        // and tables with few or no rows.
        if (i % 7 == 0) {
            w = rng() % 30;
            h = rng() % 30;
        }
        std::vector<uint8_t> f(static_cast<size_t>(w) * h * bits / 8);
        Puzzle(f, w, h, bits, rng);
        DisplayOptions o;
        o.showBlackPixels = rng() % 5 == 0;
        o.showWhitePixels = rng() % 5 == 0;
        o.showRotation = rng() % 3 == 0;
        o.showRectSearch = rng() % 3 == 0;
        o.showRect = rng() % 3 == 0;
        o.showLineSearch = rng() % 3 == 0;
        o.showGridLines = rng() % 2;
        // Copied before the analyzer runs, as both sides paint into their own frame.
        std::vector<uint8_t> g = f;

        ClassicSession session;
        // Both histories start from the same non-zero count, which leaves room for a decay to show
        // when the counts are compared.
        session.solutionHistory.slots[0].count = 64;
        CFrameAnalyzer a(bits, f.data(), w, h, &o, session);
        a.ConvertToMono();
        RotationResult rr{};
        const bool rot = a.DetectRotation(rr);
        const bool grid = rot && a.LocateGrid(rr.angle);
        const unsigned fastCount = session.solutionHistory.slots[0].count;

        plain::Chain s(g, bits, w, h, o);
        s.history.slots[0].count = 64;
        s.Mono();
        int rho = 0, ang = 0, votes = 0;
        const bool plainRot = s.Rot(rho, ang, votes);
        const bool plainGrid = plainRot && s.Locate(ang);
        const unsigned plainCount = s.history.slots[0].count;

        SCOPED_TRACE(testing::Message()
                     << "frame " << i << ": " << w << " x " << h << ", " << bits << " bits");
        ASSERT_EQ(rot, plainRot);
        if (rot) {
            ASSERT_EQ(rr.rho, rho);
            ASSERT_EQ(rr.angle, ang);
            ASSERT_EQ(rr.votes, votes);
        }
        ASSERT_EQ(grid, plainGrid);
        ASSERT_EQ(fastCount, plainCount);
        // Compared for rejected frames too, so points written before a rejection must also agree.
        for (int k = 0; k < 100; ++k) {
            ASSERT_EQ(a.gridPoints.points[k].x, s.gp[k].x) << "point " << k;
            ASSERT_EQ(a.gridPoints.points[k].y, s.gp[k].y) << "point " << k;
        }
        ASSERT_TRUE(f == g) << "painted frames differ";
        accepted += grid;
    }
    // Enough grids are accepted for grid fitting to be compared too.
    EXPECT_GT(accepted, 20);
}

}  // namespace
