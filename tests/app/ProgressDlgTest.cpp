// The progress dialog: percentages, owner disabling, keys that do nothing.
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/ProgressDlg.h"

namespace {

// Drives a progress dialog directly and reads back its texts, percentage and window state. An open
// dialog holds its owner disabled, and closing or destroying it undoes that only if the dialog did
// the disabling. The cases below pair a range and position with the expected text.
struct PercentCase {
    int lower, upper, position;
    const char* text;
};

TEST(ProgressDlg, PercentageFollowsTheWrapRule) {
    // 150 in 0..100 wraps to 50% and 200 to 0%, but a position exactly on the upper limit reads
    // 100%. The empty range 5..5 also reads 100%.
    const PercentCase cases[] = {
        {0, 100, 0, "0%"},   {0, 100, 100, "100%"}, {0, 100, 150, "50%"}, {0, 100, 99, "99%"},
        {10, 20, 15, "50%"}, {0, 100, 200, "0%"},   {0, 100, 40, "40%"},  {5, 5, 5, "100%"},
    };
    for (const auto& c : cases) {
        CProgressDlg dlg;
        dlg.SetProgressRange(c.lower, c.upper);
        EXPECT_EQ(dlg.PercentText(c.position).toStdString(), c.text)
            << c.lower << ".." << c.upper << " at " << c.position;
    }
}

TEST(ProgressDlg, OpenDisablesOwnerAndShowsItsTexts) {
    QMainWindow owner;
    owner.show();
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(&owner));
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(dlg.Window()->isEnabled());
    EXPECT_EQ(dlg.WindowText(), "Wait, please...");
    // The text before a position is set is spaced differently from the later "40%" form.
    EXPECT_EQ(dlg.ShownPercent(), " 0 %");
    dlg.SetProgressRange(0, 100);
    // The call returns the previous position, so the next one returns 40.
    EXPECT_EQ(dlg.SetProgressPosition(40), 0);
    EXPECT_EQ(dlg.ShownPercent(), "40%");
    EXPECT_EQ(dlg.SetProgressPosition(150), 40);
    EXPECT_EQ(dlg.ShownPercent(), "50%");
    EXPECT_EQ(dlg.progressBar->value(), 100);  // the bar clamps
    dlg.SetStatusText("Create capture window...");
    EXPECT_EQ(dlg.StatusText(), "Create capture window...");
    EXPECT_FALSE(dlg.Create(&owner));  // one window at a time

    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.HasWindow());
    EXPECT_TRUE(owner.isEnabled());
}

TEST(ProgressDlg, OwnerDisabledBeforeStaysDisabled) {
    QMainWindow owner;
    owner.setEnabled(false);
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(&owner));
    // Zero records that Create did not disable the owner, so closing must not enable it.
    EXPECT_EQ(dlg.ownerDisabled, 0);
    dlg.DestroyWindow();
    EXPECT_FALSE(owner.isEnabled());
}

TEST(ProgressDlg, EnterEscapeAndCloseDoNothing) {
    QMainWindow owner;
    CProgressDlg dlg(0);
    // Constructing with 0 yields caption string 103.
    EXPECT_EQ(dlg.captionStringId, 103u);
    ASSERT_TRUE(dlg.Create(&owner));
    QWidget* window = dlg.Window();
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Return);
    window->close();
    EXPECT_TRUE(dlg.HasWindow());
    EXPECT_TRUE(window->isVisible());
}

TEST(ProgressDlg, DestructionReenablesOwner) {
    QMainWindow owner;
    {
        // The inner scope destroys the dialog, without DestroyWindow, while the owner still lives.
        CProgressDlg dlg;
        ASSERT_TRUE(dlg.Create(&owner));
        EXPECT_FALSE(owner.isEnabled());
    }
    EXPECT_TRUE(owner.isEnabled());
}

}  // namespace
