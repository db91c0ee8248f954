#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "vision/DigitAtlas.h"
#include "vision/PaintRow.h"
#include "vision/SolutionPainter.h"
#include "GuardedBytes.h"
#include "PlainPaintDigit.h"

namespace {

using vision::Board;
using vision::Lattice;

// An upright lattice of square cells: top-left crossing at (x0, y0).
Lattice Square(float x0, float y0, float cell) {
    Lattice l;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) l.points[10 * r + c] = {x0 + c * cell, y0 + r * cell};
    return l;
}

// A frame inside a larger buffer: guard bytes before, after and in each
// row's padding must never change.
struct GuardedFrame {
    static constexpr uint8_t kGuard = 0xA5;
    static constexpr size_t kSpare = 64;
    int width, height, bits;
    size_t rowBytes;
    std::vector<uint8_t> buffer;

    GuardedFrame(int w, int h, int b, size_t padding = 0)
        : width(w), height(h), bits(b), rowBytes(static_cast<size_t>(std::max(w, 0)) * (b / 8) + padding) {
        buffer.assign(2 * kSpare + rowBytes * static_cast<size_t>(std::max(h, 0)), kGuard);
        for (int y = 0; y < h; ++y)
            for (size_t i = 0; i < static_cast<size_t>(w) * (b / 8); ++i) Pixels()[y * rowBytes + i] = 250;
    }
    uint8_t* Pixels() { return buffer.data() + kSpare; }
    FrameView View() {
        FrameView v;
        v.data = width > 0 && height > 0 ? Pixels() : nullptr;
        v.width = width;
        v.height = height;
        v.bitsPerPixel = bits;
        v.byteCount = rowBytes * static_cast<size_t>(std::max(height, 0));
        v.rowBytes = rowBytes;
        return v;
    }
    // picture pixel (x, y), y down
    const uint8_t* At(int x, int y) { return Pixels() + rowBytes * (height - 1 - y) + x * (bits / 8); }
    bool GuardsIntact() {
        const size_t packed = static_cast<size_t>(width) * (bits / 8);
        for (size_t i = 0; i < kSpare; ++i)
            if (buffer[i] != kGuard || buffer[buffer.size() - 1 - i] != kGuard) return false;
        for (int y = 0; y < height; ++y) {
            for (size_t i = packed; i < rowBytes; ++i)
                if (Pixels()[y * rowBytes + i] != kGuard) return false;
            if (bits == 32)
                for (int x = 0; x < width; ++x)
                    if (Pixels()[y * rowBytes + 4 * x + 3] != 250) return false;  // the fourth byte
        }
        return true;
    }
};

Board Filled(uint8_t digit) {
    Board b;
    b.fill(digit);
    return b;
}

// Pixels in picture box [x0, x1) x [y0, y1) that painting changed.
int Changed(GuardedFrame& f, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += f.At(x, y)[0] != 250 || f.At(x, y)[1] != 250 || f.At(x, y)[2] != 250;
    return n;
}

TEST(SolutionPainter, PaintsOnlyTheEmptyCellsInBlue) {
    GuardedFrame f(400, 400, 24);
    const Lattice l = Square(20, 20, 40);
    Board givens{}, solution = Filled(8);
    givens[0] = 8;   // picture cell (0, 0): printed
    givens[40] = 5;  // the centre cell
    vision::PaintSolution(f.View(), l, givens, solution);
    EXPECT_EQ(Changed(f, 20, 20, 60, 60), 0) << "a given was painted over";
    EXPECT_EQ(Changed(f, 180, 180, 220, 220), 0) << "a given was painted over";
    const int inCell = Changed(f, 60, 20, 100, 60);
    EXPECT_GT(inCell, 150);
    EXPECT_LT(inCell, 1000);
    // the digit stays inside its cell and off the grid lines
    EXPECT_EQ(Changed(f, 0, 0, 400, 20) + Changed(f, 0, 380, 400, 400), 0);
    EXPECT_EQ(Changed(f, 60, 20, 64, 60) + Changed(f, 96, 20, 100, 60), 0);
    // its darkest pixel is the paint colour: blue, not grey, black or red
    int best = 255 * 3;
    const uint8_t* darkest = nullptr;
    for (int y = 20; y < 60; ++y)
        for (int x = 60; x < 100; ++x) {
            const uint8_t* p = f.At(x, y);
            if (p[0] + p[1] + p[2] < best) best = p[0] + p[1] + p[2], darkest = p;
        }
    ASSERT_NE(darkest, nullptr);
    EXPECT_NEAR(darkest[0], vision::kSolutionColour.b, 3);
    EXPECT_NEAR(darkest[1], vision::kSolutionColour.g, 3);
    EXPECT_NEAR(darkest[2], vision::kSolutionColour.r, 3);
    EXPECT_TRUE(f.GuardsIntact());
}

