// The view's commands: enabled state and check mark in each state, the
// accelerators, zoom, autosize and the display switches.
#include <QMenu>
#include <QMenuBar>

#include "ViewFixture.h"
#include "app/Resources.h"

namespace {

using ViewCommands = ViewFixture;

// The order matters: each value is a column of the table below. A new state needs another entry in
// both arrays of Expect, in every table row, in the states list and in the loop limit.
enum class State { NoDevice, Running, Paused, ProcessingOff, WithDialogs };

struct Expect {
    unsigned id;
    // Enabled, then checked, in each state in the order of State.
    bool enabled[5];
    bool checked[5];
};

TEST_F(ViewCommands, EnabledStateAndCheckMarkInEachState) {
    // The check mark on Pause means that the preview runs, so it is 1 while running and 0 in the
    // Paused column. Zoom In stays enabled without a device, while Zoom Out and Autosize do not.
    const Expect table[] = {
        //                     None   Run    Pause  ProcOff Dialogs
        {res::kPause,         {0, 1, 1, 1, 1}, {0, 1, 0, 1, 1}},
        {res::kFormatDialog,  {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}},
        {res::kSourceDialog,  {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}},
        {res::kDisplayDialog, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}},
        {res::kEnhancedControl, {0, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
        {res::kDriverInfo,    {0, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
        {res::kDisableProcessing, {0, 1, 1, 1, 1}, {0, 0, 0, 1, 0}},
        {res::kZoomIn,        {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
        {res::kZoomOut,       {0, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
        {res::kAutosize,      {0, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
        {res::kSmallFont,     {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
        {res::kShowGridLines, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
        {res::kShowFinalSolution, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
        {res::kShowOcr,       {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
        {res::kShowBlackPixels, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
    };
    const State states[] = {State::NoDevice, State::Running, State::Paused, State::ProcessingOff,
                            State::WithDialogs};
    for (int s = 0; s < 5; ++s) {
        // Each state gets a new frame, view and driver set. The old frame must go before the next
        // drivers are installed; on the first pass there is no frame yet and the reset does
        // nothing. The command table itself is a fixture member and lives on through all five
        // passes.
        TearDown();
        Install(states[s] == State::NoDevice ? 0 : 1);
        if (states[s] == State::WithDialogs) {
            // Set before Start, because connecting happens there. The three dialog commands are
            // enabled in this state alone.
            drivers[0].hasFormatDialog = drivers[0].hasSourceDialog = drivers[0].hasDisplayDialog = true;
        }
        Start();
        view->SetEngine(Engine::Classic);  // every switch has its stage
        if (states[s] == State::Paused) {
            // Execute is asserted because a refused command would leave the view running and make
            // the whole column test the wrong state.
            ASSERT_TRUE(commands.Execute(res::kPause));
        }
        if (states[s] == State::ProcessingOff) {
            ASSERT_TRUE(commands.Execute(res::kDisableProcessing));
        }
        for (const Expect& e : table) {
            CommandState state = commands.Query(e.id);
            EXPECT_EQ(state.enabled, e.enabled[s]) << "command " << e.id << " state " << s;
            EXPECT_EQ(state.checked, e.checked[s]) << "command " << e.id << " state " << s;
        }
    }
}

TEST_F(ViewCommands, MenuItemsFollowTheUpdateHandlersWhenTheMenuOpens) {
    Install(1);
    Start();
    QAction* pause = commands.FindAction(res::kPause);
    ASSERT_NE(pause, nullptr);
    view->captureWnd.SetPreview(false);  // behind the command table's back
    // Emitting the signal by hand stands for opening the menu. Only then do the items catch up
    // with the preview that was switched off directly.
    emit frame->CameraMenu()->aboutToShow();
    EXPECT_TRUE(pause->isEnabled());
    EXPECT_FALSE(pause->isChecked());
    // Triggering toggles the preview back on, and the check mark follows without the menu being
    // opened again.
    pause->trigger();  // picked from the menu
    EXPECT_EQ(view->captureWnd.previewOn, 1);
    EXPECT_TRUE(pause->isChecked());
    QAction* processing = commands.FindAction(res::kDisableProcessing);
    emit frame->ViewMenu()->aboutToShow();
    EXPECT_FALSE(processing->isChecked());
}

TEST_F(ViewCommands, AcceleratorsRunOnlyEnabledCommandsAndOnlyTheKeypadZooms) {
    Install(0);
    Start();
    // Shortcuts are delivered only to an active window, so the key presses must wait for
    // activation.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    int pauses = 0;
    // The counter replaces the view's own handler, so a Space that got through despite the
    // disabled state would show up as a count.
    commands.SetHandler(res::kPause, [&] { ++pauses; });
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(pauses, 0);  // disabled without a driver

    // The command table survives the rebuild, counter included. The new view puts its own handler
    // back, which is why Space changes the preview below.
    TearDown();
    Install(1);
    Start();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(view->captureWnd.previewOn, 0);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(view->captureWnd.previewOn, 1);

    SetViewSize(800, 600);
    // The main keyboard's minus leaves the size alone; the keypad's takes one step down, 640x480
    // times 0.7 being 448x336. Plus behaves the same way in the other direction.
    QTest::keyClick(view, Qt::Key_Minus);
    EXPECT_EQ(view->captureWnd.size(), QSize(640, 480));
    QTest::keyClick(view, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(view->captureWnd.size(), QSize(448, 336));
    QTest::keyClick(view, Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_EQ(view->captureWnd.size(), QSize(448, 336));
    QTest::keyClick(view, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(view->captureWnd.size(), QSize(640, 480));
}

TEST_F(ViewCommands, ZoomOutAndInAroundTheFrameSize) {
    Install(1);
    Start();
    // A view larger than the frame leaves room to zoom back in and makes the centring visible in
    // the positions.
    SetViewSize(800, 600);
    CAviCap& cap = view->captureWnd;
    ASSERT_EQ(cap.size(), QSize(640, 480));
    ASSERT_TRUE(commands.Execute(res::kZoomOut));
    EXPECT_EQ(cap.size(), QSize(448, 336));
    // Centred again after the resize: (800 - 448) / 2 = 176 and (600 - 336) / 2 = 132.
    EXPECT_EQ(cap.pos(), QPoint((800 - 448) / 2, (600 - 336) / 2));
    // Zooming switches automatic sizing off, which is what lets the size survive the format change
    // further down.
    EXPECT_EQ(cap.autoSize, 0);
    ASSERT_TRUE(commands.Execute(res::kZoomIn));
    EXPECT_EQ(cap.size(), QSize(640, 480));
    EXPECT_EQ(cap.pos(), QPoint(80, 60));

    // Zoomed, a new format keeps the window's size; Autosize restores it.
    ASSERT_TRUE(commands.Execute(res::kZoomOut));
    // The frame is now smaller than the window, yet the window stays at 448x336 because autoSize
    // is 0.
    ASSERT_TRUE(cap.SetFrameSize(320, 240));
    EXPECT_EQ(cap.size(), QSize(448, 336));
    ASSERT_TRUE(commands.Execute(res::kAutosize));
    EXPECT_EQ(cap.autoSize, 1);
    EXPECT_EQ(cap.size(), QSize(320, 240));
    // Back at the frame's own size and centred: (800 - 320) / 2 = 240 and (600 - 240) / 2 = 180.
    EXPECT_EQ(cap.pos(), QPoint(240, 180));
}

TEST_F(ViewCommands, ZoomStopsAtSixtyFourPixelsAndAtTheViewsWidth) {
    Install(1);
    Start();
    SetViewSize(640, 480);
    CAviCap& cap = view->captureWnd;
    commands.Execute(res::kZoomIn);  // already as wide as the view
    EXPECT_EQ(cap.size(), QSize(640, 480));

    // Each width is 0.7 of the one before, cut to a whole number at every step: 448 gives 313.6,
    // so 313, and 313 gives 219.1, so 219. Cutting only at the end would give other values. 74 is
    // still above the limit and shrinks once more, to 51.
    int widths[] = {448, 313, 219, 153, 107, 74, 51};
    for (int w : widths) {
        commands.Execute(res::kZoomOut);
        EXPECT_EQ(cap.width(), w);
    }
    commands.Execute(res::kZoomOut);  // 51 is 64 or less: no change
    EXPECT_EQ(cap.width(), 51);

    // The limit itself: 64 pixels stay, 65 still shrink.
    const struct {
        int width, height;
        // For 65x49 the step gives 45.5 and 34.3, cut to 45x34. The limit is tested before
        // shrinking, so the result may lie well below 64.
        QSize after;
    } edges[] = {{64, 48, QSize(64, 48)}, {65, 49, QSize(45, 34)}};
    for (const auto& e : edges) {
        TearDown();
        Install(1);
        // The driver's format has to be in place before Start, since the capture window takes its
        // first size from it.
        drivers[0].current = CaptureFormat{e.width, e.height, 24, 0};
        Start();
        ASSERT_EQ(view->captureWnd.size(), QSize(e.width, e.height));
        commands.Execute(res::kZoomOut);
        EXPECT_EQ(view->captureWnd.size(), e.after) << e.width;
    }
}

TEST_F(ViewCommands, ZoomInCutsEachSideToTheView) {
    Install(1);
    // A frame whose shape differs from the view's makes both limits count. One step up would give
    // roughly 714x571, so width and height are each cut to 600x450 and the proportions are not
    // kept.
    drivers[0].current = CaptureFormat{500, 400, 24, 0};
    Start();
    SetViewSize(600, 450);
    CAviCap& cap = view->captureWnd;
    ASSERT_EQ(cap.size(), QSize(500, 400));
    commands.Execute(res::kZoomIn);
    EXPECT_EQ(cap.size(), QSize(600, 450));
    EXPECT_EQ(cap.pos(), QPoint(0, 0));
}

TEST_F(ViewCommands, SolutionSwitchesKeepAtMostOneOn) {
    // The display switches work on the view's options alone, so no driver is needed.
    Install(0);
    Start();
    const DisplayOptions& o = view->displayOptions;
    // The three numbers are the expected fields after the command has run, not before.
    struct Step {
        unsigned id;
        int ocr, recent, final;
    };
    // The steps form one sequence, each starting from what the previous one left, so reordering
    // them changes the expected values. Switching a view off does not bring back the one it
    // replaced.
    const Step steps[] = {
        {res::kShowOcr, 1, 0, 0},           // OCR on turns Final Solution off
        {res::kShowOcr, 0, 0, 0},           // off again: all three off
        {res::kShowRecentSolution, 0, 1, 0},
        {res::kShowOcr, 1, 0, 0},
        {res::kShowFinalSolution, 0, 0, 1},  // Final on turns the others off
        {res::kShowRecentSolution, 0, 1, 0},
        {res::kShowRecentSolution, 0, 0, 0},
    };
    EXPECT_EQ(o.showFinalSolution, 1);
    for (const Step& step : steps) {
        ASSERT_TRUE(commands.Execute(step.id));
        EXPECT_EQ(o.showOcr, step.ocr) << step.id;
        EXPECT_EQ(o.showRecentSolution, step.recent) << step.id;
        EXPECT_EQ(o.showFinalSolution, step.final) << step.id;
    }
}

TEST_F(ViewCommands, DisplaySwitchesFlipTheirOwnFieldOnly) {
    Install(0);
    Start();
    // Under the robust engine several of these switches are disabled and Execute would refuse
    // them.
    view->SetEngine(Engine::Classic);
    DisplayOptions& o = view->displayOptions;
    const struct {
        unsigned id;
        // Points into the view's live options, so the test sees the command's effect and can put
        // the start value back.
        int32_t* field;
        int32_t start;
    } switches[] = {{res::kShowBlackPixels, &o.showBlackPixels, 0}, {res::kShowWhitePixels, &o.showWhitePixels, 0},
                    {res::kShowRotation, &o.showRotation, 0},       {res::kShowRectSearch, &o.showRectSearch, 0},
                    {res::kShowRect, &o.showRect, 0},               {res::kShowLineSearch, &o.showLineSearch, 0},
                    {res::kShowGridLines, &o.showGridLines, 1},     {res::kSmallFont, &o.smallFont, 0}};
    for (const auto& s : switches) {
        // Taken before the command, so that after restoring the one field the whole structure must
        // match byte for byte. A command that touched a second field fails there, even if that
        // field is not in the list.
        DisplayOptions before = o;
        EXPECT_EQ(*s.field, s.start) << s.id;
        ASSERT_TRUE(commands.Execute(s.id));
        // The fields hold 0 or 1, so 1 - start is the flipped value.
        EXPECT_EQ(*s.field, 1 - s.start) << s.id;
        EXPECT_TRUE(commands.Query(s.id).checked == (*s.field == 1)) << s.id;
        *s.field = s.start;
        EXPECT_EQ(std::memcmp(&before, &o, sizeof o), 0) << s.id;
    }
}

// The robust engine shows its threshold, its quadrilateral, its lattice and
// the three solution views; the classic engine's other stages and its small
// digits mean nothing to it: greyed out, their check kept for the classic one.
TEST_F(ViewCommands, SwitchesWithoutARobustStageAreGreyedOutUnderTheRobustEngine) {
    Install(1);
    Start();
    ASSERT_EQ(view->engine, Engine::Robust);
    // Written directly, because the command that would set it is refused under this engine.
    view->displayOptions.showRotation = 1;
    const unsigned shown[] = {res::kShowBlackPixels, res::kShowRect,          res::kShowGridLines,
                              res::kShowOcr,         res::kShowRecentSolution, res::kShowFinalSolution};
    const unsigned classicOnly[] = {res::kSmallFont, res::kShowWhitePixels, res::kShowRotation,
                                    res::kShowRectSearch, res::kShowLineSearch};
    for (unsigned id : shown) EXPECT_TRUE(commands.Query(id).enabled) << id;
    for (unsigned id : classicOnly) EXPECT_FALSE(commands.Query(id).enabled) << id;
    EXPECT_TRUE(commands.Query(res::kShowRotation).checked);
    // A disabled command returns false and leaves its field as it was, so the 1 set above
    // survives.
    EXPECT_FALSE(commands.Execute(res::kShowRotation));
    EXPECT_EQ(view->displayOptions.showRotation, 1);
    // Changing the engine enables the switches again, and the check mark kept meanwhile still
    // shows.
    ASSERT_TRUE(commands.Execute(res::kEngineClassic));
    for (unsigned id : classicOnly) EXPECT_TRUE(commands.Query(id).enabled) << id;
    EXPECT_TRUE(commands.Query(res::kShowRotation).checked);
}

TEST_F(ViewCommands, DriverDialogsRunAndRelayOut) {
    Install(1);
    drivers[0].hasFormatDialog = drivers[0].hasSourceDialog = drivers[0].hasDisplayDialog = true;
    // Plays the user choosing a smaller format while a driver dialog is open.
    drivers[0].onDialog = [&] { drivers[0].current = CaptureFormat{320, 240, 24, 0}; };
    Start();
    SetViewSize(800, 600);
    ASSERT_TRUE(commands.Execute(res::kFormatDialog));
    EXPECT_EQ(drivers[0].formatDialogCalls, 1);
    // The view has to pick up the new format once the dialog returns: the window takes the 320x240
    // frame size and is centred again in the 800x600 view.
    EXPECT_EQ(view->captureWnd.size(), QSize(320, 240));
    EXPECT_EQ(view->captureWnd.pos(), QPoint(240, 180));
    ASSERT_TRUE(commands.Execute(res::kSourceDialog));
    ASSERT_TRUE(commands.Execute(res::kDisplayDialog));
    EXPECT_EQ(drivers[0].sourceDialogCalls, 1);
    EXPECT_EQ(drivers[0].displayDialogCalls, 1);
}

}  // namespace
