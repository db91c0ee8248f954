// One frame path for every robust scene test and sweep.
#include "RobustSceneRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "SceneFrames.h"
#include "pipeline/FramePipeline.h"
#include "vision/GridFinder.h"
#include "vision/GridVerification.h"
#include "vision/RobustEngine.h"
#include "vision/RobustSessionState.h"

namespace {

// Judges a robust engine run on a rendered scene against what the scene drew. RunRobustScene runs
// the frames, copies the last outcome into a verdict, compares the session's lattice with the
// drawn one in four quarter turns, and rates a claimed solution right or wrong. When no grid was
// found, the search is repeated with a trace, to tell a missed outline from one whose lines
// failed. The remaining functions supply a standard page and a short text for a scene's options.
double Distance(cv::Point2f a, cv::Point2f b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Mean distance from crossing i to its neighbours along both lines.
double LocalCell(const vision::Lattice& l, int i) {
    const int r = i / 10, c = i % 10;
    double sum = 0;
    int n = 0;
    // An inner crossing has four neighbours, one on an edge three and a corner two, so the sum is
    // divided by the number found.
    for (auto [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const int rr = r + dr, cc = c + dc;
        if (rr < 0 || rr > 9 || cc < 0 || cc > 9) continue;
        sum += Distance(l.points[i], l.points[10 * rr + cc]);
        ++n;
    }
    return n ? sum / n : 0;
}

// What the line analysis makes of a quadrilateral: the figures the grid
// test weighs.
std::string EvidenceOf(const vision::PictureSource& src, const vision::ReducedGrey* reduced, const vision::Quad& quad) {
    vision::RectifiedGrid grid;
    vision::LineEvidence ev;
    if (!vision::RectifyQuad(src, reduced, vision::OrderQuad(quad), grid)) return "not rectified";
    vision::AnalyseLines(grid, nullptr, ev);
    int fewest[2] = {9, 9}, weakBorders = 0;  // pieces seen of a cell line, of a box line
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 10; ++i) {
            int n = 0;
            for (int j = 0; j < 9; ++j) n += ev.seen[o][i][j];
            // The outer lines are kept out of the minima and count as weak with fewer than 3 of
            // their 9 pieces.
            if (i == 0 || i == 9) weakBorders += n < 3;
            else fewest[i % 3 == 0] = std::min(fewest[i % 3 == 0], n);
        }
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s%s: pieces %d, halfway %d, box/cell %.2f, strength %.0f, fewest %d/%d, weak borders %d",
                  grid.reduced ? "reduced, " : "", vision::LooksLikeSudoku(ev) ? "a grid" : "no grid", ev.presentCount, ev.midPresent, ev.boxLineRatio,
                  ev.medianStrength, fewest[0], fewest[1], weakBorders);
    return buf;
}

// Why a search found no grid: the drawn outline was not among its
// candidates (the grid finding missed it), or it was and its lines did not
// pass (the line analysis).
std::string DiagnoseMissedGrid(const RenderedScene& scene, const vision::Lattice& drawn) {
    Frame frame = scene;
    const vision::PictureSource src = vision::SourceOfFrame(frame.View());
    vision::ReducedGrey scratch;
    vision::GridSearchTrace trace;
    // Has to come first: the loop below needs the traced candidates, and scratch is handed on to
    // EvidenceOf.
    vision::SearchGrid(src, scratch, &trace);
    const vision::Quad outline = {drawn.points[0], drawn.points[9], drawn.points[99], drawn.points[90]};
    // The top and left sides together span 18 cells, so this is 0.3 of the mean cell side: with
    // sides of 450 pixels, 0.3 * 900 / 18 = 15 pixels.
    const double near = 0.3 * (cv::norm(outline[1] - outline[0]) + cv::norm(outline[3] - outline[0])) / 18;
    for (const vision::Quad& q : trace.candidates) {
        bool all = true;
        // Each drawn corner needs some candidate corner nearby, whichever it is, so a candidate
        // listed from another corner or in the other direction still matches.
        for (const cv::Point2f& p : outline) {
            double best = 1e30;
            for (const cv::Point2f& c : q) best = std::min(best, Distance(p, c));
            all = all && best <= near;
        }
        if (all) return "outline among candidates, " + EvidenceOf(src, &scratch, q) + "; in full detail " + EvidenceOf(src, nullptr, q);
    }
    // The drawn outline is analysed all the same, which shows how its lines would have been judged
    // as a candidate.
    return "outline not among " + std::to_string(trace.candidates.size()) + " candidates; drawn outline " +
           EvidenceOf(src, &scratch, outline);
}

}  // namespace