// Frames arrive bottom-up: the picture's top row is the buffer's last.
TEST(SolutionPainter, TheTopOfThePictureIsTheEndOfTheBuffer) {
    GuardedFrame f(100, 300, 32);
    Board givens = Filled(1), solution = Filled(4);
    givens[0] = 0;  // cell 0 at the picture's top left
    vision::PaintSolution(f.View(), Square(5, 5, 30), givens, solution);
    int changedRows = 0, lastChanged = -1;
    for (int row = 0; row < 300; ++row) {
        bool changed = false;
        for (int x = 0; x < 100; ++x) changed |= f.Pixels()[row * f.rowBytes + 4 * x] != 250;
        if (changed) ++changedRows, lastChanged = row;
    }
    EXPECT_GT(changedRows, 10);
    EXPECT_GE(lastChanged, 300 - 36);
    EXPECT_TRUE(f.GuardsIntact());
}

// Whatever the frame and wherever the cells, painting stays in the frame's
// pixels: cells partly and wholly outside, tiny, huge, folded, non-finite,
// and frames of any size down to none, both depths, padded rows.
TEST(SolutionPainter, NeverWritesOutsideTheFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<Lattice> lattices = {
        Square(-100, -100, 40),  // partly outside, top left
        Square(50, 50, 40),      // partly outside, bottom right
        Square(-5000, 10, 30),   // wholly outside
        Square(10, 10, 0.3f),    // tiny
        Square(-20000, -20000, 5000),  // huge: cells bigger than the frame
        Square(1e30f, 1e30f, 1e29f),
    };
    Lattice folded = Square(0, 0, 20);
    std::swap(folded.points[11], folded.points[12]);
    lattices.push_back(folded);
    Lattice broken = Square(0, 0, 20);
    broken.points[22] = {nan, 5};
    broken.points[33] = {inf, -inf};
    lattices.push_back(broken);
    Lattice tilted = Square(0, 0, 1);  // a strong perspective: a vanishing point inside the frame
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const float w = 1.0f - 0.095f * r;
            tilted.points[10 * r + c] = {60 + (c - 4.5f) * 25 * w, 10 + 300 * (1 - w)};
        }
    lattices.push_back(tilted);
    struct Size {
        int w, h, bits;
        size_t padding;
    };
    const Size sizes[] = {{0, 0, 24, 0}, {1, 1, 24, 0}, {1, 1, 32, 0}, {7, 3, 24, 3}, {120, 90, 24, 0},
                          {120, 90, 32, 0}, {121, 91, 24, 5}, {200, 150, 32, 8}};
    std::array<float, 81> confidence;
    confidence.fill(0.7f);
    for (const Size& s : sizes) {
        for (size_t i = 0; i < lattices.size(); ++i) {
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << "x" << s.bits << " lattice " << i);
            GuardedFrame f(s.w, s.h, s.bits, s.padding);
            vision::PaintSolution(f.View(), lattices[i], Board{}, Filled(8));
            vision::PaintReading(f.View(), lattices[i], Filled(6), confidence);
            EXPECT_TRUE(f.GuardsIntact());
        }
    }
}

