// Every lattice the grid stage gives on the sweeps' frames, in hex floats, run
// by hand to show that a change meant to be exact leaves each one as it was:
//   NINELIGHT_SWEEP_FRAMES=20 robust_scene_tests --gtest_also_run_disabled_tests
//     --gtest_filter='LatticeDump.*' > lattices.txt
// and diff the file of the build before against the one after. Each frame is
// searched afresh, then followed by a tracker that saw it (still), and
// fitted again after its page moved a tenth of a cell to the right (moved)
// and then half a cell (lost, searched afresh).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RobustSweeps.h"
#include "vision/GridFinder.h"
#include "vision/GridTracker.h"
#include "vision/PictureSource.h"

namespace {

int PerCondition() {
    const char* n = std::getenv("NINELIGHT_SWEEP_FRAMES");
    return n ? std::max(1, std::atoi(n)) : 20;
}

void Print(const std::string& name, const char* path, const std::optional<vision::Lattice>& l) {
    std::printf("%s %s", name.c_str(), path);
    if (!l) {
        std::printf(" none\n");
        return;
    }
    for (const cv::Point2f& p : l->points) std::printf(" %a,%a", double(p.x), double(p.y));
    std::printf(" outer%d", int(l->outerKnown));
    for (const cv::Point2f& p : l->outer) std::printf(" %a,%a", double(p.x), double(p.y));
    std::printf("\n");
}

// The frame's page moved `shift` pixels to the right (the left edge repeated).
Frame Shifted(const Frame& f, int shift) {
    Frame out = f;
    const size_t bpp = size_t(out.bitsPerPixel / 8), row = size_t(out.width) * bpp;
    const size_t bytes = std::min(size_t(std::max(shift, 0)) * bpp, row);
    for (int y = 0; y < out.height; ++y) {
        uint8_t* p = out.pixels.data() + size_t(y) * row;
        std::memmove(p + bytes, p, row - bytes);
    }
    return out;
}

void DumpConditions(const std::vector<SweepCondition>& conditions) {
    for (const SweepCondition& c : conditions)
        for (int i = 0; i < PerCondition(); ++i) {
            Frame frame = RenderPuzzleScene(SweepFrame(c, i, nullptr));
            const std::string name = c.name + " " + std::to_string(i);
            const vision::PictureSource src = vision::SourceOfFrame(frame.View());
            vision::ReducedGrey scratch;
            Print(name, "fresh", vision::SearchGrid(src, scratch, nullptr));
            vision::GridTracker tracker;
            tracker.Next(src, nullptr);
            Print(name, "still", tracker.Next(src, nullptr).lattice);
            Frame moved = Shifted(frame, std::max(1, frame.width / 160));
            Print(name, "moved", tracker.Next(vision::SourceOfFrame(moved.View()), nullptr).lattice);
            Frame lost = Shifted(frame, std::max(1, frame.width / 160) + frame.width / 40);
            Print(name, "lost", tracker.Next(vision::SourceOfFrame(lost.View()), nullptr).lattice);
        }
}

}  // namespace

TEST(LatticeDump, DISABLED_Lattices) {
    DumpConditions(GridConditions());
    DumpConditions(ReadingConditions());
    DumpConditions(NegativeConditions());
}
