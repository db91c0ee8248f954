// The start-up progress dialog: progress bar, percentage and status line,
// modeless, no buttons, cannot be cancelled; its owner is disabled meanwhile.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>

class QLabel;
class QProgressBar;

// The dialog's window. Enter, Escape and the close box do nothing.
class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent);
    void accept() override {}
    void reject() override {}
};

class CProgressDlg {
public:
    explicit CProgressDlg(uint32_t captionId = 0);
    ~CProgressDlg();
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // Disables the owner (the top-level window of `parent`, or the main
    // window) and opens the dialog. True when the dialog window exists.
    bool Create(QWidget* parent);
    // Closes the window and enables the owner again.
    void DestroyWindow();
    bool HasWindow() const { return !window_.isNull(); }

    void SetProgressRange(int lower, int upper);
    // Lets the waiting events through, then moves the bar; returns the
    // previous position.
    int SetProgressPosition(int position);
    void SetStatusText(const QString& text);
    void SetWindowText(const QString& caption);

    // The percentage shown for `position` ("40%"; 150 of 0..100 is "50%").
    QString PercentText(int position) const;

    // What the window shows, for the view and its tests.
    QString WindowText() const;
    QString StatusText() const;
    QString ShownPercent() const;
    QWidget* Window() const { return window_; }

    QProgressBar* progressBar = nullptr;
    uint32_t captionStringId;
    int32_t rangeLower = 0;
    int32_t rangeUpper = 100;
    int32_t stepSize = 10;
    int32_t ownerDisabled = 0;

private:
    void RestoreOwner();
    void UpdatePercent(int position);

    QPointer<QWidget> owner_;
    QPointer<ProgressWindow> window_;
    QLabel* percent_ = nullptr;
    QLabel* status_ = nullptr;
};

// The one progress dialog of the process.
extern CProgressDlg g_progressDlg;
