// White rectangle detection and grid fitting written plainly, step by step,
// as the oracle of the fast stage: every sample of every strip in order,
// with branches, and the band searches of the plain full-table search.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlainBandSearch.h"
#include "pipeline/FrameAnalyzer.h"
#include "analysis/Trig.h"
#include "solver/SolutionHistory.h"

// Grid fitting with plain 32-bit arithmetic; callers keep the rectangle's
// lines far from parallel and its points near the frame.
inline bool PlainFitGrid(CFrameAnalyzer& a, const WhiteRectangle& rect) {
    // Left and right share this angle; the low and high lines are searched at 180 - angle.
    const int32_t angle = rect.left.angle;
    const FramePoint ll = rect.lowLeft, lr = rect.lowRight, hl = rect.highLeft, hr = rect.highRight;
    const int32_t leftHeight = hl.y - ll.y, rightHeight = hr.y - lr.y;
    const int32_t lowWidth = lr.x - ll.x, highWidth = hr.x - hl.x;
    // Only the entries 0, 3, 6 and 9 are filled and read: the outer lines and the two at the
    // thirds. The other lines get no search, as their points are interpolated below.
    HoughLine v[10], h[10];
    // The outer lines are searched first, from the rectangle's edge inwards over a ninth of its
    // width. With left at 100 and right at 190 the band is 100..109. A ninth of the side is left
    // out at both ends of the stretch.
    PlainFindBandLine(a, rect.left.rho, angle, (rect.right.rho - rect.left.rho) / 9, ll.y + leftHeight / 9,
                      hl.y - leftHeight / 9, 4, 1, v[0]);
    // The span is negative here, so the band again lies inside the rectangle.
    PlainFindBandLine(a, rect.right.rho, angle, (rect.left.rho - rect.right.rho) / 9, lr.y + rightHeight / 9,
                      hr.y - rightHeight / 9, 4, 1, v[9]);
    // The distance and the change of angle between the two outer lines found; both place the inner
    // searches, so v[0] and v[9] must be done first.
    const int32_t d = v[9].rho - v[0].rho, da = v[9].angle - v[0].angle;
    // A band of width d / 13 centred on one third of the way. With d = 260 it starts at
    // trunc(86.67 - 10) = 76 and covers 76..95. The expected angle is known by now, so the
    // tolerance drops from 4 to 2. The stretch follows the slope of the low and high edges a third
    // of the way along.
    PlainFindBandLine(a, v[0].rho + static_cast<int32_t>(static_cast<double>(d) / 3 - static_cast<double>(d) / 26),
                      v[0].angle + da / 3, d / 13, ll.y + (lr.y - ll.y) / 3 + leftHeight / 7,
                      hl.y + (hr.y - hl.y) / 3 - leftHeight / 7, 2, 1, v[3]);
    PlainFindBandLine(a,
                      v[0].rho + static_cast<int32_t>(2 * static_cast<double>(d) / 3 - static_cast<double>(d) / 26),
                      v[0].angle + (2 * da) / 3, d / 13, ll.y + (2 * (lr.y - ll.y)) / 3 + leftHeight / 7,
                      hl.y + (2 * (hr.y - hl.y)) / 3 - leftHeight / 7, 2, 1, v[6]);
    // h[9] is the high line and h[0] the low one, so row 0 of the grid lies at the rectangle's low
    // edge.
    PlainFindBandLine(a, rect.high.rho, 180 - angle, (rect.low.rho - rect.high.rho) / 11, hl.x + highWidth / 9,
                      hr.x - highWidth / 9, 4, 0, h[9]);
    PlainFindBandLine(a, rect.low.rho, 180 - angle, (rect.high.rho - rect.low.rho) / 9, ll.x + lowWidth / 9,
                      lr.x - lowWidth / 9, 4, 0, h[0]);
    const int32_t e = h[9].rho - h[0].rho, ea = h[9].angle - h[0].angle;
    // The same scheme with slightly different fractions: e = 300 starts at 100 - 12 = 88 and
    // covers 25 values, 88..112.
    PlainFindBandLine(a, h[0].rho + static_cast<int32_t>(static_cast<double>(e) / 3 - static_cast<double>(e) / 25),
                      h[0].angle + ea / 3, e / 12, ll.x + (hl.x - ll.x) / 3 + lowWidth / 7,
                      lr.x + (hr.x - lr.x) / 3 - lowWidth / 7, 2, 0, h[3]);
    PlainFindBandLine(a,
                      h[0].rho + static_cast<int32_t>(2 * static_cast<double>(e) / 3 - static_cast<double>(e) / 25),
                      h[0].angle + (2 * ea) / 3, e / 12, ll.x + (2 * (hl.x - ll.x)) / 3 + lowWidth / 7,
                      lr.x + (2 * (hr.x - lr.x)) / 3 - lowWidth / 7, 2, 0, h[6]);

    // These are the analyzer's own points, written in place, so a fit that returns false has still
    // replaced them.
    GridPoints& g = a.gridPoints;
    for (int i = 0; i <= 9; i += 3) {
        for (int j = 0; j <= 9; j += 3) {
            // The vertical line is x = kV * y + bV and the horizontal one y = kH * x + bH. Putting
            // the second into the first gives x = (kV * bH + bV) / (1 - kV * kH). The casts to
            // float belong to the result, since the truncation to int can turn on them.
            const float sV = SinDeg(v[i].angle), cV = CosDeg(v[i].angle);
            const float sH = SinDeg(h[j].angle), cH = CosDeg(h[j].angle);
            const float kV = static_cast<float>(static_cast<double>(cV) / sV);
            const float bV = static_cast<float>(static_cast<double>(v[i].rho - a.rhoOffset) / sV);
            const float kH = static_cast<float>(static_cast<double>(cH) / sH);
            const float bH = static_cast<float>(static_cast<double>(h[j].rho - a.rhoOffset) / sH);
            FramePoint& p = g.at(j, i);
            p.x = static_cast<int32_t>((static_cast<double>(kV) * bH + bV) / (1 - static_cast<double>(kV) * kH));
            // Uses the x already truncated to int, not the exact crossing.
            p.y = static_cast<int32_t>(bH + static_cast<double>(kH) * p.x);
        }
    }
    // The second point is counted back from the end, so what the division leaves over falls in the
    // middle cell: 0 to 10 gives 3 and 7, steps of 3, 4 and 3.
    auto thirds = [](int32_t& first, int32_t& second, int32_t from, int32_t to) {
        const int32_t d3 = (to - from) / 3;
        first = from + d3;
        second = to - d3;
    };
    // Fills the columns between the crossings on rows 0, 3, 6 and 9.
    for (int j = 0; j <= 9; j += 3)
        for (int c0 = 0; c0 < 9; c0 += 3) {
            thirds(g.at(j, c0 + 1).x, g.at(j, c0 + 2).x, g.at(j, c0).x, g.at(j, c0 + 3).x);
            thirds(g.at(j, c0 + 1).y, g.at(j, c0 + 2).y, g.at(j, c0).y, g.at(j, c0 + 3).y);
        }
    // Fills the rows between the crossings on columns 0, 3, 6 and 9.
    for (int i = 0; i <= 9; i += 3)
        for (int r0 = 0; r0 < 9; r0 += 3) {
            thirds(g.at(r0 + 1, i).x, g.at(r0 + 2, i).x, g.at(r0, i).x, g.at(r0 + 3, i).x);
            thirds(g.at(r0 + 1, i).y, g.at(r0 + 2, i).y, g.at(r0, i).y, g.at(r0 + 3, i).y);
        }
    // The points inside the 3 x 3 blocks take x from along their row and y from along their
    // column. The ends they read come from the two loops above, so this pass has to be last.
    for (int j : {1, 2, 4, 5, 7, 8})
        for (int m0 = 0; m0 < 9; m0 += 3) {
            thirds(g.at(j, m0 + 1).x, g.at(j, m0 + 2).x, g.at(j, m0).x, g.at(j, m0 + 3).x);
            thirds(g.at(m0 + 1, j).y, g.at(m0 + 2, j).y, g.at(m0, j).y, g.at(m0 + 3, j).y);
        }

    if (a.options->showGridLines) {
        auto paint = [&](int32_t x, int32_t y) {
            if (x > 0 && x < a.width && y > 0 && y < a.height) a.PutPixel(x, y, 0x00FFFF);
        };
        // Steps over x and computes y. When the ends share an x the loop is empty, which also
        // keeps the division away from zero.
        for (int r = 0; r <= 9; ++r) {
            const FramePoint pa = g.at(r, 0), pb = g.at(r, 9);
            for (int32_t x = pa.x; x < pb.x; ++x) paint(x, (x - pa.x) * (pb.y - pa.y) / (pb.x - pa.x) + pa.y);
        }
        for (int c = 0; c <= 9; ++c) {
            const FramePoint pa = g.at(0, c), pb = g.at(9, c);
            for (int32_t y = pa.y; y < pb.y; ++y) paint((y - pa.y) * (pb.x - pa.x) / (pb.y - pa.y) + pa.x, y);
        }
    }
    // Each corner is tested against the two frame edges nearest to it, and the points (3, 3) and
    // (6, 6) against y = 0 only. The grid has been painted by then, so a refused one still shows.
    return g.at(0, 0).x >= 0 && g.at(0, 0).y >= 0 && g.at(0, 9).y >= 0 && g.at(0, 9).x < a.width &&
           g.at(9, 0).x >= 0 && g.at(9, 0).y < a.height && g.at(9, 9).y < a.height && g.at(9, 9).x < a.width &&
           g.at(3, 3).y >= 0 && g.at(6, 6).y >= 0;
}

