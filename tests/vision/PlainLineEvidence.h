// The line analysis written out plainly, as it was before its profiles were
// summed straight from the darkness: each darkness plane from OpenCV's blur
// (the vertical lines' through the transposed grid), each row's running sums
// made once per grid, a piece's profile from them. The oracle of the fast
// analysis (the same evidence to the bit).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "vision/LatticeFit.h"
#include "vision/Median.h"
#include "vision/RoundToInt.h"

namespace plain {

struct PlainPeak {
    float pos = 0;
    float strength = 0;
    float mass = 0;
    bool line = false;
};

constexpr float kPlainContrast = 0.5f;

inline void PlainRowSums(const cv::Mat& dark, cv::Mat& sums) {
    sums.create(dark.rows, dark.cols + 1, CV_32S);
    for (int y = 0; y < dark.rows; ++y) {
        const uint8_t* d = dark.ptr<uint8_t>(y);
        int32_t* r = sums.ptr<int32_t>(y);
        int32_t s = 0;
        r[0] = 0;
        for (int x = 0; x < dark.cols; ++x) r[x + 1] = s += d[x];
    }
}

inline PlainPeak PlainProfilePeak(const cv::Mat& dark, const cv::Mat& sums, float expected, float fromAt, float toAt, int cell,
                 float radius) {
    PlainPeak peak;
    const int n = dark.rows;
    const int from = int(vision::RoundToInt(std::clamp(fromAt, -1.0f, float(dark.cols))));
    const int to = int(vision::RoundToInt(std::clamp(toAt, float(from), float(dark.cols + 1))));
    const int inset = std::max(1, int(vision::RoundToInt(0.06f * float(cell))));
    const int reachIn = std::max(inset + 2, int(vision::RoundToInt(0.25f * float(cell))));
    const int a0 = std::clamp(from + inset, 0, dark.cols), a1 = std::clamp(from + reachIn, a0, dark.cols);
    const int b1 = std::clamp(to - inset, 0, dark.cols), b0 = std::clamp(to - reachIn, 0, b1);
    if (a1 <= a0 || b1 <= b0 || n < 3) return peak;
    const float reach = radius + 0.5f * float(cell);
    const int lo = std::max(0, int(std::floor(expected - reach)));
    const int hi = std::min(n - 1, int(std::ceil(expected + reach)));
    if (hi - lo < 2) return peak;

    float p[256];
    float q[256];
    const int len = hi - lo + 1;
    if (len > 256) return peak;
    const float inv = 1.0f / float(a1 - a0 + b1 - b0);
    for (int y = lo; y <= hi; ++y) {
        const int32_t* row = sums.ptr<int32_t>(y);
        const int s = (row[a1] - row[a0]) + (row[b1] - row[b0]);
        p[y - lo] = float(s) * inv;
    }
    q[0] = p[0];
    q[len - 1] = p[len - 1];
    for (int i = 1; i + 1 < len; ++i) q[i] = 0.25f * (p[i - 1] + 2 * p[i] + p[i + 1]);

    const int s0 = std::max(lo + 1, int(std::ceil(expected - radius)));
    const int s1 = std::min(hi - 1, int(std::floor(expected + radius)));
    if (s1 < s0) return peak;
    int best = s0;
    for (int y = s0 + 1; y <= s1; ++y)
        if (q[y - lo] > q[best - lo]) best = y;
    const float a = q[best - lo - 1], b = q[best - lo], c = q[best - lo + 1];
    const float den = a - 2 * b + c;
    const float delta = den < 0 ? std::clamp(0.5f * (a - c) / den, -0.5f, 0.5f) : 0.0f;
    peak.pos = float(best) + delta;
    peak.strength = b;

    // shoulders: the paper a quarter to nearly half a cell either side
    auto mean = [&](float from, float to) {
        const int y0 = std::max(lo, int(vision::RoundToInt(from)));
        const int y1 = std::min(hi, int(vision::RoundToInt(to)));
        if (y1 < y0) return 0.0f;
        float s = 0;
        for (int y = y0; y <= y1; ++y) s += p[y - lo];
        return s / float(y1 - y0 + 1);
    };
    const float near = 0.25f * float(cell), far = 0.45f * float(cell);
    const float base = std::max(mean(float(best) - far, float(best) - near),
                                mean(float(best) + near, float(best) + far));
    peak.line = b - base >= kPlainContrast * b && b > 0;
    const int half = std::max(1, int(vision::RoundToInt(0.2f * float(cell))));
    for (int y = std::max(lo, best - half); y <= std::min(hi, best + half); ++y)
        peak.mass += std::max(0.0f, p[y - lo] - base);
    return peak;
}

inline void PlainAnalyseLines(const vision::RectifiedGrid& grid, const vision::Lattice* prior, vision::LineEvidence& ev,
                              float reach = 0.35f,
                              vision::LineDarkness darkness = vision::LineDarkness::kAgainstMean) {
    using namespace vision;
    ev = LineEvidence{};
    const int c = grid.cell, m = grid.margin;
    // darkness across each kind of line: how much darker a pixel is than the
    // column (for horizontal lines) or row around it, so the lines crossing a
    // piece add nothing to its profile
    cv::Mat mean, dark[2], vertical;
    if (darkness == LineDarkness::kAgainstMean) {
        cv::blur(grid.grey, mean, cv::Size(1, 2 * c + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::subtract(mean, grid.grey, dark[0]);
        cv::transpose(grid.grey, vertical);
        cv::blur(vertical, mean, cv::Size(1, 2 * c + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::subtract(mean, vertical, dark[1]);
    } else {
        // wider than a box line blurred, narrower than a shadow's band
        const int k = std::max(5, int(std::lround(0.35f * float(c))) | 1);
        cv::morphologyEx(grid.grey, mean, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {1, k}),
                         cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        cv::subtract(mean, grid.grey, dark[0]);
        cv::morphologyEx(grid.grey, mean, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {k, 1}),
                         cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        cv::subtract(mean, grid.grey, vertical);
        cv::transpose(vertical, dark[1]);
    }
    cv::Mat sums[2];
    for (int o = 0; o < 2; ++o) PlainRowSums(dark[o], sums[o]);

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
    float offset[2][10][9];
    bool seen[2][10][9];
    float shift[2][10];  // each line's move from the prior, as most of its pieces saw it
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i) {
            std::vector<float> moves;
            for (int j = 0; j < 9; ++j) {
                const PlainPeak pk = PlainProfilePeak(dark[o], sums[o], ev.expected[o][i][j], span[o][i][j][0], span[o][i][j][1], c, radius);
                seen[o][i][j] = pk.line;
                offset[o][i][j] = pk.pos - ev.expected[o][i][j];
                if (pk.line) moves.push_back(offset[o][i][j]);
            }
            shift[o][i] = moves.size() >= 3 ? Median(moves) : 0.0f;
        }
    // stage 2: each piece again, its ends where the crossing lines moved to,
    // close to where its neighbours put the line, so a digit's stroke beside
    // a faint line cannot draw it away
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 9; ++j) {
                std::vector<float> near;
                for (int t = std::max(0, j - 2); t <= std::min(8, j + 2); ++t)
                    if (seen[o][i][t]) near.push_back(offset[o][i][t]);
                const float centre = near.size() >= 2 ? Median(near) : 0.0f;
                const float expected = ev.expected[o][i][j] + centre;
                const float from = span[o][i][j][0] + shift[1 - o][j];
                const float to = span[o][i][j][1] + shift[1 - o][j + 1];
                const PlainPeak pk = PlainProfilePeak(dark[o], sums[o], expected, from, to, c, near.size() >= 2 ? closeRadius : radius);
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
                const PlainPeak pk = PlainProfilePeak(dark[o], sums[o], expected, from, to, c, midRadius);
                if (pk.line && pk.strength >= std::max(4.0f, 0.5f * ev.thinStrength)) ++ev.midPresent;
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

}  // namespace plain
