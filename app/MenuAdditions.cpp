// Menu items beside the main frame's own.
#include "app/MenuAdditions.h"

#include <QAction>
#include <QMenu>

#include "app/CamlarkView.h"
#include "app/CameraSources.h"
#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/Resources.h"

// Puts the fit-to-window item into the View menu once, and keeps the Camera menu's source items
// current. The constructor places a separator marking where the source list starts; at each
// opening of the menu RebuildSourceItems takes out the items it inserted last time, rescans, and
// inserts one action per source behind that separator.
CMenuAdditions::CMenuAdditions(CMainFrame& frame, CCommandTable& commands, CCamlarkView& view)
    : QObject(&frame), frame_(frame), commands_(commands), view_(view) {
    if (QMenu* viewMenu = frame.ViewMenu()) {
        viewMenu->addSeparator();
        viewMenu->addAction(commands.Action(res::kFitToWindow, QStringLiteral("Fit to &Window")));
    }
    QMenu* camera = frame.CameraMenu();
    if (!camera || !view.sources) return;
    // After "Driver info...": the separator that follows it closes the list.
    QAction* before = nullptr;
    const QList<QAction*> actions = camera->actions();
    for (int i = 0; i + 1 < actions.size(); ++i)
        if (actions[i] == commands.FindAction(res::kDriverInfo)) before = actions[i + 1];
    sourceSeparator_ = new QAction(this);
    sourceSeparator_->setSeparator(true);
    camera->insertAction(before, sourceSeparator_);
    connect(camera, &QMenu::aboutToShow, this, &CMenuAdditions::RebuildSourceItems);
    RebuildSourceItems();
}

void CMenuAdditions::RebuildSourceItems() {
    QMenu* camera = frame_.CameraMenu();
    if (!camera || !view_.sources || !sourceSeparator_) return;
    // removeAction only detaches an action from the menu and does not delete it, so the pointers
    // stay usable until the list is cleared.
    for (QAction* item : sourceItems_) camera->removeAction(item);
    sourceItems_.clear();

    view_.sources->Rescan();
    const std::vector<CCameraSources::Source> list = view_.sources->List(view_.captureWnd.driverIndex);
    // The separator after the list's last item.
    QAction* before = nullptr;
    const QList<QAction*> actions = camera->actions();
    const qsizetype at = actions.indexOf(sourceSeparator_);
    // With nothing after the separator this stays null, and insertAction then appends. Inserting
    // each item before the same action keeps the order of the list.
    if (at >= 0 && at + 1 < actions.size()) before = actions[at + 1];
    for (const CCameraSources::Source& source : list) {
        QString text = source.name;
        // Two webcams of one make have one name: the node tells them apart.
        int same = 0;
        // The count includes the source itself: a unique name gives 1, and only 2 or more brings
        // the id into the text.
        for (const CCameraSources::Source& other : list) same += other.name == source.name ? 1 : 0;
        if (same > 1 && !source.id.isEmpty()) text += QStringLiteral(" (%1)").arg(source.id);
        // Done after the id is added, so both parts are covered; a single & would be taken as a
        // mnemonic mark.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const unsigned id = res::kSelectSource0 + static_cast<unsigned>(source.index);
        QAction* item = commands_.Action(id, text);
        // After a rescan the same index can stand for another camera, so the text is set at each
        // rebuild.
        item->setText(text);
        item->setVisible(true);
        camera->insertAction(before, item);
        commands_.UpdateAction(id);
        sourceItems_.append(item);
    }
    sourceSeparator_->setVisible(!sourceItems_.isEmpty());
}