TEST(SolutionPainter, RefusesFramesThatDoNotHoldTheirPixels) {
    GuardedFrame f(50, 50, 24);
    const Lattice l = Square(0, 0, 5.5f);
    struct Case {
        const char* what;
        FrameView view;
    };
    std::vector<Case> cases;
    FrameView v = f.View();
    v.byteCount -= 1;
    cases.push_back({"one byte short", v});
    v = f.View();
    v.bitsPerPixel = 16;
    cases.push_back({"16 bits", v});
    v = f.View();
    v.rowBytes = 10;
    cases.push_back({"rows shorter than the width", v});
    v = f.View();
    v.data = nullptr;
    cases.push_back({"no pixels", v});
    v = f.View();
    v.width = -50;
    cases.push_back({"negative width", v});
    for (const Case& c : cases) {
        vision::PaintSolution(c.view, l, Board{}, Filled(8));
        EXPECT_EQ(Changed(f, 0, 0, 50, 50), 0) << c.what;
    }
    // digits outside 1..9 paint nothing
    Board odd{};
    odd.fill(0);
    odd[1] = 10;
    odd[2] = 255;
    vision::PaintSolution(f.View(), Square(0, 0, 20), Board{}, odd);
    EXPECT_EQ(Changed(f, 0, 0, 50, 50), 0);
    EXPECT_TRUE(f.GuardsIntact());
}

// The OCR view: digits read in every cell that holds one, fainter when unsure.
TEST(SolutionPainter, ReadingIsFaintWhenUnsure) {
    GuardedFrame f(400, 100, 24);
    Board read{};
    read[0] = 3;
    read[1] = 3;
    read[2] = 0;  // empty: nothing to show
    std::array<float, 81> confidence{};
    confidence[0] = 0.99f;
    confidence[1] = 0.55f;
    confidence[2] = 0.99f;
    vision::PaintReading(f.View(), Square(0, 0, 40), read, confidence);
    auto darkness = [&](int x0) {
        int sum = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = x0; x < x0 + 40; ++x) sum += 3 * 250 - f.At(x, y)[0] - f.At(x, y)[1] - f.At(x, y)[2];
        return sum;
    };
    const int sure = darkness(0), unsure = darkness(40);
    EXPECT_GT(sure, 0);
    EXPECT_GT(unsure, sure / 8);
    EXPECT_LT(unsure, sure / 2);
    EXPECT_EQ(darkness(80), 0);
}

// Each cell has its own mapping: a lattice turned a quarter puts the digit
// on its side, and a sheared cell carries its digit along.
TEST(SolutionPainter, DigitsFollowTheirCells) {
    const vision::DigitAtlas& atlas = vision::DigitAtlas::Get();
    const std::array<int, 4>& one = atlas.InkBox(1);
    EXPECT_LT(one[2] - one[0], one[3] - one[1]) << "a 1 is taller than wide";
    auto inkBox = [](GuardedFrame& f) {
        std::array<int, 4> box{f.width, f.height, -1, -1};
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (f.At(x, y)[0] != 250) {
                    box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
                }
        return box;
    };
    Board givens = Filled(9);
    givens[0] = 0;
    GuardedFrame upright(120, 120, 24), turned(120, 120, 24);
    vision::PaintSolution(upright.View(), Square(0, 0, 100), givens, Filled(1));
    // turned a quarter counter-clockwise, the puzzle's top-left cell lies at
    // the picture's bottom left
    vision::PaintSolution(turned.View(), vision::RotateLattice(Square(0, -800, 100), 1), givens, Filled(1));
    const std::array<int, 4> a = inkBox(upright), b = inkBox(turned);
    ASSERT_GE(a[2], 0);
    ASSERT_GE(b[2], 0);
    EXPECT_LT(a[2] - a[0], a[3] - a[1]);
    EXPECT_GT(b[2] - b[0], b[3] - b[1]);
}

