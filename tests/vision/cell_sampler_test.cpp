#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "GuardedBytes.h"
#include "PlainCellSampler.h"
#include "VisionFixtures.h"
#include "vision/CellSampler.h"
#include "vision/CellSamplerPath.h"

namespace {

using vision::CellQuad;
using vision::kCellPixels;

// The training program's normalisation and this sampler agree on a frame
// with perspective, corners outside the frame and broken quadrilaterals.
TEST(CellSampler, ReproducesTheTrainingNormalisation) {
    const auto lines = visiontest::DataLines(visiontest::FixturePath("cellnorm.txt"));
    ASSERT_GT(lines.size(), 2u);
    const auto size = visiontest::Numbers(lines[0]);
    const int W = int(size[0]), H = int(size[1]);
    Frame frame(W, H, 24);
    for (int y = 0; y < H; ++y) {
        const auto row = visiontest::Numbers(lines[1 + y]);
        ASSERT_EQ(row.size(), size_t(3 * W));
        for (int k = 0; k < 3 * W; ++k) frame.pixels[size_t(H - 1 - y) * 3 * W + k] = uint8_t(row[k]);
    }
    const int quads = int(visiontest::Numbers(lines[1 + H])[0]);
    ASSERT_EQ(lines.size(), size_t(2 + H + 2 * quads));
    for (int q = 0; q < quads; ++q) {
        const auto c = visiontest::Numbers(lines[2 + H + 2 * q]);
        const auto want = visiontest::Numbers(lines[3 + H + 2 * q]);
        ASSERT_EQ(want.size(), size_t(kCellPixels));
        CellQuad quad;
        for (int k = 0; k < 4; ++k) quad[k] = cv::Point2f(float(c[2 * k]), float(c[2 * k + 1]));
        std::vector<float> got(kCellPixels, 99.0f);
        const bool valid = vision::SampleCell(frame.View(), quad, got.data());
        bool allZero = true;
        for (int k = 0; k < kCellPixels; ++k) {
            EXPECT_NEAR(got[k], want[k], 2e-4) << "quad " << q << " sample " << k;
            allZero = allZero && want[k] == 0.0;
        }
        EXPECT_EQ(valid, !allZero) << "quad " << q;
    }
}

vision::Lattice Grid(float x0, float y0, float step) {
    vision::Lattice l;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) l.points[10 * r + c] = cv::Point2f(x0 + c * step, y0 + r * step);
    return l;
}

Frame Checkered(int w, int h, int bits) {
    Frame f(w, h, bits);
    for (size_t k = 0; k < f.pixels.size(); ++k) f.pixels[k] = uint8_t((k * 37 + k / 7) % 251);
    return f;
}

// Whatever the lattice and whatever the frame, nothing is read outside the
// buffer (the sanitizer build checks) and broken cells come out as zeros.
TEST(CellSampler, StaysInsideAnyFrameAtAnyLattice) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        vision::Lattice lattice;
    };
    std::vector<Case> cases = {
        {"inside", Grid(5, 5, 6)},
        {"far outside", Grid(-5000, 7000, 40)},
        {"straddling", Grid(-30, -30, 12)},
        {"huge", Grid(-1e7f, -1e7f, 3e6f)},
        {"one point", Grid(3, 3, 0)},
    };
    Case withNaN{"NaN", Grid(5, 5, 6)};
    withNaN.lattice.points[44] = cv::Point2f(nan, 1);
    withNaN.lattice.points[12] = cv::Point2f(inf, -inf);
    cases.push_back(withNaN);
    Case folded{"folded", Grid(5, 5, 6)};
    std::swap(folded.lattice.points[22], folded.lattice.points[23]);
    cases.push_back(folded);

    for (const int bits : {24, 32}) {
        for (const auto& [w, h] : {std::pair{0, 0}, {1, 1}, {1, 9}, {9, 1}, {64, 48}}) {
            Frame frame = Checkered(w, h, bits);
            for (const Case& c : cases) {
                vision::CellInputs in;
                vision::SampleCells(frame.View(), c.lattice, in);
                for (int cell = 0; cell < 81; ++cell) {
                    for (int k = 0; k < kCellPixels; ++k) {
                        const float v = in.values[size_t(cell) * kCellPixels + k];
                        ASSERT_TRUE(std::isfinite(v)) << c.name << " " << w << "x" << h;
                        if (!in.valid[cell]) {
                            ASSERT_EQ(v, 0.0f) << c.name;
                        }
                    }
                }
                if (w == 0) {
                    EXPECT_EQ(std::count(in.valid.begin(), in.valid.end(), true), 0) << c.name;
                }
            }
        }
    }
    // the broken cells are exactly the ones touching the bad corners
    vision::CellInputs in;
    Frame frame = Checkered(64, 48, 24);
    vision::SampleCells(frame.View(), withNaN.lattice, in);
    EXPECT_FALSE(in.valid[9 * 4 + 4]);
    EXPECT_FALSE(in.valid[9 * 3 + 3]);
    EXPECT_FALSE(in.valid[9 * 1 + 2]);
    EXPECT_TRUE(in.valid[0]);
    EXPECT_TRUE(in.valid[80]);
}

