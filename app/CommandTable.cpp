// Command routing by number over QActions.
#include "app/CommandTable.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

#include "app/StringTable.h"

CCommandTable::CCommandTable(QObject* parent) : QObject(parent) {}

void CCommandTable::SetHandler(unsigned id, Handler handler) { entries_[id].handler = std::move(handler); }

void CCommandTable::SetUpdateHandler(unsigned id, UpdateHandler update) { entries_[id].update = std::move(update); }

CommandState CCommandTable::Query(unsigned id) const {
    CommandState state;
    auto it = entries_.find(id);
    if (it == entries_.end() || !it->second.handler) {
        state.enabled = false;
        if (it == entries_.end() || !it->second.update) return state;
    }
    if (it->second.update) it->second.update(state);
    if (!it->second.handler) state.enabled = false;
    return state;
}

CommandState CCommandTable::QueryPane(unsigned id) const {
    CommandState state;
    state.enabled = false;
    auto it = entries_.find(id);
    if (it != entries_.end() && it->second.update) it->second.update(state);
    return state;
}

bool CCommandTable::Execute(unsigned id) {
    if (!Query(id).enabled) {
        UpdateAction(id);
        return false;
    }
    // Copied: the handler may replace its own registration.
    Handler handler = entries_[id].handler;
    handler();
    UpdateAction(id);
    return true;
}

QAction* CCommandTable::Action(unsigned id, const QString& text) {
    Entry& entry = entries_[id];
    if (entry.action) return entry.action;
    auto* action = new QAction(text, this);
    // An empty status tip would let the idle text through; a command without
    // a prompt leaves the message pane empty instead.
    QString prompt = StatusPrompt(id);
    action->setStatusTip(prompt.isEmpty() ? QStringLiteral(" ") : prompt);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    entry.action = action;
    UpdateAction(id);
    return action;
}

QAction* CCommandTable::FindAction(unsigned id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.action;
}

void CCommandTable::UpdateAction(unsigned id) {
    QAction* action = FindAction(id);
    if (!action) return;
    CommandState state = Query(id);
    action->setEnabled(state.enabled);
    // Qt flips a checkable item itself when it is picked; the update handler
    // alone decides, so the mark is set again here after every command.
    if (state.checkSet && !action->isCheckable()) action->setCheckable(true);
    if (action->isCheckable()) action->setChecked(state.checked);
    if (state.textSet) action->setText(state.text);
}

void CCommandTable::WatchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions()) {
            bool ok = false;
            unsigned id = action->data().toUInt(&ok);
            if (ok && id != 0) UpdateAction(id);
        }
    });
}

void CCommandTable::BindKey(const QKeySequence& key, unsigned id, QWidget* window) {
    if (key.isEmpty() || !window) return;
    if (keys_.empty()) qApp->installEventFilter(this);
    keys_.push_back({key[0], id, window});
    connect(window, &QObject::destroyed, this, [this, window] {
        std::erase_if(keys_, [window](const KeyBinding& b) { return b.window == window; });
    });
}

bool CCommandTable::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches the window through its QWindow first, then each
    // widget; only a widget's counts.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* press = static_cast<QKeyEvent*>(event);
    QWidget* window = static_cast<QWidget*>(watched)->window();
    const QKeyCombination pressed(press->modifiers(), Qt::Key(press->key()));
    for (const KeyBinding& binding : keys_) {
        // As a window's shortcut: only while that window is the active one
        // and takes input (the start-up's progress dialog disables it).
        if (binding.window != window || !window->isActiveWindow() || !window->isEnabled() || binding.key != pressed)
            continue;
        Execute(binding.id);
        return true;
    }
    return false;
}
