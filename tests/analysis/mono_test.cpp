// Monochrome conversion: the adaptive threshold, its border, the overlays,
// and the fast conversion against the step-by-step one.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PlainMono.h"
#include "FramePixels.h"
#include "pipeline/FrameAnalyzer.h"

namespace {

// Grey value of an all-equal BGR pixel v is v - 1 for v >= 1.
uint32_t GreyColour(int grey) {
    // The grey level must stay within 0 to 254: 255 would give v = 256, which spills into the next
    // colour byte.
    const uint32_t v = static_cast<uint32_t>(grey + 1);
    return v << 16 | v << 8 | v;
}

std::vector<uint8_t> Mono(Frame& f, const DisplayOptions& options = DisplayOptions{}) {
    // The analyzer works directly on the frame's bytes, so with an overlay switched on the
    // caller's frame is repainted. Tests that need the original colours copy the frame first.
    CFrameAnalyzer a(f.bitsPerPixel, f.pixels.data(), f.width, f.height, &options);
    a.ConvertToMono();
    // The result holds one byte per pixel without row padding, and is copied out because the
    // analyzer ends with this function.
    return std::vector<uint8_t>(a.monoImage, a.monoImage + static_cast<size_t>(f.width) * f.height);
}

bool AllWhite(const std::vector<uint8_t>& mono) {
    // An empty image counts as white, which is what the zero-sized frames below rely on.
    for (uint8_t v : mono)
        if (v != 255) return false;
    return true;
}

}  // namespace

// In a uniform frame every pixel equals the mean of its window, so none is far enough below it to
// turn black, not even in an all-black frame.
TEST(ConvertToMono, UniformFramesStayWhite) {
    for (uint32_t colour : {0x000000u, 0xFFFFFFu, 0x3C7A11u, 0x808080u})
        for (int bits : {24, 32}) {
            Frame f = SolidFrame(40, 30, bits, colour);
            EXPECT_TRUE(AllWhite(Mono(f))) << std::hex << colour << " " << bits;
        }
}

TEST(ConvertToMono, SinglePixelAgainstTheWindowMeanItBelongsTo) {
    struct Case {
        uint32_t background;
        uint32_t pixel;
        bool black;
        const char* why;
    };
    // A pixel turns black when it is at least 3 below the mean. One darker pixel pulls the exact
    // mean just under the background and the fraction is dropped, hence 199 for background 200:
    // 199 - 196 = 3 is black, 199 - 197 = 2 is not. The colour cases bracket the grey value from
    // both sides: blue must be at least 75 to stay white against 77 and at most 76 to turn black
    // against 79.
    const Case cases[] = {
        // Background grey 200: the window mean with the pixel is 199.
        {GreyColour(200), GreyColour(196), true, "3 below the mean"},
        {GreyColour(200), GreyColour(197), false, "2 below the mean"},
        // Pure blue is grey 76, pure red grey 27: 77 weighs the first byte.
        {GreyColour(78), 0x0000FF, false, "blue 76 against mean 77"},
        {GreyColour(80), 0x0000FF, true, "blue 76 against mean 79"},
        {GreyColour(29), 0xFF0000, false, "red 27 against mean 28"},
        {GreyColour(31), 0xFF0000, true, "red 27 against mean 30"},
    };
    for (const Case& c : cases)
        for (int bits : {24, 32}) {
            Frame f = SolidFrame(30, 30, bits, c.background);
            SetPixel(f, 15, 14, c.pixel);
            const auto mono = Mono(f);
            // The neighbours are checked too: their windows also contain the odd pixel, yet they
            // must stay white.
            for (int i = 0; i < 900; ++i) {
                const bool expectBlack = c.black && i == 15 + 14 * 30;
                ASSERT_EQ(mono[i], expectBlack ? 0 : 255) << c.why << " at " << i;
            }
        }
}

TEST(ConvertToMono, ThresholdsOnlyInsideTheBorder) {
    // Black lines on and beside the first and last thresholded rows and columns.
    Frame f = SolidFrame(320, 240);
    // The border is uneven. Columns 0 to 5 are skipped on the low side, six of them, but only 315
    // to 319 on the high side, five. Each pair of lines has one line just outside the range and
    // one just inside it; the rows follow the same pattern with 6 to 234.
    for (int x : {5, 6, 314, 315}) FillRect(f, x, 0, x + 1, 240, 0x000000);
    for (int y : {5, 6, 234, 235}) FillRect(f, 0, y, 320, y + 1, 0x000000);
    const auto mono = Mono(f);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool ink = PixelAt(f, x, y) == 0;
            const bool inside = x >= 6 && x <= 314 && y >= 6 && y <= 234;
            ASSERT_EQ(mono[x + y * 320], ink && inside ? 0 : 255) << x << ", " << y;
        }
}

