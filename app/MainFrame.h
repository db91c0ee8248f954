// The main frame: menu, accelerators, the status bar with the frame-time
// pane, and the title composed from the document's.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "app/LockIndicators.h"

class CCommandTable;
class CRecentFileList;
class QLabel;
class QMenu;
class QStatusBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CCommandTable& commands, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Called once per frame with the frame's whole milliseconds.
    void ReportFrameTime(unsigned ms);

    // "<document title> - Ninelight".
    void SetDocumentTitle(const QString& documentTitle);

    // The recent-file entries take the place of "Recent File" in the Camera menu.
    void SetRecentFileList(const CRecentFileList* list);

    // The idle-time update of the status-bar panes (runs whenever the event
    // queue runs empty).
    void OnIdle();

    QMenu* CameraMenu() const { return cameraMenu_; }
    QMenu* ViewMenu() const { return viewMenu_; }
    QLabel* FrameTimePane() const { return frameTimePane_; }
    QLabel* MessagePane() const { return messagePane_; }
    // Additions beside the Parts' panes, left of the frame time, hidden while
    // they have nothing to say: what the engine makes of the picture, and a
    // note on the source (the demo camera standing in for a webcam).
    QLabel* ActivityPane() const { return activityPane_; }
    QLabel* SourcePane() const { return sourcePane_; }

    QStatusBar* statusBar = nullptr;
    int32_t lastFrameTimeMs = 0;
    int32_t averageFrameTimeMs = 0;
    uint32_t totalFrameTimeMs = 0;
    uint32_t frameCount = 0;

private:
    void CreateMenus();
    void CreateAccelerators();
    void CreateStatusBar();
    void RegisterCommands();
    void RebuildRecentFileMenu();

    CCommandTable& commands_;
    const CRecentFileList* recentFiles_ = nullptr;
    QMenu* cameraMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QAction* recentPlaceholder_ = nullptr;
    QList<QAction*> recentActions_;
    QLabel* messagePane_ = nullptr;
    QLabel* frameTimePane_ = nullptr;
    QLabel* activityPane_ = nullptr;
    QLabel* sourcePane_ = nullptr;
    QLabel* lockPanes_[3] = {};
    qint64 lastLockRead_ = -1;
    QMetaObject::Connection idleConnection_;
};
