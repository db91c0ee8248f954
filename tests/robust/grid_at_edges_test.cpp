// Grids whose border lies on the picture's edge or is cut by it: the outline
// closes only when the edge row's print is measured against the paper beside
// it.
#include <gtest/gtest.h>

#include "RobustSceneRun.h"

namespace {

SceneOptions Page(int width, int height, double grid, double offsetY) {
    SceneOptions o = PlainScenePage(width, height, grid, 5);
    o.offsetY = offsetY;
    return o;
}

}  // namespace

TEST(GridAtEdges, BorderOnOrAcrossThePictureEdge) {
    struct Case {
        const char* name;
        SceneOptions options;
    };
    const Case cases[] = {
        {"filling the height exactly", Page(640, 480, 1.0, 0)},
        {"filling the height of a small frame", Page(320, 240, 1.0, 0)},
        {"top border on the edge", Page(640, 480, 0.9, 0.05)},
        {"bottom border on the edge", Page(640, 480, 0.9, -0.05)},
        {"both borders cut by the frame", Page(640, 480, 1.005, 0)},
    };
    for (const Case& c : cases) {
        const RobustVerdict v = RunRobustScene(c.options, "");
        EXPECT_TRUE(v.gridFound) << c.name << ": " << v.missed;
        EXPECT_TRUE(v.crossingsRight) << c.name << ": worst crossing " << v.worstCrossing << " px";
    }
}

// Prints that hold no puzzle, filling the frame or cut by it, stay no grid:
// the edge excuses a missing border, never the structure inside it.
TEST(GridAtEdges, NoGridInPrintsFillingTheFrame) {
    const ScenePrint prints[] = {ScenePrint::Blank,      ScenePrint::Text,    ScenePrint::Chessboard,
                                 ScenePrint::Calendar,   ScenePrint::GraphPaper, ScenePrint::Sudoku6};
    for (ScenePrint p : prints)
        for (double fraction : {1.0, 1.005, 1.1})
            for (auto [w, h] : {std::pair{640, 480}, {320, 240}}) {
                SceneOptions o = Page(w, h, fraction, 0);
                o.print = p;
                const RobustVerdict v = RunRobustScene(o, "");
                EXPECT_FALSE(v.gridFound) << int(p) << " at " << fraction << " of " << w << "x" << h;
                EXPECT_FALSE(v.claimed) << int(p) << " at " << fraction << " of " << w << "x" << h;
            }
}
