// Numbers of the application's commands, strings and dialogs.
#pragma once

namespace res {

// Menu, accelerator table, icon and document string share this number.
constexpr unsigned kMainFrame = 128;
constexpr unsigned kDocumentIcon = 129;

constexpr unsigned kAboutDialog = 100;
constexpr unsigned kProgressDialog = 102;
constexpr unsigned kDriverInfoDialog = 130;
constexpr unsigned kEnhancedControlDialog = 131;

// Strings.
constexpr unsigned kWaitPlease = 103;
constexpr unsigned kFrameTimePane = 104;
constexpr unsigned kAppTitle = 57344;
constexpr unsigned kIdleMessage = 57345;

// Camera and View menu commands, handled by the view.
constexpr unsigned kPause = 32771;
constexpr unsigned kFormatDialog = 32772;
constexpr unsigned kSourceDialog = 32773;
constexpr unsigned kDisplayDialog = 32775;
constexpr unsigned kDriverInfo = 32776;
constexpr unsigned kAutosize = 32777;
constexpr unsigned kEnhancedControl = 32779;
constexpr unsigned kZoomIn = 32780;
constexpr unsigned kZoomOut = 32781;
constexpr unsigned kDisableProcessing = 32782;
constexpr unsigned kShowBlackPixels = 32783;
constexpr unsigned kShowWhitePixels = 32784;
constexpr unsigned kShowRotation = 32785;
constexpr unsigned kShowRect = 32787;
constexpr unsigned kShowGridLines = 32788;
constexpr unsigned kShowOcr = 32789;
constexpr unsigned kShowLineSearch = 32791;
constexpr unsigned kShowRectSearch = 32793;
constexpr unsigned kShowRecentSolution = 32796;
constexpr unsigned kShowFinalSolution = 32797;
constexpr unsigned kSmallFont = 32798;
constexpr unsigned kEngineClassic = 32800;  // the recognition engine of every frame
constexpr unsigned kEngineRobust = 32801;

// Additions beside the menus above: View > Fit to Window, the Camera menu's
// sources (one number per driver index), and two status-bar panes.
constexpr unsigned kFitToWindow = 32805;
constexpr unsigned kSelectSource0 = 32810;  // ... kSelectSource0 + 9
constexpr unsigned kSelectSourceLast = 32819;
constexpr unsigned kActivityPane = 32830;
constexpr unsigned kSourcePane = 32831;

// Standard commands.
constexpr unsigned kFileNew = 57600;
constexpr unsigned kFileOpen = 57601;
constexpr unsigned kFileSave = 57603;
constexpr unsigned kFileMru1 = 57616;  // ... kFileMru1 + 15
constexpr unsigned kFileMruLast = 57631;
constexpr unsigned kEditCopy = 57634;
constexpr unsigned kEditCut = 57635;
constexpr unsigned kEditPaste = 57637;
constexpr unsigned kEditUndo = 57643;
constexpr unsigned kAppAbout = 57664;
constexpr unsigned kAppExit = 57665;
constexpr unsigned kNextPane = 57680;
constexpr unsigned kPrevPane = 57681;
constexpr unsigned kIndicatorCaps = 59137;
constexpr unsigned kIndicatorNum = 59138;
constexpr unsigned kIndicatorScrl = 59139;
constexpr unsigned kViewStatusBar = 59393;

// Dialog controls.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kReportEdit = 1000;
constexpr int kSizeCombo = 1001;
constexpr int kBitsCombo = 1002;
constexpr int kProgressBar = 1003;
constexpr int kPercentText = 1004;
constexpr int kStatusText = 1005;

}  // namespace res
