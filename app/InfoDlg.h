// The "Capture device info" dialog (dialog 130): shows the driver report.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;

class Info : public QDialog {
    Q_OBJECT
public:
    explicit Info(QWidget* parent);

    // Shown in the edit control when the dialog opens.
    std::string reportText;

    int exec() override;
    QPlainTextEdit* ReportEdit() const { return edit_; }

private:
    QPlainTextEdit* edit_;
};
