// Builds the demo camera's source dialog.
#include "capture/demo/DemoSourceDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "capture/demo/DemoPuzzles.h"

// Shows the current demo settings in a form and hands back the edited ones. Combo rows are added
// in DemoPuzzles() order, so a row number serves directly as puzzleIndex, and an index out of
// range selects the first row. Chosen reads the widgets themselves, so the dialog must still exist
// when it is called, as it does after exec returns.
DemoSourceDialog::DemoSourceDialog(const DemoSettings& current, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Demo Camera Source"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    puzzleBox_ = new QComboBox(this);
    for (const DemoPuzzle& p : DemoPuzzles()) puzzleBox_->addItem(QString::fromStdString(p.name));
    puzzleBox_->setCurrentIndex(current.puzzleIndex >= 0 && current.puzzleIndex < puzzleBox_->count()
                                    ? current.puzzleIndex : 0);
    form->addRow(tr("Puzzle:"), puzzleBox_);
    auto* motion = new QHBoxLayout;
    // Radio buttons with the same parent exclude each other, which lets Chosen read drifting_
    // alone.
    still_ = new QRadioButton(tr("Held still"), this);
    drifting_ = new QRadioButton(tr("Drifting"), this);
    (current.drifting ? drifting_ : still_)->setChecked(true);
    motion->addWidget(still_);
    motion->addWidget(drifting_);
    form->addRow(tr("Motion:"), motion);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

DemoSettings DemoSourceDialog::Chosen() const {
    DemoSettings s;
    s.puzzleIndex = puzzleBox_->currentIndex();
    s.drifting = drifting_->isChecked();
    return s;
}