// A frame view that claims more than its buffer holds, or a row length it
// cannot have, is not read at all.
TEST(CellSampler, RefusesViewsLargerThanTheirBuffer) {
    Frame frame = Checkered(40, 30, 24);
    const vision::Lattice l = Grid(2, 2, 3);
    struct Case {
        const char* name;
        FrameView view;
    };
    FrameView shortBuffer = frame.View();
    shortBuffer.byteCount -= 1;
    FrameView narrowRows = frame.View();
    narrowRows.rowBytes = 40 * 3 - 1;
    FrameView paddedRows = frame.View();
    paddedRows.rowBytes = 40 * 3 + 4;  // 30 padded rows would need more bytes
    FrameView odd = frame.View();
    odd.bitsPerPixel = 16;
    FrameView null = frame.View();
    null.data = nullptr;
    for (const Case& c : {Case{"short", shortBuffer}, Case{"narrow rows", narrowRows},
                          Case{"padded rows", paddedRows}, Case{"16 bits", odd}, Case{"null", null}}) {
        vision::CellInputs in;
        vision::SampleCells(c.view, l, in);
        EXPECT_EQ(std::count(in.valid.begin(), in.valid.end(), true), 0) << c.name;
    }
}

// Row padding and the fourth byte of 32-bit pixels are skipped, not read as
// colour: the same picture in every layout gives the same patches.
TEST(CellSampler, EveryLayoutOfOnePictureGivesTheSamePatches) {
    const int W = 50, H = 40;
    Frame packed24 = Checkered(W, H, 24);
    Frame packed32(W, H, 32);
    const size_t padded = size_t(W) * 3 + 6;
    std::vector<uint8_t> padBuf(padded * H, 0xEE);
    for (int row = 0; row < H; ++row)
        for (int x = 0; x < W; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const uint8_t v = packed24.pixels[(size_t(row) * W + x) * 3 + ch];
                packed32.pixels[(size_t(row) * W + x) * 4 + ch] = v;
                packed32.pixels[(size_t(row) * W + x) * 4 + 3] = 0xAB;
                padBuf[size_t(row) * padded + size_t(x) * 3 + ch] = v;
            }
    FrameView pad;
    pad.data = padBuf.data();
    pad.width = W;
    pad.height = H;
    pad.byteCount = padBuf.size();
    pad.rowBytes = padded;

    const vision::Lattice l = Grid(-3, 1.5f, 5.5f);
    vision::CellInputs a, b, c;
    vision::SampleCells(packed24.View(), l, a);
    vision::SampleCells(packed32.View(), l, b);
    vision::SampleCells(pad, l, c);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.values, c.values);
    EXPECT_EQ(std::count(a.valid.begin(), a.valid.end(), true), 81);
}

// Runs f once on every sampler path this processor has.
template <typename F>
void OnEveryPath(F&& f) {
    const vision::SamplerPath was = vision::CurrentSamplerPath();
    for (const auto path : {vision::SamplerPath::Sse2, vision::SamplerPath::Avx2}) {
        if (!vision::UseSamplerPath(path)) continue;
        SCOPED_TRACE(path == vision::SamplerPath::Sse2 ? "SSE2" : "AVX2");
        f();
    }
    vision::UseSamplerPath(was);
}

