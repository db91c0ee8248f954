// Menu 128 and accelerator table 128.
#include "app/MenuResource.h"

#include "app/Resources.h"

// Keeps the main frame's menu and its key bindings as two constant tables, each built at the first
// call and returned by reference. The two are linked only by command ids: kPause stands in both,
// yet the "Space" after the tab in the menu text is merely a hint, and the binding is the entry in
// the key table. A changed key therefore has to be changed in both places.
const std::vector<MenuPopupResource>& MainMenuResource() {
    using namespace res;
    // A separator has id 0 and a null text, so the id must be tested before the text is used. The
    // one "Recent File" item carries kFileMru1, the first of the sixteen ids up to kFileMruLast.
    static const std::vector<MenuPopupResource> menu = {
        {"&Camera",
         {{kPause, "Pause\tSpace"},
          {kFormatDialog, "Format..."},
          {kSourceDialog, "Source..."},
          {kDisplayDialog, "Display..."},
          {kEnhancedControl, "Enhanced control.."},
          {kDriverInfo, "Driver info..."},
          {0, nullptr},
          {kFileMru1, "Recent File"},
          {0, nullptr},
          {kAppExit, "E&xit"}}},
        {"&View",
         {{kDisableProcessing, "Disable &processing"},
          {kZoomIn, "Zoom &In\t+"},
          {kZoomOut, "Zoom &Out\t-"},
          {kAutosize, "&Autosize"},
          {kViewStatusBar, "&Status Bar"},
          {kSmallFont, "Small font"},
          {0, nullptr},
          {kShowBlackPixels, "Black pixels"},
          {kShowWhitePixels, "White pixels"},
          {kShowRotation, "Rotation detection"},
          {kShowRectSearch, "White rectangle detection"},
          {kShowRect, "White rectangle detected"},
          {kShowLineSearch, "Lines detection"},
          {kShowGridLines, "Grid lines"},
          {kShowOcr, "OCR"},
          {kShowRecentSolution, "Recent Solution"},
          {kShowFinalSolution, "Final Solution"},
          {0, nullptr},
          {kEngineClassic, "Classic engine"},
          {kEngineRobust, "Robust engine"}}},
        {"&Help", {{kAppAbout, "&About Ninelight..."}}},
    };
    return menu;
}

// Several keys may share one id: copy, cut, paste and undo have two each. No key is listed twice,
// which matters because Qt treats a sequence bound to two enabled shortcuts as ambiguous and
// triggers neither normally. The file, edit and pane commands have no item in the menu table.
const std::vector<AcceleratorResource>& MainAccelerators() {
    using namespace res;
    // Only the keypad's plus and minus zoom; the main keyboard's are not bound.
    static const std::vector<AcceleratorResource> keys = {
        {QKeySequence(Qt::Key_Space), kPause},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), kZoomIn},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_Minus), kZoomOut},
        {QKeySequence(Qt::CTRL | Qt::Key_N), kFileNew},
        {QKeySequence(Qt::CTRL | Qt::Key_O), kFileOpen},
        {QKeySequence(Qt::CTRL | Qt::Key_S), kFileSave},
        {QKeySequence(Qt::CTRL | Qt::Key_C), kEditCopy},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), kEditCopy},
        {QKeySequence(Qt::CTRL | Qt::Key_V), kEditPaste},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), kEditPaste},
        {QKeySequence(Qt::CTRL | Qt::Key_X), kEditCut},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), kEditCut},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), kEditUndo},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), kEditUndo},
        {QKeySequence(Qt::Key_F6), kNextPane},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), kPrevPane},
    };
    return keys;
}
