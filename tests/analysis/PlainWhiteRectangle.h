// White rectangle detection written plainly, step by step, as the oracle of
// the fast strip scans: every sample of every strip in order, with branches.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/FrameAnalyzer.h"
#include "analysis/Trig.h"
#include "solver/SolutionHistory.h"

// Callers pass angles 1..179 so every computed coordinate fits an int.
inline bool PlainLocateGrid(CFrameAnalyzer& a, int32_t angle) {
    const int32_t w = a.width;
    const int32_t h = a.height;
    const int32_t off = a.rhoOffset;
    const bool showSearch = a.options->showRectSearch;
    std::vector<int32_t> rowRuns(h > 0 ? h : 0, 0);
    std::vector<int32_t> columnRuns(w > 0 ? w : 0, 0);
    const float s1 = SinDeg(180 - angle), c1 = CosDeg(180 - angle);
    const float s2 = SinDeg(angle), c2 = CosDeg(angle);
    auto dark = [&](int x, int y) {
        int black = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) black += a.monoImage[(x + dx) + (y + dy) * w] == 0;
        return black >= 3;
    };
    auto runAt = [](const std::vector<int32_t>& runs, int k) {
        return k >= 0 && k < static_cast<int>(runs.size()) ? runs[k] : 0;
    };
    auto reject = [] {
        g_solutionHistory.Decay();
        return false;
    };

    for (int32_t r = off; r < off + static_cast<int32_t>(static_cast<double>(h) * s1); r += 3) {
        int32_t run = 0, best = 0;
        for (int32_t x = 1; x < w - 1; x += 4) {
            const int32_t y = static_cast<int32_t>(
                (static_cast<double>(x) * c1 + static_cast<double>(static_cast<float>(r)) - off) / s1);
            if (y >= 1 && y < h - 1) {
                if (dark(x, y)) {
                    best = std::max(best, run);
                    run = 0;
                } else {
                    ++run;
                }
            }
            best = std::max(best, run);
        }
        rowRuns[r - off] = best;
    }
    if (showSearch)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < rowRuns[y]; ++x) a.PutPixel(x, y, 0x966464);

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
        const int32_t y0 = static_cast<int32_t>(
            (static_cast<double>(k) * c1 + static_cast<double>(static_cast<float>(rhoLow)) - off) / s1);
        const int32_t yEnd = y0 + (rhoHigh - rhoLow);
        int32_t run = 0, longest = 0;
        for (int32_t y = y0; y < yEnd; y += 4) {
            const int32_t x = static_cast<int32_t>(
                (static_cast<double>(y) * c2 + static_cast<double>(static_cast<float>(r)) - off) / s2);
            if (x >= 1 && x < w - 1 && y >= 1 && y < h - 1) {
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
    if (a.options->showRect)
        a.DrawRectangleOutline(rect.left, rect.high, rect.right, rect.low, rect.highLeft, rect.highRight,
                               rect.lowLeft, rect.lowRight, 0xE600AA);
    const int32_t leftHeight = rect.highLeft.y - rect.lowLeft.y;
    const int32_t highWidth = rect.highRight.x - rect.highLeft.x;
    if (std::abs(leftHeight - highWidth) > std::max(leftHeight, highWidth) / 3) return reject();
    if (!a.FitGrid(rect)) return reject();
    return true;
}
