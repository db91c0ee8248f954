// Rotation detection: the sampled band, the strongest line, and its overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "FramePixels.h"
#include "pipeline/FrameAnalyzer.h"
#include "HoughAccumulator.h"
#include "analysis/Trig.h"

namespace {

// Converts first because the detection reads the monochrome image, and leaves the overlay painted
// in f for the caller to inspect. The analyzer keeps the address of options only within this call,
// so a temporary DisplayOptions is fine as argument.
RotationResult Detect(Frame& f, const DisplayOptions& options, bool* found = nullptr) {
    CFrameAnalyzer a(f.bitsPerPixel, f.pixels.data(), f.width, f.height, &options);
    a.ConvertToMono();
    // A negative start value shows up in a test if the search leaves a field unset.
    RotationResult r{-5, -5, -5};
    const bool ok = a.DetectRotation(r);
    if (found) *found = ok;
    return r;
}

// Parallel black lines 2 pixels thick: y = y0 + slope * x for y0 = -400, -380, ...
void DrawSlantedLines(Frame& f, double degrees) {
    const double slope = std::tan(degrees * 3.14159265358979 / 180.0);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            // fmod takes the sign of its first operand, so 4000 is added to keep it positive. As a
            // multiple of 20 it doesn't move the lines: at x = 0, rows 0 and 1 are black, row 2 is
            // not.
            const double offset = std::fmod(y - slope * x + 4000.0, 20.0);
            if (offset < 2.0) SetPixel(f, x, y, 0x000000);
        }
}

}  // namespace

