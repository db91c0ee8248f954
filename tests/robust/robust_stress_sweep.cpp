// The robust engine on pages it was never tuned on: every frame mixes the
// conditions at random (turns with quarter turns, steep tilt, bends, far and
// near grids, frame sizes, blur, noise, JPEG, light, glare, shadow, clutter,
// neighbouring print and grids, coloured print, pencil marks, every installed
// face), one condition always on at its full range. Run by hand:
//   robust_scene_tests --gtest_also_run_disabled_tests --gtest_filter='RobustStressSweep.*'
// NINELIGHT_SWEEP_FRAMES sets the frames per condition (default 50);
// NINELIGHT_STRESS_ONLY runs the conditions whose name contains one of its
// comma-separated words;
// NINELIGHT_STRESS_DUMP names a folder for a PNG of every frame not solved
// (for ninelight-solve; the name says the condition, frame and why). Frame i
// of a condition is the same in every run. What matters most is the wrong
// claims: each is printed with every setting that draws it again.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Puzzles.h"
#include "SceneFrames.h"
#include "vision/DigitNetwork.h"
#include "vision/RobustEngine.h"
#include "vision/RobustSessionState.h"
#include "imageio/FrameImage.h"
#include "RobustSceneRun.h"

namespace {

using Puzzle = SolvedPuzzle;

// Loaded once, on first use. StressFrame picks a puzzle by index modulo the size, so an empty list
// would divide by zero; both tests assert that it is not empty before they draw a frame. Changing
// the files or their order changes which puzzle a given frame shows.
const std::vector<Puzzle>& Puzzles() {
    static const std::vector<Puzzle> puzzles = LoadSolvedPuzzles({"easy", "medium", "hard", "seventeen"});
    return puzzles;
}

// Draws from lo up to but not including hi and moves the generator on. The number and order of
// these calls therefore decide what a frame looks like: one draw added or dropped shifts whatever
// is drawn after it. How the distribution turns raw numbers into doubles is left to the standard
// library, so another library can give other frames.
double U(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
// Takes a draw whatever p is, so changing a probability leaves the position of the generator
// alone.
bool Chance(std::mt19937& rng, double p) { return U(rng, 0, 1) < p; }

// Families with Latin digits; symbol faces draw no digits at all.
const std::vector<std::string>& Faces() {
    // Built once, from the fonts installed on the machine. The same frame number can therefore
    // pick another face elsewhere, which is why Settings prints the family by name.
    static const std::vector<std::string> faces = [] {
        std::vector<std::string> f;
        for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
            if (QFontDatabase::isPrivateFamily(family) || family.contains("Symbol") || family.contains("D050000L") ||
                family.contains("Dingbat") || family.contains("Math") || family.contains("Emoji"))
                continue;
            f.push_back(family.toStdString());
        }
        // Faces are picked by index, so sorting keeps the pick independent of the order in which
        // Qt lists the families.
        std::sort(f.begin(), f.end());
        // The list must not be empty: the face stress takes an index modulo its size.
        if (f.empty()) f.push_back("URW Gothic");
        return f;
    }();
    return faces;
}

// One stress each: `full` at its whole range (the condition's own), `mild`
// as one of the others mixed in.
struct Stress {
    // More than a label: it becomes the condition's name, which seeds that condition's frames and
    // is what NINELIGHT_STRESS_ONLY searches. Renaming a stress gives its condition different
    // frames.
    const char* name;
    // Changes the options in place, on top of the base page and of the stresses applied before it.
    std::function<void(SceneOptions&, std::mt19937&, bool full)> apply;
};

// The stress that uses this table draws a row with r() % 5, so the row count and that number must
// change together.
const int32_t kInks[][3] = {  // lines, givens, paper: blue, red, green, brown print
    {0x1E46B4, 0x1E46B4, 0xE6ECF5}, {0xC02828, 0xC02828, 0xF5EBE1}, {0x1E8C46, 0x14643C, 0xE8F2E6},
    {0x7A4A22, 0x302010, 0xF2E8D0}, {0x3C64C8, 0x202020, 0xF5F0D2}};

// The order of this list matters. StressFrame applies the stresses from first to last out of one
// generator, so a later one can overwrite or cap what an earlier one set, and an entry put in the
// middle shifts the draws of those behind it. A position in the list is also the index that
// Condition::stress holds.
std::vector<Stress> Stresses() {
    std::vector<Stress> s;
    s.push_back({"turn 45 + quarter turns", [](SceneOptions& o, std::mt19937& r, bool full) {
                     // Replaces the small turn of the base page. A quarter turn of 3 with a draw
                     // of 20 gives 290 degrees; at full range the result lies between -45 and 315.
                     o.rotationDegrees = 90.0 * static_cast<int>(r() % 4) + (full ? U(r, -45, 45) : U(r, -15, 15));
                 }});
    s.push_back({"tilt to 35", [](SceneOptions& o, std::mt19937& r, bool full) {
                     const double t = full ? 35 : 15;
                     o.tiltX = U(r, -t, t), o.tiltY = U(r, -t, t);
                 }});
    s.push_back({"bend to 50", [](SceneOptions& o, std::mt19937& r, bool full) {
                     o.bendDegrees = full ? U(r, -50, 50) : U(r, -20, 20), o.bendAboutRows = r() % 2;
                 }});
    // Sets the size outright, where the desk and neighbour stresses further down only lower it.
    // Its name must go on starting with "grid ", because StressFrame looks for that prefix.
    s.push_back({"grid 25-95% of height", [](SceneOptions& o, std::mt19937& r, bool full) {
                     o.gridFraction = full ? U(r, 0.25, 0.95) : U(r, 0.35, 0.85);
                 }});
    s.push_back({"frame 320x240 to 1920x1080", [](SceneOptions& o, std::mt19937& r, bool) {
                     static const int sizes[][2] = {{320, 240}, {424, 240}, {640, 360}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
                     // The 7 is the number of rows in sizes. There is no mild form: a frame size
                     // is drawn the same way whether this is the condition's own stress or one
                     // mixed in.
                     const auto& z = sizes[r() % 7];
                     o.width = z[0], o.height = z[1];
                 }});
    s.push_back({"blur to 2.5", [](SceneOptions& o, std::mt19937& r, bool full) { o.blur = full ? U(r, 1, 2.5) : U(r, 0.3, 1.2); }});
    s.push_back({"noise to 10", [](SceneOptions& o, std::mt19937& r, bool full) { o.noise = full ? U(r, 4, 10) : U(r, 2, 5); }});
    s.push_back({"JPEG to q 50", [](SceneOptions& o, std::mt19937& r, bool full) {
                     o.jpegQuality = static_cast<int>(full ? U(r, 50, 70) : U(r, 65, 92));
                 }});
    s.push_back({"uneven light", [](SceneOptions& o, std::mt19937& r, bool full) { o.unevenLight = full ? U(r, 0.4, 0.8) : U(r, 0.1, 0.4); }});
    s.push_back({"glare", [](SceneOptions& o, std::mt19937& r, bool full) {
                     // At full range both kinds of glare are set. Mixed in mildly, each has an
                     // even chance of its own, so about one time in four neither appears.
                     if (full || r() % 2) o.glareSpot = full ? U(r, 0.6, 1.0) : U(r, 0.3, 0.7);
                     if (full || r() % 2) o.glare = U(r, 0.3, full ? 0.9 : 0.5);
                 }});
    s.push_back({"shadow edge", [](SceneOptions& o, std::mt19937& r, bool full) { o.shadowEdge = full ? U(r, 0.35, 0.7) : U(r, 0.15, 0.4); }});
    s.push_back({"desk clutter", [](SceneOptions& o, std::mt19937& r, bool) {
                     o.onDesk = true, o.paperMargin = U(r, 0.05, 0.4), o.deskClutter = static_cast<int>(r() % 7);
                     // The minimum only ever shrinks the grid, which leaves room for the desk
                     // around the paper and keeps a smaller size chosen by the grid stress.
                     o.gridFraction = std::min(o.gridFraction, U(r, 0.3, 0.65));
                 }});
    s.push_back({"neighbour text", [](SceneOptions& o, std::mt19937& r, bool) {
                     o.neighbourText = true, o.gridFraction = std::min(o.gridFraction, U(r, 0.35, 0.6));
                 }});
    s.push_back({"second grid nearby", [](SceneOptions& o, std::mt19937& r, bool full) {
                     // One or two neighbours at full range, one when mild. The puzzle is shrunk
                     // here as well, so that there is space beside it.
                     o.neighbourPuzzles = full ? 1 + static_cast<int>(r() % 2) : 1;
                     o.neighbourScale = U(r, 0.3, full ? 1.0 : 0.6), o.gridFraction = std::min(o.gridFraction, U(r, 0.35, 0.6));
                 }});
    s.push_back({"coloured givens", [](SceneOptions& o, std::mt19937& r, bool) {
                     static const int32_t inks[] = {0xC81E1E, 0xB4283C, 0x1E3CA0, 0x1E7840, 0x8C8C8C};
                     o.givenInk = inks[r() % 5];
                 }});
    s.push_back({"coloured print", [](SceneOptions& o, std::mt19937& r, bool full) {
                     const auto& k = kInks[r() % 5];
                     // The condition groups as (full || r() % 2) ? k[1] : -1. A negative ink
                     // counts as not set, so the -1 also undoes a colour that the coloured givens
                     // stress may have put there just before.
                     o.gridInk = k[0], o.givenInk = full || r() % 2 ? k[1] : -1, o.paperTint = k[2];
                 }});
    s.push_back({"grey lines, shaded boxes, patches", [](SceneOptions& o, std::mt19937& r, bool full) {
                     // The comma keeps both assignments under the if: the line width changes only
                     // together with the line ink.
                     if (full || r() % 2) o.thinLineInk = r() % 2 ? 0x8C8C8C : 0xB4B4B4, o.thinLineWidth = U(r, 0.015, 0.03);
                     if (full || r() % 2) o.boxShade = r() % 2 ? 0xD0D0DC : 0xDCDCC8;
                     // From 0 to 19 cells at full range and 0 to 7 when mild, so zero patches is a
                     // possible draw even for the condition's own stress.
                     o.patchCells = static_cast<int>(r() % (full ? 20 : 8));
                 }});
    s.push_back({"pencil marks", [](SceneOptions& o, std::mt19937& r, bool full) {
                     // The cast cuts off the fraction: 10 to 49 cells at full range, 3 to 14 when
                     // mild.
                     o.pencilCells = static_cast<int>(full ? U(r, 10, 50) : U(r, 3, 15));
                 }});
    s.push_back({"any installed face", [](SceneOptions& o, std::mt19937& r, bool full) {
                     o.fontFamily = Faces()[r() % Faces().size()];
                     static const int weights[] = {0, 0, 300, 400, 500, 700, 900, 200};
                     // The mild form draws from the first six weights only, so 900 and 200, at the
                     // end of the table, appear just at full range. Zero stands there twice and is
                     // drawn twice as often as each other weight; Settings treats it as no weight
                     // set.
                     o.fontWeight = weights[r() % (full ? 8 : 6)], o.bold = r() % 2;
                     o.italic = Chance(r, full ? 0.25 : 0.1);
                     if (Chance(r, 0.2)) o.fontStretch = r() % 2 ? 75 : 62;
                 }});
    return s;
}

// Keeps the page's corners in the frame as turns and tilts enlarge it: the
// turned diagonal, foreshortened a little less than the tilt widens it.
void FitInFrame(SceneOptions& o) {
    // Quarter turns leave a square's outline as it was, so only the remainder of the angle counts:
    // 290 degrees is treated as 20.
    const double t = std::fmod(std::abs(o.rotationDegrees), 90.0) * 3.14159265358979 / 180;
    // Width of the upright box around a unit square turned by t: 1 at 0 degrees, about 1.41 at 45.
    const double turned = std::abs(std::cos(t)) + std::abs(std::sin(t));
    const double tilt = 1 + 0.6 * std::sin(std::max(std::abs(o.tiltX), std::abs(o.tiltY)) * 3.14159265358979 / 180);
    // Lowers the size, never raises it. A turn of 45 degrees with a tilt of 35 gives 0.95 / (1.41
    // * 1.34), so at most about half the frame's height; a flat, upright page may keep 0.95.
    o.gridFraction = std::min(o.gridFraction, 0.95 / (turned * tilt));
}

// One line of the sweep's table: a name and the stress that is held on in each of its frames.
struct Condition {
    std::string name;
    int stress = -1;  // always on at its full range; -1: every stress at random
};

std::vector<Condition> Conditions() {
    std::vector<Condition> c;
    const auto stresses = Stresses();
    // Relies on Stresses() giving the same order at each call, since the index stored here is
    // looked up again in StressFrame.
    for (size_t i = 0; i < stresses.size(); ++i) c.push_back({stresses[i].name, static_cast<int>(i)});
    // Has to stay last: the short test takes it with back().
    c.push_back({"everything at random", -1});
    return c;
}

// FNV-1a over the bytes, with wrapping 32-bit arithmetic. std::hash may differ from one library to
// another, which would give the same condition other frames. The unsigned char keeps bytes above
// 127 from being sign-extended.
uint32_t NameSeed(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char ch : name) h = (h ^ ch) * 16777619u;
    return h;
}

// Frame i of a condition: a page close to a 640 x 480 camera, each other
// stress mixed in mildly now and then (for every stress at random: often
// and at full range).
SceneOptions StressFrame(const Condition& c, int i, std::string* solution) {
    // Each frame gets a fresh generator seeded from the condition's name and the frame number, so
    // frame 40 is the same whether or not the 39 before it were drawn. The products wrap in 32
    // bits; the multiplier of i is odd, so different frame numbers of one condition get different
    // seeds.
    std::mt19937 r(NameSeed(c.name) * 2654435761u + 104729u * static_cast<uint32_t>(i));
    SceneOptions o;
    o.gridFraction = U(r, 0.5, 0.8);
    o.rotationDegrees = U(r, -5, 5);
    o.tiltX = U(r, -6, 6), o.tiltY = U(r, -6, 6);
    o.offsetX = U(r, -0.04, 0.04), o.offsetY = U(r, -0.04, 0.04);
    o.noise = U(r, 0.5, 2.5);
    // The scene's own seed is drawn before the stresses are applied, so it stays the same for a
    // frame when only the stress list changes.
    o.seed = r();
    static const char* faces[] = {"URW Gothic", "Nimbus Sans", "DejaVu Sans", "Liberation Serif", "Nimbus Roman", "Noto Sans"};
    o.fontFamily = faces[r() % 6];
    o.bold = r() % 2;
    const Puzzle& p = Puzzles()[r() % Puzzles().size()];
    o.givens = p.givens;
    if (solution) *solution = p.solution;

    const auto stresses = Stresses();
    // With 19 stresses, this mixes in about seven per frame when everything is at random, and
    // between two and three beside a condition's own.
    const double others = c.stress < 0 ? 0.35 : 0.15;
    for (size_t k = 0; k < stresses.size(); ++k) {
        const bool own = static_cast<int>(k) == c.stress;
        // Drawn even for the condition's own stress, where the result is not used, so each stress
        // costs the same draw here.
        const bool on = Chance(r, others);
        if (own) stresses[k].apply(o, r, true);
        else if (on) stresses[k].apply(o, r, c.stress < 0 && r() % 2);
    }
    // rfind with position 0 tests for a prefix. The condition about grid size skips the cap below,
    // which would otherwise take away the large grids it is meant to show, up to 0.95 of the
    // height.
    const bool sizeOwn = c.stress >= 0 && std::string(stresses[static_cast<size_t>(c.stress)].name).rfind("grid ", 0) == 0;
    // Must come after the last stress, because it works from the final turn, tilt and size.
    if (!sizeOwn) FitInFrame(o);
    return o;
}

// Every option off its default, so a frame can be drawn again exactly.
std::string Settings(const SceneOptions& o) {
    const SceneOptions d;
    std::string s;
    char b[160];
    // An exact comparison is enough here: a field that nobody touched still holds the very value
    // it is compared with. Flags and whole numbers pass through as doubles.
    auto num = [&](const char* name, double v, double def) {
        if (v == def) return;
        std::snprintf(b, sizeof b, "%s=%.6g ", name, v);
        s += b;
    };
    // Negative means no ink set. Black is 0 and is still printed.
    auto ink = [&](const char* name, int32_t v) {
        if (v < 0) return;
        std::snprintf(b, sizeof b, "%s=0x%06X ", name, static_cast<unsigned>(v));
        s += b;
    };
    num("width", o.width, d.width), num("height", o.height, d.height), num("gridFraction", o.gridFraction, d.gridFraction);
    num("rotationDegrees", o.rotationDegrees, 0), num("tiltX", o.tiltX, 0), num("tiltY", o.tiltY, 0);
    num("offsetX", o.offsetX, 0), num("offsetY", o.offsetY, 0), num("noise", o.noise, 0), num("blur", o.blur, 0);
    num("unevenLight", o.unevenLight, 0), num("onDesk", o.onDesk, 0);
    // Printed apart from num, whose six significant digits would turn a seed such as 3123456789
    // into 3.12346e+09.
    std::snprintf(b, sizeof b, "seed=%u ", static_cast<unsigned>(o.seed));
    s += b;
    num("paperMargin", o.paperMargin, d.paperMargin), num("deskClutter", o.deskClutter, 0);
    num("bendDegrees", o.bendDegrees, 0), num("bendAboutRows", o.bendAboutRows, 0);
    num("bold", o.bold, d.bold), num("fontWeight", o.fontWeight, 0), num("italic", o.italic, 0), num("fontStretch", o.fontStretch, 0);
    ink("givenInk", o.givenInk), ink("thinLineInk", o.thinLineInk), ink("boxShade", o.boxShade);
    ink("gridInk", o.gridInk), ink("paperTint", o.paperTint);
    num("thinLineWidth", o.thinLineWidth, d.thinLineWidth), num("patchCells", o.patchCells, 0), num("pencilCells", o.pencilCells, 0);
    num("neighbourText", o.neighbourText, 0), num("neighbourPuzzles", o.neighbourPuzzles, 0);
    num("neighbourScale", o.neighbourScale, d.neighbourScale), num("jpegQuality", o.jpegQuality, 0);
    num("glare", o.glare, 0), num("glareSpot", o.glareSpot, 0), num("shadowEdge", o.shadowEdge, 0);
    s += "fontFamily=\"" + o.fontFamily + "\" (" + SceneFaceName(o) + ") givens=" + o.givens;
    return s;
}

// Where the claimed board departs from the printed givens: each such cell
// with the class read and its probability, and the changes the guard made.
std::string ClaimDetail(const SceneOptions& o) {
    // The verdict carries only the outcome, so the scene is run again here with its session kept,
    // and the claim is taken from the session's state. The references below point into run, which
    // has to outlive them.
    SceneRun run;
    if (!RunScene(o, Engine::Robust, 2, run)) return "";  // a still page keeps its frame's claim
    const auto& from = run.session.Robust().State().paintedFrom;
    if (!from) return "no claim recorded";
    const vision::BoardClaim& claim = from->frameClaim;
    std::string s = "turn " + std::to_string(claim.quarterTurns) + ", changes " + std::to_string(claim.changes) + ":";
    // the reader's own view of those cells (the session's model, NINELIGHT_MODEL's
    // when set): its three likeliest classes
    std::string error;
    const auto network = vision::DigitNetwork::Load(run.session.Robust().State().modelPath, &error);
    const auto& lattice = run.session.Robust().State().lattice;
    vision::TurnReading reading;
    if (network && lattice) reading = network->Read(run.scene.View(), *lattice);
    for (int i = 0; i < 81; ++i) {
        // Anything that is not a digit from 1 to 9, or lies past the end of the givens, counts as
        // an empty cell. Both sides are brought to the same characters, so the comparison below
        // skips the cells that agree.
        const char printed = static_cast<size_t>(i) < o.givens.size() && o.givens[i] >= '1' && o.givens[i] <= '9' ? o.givens[i] : '.';
        const char read = claim.givens[i] ? static_cast<char>('0' + claim.givens[i]) : '.';
        if (printed == read) continue;
        char b[200];
        // Rows and columns count from 0: cell 30 is written r3c3.
        std::snprintf(b, sizeof b, " r%dc%d printed %c read %c p=%.3f (", i / 9, i % 9, printed, read, claim.confidence[i]);
        s += b;
        // The network's reading is kept per quarter turn, and the claim's turn selects the one to
        // compare. The mask keeps the index within 0 to 3. Class 0 is the empty cell, classes 1 to
        // 9 are the digits.
        const auto& p = reading.cells[static_cast<size_t>(claim.quarterTurns & 3)][static_cast<size_t>(i)];
        std::array<int, 10> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        std::sort(order.begin(), order.end(), [&p](int a, int b) { return p[a] > p[b]; });
        for (int k = 0; k < 3; ++k) {
            std::snprintf(b, sizeof b, "%s%c %.3f", k ? ", " : "", order[k] ? '0' + order[k] : '.', p[order[k]]);
            s += b;
        }
        // The class that would have been right, printed last with its probability. Four decimals
        // let a value such as 0.0004 show, where three would give 0.000.
        const int truth = printed == '.' ? 0 : printed - '0';
        std::snprintf(b, sizeof b, "; printed %.4f);", p[truth]);
        s += b;
    }
    return s;
}

// Totals for one condition. The reasons count only frames without a claim, so a wrong claim
// appears under wrong and not among them. The texts of the wrong claims are held back until the
// table has been printed.
struct Row {
    std::string name;
    int frames = 0, grids = 0, claimed = 0, right = 0, wrong = 0;
    std::map<std::string, int> reasons;
    std::vector<std::string> wrongClaims;
};

void Dump(const char* folder, const std::string& condition, int frame, const SceneOptions& o, const std::string& why) {
    // Characters other than letters, digits and hyphens become underscores, so frame 7 of the grid
    // size condition can end up as grid_25-95__of_height-7-WRONG.png. The cast matters: isalnum is
    // undefined for negative values.
    std::string name = condition + "-" + std::to_string(frame) + "-" + why;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-') ch = '_';
    // Draws the scene again from its options instead of having the run hand over its picture.
    // Nothing here creates the folder, so it has to exist beforehand.
    const RenderedScene scene = RenderPuzzleScene(o);
    FrameBytesToImage(scene.pixels.data(), scene.pixels.size(), scene.width, scene.height, scene.bitsPerPixel)
        .save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// True when one of the comma-separated words occurs in the name, case included. Empty words are
// passed over, so an empty list matches nothing. Blanks belong to the word: "glare, blur" looks
// for " blur" and misses "blur to 2.5".
bool NameMatches(const std::string& name, const std::string& words) {
    size_t from = 0;
    while (from <= words.size()) {
        // After the last comma find gives npos, and the minimum turns that into the end of the
        // string. The next start then lies past the end and the loop stops.
        const size_t to = std::min(words.find(',', from), words.size());
        if (to > from && name.find(words.substr(from, to - from)) != std::string::npos) return true;
        from = to + 1;
    }
    return false;
}

int PerCondition() {
    const char* n = std::getenv("NINELIGHT_SWEEP_FRAMES");
    // Text that is not a number reads as 0 and is raised to 1, as are negative values. The sweep
    // divides by the frame count, so it must not be zero.
    return n ? std::max(1, std::atoi(n)) : 50;
}

}  // namespace

// CI's share: the first frames of every stress at once, where each claim
// must be the truth.
TEST(RobustStressSweep, FirstMixedFramesClaimOnlyTheTruth) {
    ASSERT_FALSE(Puzzles().empty());
    // A copy, because the vector it comes from is gone at the end of this statement.
    const Condition everything = Conditions().back();
    int right = 0;
    for (int i = 0; i < 12; ++i) {
        std::string solution;
        // The same pictures as the first 12 of the long sweep's last condition, since both the
        // name and the frame numbers agree.
        const SceneOptions o = StressFrame(everything, i, &solution);
        const RobustVerdict v = RunRobustScene(o, solution, 1);
        EXPECT_FALSE(v.wrong) << "frame " << i << ": " << Settings(o);
        right += v.right;
    }
    // At least 5 of the 12. Without this an engine that claimed nothing at all would pass.
    EXPECT_GT(right, 4);  // the frames are hard, not hopeless
}

// Measures and prints; no rate is asserted, so the result has to be read from the table.
TEST(RobustStressSweep, DISABLED_MixedConditions) {
    ASSERT_FALSE(Puzzles().empty());
    const char* only = std::getenv("NINELIGHT_STRESS_ONLY");
    const char* dump = std::getenv("NINELIGHT_STRESS_DUMP");
    const int frames = PerCondition();
    std::vector<Row> rows;
    for (const Condition& c : Conditions()) {
        if (only && !NameMatches(c.name, only)) continue;
        Row row;
        row.name = c.name;
        for (int i = 0; i < frames; ++i) {
            std::string solution;
            const SceneOptions o = StressFrame(c, i, &solution);
            const RobustVerdict v = RunRobustScene(o, solution, 1);
            ++row.frames;
            row.grids += v.gridFound;
            row.claimed += v.claimed;
            row.right += v.right;
            row.wrong += v.wrong;
            if (!v.claimed) ++row.reasons[v.reason.empty() ? "(none)" : v.reason];
            // Covers wrong claims as well as frames left unsolved, and the last part of the file
            // name tells them apart.
            if (dump && !v.right) Dump(dump, c.name, i, o, v.wrong ? "WRONG" : v.reason.empty() ? "unclaimed" : v.reason);
            if (v.wrong) {
                // ClaimDetail runs the engine a second time, so that cost is paid only for a wrong
                // claim.
                row.wrongClaims.push_back("frame " + std::to_string(i) + ": " + ClaimDetail(o) + " | " + Settings(o));
            }
        }
        std::printf("%-34s %5d frames, %5.1f%% solved, %d wrong\n", c.name.c_str(), row.frames, 100.0 * row.right / row.frames,
                    row.wrong);
        // Output to a pipe or file is buffered; flushing after each condition lets a long run be
        // followed.
        std::fflush(stdout);
        rows.push_back(row);
    }

    std::printf("\nRobust stress sweep: frames solved exactly, mixed conditions, %d frames each\n", frames);
    std::printf("%-34s %6s %7s %7s %7s %6s  %s\n", "condition", "frames", "grid", "claimed", "solved", "WRONG", "reasons unsolved");
    int all = 0, right = 0, wrong = 0, grids = 0;
    std::map<std::string, int> reasons;
    for (const Row& r : rows) {
        all += r.frames, right += r.right, wrong += r.wrong, grids += r.grids;
        std::string why;
        // The comma makes both updates the body of the loop: the row's own text and the totals
        // over all conditions. The map keeps the reasons in alphabetical order.
        for (const auto& [reason, n] : r.reasons) why += reason + " " + std::to_string(n) + "; ", reasons[reason] += n;
        std::printf("%-34s %6d %6.1f%% %6.1f%% %6.1f%% %6d  %s\n", r.name.c_str(), r.frames, 100.0 * r.grids / r.frames,
                    100.0 * r.claimed / r.frames, 100.0 * r.right / r.frames, r.wrong, why.c_str());
    }
    std::string why;
    for (const auto& [reason, n] : reasons) why += reason + " " + std::to_string(n) + "; ";
    // No frames at all means the word filter matched no condition, and the shares would divide by
    // zero.
    if (all)
        std::printf("%-34s %6d %6.1f%% %15.1f%% %6d  %s\n", "total", all, 100.0 * grids / all, 100.0 * right / all, wrong, why.c_str());
    for (const Row& r : rows)
        for (const std::string& w : r.wrongClaims) std::printf("WRONG claim, %s, %s\n", r.name.c_str(), w.c_str());
    std::fflush(stdout);
}
