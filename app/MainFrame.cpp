// The main frame.
#include "app/MainFrame.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

#include "app/AppResources.h"
#include "app/CommandTable.h"
#include "app/MenuResource.h"
#include "app/RecentFileList.h"
#include "app/Resources.h"
#include "app/StringTable.h"

// Builds the window's menus, keys and status bar around one command table, so a menu pick and an
// accelerator run the same handler under the same enabling rule. The frame's own commands are
// registered first, because creating a menu action already queries its state. From then on the
// status bar is pulled, not pushed: whenever the event loop is about to wait, OnIdle asks the
// update handlers for the pane texts. ReportFrameTime therefore only stores numbers, which show up
// at the next idle pass.
CMainFrame::CMainFrame(CCommandTable& commands, QWidget* parent) : QMainWindow(parent), commands_(commands) {
    InitAppResources();
    setWindowIcon(QIcon(QStringLiteral(":/ninelight/ninelight.png")));
    RegisterCommands();
    CreateMenus();
    CreateAccelerators();
    CreateStatusBar();
    SetDocumentTitle(QStringLiteral("Untitled"));
    idleConnection_ = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                              &CMainFrame::OnIdle);
}

// The dispatcher can outlive the frame, and QObject would drop the connection only after this
// class's own members are gone.
CMainFrame::~CMainFrame() { disconnect(idleConnection_); }

void CMainFrame::RegisterCommands() {
    commands_.SetHandler(res::kViewStatusBar, [this] { statusBar->setVisible(!statusBar->isVisible()); });
    commands_.SetUpdateHandler(res::kViewStatusBar, [this](CommandState& state) {
        // The null test covers a query made while the menus are being created, before the status
        // bar is. isHidden is true only for a bar that was hidden explicitly, so the mark stays on
        // while the frame itself is not shown.
        state.SetCheck(statusBar && !statusBar->isHidden());
    });
    commands_.SetHandler(res::kAppExit, [this] { close(); });
    commands_.SetUpdateHandler(res::kFrameTimePane, [this](CommandState& state) {
        state.Enable();
        state.SetText(QStringLiteral("Frame processing time: %1 ms (avg: %2 ms)")
                          .arg(lastFrameTimeMs)
                          .arg(averageFrameTimeMs));
    });
}

void CMainFrame::CreateMenus() {
    for (const MenuPopupResource& popup : MainMenuResource()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(popup.text));
        for (const MenuItemResource& item : popup.items) {
            // Number 0 stands for a separator.
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            // The placeholder is a plain action without a command number, so WatchMenu's refresh
            // passes over it and it stays grey.
            if (item.id == res::kFileMru1) {
                // Grey until the list has entries, which then take its place
                // under the same numbers.
                recentPlaceholder_ = menu->addAction(QString::fromUtf8(item.text));
                recentPlaceholder_->setStatusTip(StatusPrompt(item.id));
                recentPlaceholder_->setEnabled(false);
                continue;
            }
            menu->addAction(commands_.Action(item.id, QString::fromUtf8(item.text)));
        }
        commands_.WatchMenu(menu);
        // The menus are told apart by position alone: the first popup of the resource becomes the
        // camera menu and the second the view menu. Reordering the resource would move the recent
        // files to another menu.
        if (!cameraMenu_)
            cameraMenu_ = menu;
        else if (!viewMenu_)
            viewMenu_ = menu;
    }
    // The recent-file entries follow the list each time the menu opens.
    connect(cameraMenu_, &QMenu::aboutToShow, this, &CMainFrame::RebuildRecentFileMenu);
}

void CMainFrame::CreateAccelerators() {
    // Bound to this window, so the keys work only while the frame is active and enabled.
    for (const AcceleratorResource& accelerator : MainAccelerators())
        commands_.BindKey(accelerator.key, accelerator.id, this);
}

void CMainFrame::CreateStatusBar() {
    statusBar = QMainWindow::statusBar();
    statusBar->setObjectName(QString::number(res::kViewStatusBar));
    messagePane_ = new QLabel(LoadResourceString(res::kIdleMessage));
    statusBar->addWidget(messagePane_, 1);

    // Both panes start hidden; OnIdle shows each one while it has text.
    for (auto [pane, id] : {std::pair{&sourcePane_, res::kSourcePane}, std::pair{&activityPane_, res::kActivityPane}}) {
        *pane = new QLabel;
        (*pane)->setObjectName(QString::number(id));
        (*pane)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        (*pane)->hide();
        statusBar->addPermanentWidget(*pane);
    }

    // Pane 1 is as wide as its sizing string and shows it until the first update.
    QString sizing = LoadResourceString(res::kFrameTimePane);
    frameTimePane_ = new QLabel(sizing);
    frameTimePane_->setObjectName(QString::number(res::kFrameTimePane));
    // A minimum, not a fixed width: shorter texts don't shift the neighbouring panes, and a longer
    // one can still widen this pane.
    frameTimePane_->setMinimumWidth(frameTimePane_->fontMetrics().horizontalAdvance(sizing) + 8);
    frameTimePane_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    statusBar->addPermanentWidget(frameTimePane_);

    const unsigned indicators[3] = {res::kIndicatorCaps, res::kIndicatorNum, res::kIndicatorScrl};
    for (int i = 0; i < 3; ++i) {
        QString text = LoadResourceString(indicators[i]);
        lockPanes_[i] = new QLabel;
        lockPanes_[i]->setObjectName(QString::number(indicators[i]));
        // Measured from the indicator's text because the pane is blank while its lock is off and
        // would otherwise shrink.
        lockPanes_[i]->setFixedWidth(lockPanes_[i]->fontMetrics().horizontalAdvance(text) + 10);
        lockPanes_[i]->setAlignment(Qt::AlignCenter);
        lockPanes_[i]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        statusBar->addPermanentWidget(lockPanes_[i]);
    }
}

