// Command routing by number: each command has a handler and an optional
// update handler that enables it and sets its check mark, over QActions.
#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QKeySequence;
class QMenu;
class QWidget;

// What an update handler may set on its command.
class CommandState {
public:
    void Enable(bool on = true) { enabled = on; }
    void SetCheck(int check = 1) { checked = check != 0; checkSet = true; }
    void SetText(const QString& value) { text = value; textSet = true; }

    bool enabled = true;
    bool checked = false;
    bool checkSet = false;
    QString text;
    bool textSet = false;
};

class CCommandTable : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CommandState&)>;

    explicit CCommandTable(QObject* parent = nullptr);

    // A later registration of the same number replaces the earlier one.
    void SetHandler(unsigned id, Handler handler);
    void SetUpdateHandler(unsigned id, UpdateHandler update);

    // The command's state now: its update handler's answer; a command with
    // no handler is disabled, one with a handler but no update handler is
    // enabled.
    CommandState Query(unsigned id) const;

    // A status-bar pane's state: blank (disabled) unless its update handler
    // enables it.
    CommandState QueryPane(unsigned id) const;

    // Carries the command out if its state allows it; false when it was
    // disabled or has no handler.
    bool Execute(unsigned id);

    // The menu item of a command: its text and status-bar prompt, triggered
    // through Execute. One action per number.
    QAction* Action(unsigned id, const QString& text);
    QAction* FindAction(unsigned id) const;

    // Brings an action's enabled state and check mark up to date.
    void UpdateAction(unsigned id);
    // Updates every item of the menu each time it is about to open.
    void WatchMenu(QMenu* menu);

    // An accelerator of `window`: the key runs the command's update handler
    // first and carries the command out only when it is enabled. Only the
    // first key of a sequence counts.
    void BindKey(const QKeySequence& key, unsigned id, QWidget* window);

protected:
    // Accelerators are matched here on the key presses of their window, not
    // by QShortcut: under X11 Qt's shortcut map never matches the keypad's
    // keys and misses the first key after the window is activated.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct KeyBinding {
        QKeyCombination key;
        unsigned id;
        QWidget* window;
    };
    std::vector<KeyBinding> keys_;

    struct Entry {
        Handler handler;
        UpdateHandler update;
        QAction* action = nullptr;
    };
    std::map<unsigned, Entry> entries_;
};
