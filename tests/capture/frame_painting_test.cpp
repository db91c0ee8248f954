// Drawing a bottom-up frame: every drawable depth shown upright, colour
// tables, and refusal of short buffers and other depths.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "capture/FramePainting.h"

namespace {
// Draws a 2 x 2 frame (bottom row first) into a 2 x 2 image over magenta.
QImage Draw(const std::vector<uint8_t>& bytes, int bits, size_t available, const RGBQUAD* table = nullptr,
            int colours = 0, bool* drawn = nullptr) {
    QImage out(2, 2, QImage::Format_RGB32);
    // Magenta marks pixels that were not drawn; a refused frame must leave it in place.
    out.fill(0xFF00FF);
    QPainter painter(&out);
    const bool ok = DrawBottomUpFrame(painter, QRect(0, 0, 2, 2), bytes.data(), available, 2, 2, bits, table, colours);
    // Ends painting before the image is returned, as a QPainter must not stay active on an image
    // that is handed on.
    painter.end();
    if (drawn) *drawn = ok;
    return out;
}
// Drops the alpha byte, which Format_RGB32 reads back as 0xFF.
uint32_t At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
}  // namespace

TEST(FramePainting, EveryDepthIsShownUpright) {
    // Bottom row: red, green; top row: blue, white.
    const std::vector<uint8_t> bgr24 = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    const std::vector<uint8_t> bgr32 = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    // 16 bits as 5-5-5, little-endian.
    const std::vector<uint8_t> rgb555 = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F};
    for (const auto& [bits, bytes] : std::vector<std::pair<int, std::vector<uint8_t>>>{
             {24, bgr24}, {32, bgr32}, {16, rgb555}}) {
        SCOPED_TRACE(bits);
        const QImage shown = Draw(bytes, bits, bytes.size());
        // Image row 1 is the lower one, so the first pixel of the buffer has to appear at its
        // left.
        EXPECT_EQ(At(shown, 0, 1), 0xFF0000u);
        EXPECT_EQ(At(shown, 1, 1), 0x00FF00u);
        EXPECT_EQ(At(shown, 0, 0), 0x0000FFu);
        EXPECT_EQ(At(shown, 1, 0), 0xFFFFFFu);
    }
}

TEST(FramePainting, EightBitsTakeTheColourTableOrGrey) {
    const std::vector<uint8_t> indexes = {0, 1, 2, 3};
    // RGBQUAD stores blue, green, red and a reserved byte, so {0, 0, 255, 0} is red.
    RGBQUAD table[4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {9, 9, 9, 0}};
    QImage shown = Draw(indexes, 8, 4, table, 4);
    EXPECT_EQ(At(shown, 0, 1), 0xFF0000u);
    EXPECT_EQ(At(shown, 1, 0), 0x090909u);
    // Without a table the index itself is the grey level: index 3 shows as 0x030303.
    shown = Draw(indexes, 8, 4);
    EXPECT_EQ(At(shown, 1, 0), 0x030303u);
}

TEST(FramePainting, ShortBuffersAndOtherDepthsDrawNothing) {
    const std::vector<uint8_t> bytes(16, 0);
    struct Case {
        int bits;
        size_t available;
    };
    // The first three are one byte short of the 12, 16 and 4 bytes that a 2 x 2 frame needs. The
    // others get all 16 bytes, so only their depth can cause the refusal.
    for (const Case& c : {Case{24, 11}, Case{32, 15}, Case{8, 3}, Case{4, 16}, Case{1, 16}, Case{0, 16}}) {
        bool drawn = true;
        const QImage shown = Draw(bytes, c.bits, c.available, nullptr, 0, &drawn);
        EXPECT_FALSE(drawn) << c.bits << " bits, " << c.available << " bytes";
        EXPECT_EQ(At(shown, 0, 0), 0xFF00FFu);
    }
    // Rows are rounded up to whole bytes, not to four: 3 pixels take 9 bytes at 24 bits and 1 byte
    // at 1 bit, times 2 rows. A negative width gives 0.
    EXPECT_EQ(PackedFrameBytes(3, 2, 24), 18u);
    EXPECT_EQ(PackedFrameBytes(3, 2, 1), 2u);
    EXPECT_EQ(PackedFrameBytes(-3, 2, 24), 0u);
}
