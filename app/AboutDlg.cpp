// The About box.
#include "app/AboutDlg.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "app/AppResources.h"
#include "app/DialogUnits.h"
#include "app/Resources.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    InitAppResources();
    DialogUnits du;
    setFont(DialogFont());
    setWindowTitle(QStringLiteral("About Ninelight"));
    setFixedSize(du.Size(217, 68));

    auto* icon = new QLabel(this);
    QRect iconRect = du.Rect(11, 17, 20, 20);
    icon->setGeometry(iconRect);
    icon->setPixmap(QIcon(QStringLiteral(":/ninelight/ninelight.png")).pixmap(iconRect.size().boundedTo(QSize(64, 64))));

    auto* version = new QLabel(QStringLiteral("Ninelight Version 1.0"), this);
    version->setGeometry(du.Rect(40, 10, 119, 8));
    // The digit network learnt from these photos (CC BY 4.0): their authors
    // are credited wherever the program goes. Below the OK button the lines
    // may run on to the box's margin.
    auto* line2 = new QLabel(QStringLiteral("Digits learnt from newspaper photos by"), this);
    line2->setGeometry(du.Rect(40, 25, 170, 8));
    auto* line3 = new QLabel(QStringLiteral("B. Wicht and J. Hennebert, "
                                            "<a href=\"https://creativecommons.org/licenses/by/4.0/\">CC BY 4.0</a>"),
                             this);
    line3->setObjectName(QStringLiteral("credit"));
    line3->setTextFormat(Qt::RichText);
    line3->setOpenExternalLinks(true);
    line3->setGeometry(du.Rect(40, 39, 170, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(res::kIdOk));
    ok->setGeometry(du.Rect(178, 7, 32, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