// A cell in strong perspective (its far side a fifth of its near one) and a
// mild one: the ink lands inside the cell, in its middle, either way.
TEST(SolutionPainter, PerspectiveCellsHoldTheirDigit) {
    struct Case {
        const char* what;
        std::array<cv::Point2f, 4> quad;
    };
    const Case cases[] = {
        {"strong", {cv::Point2f(90, 10), cv::Point2f(110, 10), cv::Point2f(190, 110), cv::Point2f(10, 110)}},
        {"mild", {cv::Point2f(20, 10), cv::Point2f(180, 14), cv::Point2f(185, 110), cv::Point2f(15, 105)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardedFrame f(200, 120, 24);
        vision::PaintDigit(f.View(), c.quad, 8, vision::kSolutionColour, 1.0f);
        int inside = 0, outside = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x) {
                if (f.At(x, y)[0] == 250) continue;
                bool in = true;
                for (int i = 0; i < 4; ++i) {
                    const cv::Point2f a = c.quad[i], b = c.quad[(i + 1) % 4];
                    in &= (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) >= -1.5f * std::hypot(b.x - a.x, b.y - a.y);
                }
                (in ? inside : outside)++;
            }
        EXPECT_GT(inside, 200);
        EXPECT_EQ(outside, 0);
        EXPECT_TRUE(f.GuardsIntact());
    }
}

// A claim paints through the lattice turned to its quarter turn, and only
// when it was claimed; its reading shows either way.
TEST(SolutionPainter, ClaimsPaintAtTheirTurn) {
    const Lattice l = Square(10, 10, 30);
    vision::BoardClaim claim;
    claim.claimed = true;
    claim.quarterTurns = 3;
    claim.givens = Filled(2);
    claim.givens[5] = 0;
    claim.solution = Filled(7);
    claim.confidence.fill(0.99f);
    GuardedFrame viaClaim(300, 300, 24), direct(300, 300, 24);
    vision::PaintClaimSolution(viaClaim.View(), l, claim);
    vision::PaintSolution(direct.View(), vision::RotateLattice(l, 3), claim.givens, claim.solution);
    EXPECT_EQ(viaClaim.buffer, direct.buffer);
    EXPECT_GT(Changed(viaClaim, 0, 0, 300, 300), 0);
    claim.claimed = false;
    GuardedFrame refused(300, 300, 24), reading(300, 300, 24), readDirect(300, 300, 24);
    vision::PaintClaimSolution(refused.View(), l, claim);
    EXPECT_EQ(Changed(refused, 0, 0, 300, 300), 0);
    vision::PaintClaimReading(reading.View(), l, claim);
    vision::PaintReading(readDirect.View(), vision::RotateLattice(l, 3), claim.givens, claim.confidence);
    EXPECT_EQ(reading.buffer, readDirect.buffer);
    EXPECT_GT(Changed(reading, 0, 0, 300, 300), 0);
}

}  // namespace

