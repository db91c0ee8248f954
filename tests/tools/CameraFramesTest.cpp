// The tool's camera frames: the depth asked for is the depth delivered.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

#include "imageio/FrameImage.h"
#include "scene/PuzzleScene.h"
#include "tools/CameraFrames.h"

namespace {

// Feeds two sources, the demo and a page saved as a picture, through RunCameraFrames and records
// the depth of each frame in the callback. A depth of 16 must be refused with an error text.
TEST(CameraFrames, EveryFrameHasTheDepthAskedFor) {
    QTemporaryDir dir;
    const RenderedScene page = RenderPuzzleScene(SceneOptions{});
    const QString still = dir.filePath("page.png");
    ASSERT_TRUE(FrameBytesToImage(page.pixels.data(), page.pixels.size(), page.width, page.height, page.bitsPerPixel)
                    .save(still));
    for (const std::string& source : {std::string("demo"), "image:" + still.toStdString()}) {
        for (int bits : {32, 24}) {
            SCOPED_TRACE(source + " " + std::to_string(bits));
            std::vector<int> depths;
            std::string error;
            ASSERT_TRUE(RunCameraFrames(source, 2, bits, [&](const FrameView& f) {
                depths.push_back(f.bitsPerPixel);
                // A lower bound, not equality: 640 x 480 at 24 bits needs 921600 bytes, and a
                // longer buffer passes too.
                EXPECT_GE(f.byteCount, size_t(f.width) * size_t(f.height) * size_t(bits / 8));
            }, error)) << error;
            // Comparing whole vectors checks the number of frames as well as their depths.
            EXPECT_EQ(depths, std::vector<int>(2, bits));
        }
    }
    std::string error;
    EXPECT_FALSE(RunCameraFrames("demo", 1, 16, [](const FrameView&) {}, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
