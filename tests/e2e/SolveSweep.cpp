// The share of rendered frames solved, by condition. A measurement, run by hand:
//   e2e_tests --gtest_also_run_disabled_tests --gtest_filter='*Sweep*'
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "Puzzles.h"
#include "SceneSolving.h"

namespace {

// One row of a table: the label printed for it, and a function that overwrites only the scene
// options this row varies. Sweep hands that function to MeasureShares and prints the resulting
// shares next to the label.
struct Condition {
    std::string name;
    std::function<void(SceneOptions&)> apply;
};

// Prints one table, measuring each condition in list order. The label column is 28 characters wide
// and %-28s pads without cutting, so a longer name pushes its own percentages out of line.
void Sweep(const char* title, const std::vector<Condition>& conditions, int frames) {
    // right: solved, givens and solution right, every empty cell painted;
    // read: givens right; grid: a grid was accepted.
    std::printf("\n%s (%d frames each)\n%-28s %8s %8s %8s\n", title, frames, "condition", "right", "read", "grid");
    // The shares are fractions, scaled to percent here: 0.925 prints as 92% or 93%, without
    // decimals. Flushing after each row shows it as soon as it is measured, even when the output
    // goes to a pipe or file.
    for (const Condition& c : conditions) {
        const SolveShares s = MeasureShares(c.apply, frames);
        std::printf("%-28s %7.0f%% %7.0f%% %7.0f%%\n", c.name.c_str(), 100 * s.right, 100 * s.read, 100 * s.grid);
        std::fflush(stdout);
    }
}

// Frames per condition: 40 when the variable is unset, otherwise at least 1. atoi gives 0 for text
// that is not a number, so "abc" and "-5" both end up as 1.
int PerCondition() {
    const char* n = std::getenv("NINELIGHT_SWEEP_FRAMES");
    return n ? std::max(1, std::atoi(n)) : 40;
}

}  // namespace

// Holds no expectations, so a low share never fails it; the printed tables are the result. The
// tables have 90 rows in all, 3600 frames at the default of 40, so each added value costs a
// further n frames.
TEST(SolveSweep, DISABLED_ShareSolvedByCondition) {
    const int n = PerCondition();
    std::vector<Condition> rotation;
    for (int deg : {-25, -20, -15, -12, -10, -8, -5, -3, 0, 3, 5, 8, 10, 12, 15, 20, 25})
        rotation.push_back({"rotation " + std::to_string(deg), [deg](SceneOptions& o) { o.rotationDegrees = deg; }});
    Sweep("Rotation, close up, 640 x 480, grid 70% of the height", rotation, n);
    // Reuses the 17 angles and their labels at a larger frame size. The init capture copies the
    // old function before the assignment replaces it; capturing c by reference instead would make
    // the new function call itself without end. This must follow the first Sweep, which needs the
    // unwrapped functions.
    for (Condition& c : rotation) {
        c.apply = [turn = c.apply](SceneOptions& o) {
            turn(o);
            o.width = 1280;
            o.height = 720;
        };
    }
    Sweep("Rotation, close up, 1280 x 720, grid 70% of the height", rotation, n);

    std::vector<Condition> sizes;
    for (auto [w, h] : {std::pair{320, 240}, {480, 360}, {640, 480}, {800, 600}, {1280, 720}, {1920, 1080}})
        sizes.push_back({std::to_string(w) + " x " + std::to_string(h), [w, h](SceneOptions& o) {
                             o.width = w;
                             o.height = h;
                         }});
    Sweep("Frame size, close up, rotation within 6 degrees", sizes, n);

    std::vector<Condition> scale;
    // The label truncates f * 100, which is exact enough for these values, but a fraction such as
    // 0.29 would be labelled 28%.
    for (double f : {0.45, 0.55, 0.65, 0.75, 0.85, 0.92})
        scale.push_back({"close up, grid " + std::to_string(static_cast<int>(f * 100)) + "%",
                         [f](SceneOptions& o) { o.gridFraction = f; }});
    for (double f : {0.35, 0.45, 0.55, 0.65})
        for (auto [w, h] : {std::pair{640, 480}, {1280, 720}})
            scale.push_back({"desk " + std::to_string(w) + ", grid " + std::to_string(static_cast<int>(f * 100)) + "%",
                             [f, w, h](SceneOptions& o) {
                                 o.onDesk = true;
                                 o.gridFraction = f;
                                 o.width = w;
                                 o.height = h;
                             }});
    Sweep("Close up and on a desk", scale, n);

    std::vector<Condition> fonts;
    for (const char* family : {"URW Gothic", "C059", "P052", "Nimbus Sans", "DejaVu Sans"})
        for (bool bold : {true, false})
            fonts.push_back({std::string(family) + (bold ? " bold" : " regular"), [family, bold](SceneOptions& o) {
                                 o.fontFamily = family;
                                 o.bold = bold;
                             }});
    Sweep("Typeface", fonts, n);

    std::vector<Condition> camera;
    for (double t : {-15.0, -10.0, -5.0, 5.0, 10.0, 15.0}) {
        camera.push_back({"tilt about vertical " + std::to_string(static_cast<int>(t)), [t](SceneOptions& o) { o.tiltX = t; }});
        camera.push_back({"tilt about horizontal " + std::to_string(static_cast<int>(t)), [t](SceneOptions& o) { o.tiltY = t; }});
    }
    // to_string gives six decimals, so "2.500000" is cut to "2.5". Three characters suit only
    // values below 10 with one decimal: 10.0 would show as "10.".
    for (double s : {0.0, 1.0, 2.0, 2.5, 3.0, 4.0, 6.0})
        camera.push_back({"noise " + std::to_string(s).substr(0, 3), [s](SceneOptions& o) { o.noise = s; }});
    for (double b : {0.7, 1.2, 2.0})
        camera.push_back({"blur " + std::to_string(b).substr(0, 3), [b](SceneOptions& o) { o.blur = b; }});
    for (double l : {0.3, 0.5, 0.7})
        camera.push_back({"uneven light " + std::to_string(l).substr(0, 3), [l](SceneOptions& o) { o.unevenLight = l; }});
    camera.push_back({"32 bits", [](SceneOptions& o) { o.bitsPerPixel = 32; }});
    Sweep("Camera: tilt, noise, blur, light, depth", camera, n);
}