vision::Lattice DrawnLattice(const RenderedScene& s) {
    vision::Lattice l;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const ScenePoint p = s.corners[10 * (9 - r) + c];  // scene rows count from the page's bottom
            // Flipping y goes with flipping the rows: in a picture 480 high, scene y 0 becomes
            // 479. With only one of the two, row 0 would no longer be the top line.
            l.points[10 * r + c] = cv::Point2f(static_cast<float>(p.x), static_cast<float>(s.height - 1 - p.y));
        }
    return l;
}

RobustVerdict RunRobustScene(const SceneOptions& options, const std::string& solution, int frames) {
    RobustVerdict v;
    SceneRun run;
    // A failed run returns the default verdict: no grid, no claim, and both reason and missed
    // empty.
    if (!RunScene(options, Engine::Robust, frames, run)) return v;
    const FrameOutcome& last = run.outcome;
    const std::optional<vision::Lattice>& lattice = run.session.Robust().State().lattice;
    v.gridFound = last.gridFound;
    v.claimed = last.solved || !last.solutionShown.empty();  // a solution shown counts as claimed
    // With an empty solution no claim can be right, and a board reported as solved while other
    // digits are shown counts as wrong.
    v.right = v.claimed && !solution.empty() && last.solutionShown == solution;
    v.wrong = v.claimed && !v.right;
    v.givens = last.givensRead;
    v.reason = last.reason;
    v.latticeGiven = lattice.has_value();
    if (!v.gridFound) v.missed = DiagnoseMissedGrid(run.scene, DrawnLattice(run.scene));
    if (lattice) {
        const vision::Lattice drawn = DrawnLattice(run.scene);
        // The session's lattice may start from any side of the page, so each quarter turn of the
        // drawn one is tried.
        for (int k = 0; k < 4; ++k) {
            const vision::Lattice turned = vision::RotateLattice(drawn, k);
            double worst = 0, share = 0;
            for (int i = 0; i < 100; ++i) {
                const double d = Distance(lattice->points[i], turned.points[i]);
                worst = std::max(worst, d);
                // A local cell of 50 pixels allows 4 pixels; one of 20 would allow 1.6, so the
                // floor of 2 applies. A distance of 3 is then a share of 0.75 or 1.5.
                share = std::max(share, d / std::max(2.0, 0.08 * LocalCell(turned, i)));
            }
            // The turn with the smallest worst share wins, and its largest distance is stored with
            // it, so both figures belong to the same orientation.
            if (share < v.worstShare) {
                v.worstShare = share;
                v.worstCrossing = worst;
            }
        }
        v.crossingsRight = v.worstShare <= 1;
    }
    return v;
}

SceneOptions PlainScenePage(int width, int height, double grid, uint32_t seed) {
    SceneOptions o;
    o.width = width;
    o.height = height;
    o.gridFraction = grid;
    o.givens = "..3.2.6..9..3.5..1..18.64....81.29..7.......8..67.82....26.95..8..2.3..9..5.1.3..";
    // Stays below the 2 above which DescribeScene mentions noise.
    o.noise = 1.5;
    o.seed = seed;
    return o;
}

std::string DescribeScene(const SceneOptions& o) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%dx%d grid %.0f%% turn %.1f tilt %.1f/%.1f", o.width, o.height, 100 * o.gridFraction,
                  o.rotationDegrees, o.tiltX, o.tiltY);
    std::string s = buf;
    // The value is passed to snprintf even for a format without a placeholder, which ignores it.
    // Integer options arrive as double, hence %.0f for counts.
    auto add = [&s](bool on, const char* fmt, double v = 0) {
        if (!on) return;
        char b[96];
        std::snprintf(b, sizeof b, fmt, v);
        s += ' ';
        s += b;
    };
    add(o.bendDegrees != 0, o.bendAboutRows ? "bend(rows) %.0f" : "bend %.0f", o.bendDegrees);
    add(o.blur > 0, "blur %.1f", o.blur);
    add(o.noise > 2, "noise %.1f", o.noise);
    add(o.jpegQuality > 0, "jpeg %.0f", o.jpegQuality);
    add(o.unevenLight > 0, "light %.2f", o.unevenLight);
    add(o.glare > 0, "glare %.2f", o.glare);
    add(o.onDesk, "desk margin %.2f", o.paperMargin);
    add(o.deskClutter > 0, "clutter %.0f", o.deskClutter);
    add(o.neighbourText, "text");
    add(o.neighbourPuzzles > 0, "neighbours %.0f", o.neighbourPuzzles);
    // For the shade and the two inks 0 is a value of its own, so only a negative number leaves
    // them out.
    add(o.boxShade >= 0, "shaded");
    add(o.thinLineInk >= 0, "grey lines");
    add(o.givenInk >= 0, "coloured givens");
    add(o.pencilCells > 0, "pencil %.0f", o.pencilCells);
    add(o.patchCells > 0, "patches %.0f", o.patchCells);
    s += " face " + SceneFaceName(o);
    return s;
}
