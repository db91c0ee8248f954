// The main frame: frame-time figures and pane, menu texts, status bar,
// title, status-bar prompts.
#include <QAction>
#include <QApplication>
#include <QStatusTipEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <gtest/gtest.h>

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/Resources.h"

namespace {

// Tests the main frame on a bare command table, with no view or camera behind it. The table is
// made first because the frame is built on it and registers its own commands there. Reported frame
// times change the figures at once, but the pane's text only at the next OnIdle. Menu items and
// prompts are reached through the frame's menus or the table's actions, and the last test uses the
// table alone.
TEST(MainFrame, FrameTimeAverageSkipsZerosAndRoundsDown) {
    // In the first row the zero is left out of the count as well: 30 / 2 = 15, not 30 / 3 = 10. In
    // the second, 3 / 2 rounds down to 1. A lone zero leaves nothing to divide by and must still
    // give 0.
    const struct {
        std::vector<unsigned> reports;
        int last, average;
    } cases[] = {
        {{10, 0, 20}, 20, 15},
        {{1, 2}, 2, 1},
        {{0}, 0, 0},
        {{7}, 7, 7},
    };
    for (const auto& c : cases) {
        // The totals build up inside a frame, so each row needs a new one.
        CCommandTable commands;
        CMainFrame frame(commands);
        for (unsigned ms : c.reports) frame.ReportFrameTime(ms);
        EXPECT_EQ(frame.lastFrameTimeMs, c.last);
        EXPECT_EQ(frame.averageFrameTimeMs, c.average);
    }
}

TEST(MainFrame, SumNearTheLimitStartsAFreshAverage) {
    CCommandTable commands;
    CMainFrame frame(commands);
    // The total is set by hand to come near the limit in two reports. It starts 100005 below the
    // largest 32-bit unsigned value, so the sums here do not wrap.
    frame.totalFrameTimeMs = 4294867290u;
    frame.frameCount = 100;
    frame.ReportFrameTime(5);  // 4294867295: not above the limit yet
    EXPECT_EQ(frame.frameCount, 101u);
    frame.ReportFrameTime(30);  // passes it: reset after computing
    EXPECT_EQ(frame.lastFrameTimeMs, 30);
    // The report that passes the limit still counts in this average: 4294867325 / 102 gives
    // 42106542. Only then are total and count cleared, so the next report of 12 stands alone.
    EXPECT_EQ(frame.averageFrameTimeMs, static_cast<int>(4294867325u / 102u));
    EXPECT_EQ(frame.totalFrameTimeMs, 0u);
    EXPECT_EQ(frame.frameCount, 0u);
    frame.ReportFrameTime(12);
    EXPECT_EQ(frame.averageFrameTimeMs, 12);
}

TEST(MainFrame, PaneShowsSizingTextUntilTheIdleUpdate) {
    CCommandTable commands;
    CMainFrame frame(commands);
    EXPECT_EQ(frame.FrameTimePane()->text(), "Frame processing time: XXXXXX ms (avg:XXXXX ms)");
    frame.OnIdle();
    EXPECT_EQ(frame.FrameTimePane()->text(), "Frame processing time: 0 ms (avg: 0 ms)");
    frame.ReportFrameTime(10);
    frame.ReportFrameTime(20);
    EXPECT_EQ(frame.FrameTimePane()->text(), "Frame processing time: 0 ms (avg: 0 ms)");  // lags to the idle
    frame.OnIdle();
    EXPECT_EQ(frame.FrameTimePane()->text(), "Frame processing time: 20 ms (avg: 15 ms)");
    EXPECT_EQ(frame.MessagePane()->text(), "Ready");
}

TEST(MainFrame, TitleOfANewDocument) {
    CCommandTable commands;
    CMainFrame frame(commands);
    EXPECT_EQ(frame.windowTitle(), "Untitled - Ninelight");
}

// Separators become "-", so one list comparison checks the items, their order and the grouping. Qt
// shows the part of a text after a tab as the shortcut.
QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST(MainFrame, MenuHasEveryItemWithItsText) {
    CCommandTable commands;
    CMainFrame frame(commands);
    QList<QAction*> popups = frame.menuBar()->actions();
    // An assertion, because the three menus are indexed right below.
    ASSERT_EQ(popups.size(), 3);
    EXPECT_EQ(popups[0]->text(), "&Camera");
    EXPECT_EQ(popups[1]->text(), "&View");
    EXPECT_EQ(popups[2]->text(), "&Help");
    EXPECT_EQ(MenuTexts(popups[0]->menu()),
              QStringList({"Pause\tSpace", "Format...", "Source...", "Display...", "Enhanced control..",
                           "Driver info...", "-", "Recent File", "-", "E&xit"}));
    EXPECT_EQ(MenuTexts(popups[1]->menu()),
              QStringList({"Disable &processing", "Zoom &In\t+", "Zoom &Out\t-", "&Autosize", "&Status Bar",
                           "Small font", "-", "Black pixels", "White pixels", "Rotation detection",
                           "White rectangle detection", "White rectangle detected", "Lines detection",
                           "Grid lines", "OCR", "Recent Solution", "Final Solution", "-", "Classic engine",
                           "Robust engine"}));
    EXPECT_EQ(MenuTexts(popups[2]->menu()), QStringList({"&About Ninelight..."}));
    // Without the view nothing handles the capture commands.
    emit popups[0]->menu()->aboutToShow();
    EXPECT_FALSE(commands.FindAction(res::kPause)->isEnabled());
    // Separators count in the index: six commands take 0 to 5, the first separator is 6 and
    // "Recent File" is 7.
    EXPECT_FALSE(popups[0]->menu()->actions()[7]->isEnabled());  // the grey "Recent File"
}

TEST(MainFrame, HighlightedItemsShowTheirPromptInTheMessagePane) {
    CCommandTable commands;
    CMainFrame frame(commands);
    frame.show();
    const struct {
        unsigned id;
        const char* shown;
    } cases[] = {
        {res::kShowGridLines, "Display the sudoku grid lines 10x10."},
        {res::kAutosize, "Autosize capute window"},
        {res::kAppExit, "Quit the application"},
        {res::kAppAbout, "Display program information, version number and copyright"},
        {res::kPause, ""},  // no prompt: the pane goes blank, not back to "Ready"
    };
    for (const auto& c : cases) {
        // Sends the frame the same status tip event that pointing at the menu item would.
        commands.FindAction(c.id)->showStatusText(&frame);
        EXPECT_EQ(frame.statusBar->currentMessage().trimmed().toStdString(), c.shown) << c.id;
        // An item without a prompt must still give some blank text. With an empty message
        // QStatusBar would bring its ordinary panes back, and "Ready" with them.
        EXPECT_FALSE(frame.statusBar->currentMessage().isEmpty()) << c.id;
    }
    // The grey "Recent File" stands for the recent-file commands and has their prompt.
    frame.CameraMenu()->actions()[7]->showStatusText(&frame);
    EXPECT_EQ(frame.statusBar->currentMessage().toStdString(), "Open this document");
    // An empty tip clears the temporary message. The prompts only covered the message pane, whose
    // own text is still "Ready".
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(&frame, &leave);  // the menu closes
    EXPECT_TRUE(frame.statusBar->currentMessage().isEmpty());
    EXPECT_EQ(frame.MessagePane()->text(), "Ready");
}

TEST(MainFrame, StatusBarCommandShowsHidesAndChecks) {
    CCommandTable commands;
    CMainFrame frame(commands);
    // The frame has to be shown first, since isVisible is false for a child of a hidden window
    // whatever its own setting.
    frame.show();
    EXPECT_TRUE(commands.Query(res::kViewStatusBar).checked);
    ASSERT_TRUE(commands.Execute(res::kViewStatusBar));
    EXPECT_FALSE(frame.statusBar->isVisible());
    EXPECT_FALSE(commands.Query(res::kViewStatusBar).checked);
    ASSERT_TRUE(commands.Execute(res::kViewStatusBar));
    EXPECT_TRUE(frame.statusBar->isVisible());
}

TEST(CommandTable, UnhandledCommandsAreDisabledAndNotCarriedOut) {
    CCommandTable commands;
    int runs = 0;
    // No handler was set for this command, so Execute reports false. A handler alone is enough to
    // enable one, as command 1 shows next.
    EXPECT_FALSE(commands.Execute(res::kEditCopy));
    commands.SetHandler(1, [&] { ++runs; });
    EXPECT_TRUE(commands.Execute(1));
    bool enabled = false;
    // The handler holds a reference to the flag and is asked again at each Execute, so changing
    // the variable is enough to switch the command.
    commands.SetUpdateHandler(1, [&](CommandState& state) { state.Enable(enabled); });
    EXPECT_FALSE(commands.Execute(1));
    enabled = true;
    EXPECT_TRUE(commands.Execute(1));
    // Three calls to command 1 but two runs: the one made while it was disabled did not reach the
    // handler.
    EXPECT_EQ(runs, 2);
}

}  // namespace
