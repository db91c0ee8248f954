// The start-up progress dialog.
#include "app/ProgressDlg.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "app/DialogUnits.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "app/StringTable.h"

// Shows a modeless progress window that blocks its owner by disabling it. Create disables the
// owner and builds the widgets; DestroyWindow undoes both, so the two calls belong in pairs. Range
// and caption id live in the CProgressDlg object, not in the window, so a range set before Create
// is picked up by it and also holds for a later window.
CProgressDlg g_progressDlg;

ProgressWindow::ProgressWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setModal(false);
}

CProgressDlg::CProgressDlg(uint32_t captionId) : captionStringId(captionId != 0 ? captionId : res::kWaitPlease) {}

CProgressDlg::~CProgressDlg() {
    // The process-wide instance outlives the application object.
    if (QCoreApplication::instance() && HasWindow()) DestroyWindow();
}

bool CProgressDlg::Create(QWidget* parent) {
    if (HasWindow()) return false;
    QWidget* owner = parent ? parent->window() : MainWindow();
    owner_ = owner;
    // Only an owner that was enabled is disabled and flagged, so RestoreOwner cannot enable a
    // window that was already disabled by something else.
    if (owner && owner->isEnabled()) {
        owner->setEnabled(false);
        ownerDisabled = 1;
    }
    DialogUnits du;
    auto* window = new ProgressWindow(parent);
    // DestroyWindow deletes the window itself; deletion on close would leave progressBar, percent_
    // and status_ dangling, as they are plain pointers.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setFont(DialogFont());
    window->setFixedSize(du.Size(186, 66));
    progressBar = new QProgressBar(window);
    progressBar->setObjectName(QString::number(res::kProgressBar));
    progressBar->setGeometry(du.Rect(15, 34, 154, 13));
    progressBar->setTextVisible(false);
    percent_ = new QLabel(QStringLiteral(" 0 %"), window);
    percent_->setObjectName(QString::number(res::kPercentText));
    percent_->setGeometry(du.Rect(85, 23, 18, 8));
    // The template's box is cut for its font; a wider text must not clip.
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 2);
    status_ = new QLabel(window);
    status_->setObjectName(QString::number(res::kStatusText));
    status_->setGeometry(du.Rect(13, 7, 158, 11));
    window_ = window;

    // Initialisation: range, step, position and the caption.
    progressBar->setRange(static_cast<int16_t>(rangeLower), static_cast<int16_t>(rangeUpper));
    progressBar->setValue(rangeLower);
    window->setWindowTitle(LoadResourceString(captionStringId));

    // Placed at the owner's client origin rather than centred.
    if (parent) window->move(parent->mapToGlobal(QPoint(0, 0)));
    window->setEnabled(true);
    window->show();
    return true;
}

void CProgressDlg::RestoreOwner() {
    if (ownerDisabled && owner_) owner_->setEnabled(true);
    ownerDisabled = 0;
}

void CProgressDlg::DestroyWindow() {
    // The owner is enabled before the window goes, so that it can take the activation back.
    RestoreOwner();
    if (window_) {
        ProgressWindow* window = window_;
        // The labels and the bar are children of the window and die with it, so their pointers are
        // cleared first.
        window_ = nullptr;
        progressBar = nullptr;
        percent_ = nullptr;
        status_ = nullptr;
        window->hide();
        delete window;
    }
}

void CProgressDlg::SetProgressRange(int lower, int upper) {
    rangeLower = lower;
    rangeUpper = upper;
    // The bar gets its ends as 16-bit values, so they must lie within -32768 to 32767.
    if (progressBar) progressBar->setRange(static_cast<int16_t>(lower), static_cast<int16_t>(upper));
}

int CProgressDlg::SetProgressPosition(int position) {
    // The long driver test calls in here: let painting and timers run.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Tested after the events have run, since a handler among them may have called DestroyWindow.
    if (!progressBar) return 0;
    int previous = progressBar->value();
    // The bar clamps to its range; the percentage follows the position itself.
    progressBar->setValue(std::clamp(position, progressBar->minimum(), progressBar->maximum()));
    UpdatePercent(position);
    return previous;
}

// Position 50 in a range of 0 to 200 gives 50 * 100 / 200 = 25; fractions are cut off. The product
// is formed in 64 bits so that large positions do not overflow.
QString CProgressDlg::PercentText(int position) const {
    int span = rangeUpper - rangeLower;
    int percent = 0;
    // An empty range would divide by zero, so it counts as done from its end onwards.
    if (span == 0) {
        percent = position >= rangeUpper ? 100 : 0;
    } else {
        percent = static_cast<int>(static_cast<int64_t>(position - rangeLower) * 100 / span);
    }
    // Exactly 100 is kept, while other values wrap: 200 of 0 to 100 shows "0%".
    if (percent != 100) percent %= 100;
    return QStringLiteral("%1%").arg(percent);
}

void CProgressDlg::UpdatePercent(int position) {
    if (!percent_) return;
    QString text = PercentText(position);
    if (percent_->text() != text) percent_->setText(text);
}

void CProgressDlg::SetStatusText(const QString& text) {
    if (status_) status_->setText(text);
}

void CProgressDlg::SetWindowText(const QString& caption) {
    if (window_) window_->setWindowTitle(caption);
}

QString CProgressDlg::WindowText() const { return window_ ? window_->windowTitle() : QString(); }
QString CProgressDlg::StatusText() const { return status_ ? status_->text() : QString(); }
QString CProgressDlg::ShownPercent() const { return percent_ ? percent_->text() : QString(); }