// With no black sample every counter is 0. The best count starts below 0 and only a larger one
// replaces it, so the first cell searched wins: the lowest row and angle 60. The table has 791
// rows here, and 791 / 7 is 113.
TEST(DetectRotation, BlankBandTakesTheFirstCell) {
    Frame f = SolidFrame(320, 240);
    bool found = false;
    const RotationResult r = Detect(f, DisplayOptions{}, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(r.angle, 60);
    EXPECT_EQ(r.rho, 113);  // rowMin of 320 x 240
    EXPECT_EQ(r.votes, 0);
}

// An empty frame has a table of no rows, so no cell is compared and votes keeps its start value of
// -1.
TEST(DetectRotation, EmptyFrameFindsNothing) {
    Frame f = SolidFrame(0, 0);
    bool found = true;
    const RotationResult r = Detect(f, DisplayOptions{}, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(r.votes, -1);
}

TEST(DetectRotation, HorizontalLineGivesAngle90AndIsDrawnOneRowBelow) {
    for (int bits : {24, 32}) {
        Frame f = SolidFrame(320, 240, bits);
        // Row 120 lies in the sampled band, rows 102 to 135, and at angle 90 all its samples vote
        // for the same cell.
        FillRect(f, 0, 120, 320, 121, 0x000000);
        DisplayOptions options;
        options.showRotation = 1;
        bool found = false;
        const RotationResult r = Detect(f, options, &found);
        ASSERT_TRUE(found);
        EXPECT_EQ(r.angle, 90);
        EXPECT_EQ(r.rho, 120 + 395);
        EXPECT_EQ(r.votes, 36);  // columns 106, 109, ..., 211
        // cos 90 is -4.371139e-8 in single precision: every x >= 1 lands on row 119.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) ASSERT_EQ(PixelAt(f, x, y) == 0x00AA46, y == 119 && x >= 1) << x << ", " << y;
    }
}

TEST(DetectRotation, TenDegreesEitherWay) {
    struct Case {
        double degrees;
        int angle;
    };
    // A line's angle is that of its normal, so a slope of 10 degrees is found at 90 + 10 = 100.
    for (Case c : {Case{10, 100}, Case{-10, 80}, Case{0, 90}, Case{25, 115}}) {
        Frame f = SolidFrame(320, 240);
        DrawSlantedLines(f, c.degrees);  // positive: rising to the right on screen
        const RotationResult r = Detect(f, DisplayOptions{});
        EXPECT_EQ(r.angle, c.angle) << c.degrees;
    }
}

TEST(DetectRotation, AnglesStayWithin60To120) {
    // These slopes would have their normals at 130, 50 and 150 degrees, all outside the searched
    // range, so only the range of the answer is checked.
    for (double degrees : {40.0, -40.0, 60.0}) {
        Frame f = SolidFrame(320, 240);
        DrawSlantedLines(f, degrees);
        const RotationResult r = Detect(f, DisplayOptions{});
        EXPECT_GE(r.angle, 60) << degrees;
        EXPECT_LE(r.angle, 120) << degrees;
    }
}

TEST(DetectRotation, BandSamplesLoseTwoThirdsOfTheirRed) {
    for (int bits : {24, 32}) {
        Frame f = SolidFrame(320, 240, bits, 0xFFFFFF);
        FillRect(f, 0, 0, 320, 40, 0xF0C080);
        FillRect(f, 0, 130, 320, 240, 0x817263);
        // Marks the fourth byte of each pixel, so the test can tell a rewritten pixel, where it
        // becomes 0, from an untouched one.
        if (bits == 32)
            for (size_t i = 3; i < f.pixels.size(); i += 4) f.pixels[i] = 0x55;
        const Frame before = f;
        DisplayOptions options;
        options.showRotation = 1;
        Detect(f, options);
        // The samples expected to change: 240 / 7 = 34 gives rows 3 * 34 to 4 * 34 - 1, and every
        // third column of the middle third is taken.
        std::set<std::pair<int, int>> band;
        for (int y = 102; y <= 135; ++y)
            for (int x = 106; x <= 211; x += 3) band.insert({x, y});
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint32_t was = PixelAt(before, x, y), now = PixelAt(f, x, y);
                if (now == 0x00AA46) continue;  // the blank band's line at angle 60
                if (band.count({x, y})) {
                    // Only red is divided, rounding down; green and blue stay. For 0x817263, red
                    // 129 becomes 43, or 0x2B.
                    ASSERT_EQ(now, ((was >> 16) / 3) << 16 | (was & 0xFFFF)) << x << ", " << y;
                    if (bits == 32) {
                        ASSERT_EQ(PixelPtr(f, x, y)[3], 0);
                    }
                } else {
                    ASSERT_EQ(now, was) << x << ", " << y;
                    if (bits == 32) {
                        ASSERT_EQ(PixelPtr(f, x, y)[3], 0x55);
                    }
                }
            }
        EXPECT_EQ(PixelAt(f, 106, 102), 0x55FFFFu);  // white becomes red 85, green 255, blue 255
        EXPECT_EQ(PixelAt(f, 211, 135), 0x2B7263u);  // red 0x81 / 3
    }
}

// The band vote on a full 180-angle table, as the oracle of the stage's own table.
TEST(DetectRotation, MatchesAFullTableSearch) {
    std::mt19937 rng(77);
    for (int i = 0; i < 60; ++i) {
        const int w = static_cast<int>(rng() % 300), h = static_cast<int>(rng() % 240);
        Frame f = SolidFrame(w, h);
        DrawSlantedLines(f, static_cast<double>(rng() % 70) - 35.0);
        // For a frame without area the count is 0, so the remainders by w and h are never taken
        // with a zero divisor.
        for (int k = 0; k < w * h / 20; ++k) SetPixel(f, static_cast<int>(rng() % w), static_cast<int>(rng() % h), 0);
        DisplayOptions options;
        CFrameAnalyzer a(24, f.pixels.data(), w, h, &options);
        a.ConvertToMono();
        RotationResult got;
        const bool found = a.DetectRotation(got);

        HoughAccumulator full(w, h);
        const int band = std::min(w, h) / 7;
        // The band is the fourth of seven slices, each a seventh of the smaller side high and
        // counted from row 0, even where the frame is taller than wide.
        for (int y = 3 * band; y < 4 * band; ++y)
            for (int x = w / 3; x < w - w / 3; x += 3)
                if (a.monoImage[x + y * w] == 0) full.Vote(x, y, 60, 120);
        RotationResult want{0, 0, -1};
        // The search order decides ties: rows outside, angles inside, and a strict comparison, so
        // the lowest row and then the smallest angle wins. Another order could give another cell
        // with equal votes.
        for (int row = full.rowMin; row < full.rowMax; ++row)
            for (int theta = 60; theta <= 120; ++theta)
                if (full.Counter(row, theta) > want.votes) want = {row, theta, full.Counter(row, theta)};
        ASSERT_EQ(found, want.votes >= 0) << w << " x " << h;
        if (!found) continue;
        EXPECT_EQ(got.rho, want.rho) << w << " x " << h;
        EXPECT_EQ(got.angle, want.angle) << w << " x " << h;
        EXPECT_EQ(got.votes, want.votes) << w << " x " << h;
    }
}

namespace {

// The stage in its plain form, the oracle of the fast one: a full table of all
// 180 angles, every vote's two products formed on the spot, the band painted
// sample by sample as it is voted, and every searched cell compared.
bool PlainDetectRotation(CFrameAnalyzer& a, RotationResult& result) {
    const int32_t w = a.width, h = a.height;
    const int32_t rows = HoughRows(w, h);
    const int32_t offset = rows / 2;
    std::vector<int32_t> table(static_cast<size_t>(rows > 0 ? rows : 0) * 180, 0);
    const bool show = a.options && a.options->showRotation;
    // Without a monochrome image, or with a side below 7, the band is empty and nothing votes, but
    // the search below still runs over zero counters.
    const int32_t band = a.monoImage ? std::min(w, h) / 7 : 0;
    for (int32_t y = 3 * band; y < 4 * band; ++y)
        for (int32_t x = w / 3; x < w - w / 3; x += 3) {
            // Painting comes before the black test, so white samples are tinted too. Votes read
            // the monochrome image and are not affected by it.
            if (show) {
                const uint32_t c = a.GetPixel(x, y);
                a.PutPixel(x, y, (((c >> 16) & 0xFF) / 3) << 16 | (c & 0xFFFF));
            }
            if (a.monoImage[static_cast<size_t>(y) * w + x] != 0) continue;
            for (int32_t theta = 60; theta <= 120; ++theta) {
                // Each product is truncated toward zero on its own before the sum. Products of
                // 10.2 and -3.6 give 10 - 3 = 7, while truncating their sum of 6.6 would give 6,
                // another row.
                const int64_t row =
                    static_cast<int64_t>(static_cast<double>(static_cast<float>(y)) * SinTable[theta]) +
                    static_cast<int64_t>(static_cast<double>(static_cast<float>(x)) * CosTable[theta]) + offset;
                if (row >= 0 && row < rows) ++table[static_cast<size_t>(row) * 180 + theta];
            }
        }
    // Only votes is written before a cell wins, so after a failed search the caller's rho and
    // angle are unchanged.
    result.votes = -1;
    // The outer seventh of the rows at either end is not searched: of 791 rows, 113 to 677 are.
    for (int32_t row = rows / 7; row < rows - rows / 7; ++row)
        for (int32_t theta = 60; theta <= 120; ++theta)
            if (table[static_cast<size_t>(row) * 180 + theta] > result.votes)
                result = RotationResult{row, theta, table[static_cast<size_t>(row) * 180 + theta]};
    if (result.votes == -1) return false;
    if (show) {
        // The line x cos(angle) + y sin(angle) = rho is solved for y. The cosine of 180 - angle
        // has the opposite sign, which turns the subtraction into an addition. Between 60 and 120
        // degrees the sine is at least 0.86, so the division is harmless.
        const double C = CosDeg(180 - result.angle), S = SinDeg(180 - result.angle);
        const double rho = static_cast<float>(result.rho);
        for (int32_t x = -a.rhoOffset; x < a.rhoOffset; ++x) {
            const double yd = (x * C + rho - a.rhoOffset) / S;
            // Rows far outside the frame are dropped while still a double, before the conversion
            // to an integer. A value between -1 and 0 passes, truncates to 0 and is then stopped
            // by the 0 < y test.
            if (!(yd > -1.0 && yd < h)) continue;
            const int32_t y = static_cast<int32_t>(yd);
            if (0 < x && x < w && 0 < y && y < h) a.PutPixel(x, y, 0x00AA46);
        }
    }
    return true;
}

using MonoPattern = std::function<void(uint8_t* mono, int w, int h, std::mt19937& rng)>;

// The rows a pattern needs to fill: the sampled band and a row either side.
std::pair<int, int> PatternRows(int w, int h) {
    // For 320 x 240 this gives 101 to 137, the end excluded, around the sampled rows 102 to 135.
    // Skipping the other rows saves time on large frames.
    const int band = std::min(w, h) / 7;
    return {std::max(0, 3 * band - 1), std::min(h, 4 * band + 1)};
}

// Runs both forms on copies of one frame, with the same monochrome image, and
// compares the result, the untouched fields of a failed search, and every byte.
void ExpectSameAsPlain(const Frame& frame, bool show, const MonoPattern& pattern, uint32_t seed,
                       const std::string& what) {
    DisplayOptions options;
    options.showRotation = show;
    // Both forms paint into the pixels they are given, so each needs its own copy.
    Frame fast = frame, plain = frame;
    CFrameAnalyzer a(fast.bitsPerPixel, fast.pixels.data(), fast.width, fast.height, &options);
    CFrameAnalyzer b(plain.bitsPerPixel, plain.pixels.data(), plain.width, plain.height, &options);
    ASSERT_NE(a.monoImage, nullptr);
    if (pattern) {
        // Two generators with one seed give both images the same speckle; a shared one would have
        // moved on before the second call.
        std::mt19937 rngA(seed), rngB(seed);
        pattern(a.monoImage, frame.width, frame.height, rngA);
        pattern(b.monoImage, frame.width, frame.height, rngB);
    } else {
        a.ConvertToMono();
        b.ConvertToMono();
    }
    // Three different start values, equal in both results, reveal a field that one form writes and
    // the other leaves alone.
    RotationResult got{-7, -8, -9}, want{-7, -8, -9};
    const bool gotFound = a.DetectRotation(got);
    const bool wantFound = PlainDetectRotation(b, want);
    ASSERT_EQ(gotFound, wantFound) << what;
    EXPECT_EQ(got.rho, want.rho) << what;
    EXPECT_EQ(got.angle, want.angle) << what;
    EXPECT_EQ(got.votes, want.votes) << what;
    EXPECT_TRUE(fast.pixels == plain.pixels) << what;
}

// A black line through the band's middle at an angle, drawn straight into the
// monochrome image, optionally thick and with speckles.
MonoPattern MonoLine(double degrees, int thickness, double speckle) {
    return [=](uint8_t* mono, int w, int h, std::mt19937& rng) {
        const double slope = std::tan(degrees * 3.14159265358979 / 180.0);
        // Puts the line through the frame's centre: for a flat line in 320 x 240 that is row 120,
        // inside the band.
        const double y0 = h / 2.0 - slope * w / 2.0;
        // The generator returns 32-bit values, so the share is scaled by 2 to the 32nd: 0.05 makes
        // about one draw in twenty fall below the limit.
        const double below = speckle * 4294967296.0;
        const auto [from, to] = PatternRows(w, h);
        for (int y = from; y < to; ++y)
            for (int x = 0; x < w; ++x) {
                const double d = std::fabs(y - (y0 + slope * x));
                // The distance is vertical and counts on both sides: a flat line of thickness 2
                // centred on row 120 blackens rows 119 to 121.
                if (d < thickness || (speckle > 0 && rng() < below)) mono[static_cast<size_t>(y) * w + x] = 0;
            }
    };
}

MonoPattern MonoDensity(double black) {
    return [=](uint8_t* mono, int w, int h, std::mt19937& rng) {
        // A share of 1.0 gives a limit above the largest draw, so every pixel in these rows turns
        // black.
        const double below = black * 4294967296.0;
        const auto [from, to] = PatternRows(w, h);
        for (size_t i = static_cast<size_t>(from) * w; i < static_cast<size_t>(to) * w; ++i)
            mono[i] = rng() < below ? 0 : 255;
    };
}

// Parallel lines, a grid's worth, each a few pixels thick.
MonoPattern MonoLines(double degrees, int spacing) {
    return [=](uint8_t* mono, int w, int h, std::mt19937&) {
        const double slope = std::tan(degrees * 3.14159265358979 / 180.0);
        const auto [from, to] = PatternRows(w, h);
        for (int y = from; y < to; ++y)
            for (int x = 0; x < w; ++x)
                if (const double v = y - slope * x; v - std::floor(v / spacing) * spacing < 3.0)
                    mono[static_cast<size_t>(y) * w + x] = 0;
    };
}

void Noise(Frame& f, std::mt19937& rng) {
    // One draw supplies four bytes, lowest first. The inner bound stops at the buffer's end when
    // its size is not a multiple of four.
    for (size_t i = 0; i < f.pixels.size(); i += 4) {
        const uint32_t r = rng();
        for (size_t k = i; k < std::min(i + 4, f.pixels.size()); ++k) f.pixels[k] = static_cast<uint8_t>(r >> 8 * (k - i));
    }
}

}  // namespace

// Every kind of band on sizes from empty to large: blank, fully black, sparse
// and dense speckle, single lines and line families at many tilts, and
// monochrome images from real conversions of noise and drawn lines.
TEST(DetectRotation, MatchesThePlainFormOnVariedFrames) {
    struct Size {
        int w, h;
    };
    // The sizes go from no area through sides of 6 and 7, where the band grows from no row to one,
    // to very thin frames and odd widths.
    const Size sizes[] = {{0, 0},   {1, 1},     {0, 9},     {9, 0},     {6, 6},      {7, 7},     {8, 13},
                          {13, 8},  {12, 12},   {3, 1000},  {1000, 3},  {21, 7},     {40, 300},  {300, 40},
                          {33, 35}, {99, 101},  {320, 240}, {321, 239}, {640, 480},  {641, 479}, {1280, 720},
                          {1920, 1080}};
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> tilt(-40.0, 40.0);
    int round = 0;
    for (const Size& s : sizes)
        for (int bits : {24, 32}) {
            Frame frame = SolidFrame(s.w, s.h, bits);
            Noise(frame, rng);
            // Built once for each size and depth, so the two random tilts stay the same while the
            // patterns run.
            const std::vector<std::pair<std::string, MonoPattern>> patterns = {
                {"converted noise", nullptr},
                {"blank", [](uint8_t*, int, int, std::mt19937&) {}},
                {"all black", MonoDensity(1.0)},
                {"sparse", MonoDensity(0.02)},
                {"dense", MonoDensity(0.6)},
                {"one pixel",
                 [](uint8_t* mono, int w, int h, std::mt19937&) {
                     if (w > 0 && h > 0) mono[static_cast<size_t>(h / 2) * w + w / 2] = 0;
                 }},
                {"horizontal", MonoLine(0.0, 2, 0.0)},
                {"tilted line", MonoLine(tilt(rng), 1 + round % 4, 0.05)},
                {"grid lines", MonoLines(tilt(rng), 7 + round % 23)},
                {"steep lines", MonoLines(round % 2 ? 75.0 : -62.0, 9)},
            };
            for (size_t p = 0; p < patterns.size(); ++p) {
                // bits / 8 is 3 or 4, so patterns with an even index are shown at 24 bits and
                // those with an odd index at 32.
                const bool show = (p + bits / 8) % 2 == 1;  // each pattern shown at one depth of the two
                const std::string what = std::to_string(s.w) + " x " + std::to_string(s.h) + ", " +
                                         std::to_string(bits) + " bits, " + patterns[p].first +
                                         (show ? ", shown" : "");
                ExpectSameAsPlain(frame, show, patterns[p].second, static_cast<uint32_t>(round), what);
                ++round;
            }
        }
}

// Drawn lines through a real monochrome conversion, at random sizes and tilts.
TEST(DetectRotation, MatchesThePlainFormOnConvertedLines) {
    std::mt19937 rng(99);
    for (int i = 0; i < 40; ++i) {
        // Sides start at 12, so the band has at least one row in each of these frames.
        const int w = 12 + static_cast<int>(rng() % 500), h = 12 + static_cast<int>(rng() % 400);
        Frame f = SolidFrame(w, h, i % 2 ? 32 : 24);
        DrawSlantedLines(f, static_cast<double>(rng() % 90) - 45.0);
        for (int k = 0; k < w * h / 30; ++k) SetPixel(f, static_cast<int>(rng() % w), static_cast<int>(rng() % h), 0);
        // A null pattern selects the real conversion, so the seed of 0 goes unused. Every third
        // frame also compares the painted overlay.
        ExpectSameAsPlain(f, i % 3 == 0, nullptr, 0, std::to_string(w) + " x " + std::to_string(h));
    }
}

// The largest frames: a grid's lines, a dense band and an all-black band.
TEST(DetectRotation, MatchesThePlainFormOn4000x3000) {
    Frame frame = SolidFrame(4000, 3000, 32, 0x8090A0);
    ExpectSameAsPlain(frame, true, MonoLines(4.0, 41), 1, "grid lines");
    ExpectSameAsPlain(frame, false, MonoDensity(0.3), 2, "dense");
    // The heaviest load: 428 band rows of 445 samples, each voting at 61 angles, make over 11
    // million votes.
    ExpectSameAsPlain(frame, false, MonoDensity(1.0), 3, "all black");
}