// The vectorised sampler against the plain one-at-a-time sampler, its
// oracle: the same bits on many frames and lattices (perspective, turned,
// tiny, huge, partly or wholly outside, a crossing broken), on every path;
// and the inked cells cut one after the other, the network's input, the
// same patches.
TEST(CellSampler, MatchesThePlainSamplerBitForBit) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> U(0.0f, 1.0f);
    int compared = 0, inkedCells = 0, blankCells = 0;
    for (int trial = 0; trial < 120; ++trial) {
        const int bits = trial % 3 == 0 ? 32 : 24;
        const int w = 20 + int(U(rng) * 700), h = 20 + int(U(rng) * 500);
        Frame frame(w, h, bits);
        if (trial % 2 == 0) {
            for (size_t k = 0; k < frame.pixels.size(); ++k) frame.pixels[k] = uint8_t(rng());
        } else {  // paper with a little noise and dark strokes here and there: cells blank and inked
            for (size_t k = 0; k < frame.pixels.size(); ++k) frame.pixels[k] = uint8_t(200 + rng() % 4);
            const int step = bits / 8;
            for (int s = int(rng() % 60); s > 0; --s) {
                const int x0 = int(rng() % unsigned(w)), y0 = int(rng() % unsigned(h));
                const int sw = 1 + int(rng() % 12), sh = 1 + int(rng() % 12);
                for (int y = y0; y < std::min(h, y0 + sh); ++y)
                    for (int x = x0; x < std::min(w, x0 + sw); ++x)
                        for (int ch = 0; ch < 3; ++ch) frame.pixels[(size_t(y) * w + x) * step + ch] = uint8_t(rng() % 60);
            }
        }
        // a grid of random size, place, turn and keystone
        const float side = (0.05f + 1.3f * U(rng)) * float(std::min(w, h));
        const float cx = w * (1.4f * U(rng) - 0.2f), cy = h * (1.4f * U(rng) - 0.2f);
        const float angle = 6.2832f * U(rng), keystone = 0.4f * (U(rng) - 0.5f);
        vision::Lattice l;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                const float gx = (c / 9.0f - 0.5f) * side * (1 + keystone * (r / 9.0f - 0.5f));
                const float gy = (r / 9.0f - 0.5f) * side;
                l.points[10 * r + c] = cv::Point2f(cx + gx * std::cos(angle) - gy * std::sin(angle) + U(rng),
                                                   cy + gx * std::sin(angle) + gy * std::cos(angle) + U(rng));
            }
        if (trial % 7 == 0) l.points[size_t(rng() % 100)] = cv::Point2f(1e9f, -3);
        for (const auto mode : {vision::SampleMode::Every, vision::SampleMode::InkedOnly}) {
            static vision::CellInputs fast, plain;
            plainsampler::PlainSampleCells(frame.View(), l, plain, mode);
            OnEveryPath([&] {
                vision::SampleCells(frame.View(), l, fast, mode);
                ASSERT_EQ(fast.valid, plain.valid) << trial;
                ASSERT_EQ(0,
                          std::memcmp(fast.centreSpread.data(), plain.centreSpread.data(), sizeof(fast.centreSpread)))
                    << trial;
                ASSERT_EQ(0, std::memcmp(fast.values.data(), plain.values.data(), sizeof(fast.values))) << trial;
                compared += int(std::count(fast.valid.begin(), fast.valid.end(), true));
                if (mode != vision::SampleMode::InkedOnly) return;
                // the inked cells alone, one patch after the other: the same patches
                static vision::InkedCells inked;
                vision::SampleInkedCells(frame.View(), l, inked);
                ASSERT_EQ(inked.valid, plain.valid) << trial;
                ASSERT_EQ(0, std::memcmp(inked.centreSpread.data(), plain.centreSpread.data(),
                                         sizeof(inked.centreSpread)))
                    << trial;
                int i = 0;
                for (int cell = 0; cell < 81; ++cell) {
                    if (!vision::Inked(plain, cell)) continue;
                    ASSERT_LT(i, inked.count) << trial;
                    ASSERT_EQ(inked.cells[size_t(i)], cell) << trial;
                    ASSERT_EQ(0, std::memcmp(inked.patches.data() + size_t(i) * vision::kCellPixels,
                                             plain.values.data() + size_t(cell) * vision::kCellPixels,
                                             sizeof(float) * vision::kCellPixels))
                        << trial << " cell " << cell;
                    ++i;
                }
                ASSERT_EQ(i, inked.count) << trial;
                inkedCells += i;
                blankCells += int(std::count(plain.valid.begin(), plain.valid.end(), true)) - i;
            });
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(inkedCells, 2000);
    EXPECT_GT(blankCells, 1000);
}

using visiontest::GuardedBytes;

// The frame's last pixels and tiny frames, where a path's wide loads would
// pass the buffer's end: cells over the corner of the buffer's last row, in
// frames of a few pixels whose bytes end at an unreadable page; the same
// bits as the plain sampler.
TEST(CellSampler, MatchesThePlainSamplerAtTheBuffersEnd) {
    std::mt19937 rng(5);
    for (const int bits : {24, 32})
        for (const auto& [w, h] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {7, 5}, {33, 17}}) {
            Frame frame(w, h, bits);
            for (auto& b : frame.pixels) b = uint8_t(rng());
            GuardedBytes guarded(frame.pixels.size());
            ASSERT_NE(guarded.data(), nullptr);
            std::memcpy(guarded.data(), frame.pixels.data(), frame.pixels.size());
            FrameView view = frame.View();
            view.data = guarded.data();
            // the buffer's last row is picture row 0; its last pixel at (w - 1, 0)
            for (const float step : {0.05f, 0.7f, 3.0f}) {
                const vision::Lattice l = Grid(w - 1 - 4.5f * step, -4.5f * step, step);
                vision::CellInputs fast, plain;
                plainsampler::PlainSampleCells(view, l, plain);
                OnEveryPath([&] {
                    vision::SampleCells(view, l, fast);
                    ASSERT_EQ(fast.valid, plain.valid) << w << "x" << h;
                    ASSERT_EQ(0, std::memcmp(fast.values.data(), plain.values.data(), sizeof(fast.values)))
                        << w << "x" << h << " step " << step;
                    ASSERT_EQ(0, std::memcmp(fast.centreSpread.data(), plain.centreSpread.data(),
                                             sizeof(fast.centreSpread)));
                    static vision::InkedCells inked;
                    vision::SampleInkedCells(view, l, inked);
                    for (int i = 0; i < inked.count; ++i)
                        ASSERT_EQ(0, std::memcmp(inked.patches.data() + size_t(i) * vision::kCellPixels,
                                                 plain.values.data() + size_t(inked.cells[size_t(i)]) * vision::kCellPixels,
                                                 sizeof(float) * vision::kCellPixels));
                });
            }
        }
}

}  // namespace
