// "Driver info..." and "Enhanced control..": the report's exact text, the
// dialog lists, and what OK and Cancel change.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ViewFixture.h"
#include "app/DriverReport.h"
#include "app/EnhCtlDlg.h"
#include "app/InfoDlg.h"
#include "app/Resources.h"

namespace {

using DriverDialogs = ViewFixture;

// Checks the driver report and the two dialogs against scripted capture drivers. A test installs
// the drivers, scripts their current format and what they accept, and then starts the view. It
// reads the report straight from the capture window or runs a menu command. The dialogs are modal,
// so a handler must be registered with OnModalDialog before the command is executed; it inspects
// the open dialog and presses the button that lets the command return. Afterwards the driver's
// current format and its setFormatCalls count show what was really changed.
const std::vector<std::pair<int, int>> kNtscSizes = {{160, 120}, {320, 240}, {640, 480}};

TEST_F(DriverDialogs, ReportOfOneDriverAt24BitsWithTheNtscSizes) {
    Install(1);
    drivers[0].AcceptSizes(kNtscSizes);
    drivers[0].AcceptDepths({24});
    Start();
    std::string report = BuildDriverReport(view->captureWnd);
    // The whole text is compared, tabs and line ends included. The list numbers drivers from 1
    // while the scripted names count from 0, hence " 1. Scripted camera 0".
    EXPECT_EQ(report,
              "\r\n\tTotal capture drivers installed:1\r\n\r\n"
              " 1. Scripted camera 0.Scripted 1.0\r\n"
              "\r\n\t\tCurrent Driver info\r\n\r\n"
              "Capture driver:\tScripted camera 0\r\n"
              "Driver version:\tScripted 1.0\r\n"
              "Buffers  count:\t0\r\n"
              "Compression:\tNo\r\n"
              "Video standard:\tNTSC\r\n"
              "Bits resolution:\t24 bits\r\n"
              "++Supported bits resolution:\r\n"
              "\t\t\t24 bits\r\n"
              "Frame size:\t640x480 pixels\r\n"
              "++Supported frame sizes:\r\n"
              "\t\t\t160x120 pixels\r\n"
              "\t\t\t320x240 pixels\r\n"
              "\t\t\t640x480 pixels\r\n");
}

// Nothing is rescripted between the two reports, so the change from PAL/SECAM to NTSC comes from
// state the first one left behind. The standard is printed above the list of sizes, and the first
// report still shows the value from before its own search.
TEST_F(DriverDialogs, VideoStandardFollowsTheSearchFromTheSecondReport) {
    Install(2);
    drivers[0].current = CaptureFormat{352, 288, 24, 0};
    drivers[0].AcceptSizes({{352, 288}, {320, 240}});
    Start();
    std::string first = BuildDriverReport(view->captureWnd);
    EXPECT_NE(first.find("Video standard:\tPAL/SECAM\r\n"), std::string::npos);
    // 36 is the length of the first driver's line with its "\r\n", so the second line must follow
    // it directly. A missing line fails too, as npos + 36 wraps round to 35.
    EXPECT_EQ(first.find(" 2. Scripted camera 1.Scripted 1.0\r\n"),
              first.find(" 1. Scripted camera 0.Scripted 1.0\r\n") + 36);
    std::string second = BuildDriverReport(view->captureWnd);
    EXPECT_NE(second.find("Video standard:\tNTSC\r\n"), std::string::npos);
    EXPECT_NE(second.find("\t\t\t320x240 pixels\r\n"), std::string::npos);
}

TEST_F(DriverDialogs, CompressedFormatAndNoDepthsFound) {
    Install(1);
    // The last value is the compression. Nonzero gives "Yes" in the report.
    drivers[0].current = CaptureFormat{640, 480, 24, 1};
    drivers[0].refuseEverything = true;
    Start();
    std::string report = BuildDriverReport(view->captureWnd);
    EXPECT_NE(report.find("Compression:\tYes\r\n"), std::string::npos);
    // With no depth accepted the next heading follows at once. The sizes come last, so their empty
    // list shows as a report that ends with its heading.
    EXPECT_NE(report.find("++Supported bits resolution:\r\nFrame size:"), std::string::npos);
    EXPECT_TRUE(report.ends_with("++Supported frame sizes:\r\n"));
}

TEST_F(DriverDialogs, DriverInfoCommandShowsTheReportInItsDialog) {
    Install(1);
    Start();
    QString shown, caption;
    // The texts are copied out while the dialog is open, since Execute returns only after it has
    // closed. The buttons are found by object name, which is their command number in decimal.
    OnModalDialog<Info>([&](Info* dialog) {
        caption = dialog->windowTitle();
        shown = dialog->ReportEdit()->toPlainText();
        EXPECT_TRUE(dialog->ReportEdit()->isReadOnly());
        dialog->findChild<QPushButton*>(QString::number(res::kIdOk))->click();
    });
    ASSERT_TRUE(commands.Execute(res::kDriverInfo));
    EXPECT_EQ(caption, "Capture device info");
    // The edit control gives back its lines with "\n" alone, where the report itself has "\r\n".
    EXPECT_TRUE(shown.startsWith("\n\tTotal capture drivers installed:1\n\n 1. "));
    EXPECT_TRUE(shown.contains("Frame size:\t640x480 pixels\n"));
}

// The selections start at -2 because -1 is a real answer from a combo box, meaning that nothing is
// selected. A handler that never ran can thus be told from an empty selection.
struct EnhSeen {
    QStringList sizes, bits;
    int sizeSelected = -2, bitsSelected = -2;
};

// Opens the dialog, records its lists, picks entries (-1 keeps the
// selection) and ends it with OK or Cancel.
EnhSeen RunEnhancedControl(CCommandTable& commands, int pickSize, int pickBits, bool ok) {
    EnhSeen seen;
    OnModalDialog<EnhCtl>([&, pickSize, pickBits, ok](EnhCtl* dialog) {
        // Lists and selections are recorded before any pick, so they show what the dialog chose by
        // itself.
        for (int i = 0; i < dialog->sizeCombo->count(); ++i) seen.sizes << dialog->sizeCombo->itemText(i);
        for (int i = 0; i < dialog->bitsCombo->count(); ++i) seen.bits << dialog->bitsCombo->itemText(i);
        seen.sizeSelected = dialog->sizeCombo->currentIndex();
        seen.bitsSelected = dialog->bitsCombo->currentIndex();
        // The test for -1 matters: setCurrentIndex(-1) would clear the selection instead of
        // keeping it.
        if (pickSize >= 0) dialog->sizeCombo->setCurrentIndex(pickSize);
        if (pickBits >= 0) dialog->bitsCombo->setCurrentIndex(pickBits);
        int button = ok ? res::kIdOk : res::kIdCancel;
        dialog->findChild<QPushButton*>(QString::number(button))->click();
    });
    EXPECT_TRUE(commands.Execute(res::kEnhancedControl));
    return seen;
}

TEST_F(DriverDialogs, EnhancedControlListsAndPreselects) {
    Install(1);
    drivers[0].current = CaptureFormat{320, 240, 24, 0};
    drivers[0].AcceptSizes(kNtscSizes);
    drivers[0].AcceptDepths({24});
    Start();
    // The searches run while the dialog is filled; count the requests of OK alone.
    int requests = -1;
    // Registered ahead of the handler in RunEnhancedControl, because the count must be read before
    // that one presses OK.
    OnModalDialog<EnhCtl>([&](EnhCtl*) { requests = drivers[0].setFormatCalls; });
    EnhSeen seen = RunEnhancedControl(commands, -1, -1, true);
    EXPECT_EQ(seen.sizes, QStringList({"160x120 pixels", "320x240 pixels", "640x480 pixels"}));
    EXPECT_EQ(seen.bits, QStringList({"24 bits"}));
    EXPECT_EQ(seen.sizeSelected, 1);
    EXPECT_EQ(seen.bitsSelected, 0);
    // OK without changes sets the same depth again; the size is already current.
    EXPECT_EQ(drivers[0].setFormatCalls, requests + 1);
    EXPECT_EQ(drivers[0].current.bitsPerPixel, 24);
    EXPECT_EQ(view->captureWnd.GetFrameSize(), QSize(320, 240));
}

TEST_F(DriverDialogs, EnhancedControlOkAppliesSizeAndCancelChangesNothing) {
    Install(1);
    drivers[0].current = CaptureFormat{320, 240, 24, 0};
    drivers[0].AcceptSizes(kNtscSizes);
    drivers[0].AcceptDepths({8, 24});
    Start();
    SetViewSize(800, 600);

    // This first opening gets the search requests out of the way, so that the count taken next can
    // be compared with a later one.
    RunEnhancedControl(commands, -1, -1, false);  // Cancel after the searches ran
    int requests = drivers[0].setFormatCalls;
    RunEnhancedControl(commands, 2, -1, false);
    // The second opening picked 640x480 and was cancelled. An equal count shows that it neither
    // searched again nor sent the picked size.
    EXPECT_EQ(drivers[0].setFormatCalls, requests);
    EXPECT_EQ(view->captureWnd.GetFrameSize(), QSize(320, 240));

    EnhSeen seen = RunEnhancedControl(commands, 2, -1, true);
    EXPECT_EQ(seen.bits, QStringList({"8 bits", "24 bits"}));
    EXPECT_EQ(drivers[0].current.width, 640);
    EXPECT_EQ(drivers[0].current.bitsPerPixel, 24);
    EXPECT_EQ(view->captureWnd.size(), QSize(640, 480));
    // The window is centred in the 800x600 view: (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60.
    EXPECT_EQ(view->captureWnd.pos(), QPoint(80, 60));

    RunEnhancedControl(commands, -1, 0, true);
    EXPECT_EQ(drivers[0].current.bitsPerPixel, 8);
}

TEST_F(DriverDialogs, SizeNotListedLeavesNoSelectionAndOkChangesOnlyTheDepth) {
    Install(1);
    drivers[0].current = CaptureFormat{352, 288, 24, 0};
    // Turns a requested format into the one the driver settles on. A request for 800x600 comes
    // back as 352x288, while 320x240 is taken as asked.
    drivers[0].settle = [](const CaptureFormat& r) {
        CaptureFormat f = r;
        // Keeps its own size whatever is asked, except the NTSC sizes.
        bool ntsc = (r.width == 160 && r.height == 120) || (r.width == 320 && r.height == 240) ||
                    (r.width == 640 && r.height == 480);
        if (!ntsc) f.width = 352, f.height = 288;
        return f;
    };
    drivers[0].AcceptDepths({24, 32});
    Start();
    EnhSeen seen = RunEnhancedControl(commands, -1, 1, true);
    // The current 352x288 matches no listed size, so the combo box has no selection, and OK must
    // then leave the size alone.
    EXPECT_EQ(seen.sizeSelected, -1);
    EXPECT_EQ(drivers[0].current.width, 352);
    EXPECT_EQ(drivers[0].current.bitsPerPixel, 32);
}

}  // namespace
