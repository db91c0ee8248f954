// The demo camera: its formats, its deterministic moving page, its source
// dialog, and that the pipeline solves what it shows.
#include <gtest/gtest.h>

// Before Qt, whose `slots` keyword would clash with the history's field.

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "Puzzles.h"
#include "pipeline/FramePipeline.h"
#include "capture/demo/DemoCamera.h"
#include "capture/demo/DemoFormats.h"
#include "capture/demo/DemoPuzzles.h"
#include "capture/demo/DemoSourceDialog.h"

TEST(DemoFormats, AcceptsTheSearchSizesAndSettlesOnTheNearest) {
    // A size is accepted when the camera settles on it as asked.
    auto IsDemoFrameSize = [](int w, int h) {
        // NearestDemoFormat returns the closest format it can offer, so a size counts as accepted
        // only when it comes back unchanged.
        const CaptureFormat f = NearestDemoFormat({w, h, 24, 0});
        return f.width == w && f.height == h;
    };
    for (auto [w, h] : {std::pair{384, 288}, {768, 576}, {160, 120}, {320, 240}, {640, 480}, {60, 45},
                        {340, 255}, {1200, 900}, {1020, 765}, {1280, 960}})
        EXPECT_TRUE(IsDemoFrameSize(w, h)) << w << "x" << h;
    // 40x30 and 1300x975 are 4:3 but lie outside the range from 60x45 to 1280x960. 640x481 and
    // 352x288 are not 4:3, and 330x247 just misses it, as 330 * 3 / 4 is 247.5.
    for (auto [w, h] : {std::pair{40, 30}, {1300, 975}, {640, 481}, {352, 288}, {330, 247}, {1920, 1080}})
        EXPECT_FALSE(IsDemoFrameSize(w, h)) << w << "x" << h;

    // Requests outside the range settle on its ends, 1920x1080 on 1280x960 and 10x10 on 60x45.
    // Depths 24 and 32 are kept, while 16 becomes 24.
    struct Case {
        CaptureFormat asked, settled;
    } cases[] = {
        {{640, 480, 24, 0}, {640, 480, 24, 0}},   {{640, 480, 32, 0}, {640, 480, 32, 0}},
        {{640, 480, 16, 0}, {640, 480, 24, 0}},   {{1920, 1080, 24, 0}, {1280, 960, 24, 0}},
        {{352, 288, 24, 0}, {360, 270, 24, 0}},   {{10, 10, 32, 0}, {60, 45, 32, 0}},
        {{384, 288, 24, 0}, {384, 288, 24, 0}},
    };
    for (const Case& c : cases) {
        const CaptureFormat f = NearestDemoFormat(c.asked);
        EXPECT_EQ(f.width, c.settled.width) << c.asked.width << "x" << c.asked.height;
        EXPECT_EQ(f.height, c.settled.height) << c.asked.width << "x" << c.asked.height;
        EXPECT_EQ(f.bitsPerPixel, c.settled.bitsPerPixel) << c.asked.bitsPerPixel;
    }
}

// Format changes and reads work only between Open and Close. A zero size and a nonzero compression
// are refused outright and not moved to the nearest format.
TEST(DemoCamera, FormatsFramesAndRefusals) {
    DemoCamera camera;
    EXPECT_FALSE(camera.SetFormat({320, 240, 24, 0})) << "not open";
    ASSERT_TRUE(camera.Open());
    EXPECT_EQ(camera.Format().width, 640);
    EXPECT_FALSE(camera.SetFormat({0, 0, 24, 0}));
    EXPECT_FALSE(camera.SetFormat({640, 480, 24, 1}));
    ASSERT_TRUE(camera.SetFormat({320, 240, 32, 0}));
    // 320 * 240 * 4 = 307200 bytes for a 32-bit frame. A buffer one byte shorter is refused.
    std::vector<uint8_t> a(320 * 240 * 4), b(a.size());
    EXPECT_FALSE(camera.ReadFrame(a.data(), a.size() - 1));
    camera.SetFrameNumber(40);
    ASSERT_TRUE(camera.ReadFrame(a.data(), a.size()));
    EXPECT_EQ(camera.FrameNumber(), 41);
    // Reading moves the counter from 40 to 41, so it has to be set back to get the same picture
    // again. The read after that shows frame 41 and must differ.
    camera.SetFrameNumber(40);
    ASSERT_TRUE(camera.ReadFrame(b.data(), b.size()));
    EXPECT_EQ(a, b) << "the frame counter alone decides the picture";
    ASSERT_TRUE(camera.ReadFrame(b.data(), b.size()));
    EXPECT_NE(a, b) << "the next frame has moved";
    camera.Close();
    EXPECT_FALSE(camera.ReadFrame(a.data(), a.size()));
}