TEST(ConvertToMono, FramesBelowTwelvePixelsAreNotThresholded) {
    // The thresholded range runs from 6 to size - 6, so a side of 11 gives 6 to 5, which is empty.
    // One short side is enough to leave the whole frame white.
    for (auto [w, h] : {std::pair{11, 40}, {40, 11}, {0, 0}, {1, 1}, {0, 17}}) {
        Frame f = SolidFrame(w, h);
        for (int y = 0; y < h; y += 2)
            for (int x = 0; x < w; x += 2) SetPixel(f, x, y, 0x000000);
        EXPECT_TRUE(AllWhite(Mono(f))) << w << " x " << h;
    }
    // At 12 x 12 the range shrinks to the single pixel (6, 6). The two dark neighbours at column 5
    // and row 7 lie outside it and stay white.
    Frame f = SolidFrame(12, 12);
    SetPixel(f, 6, 6, 0x000000);
    SetPixel(f, 5, 6, 0x000000);
    SetPixel(f, 6, 7, 0x000000);
    const auto mono = Mono(f);
    for (int i = 0; i < 144; ++i) EXPECT_EQ(mono[i], i == 6 + 6 * 12 ? 0 : 255) << i;
}

TEST(ConvertToMono, OverlaysPaintPixelForPixel) {
    struct Case {
        int black, white;
    };
    for (Case c : {Case{1, 0}, Case{0, 1}, Case{1, 1}, Case{0, 0}})
        for (int bits : {24, 32}) {
            Frame f = SolidFrame(20, 16, bits, 0xC08040);
            // The fourth byte gets a marker value, so the checks can tell a painted pixel, where
            // it becomes 0, from an untouched one, where it stays 0x77.
            if (bits == 32)
                for (size_t i = 3; i < f.pixels.size(); i += 4) f.pixels[i] = 0x77;
            FillRect(f, 8, 7, 11, 8, 0x201008);  // ink
            SetPixel(f, 2, 2, 0x000000);              // in the border: never ink
            // The copy must be taken before the conversion, which paints into f itself.
            const Frame before = f;
            DisplayOptions options;
            options.showBlackPixels = c.black;
            options.showWhitePixels = c.white;
            const auto mono = Mono(f, options);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 20; ++x) {
                    const bool ink = x >= 8 && x < 11 && y == 7;
                    ASSERT_EQ(mono[x + y * 20], ink ? 0 : 255);
                    // Each overlay covers its own class of pixels. The dark border pixel at (2, 2)
                    // counts as white, so the white overlay turns it from black to white.
                    const bool painted = ink ? c.black : c.white;
                    const uint8_t* p = PixelPtr(f, x, y);
                    const uint8_t* q = PixelPtr(before, x, y);
                    if (painted) {
                        ASSERT_EQ(PixelAt(f, x, y), ink ? 0x000000u : 0xFFFFFFu) << x << ", " << y;
                        if (bits == 32) {
                            ASSERT_EQ(p[3], 0);
                        }
                    } else {
                        for (int b = 0; b < bits / 8; ++b) ASSERT_EQ(p[b], q[b]) << x << ", " << y;
                    }
                }
        }
}

TEST(ConvertToMono, OtherDepthsChangeNothing) {
    Frame f = SolidFrame(20, 20, 24, 0xFFFFFF);
    FillRect(f, 8, 8, 12, 12, 0x000000);
    const auto before = f.pixels;
    DisplayOptions options;
    options.showBlackPixels = options.showWhitePixels = 1;
    // The buffer holds three bytes per pixel but is announced as 16 bits, so it is larger than
    // that depth needs. Both overlays are on to show that painting is skipped along with
    // thresholding.
    CFrameAnalyzer a(16, f.pixels.data(), 20, 20, &options);
    a.ConvertToMono();
    for (int i = 0; i < 400; ++i) ASSERT_EQ(a.monoImage[i], 255);
    EXPECT_EQ(f.pixels, before);
}

TEST(BuildIntegralImage, SumsEverythingBelowAndLeft) {
    Frame f = SolidFrame(7, 5);
    DisplayOptions options;
    CFrameAnalyzer a(24, f.pixels.data(), 7, 5, &options);
    std::vector<uint32_t> A(35), expected(35);
    std::mt19937 rng(5);
    for (uint32_t& v : A) v = rng() % 300;
    // The expected sums are built by brute force, each including its own cell, and must be
    // finished before the call, which overwrites A in place.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            for (int yy = 0; yy <= y; ++yy)
                for (int xx = 0; xx <= x; ++xx) expected[x + y * 7] += A[xx + yy * 7];
    a.BuildIntegralImage(A.data());
    EXPECT_EQ(A, expected);
}