// Callers pass angles 1..179 so every computed coordinate fits an int.
inline bool PlainLocateGrid(CFrameAnalyzer& a, int32_t angle) {
    const int32_t w = a.width;
    const int32_t h = a.height;
    const int32_t off = a.rhoOffset;
    const bool showSearch = a.options->showRectSearch;
    // Indexed by rho minus the offset. Only every third entry is sampled; the ones between stay 0
    // and so cannot win a search.
    std::vector<int32_t> rowRuns(h > 0 ? h : 0, 0);
    std::vector<int32_t> columnRuns(w > 0 ? w : 0, 0);
    const float s1 = SinDeg(180 - angle), c1 = CosDeg(180 - angle);
    const float s2 = SinDeg(angle), c2 = CosDeg(angle);
    // A point is dark when at least 3 of the 9 pixels around it are black, so one or two stray
    // pixels do not break a white run but a line one pixel thick does. Callers keep one pixel away
    // from the frame's edge.
    auto dark = [&](int x, int y) {
        int black = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) black += a.monoImage[(x + dx) + (y + dy) * w] == 0;
        return black >= 3;
    };
    // Outside the list a run counts as 0. The downward searches need this: for a height of 1 they
    // start at index 1, past the only entry.
    auto runAt = [](const std::vector<int32_t>& runs, int k) {
        return k >= 0 && k < static_cast<int>(runs.size()) ? runs[k] : 0;
    };
    // Every way of failing goes through here, so each refused frame decays the solution history
    // once.
    auto reject = [&a] {
        a.session.solutionHistory.Decay();
        return false;
    };

    // As s1 is at most 1, r - off stays below h and is a valid index.
    for (int32_t r = off; r < off + static_cast<int32_t>(static_cast<double>(h) * s1); r += 3) {
        int32_t run = 0, best = 0;
        for (int32_t x = 1; x < w - 1; x += 4) {
            const int32_t y = static_cast<int32_t>(
                (static_cast<double>(x) * c1 + static_cast<double>(static_cast<float>(r)) - off) / s1);
            // A sample outside the frame neither lengthens nor ends the run.
            if (y >= 1 && y < h - 1) {
                if (dark(x, y)) {
                    best = std::max(best, run);
                    run = 0;
                } else {
                    ++run;
                }
            }
            // Taken after every sample so that a run reaching the far edge counts too. Runs are in
            // samples, 4 pixels apart: a white row 320 wide gives 80.
            best = std::max(best, run);
        }
        rowRuns[r - off] = best;
    }
    if (showSearch)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < rowRuns[y]; ++x) a.PutPixel(x, y, 0x966464);

    // Searches from the middle outwards and replaces only on a longer run, so among equal runs the
    // one nearest the middle wins.
    int32_t best = 0, rhoLow = 0, rhoHigh = 0;
    for (int32_t k = h / 2 + 1; k >= 1; --k)
        if (runAt(rowRuns, k) > best) best = runAt(rowRuns, k), rhoLow = k + off;
    if (best == 0) return reject();
    best = 0;
    for (int32_t k = h / 2; k < h - 1; ++k)
        if (rowRuns[k] > best) best = rowRuns[k], rhoHigh = k + off;
    if (best == 0) return reject();

    for (int32_t r = off; r < off + static_cast<int32_t>(static_cast<double>(w) * s2); r += 3) {
        const int32_t k = r - off;
        // The strip starts where the low line passes column k and is as long as the distance
        // between the two lines, so the search for the sides stays between low and high.
        const int32_t y0 = static_cast<int32_t>(
            (static_cast<double>(k) * c1 + static_cast<double>(static_cast<float>(rhoLow)) - off) / s1);
        const int32_t yEnd = y0 + (rhoHigh - rhoLow);
        int32_t run = 0, longest = 0;
        for (int32_t y = y0; y < yEnd; y += 4) {
            const int32_t x = static_cast<int32_t>(
                (static_cast<double>(y) * c2 + static_cast<double>(static_cast<float>(r)) - off) / s2);
            if (x >= 1 && x < w - 1 && y >= 1 && y < h - 1) {
                // The overlay goes to the frame while dark reads monoImage, so painting cannot
                // change the result.
                if (showSearch)
                    for (int i = 0; i < 3; ++i)
                        for (int dy = -1; dy <= 1; ++dy) a.PutPixel(x, y + dy, 0x326464);
                if (dark(x, y)) {
                    longest = std::max(longest, run);
                    run = 0;
                } else {
                    ++run;
                }
            }
            longest = std::max(longest, run);
        }
        columnRuns[k] = longest;
    }
    if (showSearch)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < columnRuns[x]; ++y) a.PutPixel(x, y, 0x966464);

    // The sides are picked like the low and high lines, from the middle column outwards.
    int32_t rhoLeft = 0, rhoRight = 0;
    best = 0;
    for (int32_t k = w / 2 + 1; k >= 1; --k)
        if (runAt(columnRuns, k) > best) best = runAt(columnRuns, k), rhoLeft = k + off;
    if (best == 0) return reject();
    best = 0;
    for (int32_t k = w / 2; k < w - 1; ++k)
        if (columnRuns[k] > best) best = columnRuns[k], rhoRight = k + off;
    if (best == 0) return reject();

    WhiteRectangle rect;
    rect.low = HoughLine{rhoLow, 180 - angle};
    rect.high = HoughLine{rhoHigh, 180 - angle};
    rect.left = HoughLine{rhoLeft, angle};
    rect.right = HoughLine{rhoRight, angle};
    const float kH = static_cast<float>(static_cast<double>(c1) / s1);
    const float kV = static_cast<float>(static_cast<double>(c2) / s2);
    // Crosses a side with a low or high line by the same substitution as in PlainFitGrid.
    auto corner = [&](const HoughLine& v, const HoughLine& hl) {
        const float bH = static_cast<float>(static_cast<double>(hl.rho - off) / s1);
        const float bV = static_cast<float>(static_cast<double>(v.rho - off) / s2);
        FramePoint p;
        p.x = static_cast<int32_t>((static_cast<double>(kV) * bH + bV) / (1 - static_cast<double>(kH) * kV));
        p.y = static_cast<int32_t>(bH + static_cast<double>(kH) * p.x);
        return p;
    };
    rect.lowLeft = corner(rect.left, rect.low);
    rect.highLeft = corner(rect.left, rect.high);
    rect.lowRight = corner(rect.right, rect.low);
    rect.highRight = corner(rect.right, rect.high);
    // Drawn before the shape test, so a refused rectangle is visible as well.
    if (a.options->showRect)
        a.DrawRectangleOutline(rect.left, rect.high, rect.right, rect.low, rect.highLeft, rect.highRight,
                               rect.lowLeft, rect.lowRight, 0xE600AA);
    const int32_t leftHeight = rect.highLeft.y - rect.lowLeft.y;
    const int32_t highWidth = rect.highRight.x - rect.highLeft.x;
    // Height and width may differ by up to a third of the larger: 300 by 200 passes, 300 by 199
    // does not.
    if (std::abs(leftHeight - highWidth) > std::max(leftHeight, highWidth) / 3) return reject();
    if (!PlainFitGrid(a, rect)) return reject();
    return true;
}
