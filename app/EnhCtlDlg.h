// The "Enhanced control" dialog (dialog 131): a frame size and a bit depth
// among those the driver accepts.
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>

class QComboBox;

class EnhCtl : public QDialog {
    Q_OBJECT
public:
    explicit EnhCtl(QWidget* parent = nullptr);

    int exec() override;

    QComboBox* bitsCombo;
    QComboBox* sizeCombo;
    int sizeIndex = -1;
    int bitsIndex = -1;
    QStringList sizeTexts;
    QStringList bitsTexts;
    int32_t bitsValues[6] = {};

public slots:
    // OK reads the selections back; Cancel and Escape leave them.
    void accept() override;

private:
    void OnInitDialog();
};
