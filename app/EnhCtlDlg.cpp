// The "Enhanced control" dialog.
#include "app/EnhCtlDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/DialogUnits.h"
#include "app/Resources.h"

// Lets the user pick one entry from each of two lists that the caller supplies. The constructor
// only lays out the controls; exec loads the texts and starting indexes into the combo boxes, so
// the caller must set them before calling it. Accepting writes the chosen indexes back before the
// dialog closes, while rejecting leaves them as they were.
EnhCtl::EnhCtl(QWidget* parent) : QDialog(parent) {
    DialogUnits du;
    setFont(DialogFont());
    setWindowTitle(QStringLiteral("Enhanced control"));
    setFixedSize(du.Size(164, 93));

    // The template's combo heights include the dropped-down list; closed, a
    // combo box is as tall as the style makes it.
    sizeCombo = new QComboBox(this);
    sizeCombo->setObjectName(QString::number(res::kSizeCombo));
    QRect sizeRect = du.Rect(7, 17, 79, 65);
    sizeCombo->setGeometry(sizeRect.x(), sizeRect.y(), sizeRect.width(), sizeCombo->sizeHint().height());
    bitsCombo = new QComboBox(this);
    bitsCombo->setObjectName(QString::number(res::kBitsCombo));
    QRect bitsRect = du.Rect(7, 50, 79, 58);
    bitsCombo->setGeometry(bitsRect.x(), bitsRect.y(), bitsRect.width(), bitsCombo->sizeHint().height());

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(res::kIdOk));
    ok->setGeometry(du.Rect(107, 21, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &EnhCtl::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QString::number(res::kIdCancel));
    cancel->setGeometry(du.Rect(107, 44, 50, 14));
    connect(cancel, &QPushButton::clicked, this, &EnhCtl::reject);

    auto* formats = new QLabel(QStringLiteral("&Formats:"), this);
    formats->setGeometry(du.Rect(7, 7, 26, 8));
    formats->setBuddy(sizeCombo);
    // Lets the label outgrow its template rectangle when the font needs more room for the text.
    formats->adjustSize();
    auto* resolution = new QLabel(QStringLiteral("Resolution:"), this);
    resolution->setGeometry(du.Rect(7, 39, 36, 8));
    resolution->adjustSize();
    setTabOrder(sizeCombo, bitsCombo);
    setTabOrder(bitsCombo, ok);
    setTabOrder(ok, cancel);
}

void EnhCtl::OnInitDialog() {
    // Emptied first, so that showing the same dialog again does not list its entries twice.
    sizeCombo->clear();
    bitsCombo->clear();
    sizeCombo->addItems(sizeTexts);
    bitsCombo->addItems(bitsTexts);
    // Filling an empty combo box selects its first item, so the index is set even when it is -1.
    // An index past the end, such as 3 with three items, also becomes -1, no selection.
    sizeCombo->setCurrentIndex(sizeIndex < sizeCombo->count() ? sizeIndex : -1);
    bitsCombo->setCurrentIndex(bitsIndex < bitsCombo->count() ? bitsIndex : -1);
    sizeCombo->setFocus();
}

int EnhCtl::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void EnhCtl::accept() {
    // Either index may come back as -1 when nothing was selected.
    sizeIndex = sizeCombo->currentIndex();
    bitsIndex = bitsCombo->currentIndex();
    QDialog::accept();
}
