// Menu items added beside the main frame's own once the view exists: "Fit to
// &Window" at the end of the View menu, and the picture sources by name, the
// one in use checked, in the Camera menu after "Driver info...".
#pragma once

#include <QList>
#include <QObject>

class CCamlarkView;
class CCommandTable;
class CMainFrame;
class QAction;

class CMenuAdditions : public QObject {
    Q_OBJECT
public:
    CMenuAdditions(CMainFrame& frame, CCommandTable& commands, CCamlarkView& view);

    // The source items as the list is now, webcams plugged in since included;
    // runs each time the Camera menu opens.
    void RebuildSourceItems();

private:
    CMainFrame& frame_;
    CCommandTable& commands_;
    CCamlarkView& view_;
    QAction* sourceSeparator_ = nullptr;
    QList<QAction*> sourceItems_;
};