TEST(BuildIntegralImage, EmptyTablesAreLeftAlone) {
    DisplayOptions options;
    uint32_t guard[4] = {1, 2, 3, 4};
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}}) {
        CFrameAnalyzer a(24, nullptr, w, h, &options);
        a.BuildIntegralImage(guard);
    }
    EXPECT_EQ(guard[0] + guard[1] + guard[2] + guard[3], 10u);
}

TEST(BuildIntegralImage, WrapsInUnsigned32Bits) {
    Frame f = SolidFrame(2, 2);
    DisplayOptions options;
    CFrameAnalyzer a(24, f.pixels.data(), 2, 2, &options);
    std::vector<uint32_t> A = {0xFFFFFFF0u, 0x20u, 0x10u, 0x1u};
    a.BuildIntegralImage(A.data());
    // Sums are kept modulo 2^32: 0xFFFFFFF0 + 0x20 gives 0x10. Window sums taken as differences
    // still come out right: 0x21 - 0x10 - 0x0 + 0xFFFFFFF0 wraps to 0x1, the value of the last
    // cell.
    EXPECT_EQ(A, (std::vector<uint32_t>{0xFFFFFFF0u, 0x10u, 0x0u, 0x21u}));
}

// The fast conversion gives the bytes of the step-by-step one on varied frames.
TEST(ConvertToMono, MatchesThePlainConversion) {
    // The fixed seed makes the frames repeatable. All random choices share this one generator, so
    // adding or moving a draw changes every frame after it.
    std::mt19937 rng(20261222);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    struct Size {
        int w, h;
    };
    std::vector<Size> sizes;
    // The first batch straddles the 12-pixel limit and includes empty frames; in the second, the |
    // 1 makes every width odd, from 13 to 91.
    for (int i = 0; i < 150; ++i) sizes.push_back({pick(0, 13), pick(0, 13)});
    for (int i = 0; i < 150; ++i) sizes.push_back({pick(12, 90) | 1, pick(12, 70)});
    for (int i = 0; i < 40; ++i) sizes.push_back({pick(12, 300), pick(12, 200)});
    sizes.push_back({1283, 723});
    int index = 0;
    for (Size s : sizes) {
        const int bits = pick(0, 1) ? 32 : 24;
        const int content = index++ % 4;
        Frame f = SolidFrame(s.w, s.h, bits, 0);
        const int blockX = pick(2, 9), blockY = pick(2, 9), base = pick(0, 255), spread = pick(1, 12);
        // All bytes are randomised first. Content 0 keeps them as they are; the other kinds
        // overwrite only the three colour bytes, so at 32 bits the fourth stays random and the
        // final comparison shows whether both conversions treat it alike.
        for (uint8_t& b : f.pixels) b = static_cast<uint8_t>(rng());
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                uint8_t* p = PixelPtr(f, x, y);
                if (content == 1) {  // soft noise around one level: many near-threshold pixels
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<uint8_t>(std::clamp(base + pick(-spread, spread), 0, 255));
                } else if (content == 2) {  // blocks of ink on paper
                    const bool ink = ((x / blockX) + (y / blockY)) % 3 == 0;
                    for (int c = 0; c < 3; ++c) p[c] = ink ? 30 : 220;
                } else if (content == 3) {  // gradient with thin lines
                    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((x * 3 + y * 2 + c * 40) & 0xFF);
                    if (x % 7 == 0 || y % 11 == 0) p[0] = p[1] = p[2] = 0;
                }
            }
        // Each conversion needs its own copy, since both may paint overlays into their pixels.
        Frame g = f;
        DisplayOptions options;
        options.showBlackPixels = pick(0, 1);
        options.showWhitePixels = pick(0, 1);
        CFrameAnalyzer fast(bits, f.pixels.data(), s.w, s.h, &options);
        CFrameAnalyzer plain(bits, g.pixels.data(), s.w, s.h, &options);
        fast.ConvertToMono();
        PlainConvertToMono(plain);
        const size_t n = static_cast<size_t>(s.w) * s.h;
        ASSERT_EQ(std::vector<uint8_t>(fast.monoImage, fast.monoImage + n),
                  std::vector<uint8_t>(plain.monoImage, plain.monoImage + n))
            << s.w << " x " << s.h << " bits " << bits << " content " << content;
        ASSERT_EQ(f.pixels, g.pixels) << s.w << " x " << s.h << " bits " << bits << " content " << content;
    }
}