// Checks the scene description alone, without drawing it, over a whole motion cycle in steps of 3
// frames and with both motion settings.
TEST(DemoCamera, PoseStaysCloseUpAndWithinTheTurn) {
    const CaptureFormat f{640, 480, 24, 0};
    double largest = 0;
    for (bool drifting : {true, false})
        for (int n = 0; n < kDemoMotionPeriod; n += 3) {
            const SceneOptions o = DemoSceneAt({0, drifting}, n, f, "URW Gothic");
            largest = std::max(largest, std::abs(o.rotationDegrees));
            EXPECT_LE(std::abs(o.rotationDegrees), 8);
            EXPECT_FALSE(o.onDesk);
            // At a height of 480 this needs a grid fraction of at least 36 * 9 / 480 = 0.675.
            EXPECT_GE(o.gridFraction * f.height / 9, 36) << "cells the classifier reads well";
            EXPECT_TRUE(o.bold);
            EXPECT_EQ(o.givens, DemoPuzzles()[0].givens);
        }
    // Guards the upper limit above, which a page that never turned would also meet.
    EXPECT_GT(largest, 5) << "it does turn";
    EXPECT_EQ(DemoSceneAt({2, true}, 0, f, "x").givens, DemoPuzzles()[2].givens);
    EXPECT_EQ(DemoSceneAt({99, true}, 0, f, "x").givens, DemoPuzzles()[0].givens) << "bad index: first puzzle";
}

TEST(DemoCamera, SourceDialogChoosesPuzzleAndMotion) {
    DemoCamera camera;
    ASSERT_TRUE(camera.Open());
    EXPECT_TRUE(camera.HasSourceDialog());
    EXPECT_FALSE(camera.HasFormatDialog());
    // ShowSourceDialog blocks until the dialog closes, so the choices have to be queued
    // beforehand. The timer fires inside the dialog's own event loop, where it is the active modal
    // widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<DemoSourceDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->DriftingButton()->isChecked());
        dialog->PuzzleBox()->setCurrentIndex(3);
        dialog->StillButton()->setChecked(true);
        dialog->accept();
    });
    EXPECT_TRUE(camera.ShowSourceDialog(nullptr));
    EXPECT_EQ(camera.Settings().puzzleIndex, 3);
    EXPECT_FALSE(camera.Settings().drifting);

    // Closing the dialog counts as cancelling: the call answers false and the puzzle chosen
    // earlier stays.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(camera.ShowSourceDialog(nullptr));
    EXPECT_EQ(camera.Settings().puzzleIndex, 3) << "cancel keeps the settings";
}

// The pipeline reads the demo page: most frames of a drifting cycle are
// solved, and the solution on display (the history's choice) is the
// puzzle's own.
TEST(DemoCamera, PipelineSolvesMostFrames) {
    DemoCamera camera;
    ASSERT_TRUE(camera.Open());
    const std::string solution = LoadPuzzleLines("famous.solutions.txt").at(0);  // Inkala's
    // Ties the demo's first puzzle to the first line of the puzzle file, so that the first line of
    // the solutions file is the right one to compare with.
    ASSERT_EQ(DemoPuzzles()[0].givens, LoadPuzzleLines("famous.txt").at(0));
    // One session serves all frames of both depths, so its history builds up over the whole run
    // and the solution read at the end rests on many frames.
    PipelineSession session;
    DisplayOptions options;
    int solved = 0, frames = 0;
    for (int bits : {24, 32}) {
        ASSERT_TRUE(camera.SetFormat({640, 480, bits, 0}));
        std::vector<uint8_t> pixels(camera.Format().FrameBytes());
        // Starting at the depth gives the two passes different frames of the cycle, 24 onwards and
        // 32 onwards, each a tenth of the period apart.
        for (int n = bits; n < kDemoMotionPeriod; n += kDemoMotionPeriod / 10) {
            camera.SetFrameNumber(n);
            ASSERT_TRUE(camera.ReadFrame(pixels.data(), pixels.size()));
            FrameView frame{pixels.data(), 640, 480, bits, pixels.size(), 0};
            solved += RunFramePipeline(frame, options, Engine::Classic, session).solved;
            ++frames;
        }
    }
    // Single frames may fail to solve; three quarters, rounded down, is enough. The solution on
    // display must still be exactly right.
    EXPECT_GE(solved, frames * 3 / 4) << solved << " of " << frames;
    std::string shown;
    // The solution array starts with the bottom row, so the row index is turned over: i = 0 reads
    // element 72 and i = 80 reads element 8.
    for (int i = 0; i < 81; ++i) shown += char('0' + session.classic.FinalSolution[9 * (8 - i / 9) + i % 9]);  // bottom-up rows
    EXPECT_EQ(shown, solution);
}
