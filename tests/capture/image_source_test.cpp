// The still-image camera: loading, its one size, both depths, bad files.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "capture/ImageSource.h"

namespace {

std::string WriteImage(const std::string& name, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // Red tells the column and green the row, so a swapped or mirrored pixel shows; PNG is
    // lossless, which allows exact comparison.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(10 * x, 20 * y, 77));
    const std::string path = testing::TempDir() + name;
    // A non-fatal check, because a fatal one cannot be used in a function that returns a value.
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return path;
}

}  // namespace

TEST(ImageSource, ShowsThePhotoBottomUpAtItsOwnSize) {
    ImageSource source(WriteImage("image_source_4x3.png", 4, 3));
    EXPECT_EQ(source.Name(), "image_source_4x3.png");
    ASSERT_TRUE(source.Open()) << source.LastError();
    const CaptureFormat f = source.Format();
    EXPECT_EQ(f.width, 4);
    EXPECT_EQ(f.height, 3);
    EXPECT_EQ(f.bitsPerPixel, 24);
    for (int bits : {24, 32}) {
        ASSERT_TRUE(source.SetFormat({4, 3, bits, 0}));
        const int bpp = bits / 8;
        // The 0xAA filling exposes bytes that ReadFrame leaves unwritten, above all the fourth
        // byte at 32 bits, which has to become 0.
        std::vector<uint8_t> frame(4 * 3 * bpp, 0xAA);
        // A buffer one byte too small is refused; the exact size is enough.
        EXPECT_FALSE(source.ReadFrame(frame.data(), frame.size() - 1));
        ASSERT_TRUE(source.ReadFrame(frame.data(), frame.size()));
        for (int r = 0; r < 3; ++r)
            for (int x = 0; x < 4; ++x) {
                const uint8_t* p = &frame[(r * 4 + x) * bpp];
                EXPECT_EQ(p[0], 77);
                // Buffer row 0 holds picture row 2, so its green is 20 * 2 = 40.
                EXPECT_EQ(p[1], 20 * (2 - r)) << "bottom-up: row 0 is the picture's last";
                EXPECT_EQ(p[2], 10 * x);
                if (bits == 32) {
                    EXPECT_EQ(p[3], 0);
                }
            }
    }
    EXPECT_TRUE(source.SetFormat({4, 3, 16, 0}));
    EXPECT_EQ(source.Format().bitsPerPixel, 24) << "other depths settle on 24";
    // Swapped sides, a foreign size and a non-zero fourth field are each refused, and the format
    // set before stays in force.
    for (CaptureFormat other : {CaptureFormat{3, 4, 24, 0}, {640, 480, 24, 0}, {4, 3, 24, 1}})
        EXPECT_FALSE(source.SetFormat(other)) << "only its own size";
    EXPECT_EQ(source.Format().width, 4);
}

TEST(ImageSource, MissingOrUnreadableFilesFailOpenWithAReason) {
    const std::string garbage = testing::TempDir() + "image_source_garbage.png";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the file is opened for reading.
    std::ofstream(garbage) << "not an image";
    const std::string huge = testing::TempDir() + "image_source_huge.ppm";
    // Only the header is written. The reason expected below is the size, so the refusal may not
    // depend on the pixels being there.
    std::ofstream(huge) << "P6\n20000 20000\n255\n";  // 400 megapixels, as the tool refuses them
    const std::string fifo = testing::TempDir() + "image_source_fifo.png";
    // A pipe left by an earlier run would make mkfifo fail, since it does not replace an existing
    // file.
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // opening it must not wait for a writer
    // Each reason is a part of the message that LastError must contain, next to the path, so
    // rewording a message means changing it here too.
    struct Case {
        std::string path, reason;
    } cases[] = {{testing::TempDir() + "image_source_missing.png", "no such file"},
                 {garbage, "Cannot read image"},
                 {testing::TempDir(), "is a directory"},
                 {fifo, "not a regular file"},
                 {"/dev/zero", "not a regular file"},
                 {huge, "too large"}};
    for (const Case& c : cases) {
        ImageSource source(c.path);
        EXPECT_FALSE(source.Open()) << c.path;
        EXPECT_FALSE(source.IsOpen());
        EXPECT_NE(source.LastError().find(c.reason), std::string::npos) << source.LastError();
        EXPECT_NE(source.LastError().find(c.path), std::string::npos) << "names the file";
        // A source that failed to open must refuse even a one-byte read.
        uint8_t byte;
        EXPECT_FALSE(source.ReadFrame(&byte, 1));
    }
}

TEST(ImageSource, ReadsAFileAsTheCommandLineToolDoes) {
    // Transparent black on the left, opaque red on the right: paper shows
    // through where the picture is transparent.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(255, 0, 0, 255));
    const std::string path = testing::TempDir() + "image_source_alpha.png";
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    ImageSource source(path);
    ASSERT_TRUE(source.Open()) << source.LastError();
    uint8_t frame[6];
    ASSERT_TRUE(source.ReadFrame(frame, sizeof frame));
    // The transparent pixel comes out as white paper although its stored colour is black; the
    // opaque red follows in blue, green, red order.
    const uint8_t expected[6] = {255, 255, 255, 0, 0, 255};
    EXPECT_TRUE(std::equal(frame, frame + 6, expected));
}
