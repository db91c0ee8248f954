#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PlainCellSampler.h"
#include "VisionFixtures.h"
#include "vision/BoardGuard.h"
#include "vision/DigitNetwork.h"

namespace {

using vision::DigitNetwork;
using vision::kCellPixels;
using vision::kNetworkClasses;

DigitNetwork& Network() {
    static std::unique_ptr<DigitNetwork> net = [] {
        std::string error;
        auto n = DigitNetwork::Load(DigitNetwork::DefaultModelPath(), &error);
        EXPECT_TRUE(n) << error;
        return n;
    }();
    return *net;
}

int DigitAtTurn(const float* p, int turn) {
    int best = 0;
    float bestP = p[0];
    for (int d = 1; d <= 9; ++d)
        if (p[1 + 9 * turn + d - 1] > bestP) bestP = p[1 + 9 * turn + d - 1], best = d;
    return best;
}

TEST(DigitNetwork, ModelFileFaultsGiveAMessageNotACrash) {
    const std::string dir = ::testing::TempDir();
    const std::string garbage = dir + "/garbage.onnx", empty = dir + "/empty.onnx";
    {
        std::ofstream(garbage, std::ios::binary) << "not a network at all \x01\x02\x03";
        std::ofstream(empty, std::ios::binary);
    }
    // a cut-off copy of the real model
    const std::string truncated = dir + "/truncated.onnx";
    {
        std::ifstream in(DigitNetwork::DefaultModelPath(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    for (const std::string& path : {dir + "/missing.onnx", garbage, empty, truncated}) {
        std::string error;
        EXPECT_EQ(DigitNetwork::Load(path, &error), nullptr) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    std::remove(garbage.c_str());
    std::remove(empty.c_str());
    std::remove(truncated.c_str());
}

// Cells cut from held-out photos read as labelled, and the C++ inference
// gives what the training program's network gave.
TEST(DigitNetwork, ReadsRealCells) {
    const auto lines = visiontest::DataLines(visiontest::FixturePath("real-cells.txt"));
    ASSERT_GE(lines.size(), 10u);
    for (const std::string& line : lines) {
        const std::string file = line.substr(0, line.find(' '));
        const auto v = visiontest::Numbers(line.substr(file.size()));
        ASSERT_EQ(v.size(), size_t(1 + 8 + kNetworkClasses)) << file;
        const visiontest::Grey grey = visiontest::ReadPgm(visiontest::FixturePath(file));
        ASSERT_GT(grey.width, 0) << file;
        Frame frame = visiontest::FrameOfGrey(grey);
        vision::CellQuad quad;
        for (int k = 0; k < 4; ++k) quad[k] = cv::Point2f(float(v[1 + 2 * k]), float(v[2 + 2 * k]));
        std::vector<float> in(kCellPixels), p(kNetworkClasses);
        ASSERT_TRUE(vision::SampleCell(frame.View(), quad, in.data())) << file;
        Network().Classify(in.data(), 1, p.data());
        EXPECT_EQ(DigitAtTurn(p.data(), 0), int(v[0])) << file;
        for (int k = 0; k < kNetworkClasses; ++k) EXPECT_NEAR(p[k], v[9 + k], 2e-3) << file << " class " << k;
    }
}

struct RenderedPage {
    Frame frame;
    vision::Lattice lattice;       // rows 0 and 1 hold the digits, the rest is off the picture
    std::vector<int> labels;       // reading order of the first rows
};

// rendered.pgm: rows of 10 cells, digits 1..9 then an empty cell, on a
// regular grid; its first nine columns are the lattice's first rows.
RenderedPage LoadRendered() {
    RenderedPage page;
    const auto grey = visiontest::ReadPgm(visiontest::FixturePath("rendered.pgm"));
    page.frame = visiontest::FrameOfGrey(grey);
    const auto lines = visiontest::DataLines(visiontest::FixturePath("rendered.txt"));
    EXPECT_GE(lines.size(), 10u);
    if (lines.size() < 10) return page;
    const auto first = visiontest::Numbers(lines[0].substr(lines[0].find(' ', 2)));
    const float x0 = float(first[0]), y0 = float(first[1]), step = float(first[2] - first[0]);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) page.lattice.points[10 * r + c] = cv::Point2f(x0 + c * step, y0 + r * step);
    for (size_t k = 0; k < lines.size(); ++k)
        if (k % 10 < 9) page.labels.push_back(int(visiontest::Numbers(lines[k].substr(0, 1))[0]));
    return page;
}

// Every turn but `turn` scores so far below it that the guard does not read
// it at all (GuardSettings::turnEvidence).
void ExpectOnlyTurnTheGuardReads(const vision::TurnReading& reading, int turn) {
    const double evidence = vision::GuardSettings{}.turnEvidence;
    for (int t = 0; t < vision::kTurns; ++t)
        if (t != turn) {
            EXPECT_LT(reading.turnScore[t], reading.turnScore[turn] - evidence) << "turn " << t << " beside " << turn;
        }
}

TEST(DigitNetwork, ReadsRenderedDigitsOfFacesItNeverSaw) {
    RenderedPage page = LoadRendered();
    ASSERT_FALSE(page.labels.empty());
    const vision::TurnReading reading = Network().Read(page.frame.View(), page.lattice);
    EXPECT_EQ(reading.bestTurn, 0);
    ExpectOnlyTurnTheGuardReads(reading, 0);
    for (size_t cell = 0; cell < 81; ++cell) {
        const auto& p = reading.cells[0][cell];
        const int got = int(std::max_element(p.begin(), p.end()) - p.begin());
        const int want = cell < page.labels.size() ? page.labels[cell] : 0;
        EXPECT_EQ(got, want) << "cell " << cell;
        float sum = 0.0f;
        for (float q : p) sum += q;
        EXPECT_NEAR(sum, 1.0f, 1e-4f);
    }
}

// The same page turned a quarter counter-clockwise in the picture: the
// reading finds the turn, and at that turn reads the puzzle in its own order.
TEST(DigitNetwork, FindsThePagesQuarterTurn) {
    RenderedPage page = LoadRendered();
    ASSERT_FALSE(page.labels.empty());
    const Frame& src = page.frame;
    for (int turn = 1; turn < 4; ++turn) {
        // turn the picture (and the lattice with it) `turn` quarter turns counter-clockwise
        Frame cur = src;
        vision::Lattice lat = page.lattice;  // puzzle order
        int W = src.width, H = src.height;
        for (int k = 0; k < turn; ++k) {
            Frame next(H, W, 24);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    // picture (x, y) -> (y, W - 1 - x); rows are stored bottom-up
                    const int nx = y, ny = W - 1 - x;
                    const uint8_t* s = cur.pixels.data() + (size_t(H - 1 - y) * W + x) * 3;
                    uint8_t* d = next.pixels.data() + (size_t(W - 1 - ny) * H + nx) * 3;
                    d[0] = s[0], d[1] = s[1], d[2] = s[2];
                }
            for (auto& p : lat.points) p = cv::Point2f(p.y, float(W - 1) - p.x);
            cur = std::move(next);
            std::swap(W, H);
        }
        // the lattice in picture order: puzzle crossing (r, c) lies at picture (r', c')
        vision::Lattice picture;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                int pr = r, pc = c;
                for (int k = 0; k < turn; ++k) {
                    const int nr = 9 - pc, nc = pr;
                    pr = nr, pc = nc;
                }
                picture.points[10 * pr + pc] = lat.points[10 * r + c];
            }
        // what the turn means: RotateLattice recovers the puzzle order
        const vision::Lattice back = vision::RotateLattice(picture, turn);
        for (int k = 0; k < 100; ++k) ASSERT_EQ(back.points[k], lat.points[k]) << turn;

        const vision::TurnReading reading = Network().Read(cur.View(), picture);
        EXPECT_EQ(reading.bestTurn, turn);
        ExpectOnlyTurnTheGuardReads(reading, turn);
        // the rest of the puzzle is empty at that turn; of the digits, the
        // network still takes URW Bookman Light's 8 upside down for a 6
        // (a face it never saw): at most one misread
        int misread = 0;
        for (size_t cell = 0; cell < 81; ++cell) {
            const auto& p = reading.cells[turn][cell];
            const int got = int(std::max_element(p.begin(), p.end()) - p.begin());
            const int want = cell < page.labels.size() ? page.labels[cell] : 0;
            if (want == 0) {
                EXPECT_EQ(got, 0) << "turn " << turn << " cell " << cell;
            }
            misread += got != want;
        }
        EXPECT_LE(misread, 1) << "turn " << turn;
    }
}

TEST(DigitNetwork, BlankAndBrokenCellsReadEmptyWithoutTheNetwork) {
    Frame blank(200, 200, 24);
    std::fill(blank.pixels.begin(), blank.pixels.end(), uint8_t(200));
    vision::Lattice l;
    for (int k = 0; k < 100; ++k) l.points[k] = cv::Point2f(10.0f + 20 * (k % 10), 10.0f + 20 * (k / 10));
    l.points[55] = cv::Point2f(std::nanf(""), 0);
    const vision::TurnReading r = Network().Read(blank.View(), l);
    EXPECT_EQ(r.inkedCells, 0);
    for (int t = 0; t < 4; ++t)
        for (const auto& p : r.cells[t]) EXPECT_EQ(std::max_element(p.begin(), p.end()) - p.begin(), 0);
    EXPECT_EQ(r.bestTurn, 0);

    Frame none;
    EXPECT_EQ(Network().Read(none.View(), l).inkedCells, 0);
}

TEST(DigitNetwork, LatticeCellAtTurnFollowsRotateLattice) {
    vision::Lattice l;
    for (int k = 0; k < 100; ++k) l.points[k] = cv::Point2f(float(k % 10), float(k / 10));
    for (int t = 0; t < 4; ++t) {
        const vision::Lattice rot = vision::RotateLattice(l, t);
        for (int cell = 0; cell < 81; ++cell) {
            const vision::CellQuad q = vision::LatticeCell(rot, cell / 9, cell % 9);
            const float minX = std::min({q[0].x, q[1].x, q[2].x, q[3].x});
            const float minY = std::min({q[0].y, q[1].y, q[2].y, q[3].y});
            EXPECT_EQ(DigitNetwork::LatticeCellAtTurn(cell, t), int(9 * minY + minX)) << t << " " << cell;
        }
    }
}


std::unique_ptr<DigitNetwork> AnotherNetwork() {
    std::string error;
    auto n = DigitNetwork::Load(DigitNetwork::DefaultModelPath(), &error);
    EXPECT_TRUE(n) << error;
    return n;
}

// What the reading sends the network is what the plain sampler cuts, and
// what comes back the same bits as from a network that never ran another
// batch size, over frames whose inked cells come and go (batches that grow,
// shrink and alternate), shifted and scaled.
TEST(DigitNetwork, ReadsWhatThePlainSamplerCuts) {
    RenderedPage page = LoadRendered();
    ASSERT_FALSE(page.labels.empty());
    auto fast = AnotherNetwork();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> U(-1.0f, 1.0f);
    const vision::CellQuad first = vision::LatticeCell(page.lattice, 0, 0);
    const float step = first[1].x - first[0].x;
    std::vector<int> counts;
    for (int f = 0; f < 40; ++f) {
        Frame frame = page.frame;
        // blank some digits: a different number of cells each frame or so
        for (int k = 0; k < 18; ++k) {
            if (f % 3 == 0 || (f % 5 == 1 && k != 4) || (f % 5 != 1 && rng() % 6)) continue;
            const vision::CellQuad q = vision::LatticeCell(page.lattice, k / 9, k % 9);
            for (int y = int(q[0].y); y < int(q[3].y); ++y)
                for (int x = int(q[0].x); x < int(q[1].x); ++x)
                    if (x >= 0 && y >= 0 && x < frame.width && y < frame.height)
                        std::memset(frame.pixels.data() + (size_t(frame.height - 1 - y) * frame.width + x) * 3, 255, 3);
        }
        vision::Lattice l = page.lattice;
        const float scale = 1.0f + 0.05f * U(rng), dx = step * 0.1f * U(rng), dy = step * 0.1f * U(rng);
        for (auto& p : l.points) p = cv::Point2f(first[0].x + (p.x - first[0].x) * scale + dx + 0.2f * U(rng),
                                                 first[0].y + (p.y - first[0].y) * scale + dy + 0.2f * U(rng));
        static vision::CellInputs cut;
        plainsampler::PlainSampleCells(frame.View(), l, cut, vision::SampleMode::InkedOnly);
        const vision::TurnReading a = fast->Read(frame.View(), l);
        const vision::TurnReading b = AnotherNetwork()->Read(cut);
        ASSERT_EQ(a.inkedCells, b.inkedCells) << f;
        EXPECT_EQ(0, std::memcmp(a.cells.data(), b.cells.data(), sizeof(a.cells))) << f;
        EXPECT_EQ(0, std::memcmp(a.turnScore.data(), b.turnScore.data(), sizeof(a.turnScore))) << f;
        EXPECT_EQ(a.bestTurn, b.bestTurn) << f;
        counts.push_back(a.inkedCells);
    }
    // the batches changed size, up and down by one or two and by more
    int small = 0, large = 0;
    for (size_t k = 1; k < counts.size(); ++k) {
        const int d = std::abs(counts[k] - counts[k - 1]);
        small += d == 1 || d == 2;
        large += d > 2;
    }
    EXPECT_GT(small, 3);
    EXPECT_GT(large, 3);
}

}  // namespace
