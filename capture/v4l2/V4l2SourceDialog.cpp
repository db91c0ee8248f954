// Builds the V4L2 source dialog from QUERYCTRL, QUERYMENU and ENUMINPUT.
#include "capture/v4l2/V4l2SourceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

namespace {

// Builds a settings panel from what the device reports and writes each change straight back to it.
// The constructor lists the inputs, then passes the controls from EnumerateControls to
// MakeControl, whose widgets send their new values through Set. Set and ShowError report in
// status_, which is created after the controls, so a widget gets its starting value before its
// signal is connected. Text reads the fixed-size name arrays and stops at the array's end if there
// is no terminator.
QString Text(const uint8_t* s, size_t size) {
    const char* c = reinterpret_cast<const char*>(s);
    return QString::fromUtf8(c, int(strnlen(c, size)));
}

}  // namespace

std::vector<v4l2_queryctrl> EnumerateControls(V4l2Device& device) {
    std::vector<v4l2_queryctrl> controls;
    v4l2_queryctrl q{};
    // The flag with no id asks for the first control; the driver answers with the next higher id
    // and writes it into q.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    bool walked = false;
    for (int guard = 0; guard < 1024 && device.QueryCtrl(q) == 0; ++guard) {
        // Set even for a disabled control, so a device whose controls are all disabled gives an
        // empty list and does not fall through to the old query.
        walked = true;
        if (!(q.flags & V4L2_CTRL_FLAG_DISABLED)) controls.push_back(q);
        // The answer carries a plain id, so the flag has to be set again; without it the same
        // control would be returned until the guard runs out.
        q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    if (walked) return controls;
    // Old drivers without NEXT_CTRL: ask for the user controls one by one.
    for (uint32_t id = V4L2_CID_BASE; id < V4L2_CID_LASTP1; ++id) {
        v4l2_queryctrl c{};
        c.id = id;
        // A failing id is skipped and does not end the loop, because a driver may support only
        // some ids of the range.
        if (device.QueryCtrl(c) == 0 && !(c.flags & V4L2_CTRL_FLAG_DISABLED)) controls.push_back(c);
    }
    return controls;
}

// The dialog keeps a reference to the device and uses it from its signal handlers, so the device
// must outlive the dialog.
V4l2SourceDialog::V4l2SourceDialog(V4l2Device& device, QWidget* parent, std::function<void()> beforeInputChange)
    : QDialog(parent), device_(device), beforeInputChange_(std::move(beforeInputChange)) {
    setWindowTitle(tr("Video Source"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    std::vector<QString> inputs;
    for (uint32_t i = 0; i < 64; ++i) {
        v4l2_input in{};
        in.index = i;
        if (device_.EnumInput(in) != 0) break;
        inputs.push_back(Text(in.name, sizeof in.name));
    }
    // Without inputs there is no box, and InputBox() returns null.
    if (!inputs.empty()) {
        inputBox_ = new QComboBox(this);
        for (const QString& name : inputs) inputBox_->addItem(name);
        int current = 0;
        // Inputs are enumerated from 0 without gaps, so a row in the box is also the device's
        // input index.
        if (device_.GetInput(current) == 0 && current >= 0 && current < int(inputs.size()))
            inputBox_->setCurrentIndex(current);
        // activated fires only on a user's choice, so setting the current row from code never
        // switches the input.
        connect(inputBox_, &QComboBox::activated, this, [this](int index) {
            if (beforeInputChange_) beforeInputChange_();
            int i = index;
            if (int e = device_.SetInput(i)) ShowError("input", e);
        });
        form->addRow(tr("Input:"), inputBox_);
    }

    for (const v4l2_queryctrl& q : EnumerateControls(device_)) {
        const QString name = Text(q.name, sizeof q.name);
        if (q.type == V4L2_CTRL_TYPE_CTRL_CLASS) {
            // The label reads its text as markup, so a name containing < or & has to be escaped.
            auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped()), this);
            form->addRow(heading);
            continue;
        }
        if (QWidget* w = MakeControl(q)) {
            w->setEnabled(!(q.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_GRABBED)));
            // A check box shows its own name, so its row label stays empty.
            form->addRow(q.type == V4L2_CTRL_TYPE_BOOLEAN ? QString() : name + ":", w);
        }
    }

    auto* inner = new QWidget;
    // The control widgets were created as children of the dialog; setting the layout moves them
    // into inner, and the scroll area then takes ownership of inner.
    inner->setLayout(form);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    layout->addWidget(scroll);
    status_ = new QLabel(this);
    layout->addWidget(status_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, but changes have already been applied and nothing is left to
    // cancel, so it ends the dialog as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QWidget* V4l2SourceDialog::MakeControl(const v4l2_queryctrl& q) {
    const QString name = Text(q.name, sizeof q.name);
    v4l2_control c{};
    c.id = q.id;
    // A control that cannot be read shows its default value.
    const int value = device_.GetCtrl(c) == 0 ? c.value : q.default_value;
    // Copied for the lambdas, since q refers to an entry of the constructor's temporary list,
    // which is gone when they run.
    const uint32_t id = q.id;
    switch (q.type) {
    case V4L2_CTRL_TYPE_INTEGER: {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* slider = new QSlider(Qt::Horizontal, box);
        slider->setObjectName(name);
        slider->setRange(q.minimum, q.maximum);
        // A reported step of 0 becomes 1, and a page is ten steps: a step of 8 gives 8 and 80.
        slider->setSingleStep(q.step > 0 ? q.step : 1);
        slider->setPageStep(q.step > 0 ? q.step * 10 : 10);
        slider->setValue(value);
        auto* shown = new QLabel(QString::number(value), box);
        shown->setMinimumWidth(40);
        row->addWidget(slider);
        row->addWidget(shown);
        connect(slider, &QSlider::valueChanged, this, [this, id, shown](int v) {
            shown->setText(QString::number(v));
            Set(id, v);
        });
        return box;
    }
    case V4L2_CTRL_TYPE_BOOLEAN: {
        auto* check = new QCheckBox(name, this);
        check->setObjectName(name);
        check->setChecked(value != 0);
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) { Set(id, on ? 1 : 0); });
        return check;
    }
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU: {
        auto* combo = new QComboBox(this);
        combo->setObjectName(name);
        for (int i = q.minimum; i <= q.maximum && i - q.minimum < 256; ++i) {
            v4l2_querymenu m{};
            m.id = q.id;
            m.index = uint32_t(i);
            if (device_.QueryMenu(m) != 0) continue;  // menus may have holes
            const QString item = q.type == V4L2_CTRL_TYPE_MENU ? Text(m.name, sizeof m.name) : QString::number(m.value);
            // The menu index travels as item data because holes shift the rows: with indices 0, 1
            // and 3 valid, row 2 carries 3, and 3 is what gets sent.
            combo->addItem(item, i);
            if (i == value) combo->setCurrentIndex(combo->count() - 1);
        }
        connect(combo, &QComboBox::activated, this, [this, id, combo](int index) {
            Set(id, combo->itemData(index).toInt());
        });
        return combo;
    }
    case V4L2_CTRL_TYPE_BUTTON: {
        auto* button = new QPushButton(name, this);
        button->setObjectName(name);
        // Writing a button control triggers its action; the value itself carries no meaning.
        connect(button, &QPushButton::clicked, this, [this, id] { Set(id, 1); });
        return button;
    }
    default:
        return nullptr;  // 64-bit, string and compound controls have no simple widget
    }
}

void V4l2SourceDialog::Set(uint32_t id, int value) {
    v4l2_control c{};
    c.id = id;
    c.value = value;
    // The result is an errno value, 0 for success; a successful write also clears an earlier
    // message.
    if (int e = device_.SetCtrl(c)) ShowError("control", e);
    else status_->clear();
}

void V4l2SourceDialog::ShowError(const std::string& what, int err) {
    status_->setText(err == ENODEV ? tr("The camera was disconnected.")
                                   : tr("The camera refused the %1: %2")
                                         .arg(QString::fromStdString(what), QString::fromUtf8(std::strerror(err))));
}
