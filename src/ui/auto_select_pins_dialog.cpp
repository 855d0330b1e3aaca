#include "ui/auto_select_pins_dialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "hw/service/hw_test_dn.h"
#include "ui/selection_hooks.h"

namespace fennick {
namespace {

constexpr int kCancelled = -5;

constexpr const char* kWarning[] = {
    "Warning :",
    "Auto Device Select is an optional feature.",
    " This option is useful for only 32-pin or less than",
    "32-pin EPROM and Flash Memory.",
    " Other type(GAL,EPLD,EEPROM,Microcontroller) of",
    "devices can not be recognized by this option",
    "and the devices can become defective when you",
    "use this feature in Dunmere.",
    " If you know the manufacturer and part number,",
    "select your part number manually.",
};

}  // namespace

int ShowAutoSelectDn(int* mfg, int* dev, int* pins, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName("TFormAutoSelectDn");
    dialog.setWindowTitle("Auto Select");
    ApplyLanguageFont(&dialog);

    auto* pinBox = new QGroupBox("Pin", &dialog);
    pinBox->setObjectName("pinGroup");
    auto* group = new QButtonGroup(&dialog);
    auto* pinLayout = new QVBoxLayout(pinBox);
    for (int count : {32, 28, 24}) {
        auto* b = new QRadioButton(QString("%1pin").arg(count), pinBox);
        b->setObjectName(QString("pin%1").arg(count));
        group->addButton(b, count);
        pinLayout->addWidget(b);
    }
    pinLayout->addStretch(1);

    auto* warning = new QPlainTextEdit(&dialog);
    warning->setObjectName("warningText");
    warning->setReadOnly(true);
    QStringList lines;
    for (const char* l : kWarning) lines << l;
    warning->setPlainText(lines.join('\n'));
    warning->setMinimumSize(360, 190);

    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", &dialog);
    cancel->setObjectName("cancelButton");

    auto* top = new QHBoxLayout;
    top->addWidget(pinBox);
    top->addWidget(warning, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // The pin count the group holds when it is left: 0 until one is chosen.
    int pinCount = 0;
    QObject::connect(group, &QButtonGroup::idToggled, &dialog, [&pinCount](int id, bool on) {
        if (on) pinCount = id;
    });
    int readResult = -1;
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        int m = 0, d = 0;
        readResult = ReadIdDn(pinCount, &m, &d);
        if (mfg) *mfg = m;
        if (dev) *dev = d;
        if (pins) *pins = pinCount;
        dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    if (dialog.exec() != QDialog::Accepted) return kCancelled;
    return readResult == 1 ? 1 : -1;
}

}  // namespace fennick