void CMainFrame::ReportFrameTime(unsigned ms) {
    // A time of 0 ms is left out altogether: it changes neither the average nor the last time
    // shown.
    if (ms == 0) return;
    totalFrameTimeMs += ms;
    frameCount += 1;
    lastFrameTimeMs = static_cast<int32_t>(ms);
    // Whole milliseconds, rounded down: frames of 30 and 41 ms average 71 / 2 = 35. The count is
    // at least 1 here, as it was just raised.
    averageFrameTimeMs = static_cast<int32_t>(totalFrameTimeMs / frameCount);
    // Past this limit the sum and the count restart together, so the next average covers only
    // later frames. The average just computed stays on show until then.
    if (totalFrameTimeMs > 4294867295u) {
        totalFrameTimeMs = 0;
        frameCount = 0;
    }
}

void CMainFrame::SetDocumentTitle(const QString& documentTitle) {
    setWindowTitle(documentTitle + QStringLiteral(" - ") + LoadResourceString(res::kAppTitle));
}

void CMainFrame::SetRecentFileList(const CRecentFileList* list) {
    recentFiles_ = list;
    RebuildRecentFileMenu();
}

void CMainFrame::RebuildRecentFileMenu() {
    if (!cameraMenu_ || !recentPlaceholder_) return;
    // Removing an action from the menu doesn't delete it: the command table owns it and hands out
    // the same one for that number next time.
    for (QAction* action : recentActions_) cameraMenu_->removeAction(action);
    recentActions_.clear();
    int count = recentFiles_ ? recentFiles_->Count() : 0;
    recentPlaceholder_->setVisible(count == 0);
    for (int i = 0; i < count; ++i) {
        // Entry i runs under kFileMru1 + i, so the numbers after kFileMru1 must stay reserved for
        // the list.
        QAction* action = commands_.Action(res::kFileMru1 + i, QString());
        // Set separately because Action uses its text argument only when it first creates the
        // action.
        action->setText(recentFiles_->MenuText(i));
        // Inserting each entry before the placeholder keeps the list's order, and the placeholder,
        // even when hidden, marks the place in the menu.
        cameraMenu_->insertAction(recentPlaceholder_, action);
        action->setVisible(true);
        recentActions_.append(action);
    }
}

void CMainFrame::OnIdle() {
    // QueryPane rather than Query: a pane has an update handler but no command handler, and Query
    // would report it as disabled.
    CommandState pane = commands_.QueryPane(res::kFrameTimePane);
    QString text = pane.enabled ? pane.text : QString();
    // This runs very often, so a label is touched only when its text differs, which spares
    // needless layout and repainting.
    if (frameTimePane_->text() != text) frameTimePane_->setText(text);
    for (auto [pane, id] : {std::pair{sourcePane_, res::kSourcePane}, std::pair{activityPane_, res::kActivityPane}}) {
        const CommandState state = commands_.QueryPane(id);
        const QString shown = state.enabled ? state.text : QString();
        if (pane->text() != shown) {
            pane->setText(shown);
            pane->setToolTip(shown);  // the whole of a text the window is too narrow for
        }
        pane->setVisible(!shown.isEmpty());
    }

    // The LEDs are read at most twice a second.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A negative time means the LEDs have not been read yet, so the first pass reads them at once.
    if (lastLockRead_ < 0 || now - lastLockRead_ >= 500) {
        lastLockRead_ = now;
        LockState locks = ReadLockState();
        const bool on[3] = {locks.caps, locks.num, locks.scroll};
        const unsigned ids[3] = {res::kIndicatorCaps, res::kIndicatorNum, res::kIndicatorScrl};
        for (int i = 0; i < 3; ++i) {
            QString lockText = on[i] ? LoadResourceString(ids[i]) : QString();
            if (lockPanes_[i]->text() != lockText) lockPanes_[i]->setText(lockText);
        }
    }
}