namespace {

// Pixels side by side in one row are kept as one stretch, but never across
// two paintings of different colours: each pixel replays in its own colour.
TEST(SolutionPainter, ReplayKeepsEachPaintingsColour) {
    GuardedFrame frame(4, 1, 24);
    vision::PaintRecord record;
    record.Start(frame.View());
    record.Note(0, 255);
    record.Note(3, 255);
    record.EndPainting({10, 20, 30});
    record.Note(6, 255);  // next to the last pixel, another colour
    record.EndPainting({40, 50, 60});
    record.Note(9, 255);
    record.EndPainting({40, 50, 60});
    ASSERT_TRUE(record.complete);
    EXPECT_EQ(record.spans.size(), 3u);
    vision::Replay(frame.View(), record);
    const std::vector<uint8_t> want = {10, 20, 30, 10, 20, 30, 40, 50, 60, 40, 50, 60};
    EXPECT_EQ(std::vector<uint8_t>(frame.Pixels(), frame.Pixels() + 12), want);
}

// Recorded paintings replayed over another picture of the same layout give
// the bytes painting it again gives: solution and reading, several colours
// and opacities, turned, sheared and perspective cells, partly outside the
// frame, both depths, padded rows. Into another layout a replay does nothing.
TEST(SolutionPainter, ReplayGivesThePaintingsBytes) {
    std::mt19937 rng(1222);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto randomise = [&](GuardedFrame& f) {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                for (int c = 0; c < 3; ++c) f.Pixels()[y * f.rowBytes + x * (f.bits / 8) + c] = uint8_t(rng());
    };
    int replayed = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const int bits = trial % 2 ? 32 : 24;
        const int w = 40 + int(rng() % 400), h = 40 + int(rng() % 300);
        const size_t padding = trial % 3 == 0 ? 7 : 0;
        // a lattice round a point of the frame (or partly off it), turned,
        // sheared, its far side shortened for perspective
        const float cell = uniform(2, 40), turn = uniform(-3.2f, 3.2f), shear = uniform(-0.3f, 0.3f);
        const float taper = trial % 4 == 0 ? uniform(0.0f, 0.06f) : 0.0f;
        const float cx = uniform(0.0f, float(w)), cy = uniform(0.0f, float(h));
        Lattice l;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                const float k = 1.0f - taper * r;
                const float x = ((c - 4.5f) * k + shear * (r - 4.5f)) * cell, y = (r - 4.5f) * cell;
                l.points[10 * r + c] = {cx + x * std::cos(turn) - y * std::sin(turn), cy + x * std::sin(turn) + y * std::cos(turn)};
            }
        Board givens{}, solution{}, read{};
        std::array<float, 81> confidence{};
        for (int i = 0; i < 81; ++i) {
            solution[i] = uint8_t(1 + rng() % 9);
            givens[i] = rng() % 3 == 0 ? solution[i] : 0;
            read[i] = givens[i];
            confidence[i] = uniform(0.3f, 1.0f);
        }
        auto paint = [&](GuardedFrame& f, vision::PaintRecord* record) {
            vision::PaintReading(f.View(), l, read, confidence, vision::kReadingColour, record);
            vision::PaintSolution(f.View(), l, givens, solution, vision::kSolutionColour, record);
        };
        GuardedFrame first(w, h, bits, padding);
        randomise(first);
        vision::PaintRecord record;
        record.Start(first.View());
        paint(first, &record);
        ASSERT_TRUE(record.complete);
        GuardedFrame painted(w, h, bits, padding);
        randomise(painted);
        GuardedFrame replay = painted;
        paint(painted, nullptr);
        vision::Replay(replay.View(), record);
        ASSERT_EQ(replay.buffer, painted.buffer) << "trial " << trial << " cell " << cell;
        replayed += !record.alphas.empty();
        // another layout: nothing changes
        GuardedFrame other(w + 1, h, bits, padding);
        const std::vector<uint8_t> before = other.buffer;
        vision::Replay(other.View(), record);
        EXPECT_EQ(other.buffer, before);
    }
    EXPECT_GT(replayed, 40);
}

}  // namespace

