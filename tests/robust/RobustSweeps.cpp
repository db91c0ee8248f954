// Frames of the robust sweeps and their tables.
#include "RobustSweeps.h"

#include <algorithm>
#include <cstdio>

#include "Puzzles.h"

namespace {

using Puzzle = SolvedPuzzle;

// The function-local static loads the puzzles once, on the first call, and later calls share that
// list. SweepFrame indexes it by hash and frame number, so changing its length or order changes
// which puzzle a frame prints.
const std::vector<Puzzle>& Puzzles() {
    static const std::vector<Puzzle> puzzles = LoadSolvedPuzzles({"easy", "medium", "hard"});
    return puzzles;
}

// Builds the distribution anew for each draw, so nothing but the generator carries over between
// calls. The result lies in [lo, hi). The standard fixes the output of mt19937 but not of this
// distribution, so another standard library may draw other frames from the same seed.
double U(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

// The common frame: a page held close to a 640 x 480 camera, a little turned
// and tilted, light noise, one of a few bold faces.
SceneOptions BaseFrame(std::mt19937& rng) {
    // Each draw is its own statement, which fixes their order. The generator goes on to the
    // condition afterwards, so a draw added or removed here shifts each value drawn after it, the
    // condition's included, and old and new tables no longer measure the same frames.
    SceneOptions o;
    o.gridFraction = U(rng, 0.55, 0.75);
    o.rotationDegrees = U(rng, -5, 5);
    o.tiltX = U(rng, -5, 5);
    o.tiltY = U(rng, -5, 5);
    o.offsetX = U(rng, -0.03, 0.03);
    o.offsetY = U(rng, -0.03, 0.03);
    o.noise = U(rng, 0.5, 2);
    o.seed = rng();
    static const char* faces[] = {"URW Gothic", "Nimbus Sans", "DejaVu Sans", "Liberation Serif"};
    o.fontFamily = faces[rng() % 4];
    o.bold = rng() % 2;
    return o;
}

// The 32-bit FNV-1a hash: it depends on the bytes of the name alone, where std::hash may differ
// between libraries. Unsigned overflow wraps by design, and unsigned char keeps bytes above 127
// from being sign-extended. Renaming a condition gives it other frames.
uint32_t NameSeed(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

void Size(SceneOptions& o, int w, int h) {
    o.width = w;
    o.height = h;
}

// Keeps a page's corners inside the frame when the condition turns or
// enlarges it: the grid's diagonal, turned, within the frame's height.
void FitTurned(SceneOptions& o) {
    // A square turned by t needs cos t + sin t times its side in height. Upright that is 1, which
    // limits the grid to 0.9 of the height; at 45 degrees it is 1.414, a limit of 0.636. The
    // fraction is only ever lowered, and tilt, bend and offsets are not counted. Call it after
    // both the rotation and the fraction are set.
    const double t = std::abs(o.rotationDegrees) * 3.14159265 / 180;
    const double reach = std::abs(std::cos(t)) + std::abs(std::sin(t));
    o.gridFraction = std::min(o.gridFraction, 0.9 / reach);
}

}  // namespace

std::vector<SweepCondition> GridConditions() {
    std::vector<SweepCondition> c;
    // Changes nothing, so it measures BaseFrame itself, whose pages are still turned and tilted by
    // up to 5 degrees.
    c.push_back({"upright", [](SceneOptions&, std::mt19937&) {}});
    // FitTurned reads the rotation just drawn. With BaseFrame's fractions of 0.55 to 0.75 it
    // starts to shrink the largest grids at about 13 degrees.
    c.push_back({"turn to 45", [](SceneOptions& o, std::mt19937& r) { o.rotationDegrees = U(r, -45, 45), FitTurned(o); }});
    c.push_back({"tilt about vertical to 35", [](SceneOptions& o, std::mt19937& r) {
                     // The comma operator works from left to right, so the order of the draws is
                     // as fixed as in separate statements.
                     o.tiltX = U(r, -35, 35), o.gridFraction = U(r, 0.45, 0.65);
                 }});
    c.push_back({"tilt about horizontal to 35", [](SceneOptions& o, std::mt19937& r) {
                     o.tiltY = U(r, -35, 35), o.gridFraction = U(r, 0.45, 0.65);
                 }});
    c.push_back({"bend to 50", [](SceneOptions& o, std::mt19937& r) {
                     o.bendDegrees = U(r, -50, 50), o.bendAboutRows = r() % 2, o.gridFraction = U(r, 0.5, 0.7);
                 }});
    c.push_back({"grid 25-95% of height", [](SceneOptions& o, std::mt19937& r) {
                     o.gridFraction = U(r, 0.25, 0.95), o.rotationDegrees = U(r, -2, 2);
                     // A grid of 0.95 leaves 0.025 of the height on either side, less than the
                     // 0.03 BaseFrame may shift it, so large grids are centred and untilted. The
                     // remaining turn of 2 degrees still fits: 0.95 x 1.034 = 0.98.
                     if (o.gridFraction > 0.85) o.tiltX = o.tiltY = o.offsetX = o.offsetY = 0;
                 }});
    c.push_back({"frame 320x240 to 1920x1080", [](SceneOptions& o, std::mt19937& r) {
                     static const int sizes[][2] = {{320, 240}, {640, 480}, {800, 600}, {1280, 720}, {1920, 1080}};
                     // The divisor is the length of the table above; change the two together.
                     const auto& s = sizes[r() % 5];
                     Size(o, s[0], s[1]);
                 }});
    c.push_back({"blur to 2.5", [](SceneOptions& o, std::mt19937& r) { o.blur = U(r, 0.5, 2.5); }});
    c.push_back({"noise to 10", [](SceneOptions& o, std::mt19937& r) { o.noise = U(r, 2, 10); }});
    // The cast drops the fraction, so the values are 50 to 89.
    c.push_back({"JPEG quality 50-90", [](SceneOptions& o, std::mt19937& r) { o.jpegQuality = static_cast<int>(U(r, 50, 90)); }});
    c.push_back({"uneven light, glare", [](SceneOptions& o, std::mt19937& r) {
                     o.unevenLight = U(r, 0.2, 0.7);
                     // The second draw is made only for frames with glare. That unsettles no other
                     // frame, since SweepFrame gives each its own generator.
                     if (r() % 2) o.glare = U(r, 0.3, 0.7);
                 }});
    c.push_back({"on a desk, clutter", [](SceneOptions& o, std::mt19937& r) {
                     o.onDesk = true, o.gridFraction = U(r, 0.3, 0.6), o.paperMargin = U(r, 0.05, 0.4);
                     o.deskClutter = static_cast<int>(r() % 6);
                     o.rotationDegrees = U(r, -20, 20);
                 }});
    c.push_back({"neighbouring print", [](SceneOptions& o, std::mt19937& r) {
                     // Zero to two neighbouring puzzles, so about a third of the frames have text
                     // alone beside the grid.
                     o.neighbourText = true, o.neighbourPuzzles = static_cast<int>(r() % 3), o.gridFraction = U(r, 0.4, 0.6);
                     o.neighbourScale = U(r, 0.6, 1.0);
                 }});
    c.push_back({"shaded boxes, grey lines, patches", [](SceneOptions& o, std::mt19937& r) {
                     // The three choices are independent: about one frame in 48 (1/2 x 1/2 x 1/12)
                     // gets no shade, no grey lines and no patches, and so equals its base frame.
                     if (r() % 2) o.boxShade = 0xD0D0DC;
                     if (r() % 2) o.thinLineInk = 0x909090, o.thinLineWidth = 0.02;
                     o.patchCells = static_cast<int>(r() % 12);
                 }});
    c.push_back({"all at once", [](SceneOptions& o, std::mt19937& r) {
                     static const int sizes[][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
                     const auto& s = sizes[r() % 3];
                     Size(o, s[0], s[1]);
                     o.rotationDegrees = U(r, -30, 30), o.tiltX = U(r, -20, 20), o.tiltY = U(r, -20, 20);
                     o.bendDegrees = U(r, -30, 30), o.blur = U(r, 0, 1.5), o.noise = U(r, 1, 6);
                     o.jpegQuality = static_cast<int>(U(r, 60, 95)), o.unevenLight = U(r, 0, 0.5);
                     o.neighbourText = r() % 2, o.gridFraction = U(r, 0.4, 0.6);
                     FitTurned(o);
                 }});
    return c;
}

std::vector<SweepCondition> ReadingConditions() {
    // The name labels the table row and seeds the frames, so two cuts of one family are measured
    // on different pages; the other fields are what the scene is asked to draw.
    struct Face {
        const char* name;
        const char* family;
        int weight, stretch;
        bool italic;
    };
    // Regular, bold, light, italic and condensed, over serif, sans,
    // geometric and humanist faces.
    static const Face faces[] = {
        {"DejaVu Sans", "DejaVu Sans", 400, 0, false},
        {"DejaVu Sans Bold", "DejaVu Sans", 700, 0, false},
        {"DejaVu Sans ExtraLight", "DejaVu Sans", 200, 0, false},
        {"DejaVu Sans Condensed", "DejaVu Sans", 400, 75, false},
        {"DejaVu Serif", "DejaVu Serif", 400, 0, false},
        {"Liberation Serif", "Liberation Serif", 400, 0, false},
        {"Liberation Serif Bold", "Liberation Serif", 700, 0, false},
        {"Liberation Serif Italic", "Liberation Serif", 400, 0, true},
        {"Liberation Sans", "Liberation Sans", 400, 0, false},
        {"Nimbus Roman", "Nimbus Roman", 400, 0, false},
        {"Nimbus Roman Bold", "Nimbus Roman", 700, 0, false},
        {"Nimbus Roman Italic", "Nimbus Roman", 400, 0, true},
        {"C059", "C059", 400, 0, false},
        {"C059 Bold", "C059", 700, 0, false},
        {"P052", "P052", 400, 0, false},
        {"P052 Bold Italic", "P052", 700, 0, true},
        {"URW Gothic Book", "URW Gothic", 400, 0, false},
        {"URW Gothic Demi", "URW Gothic", 700, 0, false},
        {"Nimbus Sans", "Nimbus Sans", 400, 0, false},
        {"Nimbus Sans Bold", "Nimbus Sans", 700, 0, false},
        {"Nimbus Sans Narrow", "Nimbus Sans Narrow", 400, 0, false},
        {"Noto Sans", "Noto Sans", 400, 0, false},
        {"Noto Sans Bold", "Noto Sans", 700, 0, false},
        {"Noto Serif", "Noto Serif", 400, 0, false},
        {"FreeSerif", "FreeSerif", 400, 0, false},
        {"FreeSerif Bold", "FreeSerif", 700, 0, false},
        {"FreeSans", "FreeSans", 400, 0, false},
    };
    // Captures the face by value, so the returned function does not depend on the loop variable it
    // was made from. It draws nothing from the generator.
    auto face = [](const Face& f) {
        return [f](SceneOptions& o, std::mt19937&) {
            o.fontFamily = f.family, o.fontWeight = f.weight, o.fontStretch = f.stretch, o.italic = f.italic;
        };
    };
    std::vector<SweepCondition> c;
    for (const Face& f : faces) c.push_back({f.name, [apply = face(f)](SceneOptions& o, std::mt19937& r) {
                                                 apply(o, r);
                                                 o.rotationDegrees = U(r, -10, 10);
                                                 if (r() % 3 == 0) Size(o, 1280, 720);
                                             }});
    c.push_back({"red givens", [](SceneOptions& o, std::mt19937& r) {
                     o.givenInk = r() % 2 ? 0xC81E1E : 0xB4283C;
                 }});
    c.push_back({"blue givens, grey lines", [](SceneOptions& o, std::mt19937&) {
                     o.givenInk = 0x1E3CA0, o.thinLineInk = 0x8C8C8C;
                 }});
    c.push_back({"pencilled candidates", [](SceneOptions& o, std::mt19937& r) {
                     o.pencilCells = static_cast<int>(U(r, 5, 40));
                 }});
    // q is captured by value because the function runs long after the loop has ended. No FitTurned
    // is needed: at 98 degrees the limit would be 0.9 / 1.13 = 0.80, above the 0.75 BaseFrame can
    // reach.
    for (int q = 1; q <= 3; ++q)
        c.push_back({"quarter turn " + std::to_string(90 * q), [q](SceneOptions& o, std::mt19937& r) {
                         o.rotationDegrees = 90 * q + U(r, -8, 8);
                     }});
    c.push_back({"shaded boxes, patches", [](SceneOptions& o, std::mt19937& r) {
                     o.boxShade = 0xD0D0DC, o.patchCells = static_cast<int>(U(r, 3, 15));
                 }});
    return c;
}

std::vector<SweepCondition> NegativeConditions() {
    auto print = [](ScenePrint p) {
        return [p](SceneOptions& o, std::mt19937& r) {
            o.print = p;
            if (r() % 3 == 0) o.onDesk = true, o.gridFraction = U(r, 0.4, 0.6);
            // Must follow the line above, which may have just put the page on a desk. The bare
            // desk gets its 0 to 4 pieces of clutter whatever that draw gave.
            if (o.onDesk || p == ScenePrint::BareDesk) o.deskClutter = static_cast<int>(r() % 5);
            if (r() % 3 == 0) o.neighbourText = true;
            if (r() % 4 == 0) Size(o, 1280, 720);
            o.rotationDegrees = U(r, -20, 20);
        };
    };
    std::vector<SweepCondition> c;
    // Spelling out std::pair in the first entry lets the others be plain braces. The two false
    // flags mean that no solution is right to claim and that finding a grid already fails the
    // frame.
    for (auto [name, p] : {std::pair{"blank page", ScenePrint::Blank}, {"page of text", ScenePrint::Text},
                           {"chessboard", ScenePrint::Chessboard}, {"calendar", ScenePrint::Calendar},
                           {"graph paper", ScenePrint::GraphPaper}, {"6 x 6 puzzle", ScenePrint::Sudoku6},
                           {"bare desk", ScenePrint::BareDesk}})
        c.push_back({name, print(p), false, false});
    // Overwrites the puzzle SweepFrame chose with a full solution. A grid may be found here, but
    // MeasureCondition expects no solution from it.
    c.push_back({"solution grid alone", [](SceneOptions& o, std::mt19937& r) {
                     o.givens = Puzzles()[r() % Puzzles().size()].solution;
                 }, false, true});
    // The main print keeps its own givens, so claiming its solution is right. The neighbour's
    // solution is drawn independently and may by chance belong to the same puzzle.
    c.push_back({"solution grid beside a puzzle", [](SceneOptions& o, std::mt19937& r) {
                     o.neighbourPuzzles = 1, o.neighbourScale = U(r, 0.7, 1.0);
                     o.neighbourGivens = Puzzles()[r() % Puzzles().size()].solution;
                     o.gridFraction = U(r, 0.4, 0.55), o.offsetX = -0.12;
                 }, true, true});
    return c;
}

SceneOptions SweepFrame(const SweepCondition& condition, int i, std::string* solution) {
    // Seeding from the name and the index lets frame i be made without the frames before it. The
    // cast keeps the arithmetic unsigned, where overflow wraps.
    std::mt19937 rng(NameSeed(condition.name) + 7919u * static_cast<uint32_t>(i));
    SceneOptions o = BaseFrame(rng);
    const auto& puzzles = Puzzles();
    if (!puzzles.empty()) {
        // Choosing without the generator keeps the pose independent of the number of puzzles. The
        // step of 37 spreads neighbouring frames: with 100 puzzles, frames 0 to 3 lie 0, 37, 74
        // and 11 places past the start. A count divisible by 37 would leave some puzzles out.
        const Puzzle& p = puzzles[(NameSeed(condition.name) + 37u * static_cast<uint32_t>(i)) % puzzles.size()];
        o.givens = p.givens;
        if (solution) *solution = p.solution;
    }
    // Comes last so that the condition can override both the pose and the givens. The solution
    // handed back remains the chosen puzzle's even where the givens were replaced.
    condition.apply(o, rng);
    return o;
}

SweepRow MeasureCondition(const SweepCondition& condition, SweepKind kind, int frames) {
    SweepRow row;
    row.name = condition.name;
    // Without puzzles nothing is rendered, and the row comes back with 0 frames, for which Share
    // gives 0.
    if (Puzzles().empty()) return row;
    for (int i = 0; i < frames; ++i) {
        std::string solution;
        const SceneOptions o = SweepFrame(condition, i, &solution);
        // The condition's puzzle flag counts only for negatives; the other two kinds always expect
        // the solution.
        const bool puzzle = kind != SweepKind::Negative || condition.puzzle;
        const RobustVerdict v = RunRobustScene(o, puzzle ? solution : "", 1);
        ++row.frames;
        row.grids += v.gridFound;
        row.crossingsRight += v.crossingsRight;
        row.read += !v.givens.empty();
        row.claimed += v.claimed;
        row.right += v.right;
        row.wrong += v.wrong;
        // Frames without a lattice add no error, so the median and worst pixels describe only the
        // lattices found; the misses show in the shares.
        if (v.latticeGiven) {
            row.errors.push_back(v.worstCrossing);
            row.worstShare = std::max(row.worstShare, v.worstShare);
        }
        if (!v.claimed) ++row.reasons[v.reason.empty() ? "(none)" : v.reason];
        bool failed = false;
        std::string why;
        switch (kind) {
            case SweepKind::Grid:
                failed = !v.crossingsRight;
                // Names the earliest stage that failed. The cut to five characters turns 3.271828
                // into 3.271.
                why = !v.gridFound ? "no grid (" + v.missed + ")" : !v.latticeGiven ? "no lattice" : "crossing off by " + std::to_string(v.worstCrossing).substr(0, 5) + " px";
                break;
            case SweepKind::Reading:
                failed = !v.right;
                why = v.wrong ? "WRONG claim" : "not solved: " + v.reason;
                break;
            case SweepKind::Negative:
                // A right claim is no failure, so the puzzle beside a solution grid may be solved.
                failed = v.wrong || (!condition.gridAllowed && v.gridFound);
                why = v.wrong ? "WRONG claim" : "grid found";
                break;
        }
        // Only the first eight descriptions are kept, while the counts above cover every frame.
        if (failed && row.failures.size() < 8) row.failures.push_back(why + " | " + DescribeScene(o));
    }
    return row;
}

std::vector<SweepRow> MeasureConditions(const std::vector<SweepCondition>& conditions, SweepKind kind, int frames) {
    std::vector<SweepRow> rows;
    for (const SweepCondition& c : conditions) rows.push_back(MeasureCondition(c, kind, frames));
    return rows;
}

void PrintSweep(const char* title, SweepKind kind, const std::vector<SweepRow>& rows) {
    std::printf("\n%s\n", title);
    if (kind == SweepKind::Grid)
        std::printf("%-36s %6s %7s %10s %9s %9s\n", "condition", "frames", "grid", "crossings", "median px", "worst px");
    else if (kind == SweepKind::Reading)
        std::printf("%-36s %6s %7s %7s %7s %7s  %s\n", "condition", "frames", "grid", "read", "solved", "wrong", "reasons unsolved");
    else
        std::printf("%-36s %6s %7s %7s %7s\n", "condition", "frames", "grid", "claims", "wrong");
    int frames = 0, good = 0, wrong = 0;
    for (const SweepRow& r : rows) {
        frames += r.frames;
        wrong += r.wrong;
        if (kind == SweepKind::Grid) {
            // Sorts a copy, since the rows are const. For an even count the median is the upper of
            // the middle two: 1, 2, 3, 4 gives 3.
            std::vector<double> e = r.errors;
            std::sort(e.begin(), e.end());
            const double median = e.empty() ? 0 : e[e.size() / 2], worst = e.empty() ? 0 : e.back();
            good += r.crossingsRight;
            std::printf("%-36s %6d %6.0f%% %9.0f%% %9.2f %9.2f\n", r.name.c_str(), r.frames, 100 * r.Share(r.grids),
                        100 * r.Share(r.crossingsRight), median, worst);
        } else if (kind == SweepKind::Reading) {
            good += r.right;
            std::string reasons;
            // The map is ordered by text, so reasons appear alphabetically and not by frequency.
            for (const auto& [reason, n] : r.reasons) reasons += reason + " " + std::to_string(n) + "; ";
            std::printf("%-36s %6d %6.0f%% %6.0f%% %6.0f%% %7d  %s\n", r.name.c_str(), r.frames, 100 * r.Share(r.grids),
                        100 * r.Share(r.read), 100 * r.Share(r.right), r.wrong, reasons.c_str());
        } else {
            // Negatives print counts instead of shares, and get no total line.
            std::printf("%-36s %6d %7d %7d %7d\n", r.name.c_str(), r.frames, r.grids, r.claimed, r.wrong);
        }
    }
    // The total weighs each frame equally, not each condition. The width of 17 and the percent
    // sign end it under the crossings column.
    if (kind == SweepKind::Grid) std::printf("%-36s %6d %17.1f%%\n", "total", frames, frames ? 100.0 * good / frames : 0);
    if (kind == SweepKind::Reading)
        std::printf("%-36s %6d %23.1f%% %7d\n", "total", frames, frames ? 100.0 * good / frames : 0, wrong);
    bool any = false;
    for (const SweepRow& r : rows)
        for (const std::string& f : r.failures) {
            if (!any) std::printf("worst cases (first failing frames of each condition):\n");
            any = true;
            std::printf("  %s: %s\n", r.name.c_str(), f.c_str());
        }
    // Redirected output is buffered, so flushing puts the table out before whatever the program
    // does next.
    std::fflush(stdout);
}
