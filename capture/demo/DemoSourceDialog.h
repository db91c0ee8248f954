// The demo camera's source dialog: which puzzle the page shows and whether
// the hand holding it drifts or keeps still.
#pragma once

#include <QDialog>

#include "capture/demo/DemoMotion.h"

class QComboBox;
class QRadioButton;

class DemoSourceDialog : public QDialog {
    Q_OBJECT
public:
    DemoSourceDialog(const DemoSettings& current, QWidget* parent = nullptr);

    DemoSettings Chosen() const;
    QComboBox* PuzzleBox() const { return puzzleBox_; }
    QRadioButton* StillButton() const { return still_; }
    QRadioButton* DriftingButton() const { return drifting_; }

private:
    QComboBox* puzzleBox_ = nullptr;
    QRadioButton* still_ = nullptr;
    QRadioButton* drifting_ = nullptr;
};