namespace {

// The painter against its plain form, which weighs every pixel's four
// texels: digits of every size, turn, shear and perspective, partly outside
// the frame or not, at full and partial opacity, over a random picture, both
// depths; the same bytes, guards included.
TEST(SolutionPainter, GivesThePlainPaintersBytes) {
    std::mt19937 rng(2212);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    int painted = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const int bits = trial % 2 ? 32 : 24;
        const int w = 20 + int(rng() % 300), h = 20 + int(rng() % 200);
        GuardedFrame fast(w, h, bits, trial % 3 == 0 ? 5 : 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < bits / 8; ++c) fast.Pixels()[y * fast.rowBytes + x * (bits / 8) + c] = uint8_t(rng());
        GuardedFrame plain = fast;
        const std::vector<uint8_t> before = fast.buffer;
        // a cell of side 4 to 150 px round a point of the frame (or off it),
        // turned, sheared, its corners moved for perspective
        const float side = trial % 10 == 0 ? uniform(4, 10) : uniform(8, 150);
        const float cx = uniform(-0.3f * w, 1.3f * w), cy = uniform(-0.3f * h, 1.3f * h);
        const float turn = uniform(-3.2f, 3.2f), shear = uniform(-0.3f, 0.3f);
        const float wobble = trial % 4 == 0 ? 0.35f : trial % 4 == 1 ? 0.02f : 0.0f;
        std::array<cv::Point2f, 4> quad;
        const float ux[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, uy[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
        for (int i = 0; i < 4; ++i) {
            const float x = (ux[i] + shear * uy[i] + uniform(-wobble, wobble)) * side;
            const float y = (uy[i] + uniform(-wobble, wobble)) * side;
            quad[i] = {cx + x * std::cos(turn) - y * std::sin(turn), cy + x * std::sin(turn) + y * std::cos(turn)};
        }
        const int digit = 1 + int(rng() % 9);
        const float opacity = trial % 5 == 0 ? uniform(0.0f, 1.2f) : 1.0f;
        const vision::PaintColour colour{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        vision::PaintDigit(fast.View(), quad, digit, colour, opacity);
        plainpaint::PlainPaintDigit(plain.View(), quad, digit, colour, opacity);
        ASSERT_EQ(fast.buffer, plain.buffer) << "trial " << trial << " side " << side << " digit " << digit;
        painted += fast.buffer != before;
    }
    EXPECT_GT(painted, 300);
}

}  // namespace

namespace {

// The buffer's last bytes (picture row 0, the last row unpadded) end where
// an unreadable page begins: the four-pixel rows and their replay load 16
// bytes from a group's first pixel, a read ASan does not see. Digits over
// the top right corner of narrow and tiny frames, every stretch length near
// the end; the plain painter's bytes, painted and replayed.
TEST(SolutionPainter, ReadsNothingPastTheBuffersEnd) {
    std::mt19937 rng(2221);
    int painted = 0;
    for (const int bits : {24, 32})
        for (const auto& [w, h] : {std::pair{1, 1}, {2, 1}, {3, 2}, {5, 3}, {6, 7}, {7, 5}, {13, 9}, {33, 17}, {64, 20}})
            for (const size_t padding : {size_t(0), size_t(5)})
                for (const float side : {7.0f, 12.0f, 30.0f, 90.0f}) {
                    SCOPED_TRACE(testing::Message() << w << "x" << h << "x" << bits << " padding " << padding
                                                    << " side " << side);
                    const size_t bpp = size_t(bits / 8), rowBytes = size_t(w) * bpp + padding;
                    const size_t bytes = rowBytes * size_t(h - 1) + size_t(w) * bpp;
                    std::vector<uint8_t> original(bytes);
                    for (auto& b : original) b = uint8_t(rng());
                    auto view = [&](uint8_t* data) {
                        FrameView v;
                        v.data = data;
                        v.width = w;
                        v.height = h;
                        v.bitsPerPixel = bits;
                        v.byteCount = bytes;
                        v.rowBytes = rowBytes;
                        return v;
                    };
                    // the cell's centre near the last pixel, slightly turned: affine rows to the frame's edge
                    const float turn = std::uniform_real_distribution<float>(-0.2f, 0.2f)(rng);
                    const float cx = float(w) - 1 - 0.2f * side, cy = 0.2f * side;
                    vision::CellQuad quad;
                    const float ux[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, uy[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
                    for (int i = 0; i < 4; ++i) {
                        const float x = ux[i] * side, y = uy[i] * side;
                        quad[size_t(i)] = {cx + x * std::cos(turn) - y * std::sin(turn),
                                           cy + x * std::sin(turn) + y * std::cos(turn)};
                    }
                    const vision::PaintColour colour{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
                    const int digit = 1 + int(rng() % 9);
                    for (const float opacity : {1.0f, 0.6f}) {
                        std::vector<uint8_t> plain = original, recorded = original;
                        visiontest::GuardedBytes fast(bytes), replayed(bytes);
                        ASSERT_NE(fast.data(), nullptr);
                        ASSERT_NE(replayed.data(), nullptr);
                        std::memcpy(fast.data(), original.data(), bytes);
                        std::memcpy(replayed.data(), original.data(), bytes);
                        vision::PaintDigit(view(fast.data()), quad, digit, colour, opacity);
                        plainpaint::PlainPaintDigit(view(plain.data()), quad, digit, colour, opacity);
                        vision::PaintRecord record;
                        record.Start(view(recorded.data()));
                        vision::PaintDigit(view(recorded.data()), quad, digit, colour, opacity, &record);
                        vision::Replay(view(replayed.data()), record);
                        ASSERT_EQ(0, std::memcmp(fast.data(), plain.data(), bytes)) << "opacity " << opacity;
                        ASSERT_EQ(0, std::memcmp(replayed.data(), plain.data(), bytes)) << "opacity " << opacity;
                        painted += plain != original;
                    }
                }
    EXPECT_GT(painted, 0);
}

}  // namespace

namespace {

// Whole paintings against the plain painter, cell by cell: lattices turned,
// tilted (mildly and so steeply that every cell takes the perspective
// rows), bent round a cylinder, of tiny and of huge cells, partly or wholly
// past the frame's edge, upright on whole pixels; frames of both depths with
// odd row strides; the solution at full opacity and the reading at less;
// painted with a record and without, and the record replayed over another
// picture. The same bytes every time, guards included.
TEST(SolutionPainter, PaintsWholeLatticesAsThePlainPainterDoes) {
    std::mt19937 rng(1224);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto randomise = [&](GuardedFrame& f) {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                for (int c = 0; c < f.bits / 8; ++c) f.Pixels()[y * f.rowBytes + x * (f.bits / 8) + c] = uint8_t(rng());
    };
    enum Kind { kTurned, kMildTilt, kSteepTilt, kBent, kTiny, kHuge, kUpright, kKinds };
    int painted = 0;
    for (int trial = 0; trial < 140; ++trial) {
        const Kind kind = Kind(trial % kKinds);
        const int bits = (trial / kKinds) % 2 ? 32 : 24;
        const int w = 16 + int(rng() % 360), h = 16 + int(rng() % 280);
        const size_t padding = size_t(rng() % 8);
        SCOPED_TRACE(testing::Message() << "trial " << trial << " kind " << kind << " " << w << "x" << h << "x" << bits
                                        << " padding " << padding);
        float cell = kind == kTiny ? uniform(3, 9) : kind == kHuge ? uniform(0.4f, 3.0f) * float(std::max(w, h))
                                                                    : uniform(8, 0.2f * float(std::max(w, h)));
        const float turn = kind == kUpright ? 0.0f : uniform(-3.2f, 3.2f);
        // the centre anywhere from a little outside the frame to inside it
        const float cx = uniform(-0.3f * w, 1.3f * w), cy = uniform(-0.3f * h, 1.3f * h);
        if (kind == kUpright) cell = std::round(cell);
        const float taper = kind == kMildTilt ? uniform(0.005f, 0.03f) : kind == kSteepTilt ? uniform(0.05f, 0.09f) : 0.0f;
        const float bend = kind == kBent ? uniform(0.05f, 0.25f) : 0.0f;
        Lattice l;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                const float k = 1.0f - taper * float(r);  // rows narrowing upwards: seen from below
                const float x = (float(c) - 4.5f) * cell * k;
                const float y = (float(r) - 4.5f) * cell + bend * cell * 4.5f * std::cos((float(c) - 4.5f) / 4.5f * 1.5f);
                l.points[10 * r + c] = kind == kUpright
                                           ? cv::Point2f(std::round(cx) + x, std::round(cy) + y)
                                           : cv::Point2f(cx + x * std::cos(turn) - y * std::sin(turn),
                                                         cy + x * std::sin(turn) + y * std::cos(turn));
            }
        Board givens{}, solution{}, read{};
        std::array<float, 81> confidence{};
        for (int i = 0; i < 81; ++i) {
            solution[i] = uint8_t(1 + rng() % 9);
            givens[i] = rng() % 3 == 0 ? solution[i] : 0;
            read[i] = rng() % 2 ? solution[i] : 0;
            confidence[i] = uniform(0.2f, 1.0f);
        }
        const vision::PaintColour reading{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        GuardedFrame plain(w, h, bits, padding);
        randomise(plain);
        const std::vector<uint8_t> before = plain.buffer;
        GuardedFrame fast = plain, recorded = plain, other(w, h, bits, padding);
        randomise(other);
        GuardedFrame otherPlain = other;
        plainpaint::PlainPaintReading(plain.View(), l, read, confidence, reading);
        plainpaint::PlainPaintSolution(plain.View(), l, givens, solution, vision::kSolutionColour);
        vision::PaintReading(fast.View(), l, read, confidence, reading);
        vision::PaintSolution(fast.View(), l, givens, solution);
        ASSERT_EQ(fast.buffer, plain.buffer);
        vision::PaintRecord record;
        record.Start(recorded.View());
        vision::PaintReading(recorded.View(), l, read, confidence, reading, &record);
        vision::PaintSolution(recorded.View(), l, givens, solution, vision::kSolutionColour, &record);
        ASSERT_EQ(recorded.buffer, plain.buffer) << "recorded";
        plainpaint::PlainPaintReading(otherPlain.View(), l, read, confidence, reading);
        plainpaint::PlainPaintSolution(otherPlain.View(), l, givens, solution, vision::kSolutionColour);
        vision::Replay(other.View(), record);
        ASSERT_EQ(other.buffer, otherPlain.buffer) << "replayed";
        painted += fast.buffer != before;
    }
    EXPECT_GT(painted, 80);
}

}  // namespace

namespace {

// The perspective groups' fixed point against the pixel loop's, made in
// double: every float near 0 (where t + 1 rounds in double), round -1 and
// 30000, at whole and half fixed-point steps, random ones across the tile
// and beyond, and the odd ones (infinities, NaN, -0).
TEST(SolutionPainter, PerspectiveFixedPointIsThePixelLoops) {
    auto plain = [](float t) -> int32_t {
        return t > -1.0 && t < 30000.0 ? int32_t(static_cast<int64_t>((double(t) + 1.0) * 65536.0)) : -1;
    };
    std::vector<float> ts = {0.0f, -0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), -1.0f, 30000.0f, std::nextafter(-1.0f, 0.0f),
                             std::nextafter(30000.0f, 0.0f), std::numeric_limits<float>::denorm_min(),
                             -std::numeric_limits<float>::denorm_min()};
    for (int e = -149; e <= 15; ++e)
        for (const float sign : {1.0f, -1.0f}) {
            const float v = sign * std::ldexp(1.0f, e);
            ts.insert(ts.end(), {v, std::nextafter(v, 0.0f), std::nextafter(v, 2 * v)});
        }
    for (int k = -70000; k < 70000; ++k) ts.push_back(float(k) / 65536.0f + (k % 2 ? 0.5f / 65536.0f : 0.0f));
    std::mt19937 rng(1225);
    for (int k = 0; k < 200000; ++k) ts.push_back(std::uniform_real_distribution<float>(-2.0f, 30002.0f)(rng));
    while (ts.size() % 4) ts.push_back(0.0f);
    for (size_t i = 0; i < ts.size(); i += 4) {
        const float t[4] = {ts[i], ts[i + 1], ts[i + 2], ts[i + 3]};
        int32_t got[4];
        if (!vision::PerspectiveFixedPoint(t, got)) GTEST_SKIP() << "no SSE4.1";
        for (int j = 0; j < 4; ++j) ASSERT_EQ(got[j], plain(t[j])) << "t = " << t[j];
    }
}

}  // namespace
