#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "vision/QuadRowStretch.h"

#include "PlainPaintDigit.h"

namespace {

using plainpaint::detail::DividedStretch;  // the stretch as the painter first measured it

// Every row of many quads against the division: turned, sheared and tapered
// quads of every size, corners on whole pixels (level edges, crossings on
// whole pixels), a thousandth of a pixel off them, far off the frame, huge
// and not finite; one row at a time and in batches.
TEST(QuadRowStretch, GivesTheDividedStretchOnEveryRow) {
    std::mt19937 rng(1223);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    int rows = 0, differing = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const int width = 1 + int(rng() % 700);
        double qx[4], qy[4];
        const double cx = uniform(-100, width + 100), cy = uniform(-100, 600), side = uniform(0.5, 300);
        const double turn = trial % 5 == 0 ? 0.0 : uniform(-3.2, 3.2);
        for (int i = 0; i < 4; ++i) {
            const double ux = (i == 1 || i == 2) ? 0.5 : -0.5, uy = i >= 2 ? 0.5 : -0.5;
            const double x = (ux + uniform(-0.2, 0.2)) * side, y = (uy + uniform(-0.2, 0.2)) * side;
            qx[i] = cx + x * std::cos(turn) - y * std::sin(turn);
            qy[i] = cy + x * std::sin(turn) + y * std::cos(turn);
            switch (trial % 7) {
                case 1:  // on whole pixels
                    qx[i] = std::round(qx[i]), qy[i] = std::round(qy[i]);
                    break;
                case 2:  // a hair off them
                    qx[i] = std::round(qx[i]) + (rng() % 2 ? 1e-3 : -1e-13);
                    qy[i] = std::round(qy[i]);
                    break;
                case 3:  // huge
                    qx[i] *= 1e10;
                    break;
                default:
                    break;
            }
        }
        if (trial % 97 == 0) qx[rng() % 4] = trial % 2 ? nan : inf;
        const vision::QuadRowStretch stretch(qx, qy, width);
        const int top = int(std::max(-2.0, std::floor(std::min({qy[0], qy[1], qy[2], qy[3]})))) - 1;
        const int bottom = int(std::min(900.0, std::ceil(std::max({qy[0], qy[1], qy[2], qy[3]})))) + 1;
        // row by row, and in batches of 1 to 70 rows from any row on
        const int batch = 1 + int(rng() % 70);
        int lefts[70], rights[70];
        bool any[70];
        for (int y = top; y <= bottom; ++y) {
            const int i = (y - top) % batch;
            if (i == 0) stretch.Rows(y, std::min(batch, bottom - y + 1), lefts, rights, any);
            int l = -7, r = -7, wantL = -7, wantR = -7;
            const bool got = stretch.At(y, l, r), want = DividedStretch(qx, qy, width, y, wantL, wantR);
            ++rows;
            if (got != want || (want && (l != wantL || r != wantR)) || any[i] != want ||
                (want && (lefts[i] != wantL || rights[i] != wantR))) {
                ++differing;
                ADD_FAILURE() << "trial " << trial << " row " << y << ": " << got << " " << l << ".." << r
                              << ", in a batch " << any[i] << " " << lefts[i] << ".." << rights[i] << " against "
                              << want << " " << wantL << ".." << wantR;
                if (differing > 5) return;
            }
        }
    }
    EXPECT_GT(rows, 100000);
}

}  // namespace
