// The "Capture device info" dialog.
#include "app/InfoDlg.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "app/DialogUnits.h"
#include "app/Resources.h"

// Shows a report in a read-only text box that scrolls rather than wraps. The constructor builds
// the controls, and exec copies the text in on each call, so reportText must be set before exec.
Info::Info(QWidget* parent) : QDialog(parent) {
    DialogUnits du;
    setFont(DialogFont());
    setWindowTitle(QStringLiteral("Capture device info"));
    setFixedSize(du.Size(242, 167));

    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QString::number(res::kReportEdit));
    edit_->setGeometry(du.Rect(5, 6, 230, 134));
    edit_->setReadOnly(true);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tabs advance to multiples of eight "x" widths: an x of 7 pixels gives a stop every 56.
    edit_->setTabStopDistance(edit_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(res::kIdOk));
    ok->setGeometry(du.Rect(95, 147, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

int Info::exec() {
    // The text keeps its CR LF line ends; the edit control wants plain LFs.
    QString text = QString::fromStdString(reportText);
    // Only this local copy is converted; reportText stays unchanged.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit_->setPlainText(text);
    return QDialog::exec();
}
