// Judges the pipeline's result on a rendered scene against what the scene drew.
#include "SceneSolving.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "Puzzles.h"
#include "SceneFrames.h"

namespace {

// Scores the pipeline against a rendered scene whose puzzle, solution and grid crossings are
// known. SolveScene runs the frames and fills a verdict from the last frame, its outcome and the
// session's solution, then finds painted digits by looking for pixels of exactly this colour.
// MeasureShares repeats that over a fixed pseudo-random series of poses and averages the verdicts.
constexpr uint32_t kSolutionColour = 0x070746;

double Cross(ScenePoint o, ScenePoint a, ScenePoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Inside the convex quadrilateral a, b, c, d (in order round it), grown by
// `grow` pixels.
bool InQuad(ScenePoint p, ScenePoint a, ScenePoint b, ScenePoint c, ScenePoint d, double grow) {
    const ScenePoint q[4] = {a, b, c, d};
    // The sign of one corner's turn gives the winding, so the corners may run either way round.
    const double sign = Cross(q[0], q[1], q[2]) >= 0 ? 1 : -1;
    for (int i = 0; i < 4; ++i) {
        const ScenePoint s = q[i], e = q[(i + 1) % 4];
        const double len = std::hypot(e.x - s.x, e.y - s.y);
        // Cross divided by the edge length is the signed distance from the edge in pixels. With
        // grow 2 a point 1.5 pixels outside passes and one 3 pixels outside fails. An edge of zero
        // length divides by 1 and rejects nothing.
        if (sign * Cross(s, e, p) / (len > 0 ? len : 1) < -grow) return false;
    }
    return true;
}

// Boards are stored from the bottom row up, so the text starts at board[72] and ends at board[8];
// a 0 becomes the empty character.
std::string ReadingOrder(const int board[81], char empty) {
    std::string s;
    for (int row = 8; row >= 0; --row)
        for (int col = 0; col < 9; ++col) s += board[9 * row + col] ? static_cast<char>('0' + board[9 * row + col]) : empty;
    return s;
}

}  // namespace

SceneVerdict SolveScene(const SceneOptions& options, const std::string& solution, int frames) {
    SceneVerdict v;
    SceneRun run;
    // If the scene cannot be run, the verdict keeps its defaults: unsolved, and a corner error of
    // 1e9.
    if (!RunScene(options, Engine::Classic, frames, run)) return v;
    const RenderedScene& scene = run.scene;
    const Frame& frame = run.last;
    const FrameOutcome& outcome = run.outcome;
    v.frameIntact = frame.pixels.size() == scene.pixels.size();
    if (scene.bitsPerPixel == 32)
        for (size_t i = 3; i < frame.pixels.size(); i += 4) v.frameIntact = v.frameIntact && frame.pixels[i] == 0;

    v.solved = outcome.solved;
    std::string puzzle;
    // Anything but 1 to 9 becomes a dot, to match the form ReadingOrder gives.
    for (char c : options.givens) puzzle += c >= '1' && c <= '9' ? c : '.';
    v.givensRight = outcome.cellsRead && ReadingOrder(outcome.givens, '.') == puzzle;
    v.solutionRight = ReadingOrder(run.session.classic.FinalSolution, '.') == solution;

    if (outcome.gridFound) {
        v.cornerError = 0;
        for (int i = 0; i < 100; ++i)
            v.cornerError = std::max(v.cornerError, std::hypot(outcome.gridPoints.points[i].x - scene.corners[i].x,
                                                               outcome.gridPoints.points[i].y - scene.corners[i].y));
    }

    // Solution-coloured pixels: each empty cell must show some, and none may
    // lie outside the grid.
    const int bpp = frame.bitsPerPixel / 8;
    const ScenePoint* k = scene.corners;
    // Packs the first byte lowest, the order kSolutionColour is written in. Rows are taken to
    // follow each other without padding.
    auto colourAt = [&](int x, int y) {
        const uint8_t* p = frame.pixels.data() + (static_cast<size_t>(y) * frame.width + x) * bpp;
        return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    };
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (colourAt(x, y) == kSolutionColour &&
                !InQuad({static_cast<double>(x), static_cast<double>(y)}, k[0], k[9], k[99], k[90], 2))
                ++v.strayPixels;
    int cellCounts[81] = {};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            // Crossings are numbered ten to a row, so cell r=1, c=2 has corners 12, 13, 23 and 22,
            // listed in order round it as InQuad needs.
            const ScenePoint q[4] = {k[10 * r + c], k[10 * r + c + 1], k[10 * (r + 1) + c + 1], k[10 * (r + 1) + c]};
            double x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
            for (const ScenePoint& p : q) {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
            // The cell's bounding box is clamped to the frame, because a crossing may lie outside
            // it and the pixel lookup has no bounds check.
            for (int y = std::max(0, static_cast<int>(y0)); y <= std::min(frame.height - 1, static_cast<int>(y1)); ++y)
                for (int x = std::max(0, static_cast<int>(x0)); x <= std::min(frame.width - 1, static_cast<int>(x1)); ++x)
                    if (colourAt(x, y) == kSolutionColour &&
                        InQuad({static_cast<double>(x), static_cast<double>(y)}, q[0], q[1], q[2], q[3], 0))
                        ++cellCounts[9 * r + c];
        }
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            // Row 0 is the bottom one here but the puzzle text starts at the top: r=0, c=4 is
            // character 76.
            const size_t reading = static_cast<size_t>(9 * (8 - r) + c);
            if (reading < puzzle.size() && puzzle[reading] != '.') continue;
            ++v.emptyCells;
            // Fewer than 5 matching pixels do not count as a painted digit.
            v.emptyCellsPainted += cellCounts[9 * r + c] >= 5;
        }
    return v;
}

SolveShares MeasureShares(const std::function<void(SceneOptions&)>& condition, int frames) {
    // Puzzles the solver finishes within its step limit whatever the search
    // order: what is measured is reading the page, not the search.
    static const auto sets = [] {
        std::vector<std::pair<std::string, std::string>> puzzles;
        for (const char* set : {"easy", "medium"}) {
            const auto p = LoadPuzzleLines(std::string(set) + ".txt");
            const auto s = LoadPuzzleLines(std::string(set) + ".solutions.txt");
            for (size_t i = 0; i < std::min<size_t>({p.size(), s.size(), 100}); ++i) puzzles.emplace_back(p[i], s[i]);
        }
        return puzzles;
    }();
    SolveShares shares;
    if (sets.empty() || frames <= 0) return shares;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> turn(-6, 6), shift(-0.03, 0.03);
    for (int i = 0; i < frames; ++i) {
        // The stride of 37 mixes the sets: with 200 puzzles the first frames take 11, 48 and 85,
        // and none repeats before all are used.
        const auto& [givens, solution] = sets[(static_cast<size_t>(i) * 37 + 11) % sets.size()];
        SceneOptions o;
        o.givens = givens;
        o.rotationDegrees = turn(rng);
        o.offsetX = shift(rng);
        o.offsetY = shift(rng);
        o.noise = 1.5;
        o.seed = rng();
        // Runs after all random draws, so a condition can override values without shifting the
        // numbers later frames get.
        condition(o);
        const SceneVerdict v = SolveScene(o, solution);
        shares.right += v.AllRight();
        shares.read += v.givensRight;
        // An error still at its 1e9 default means that no grid was found.
        shares.grid += v.cornerError < 1e8;
    }
    shares.right /= frames;
    shares.read /= frames;
    shares.grid /= frames;
    return shares;
}
