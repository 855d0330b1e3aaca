#include "ui/dialogs/auto_option_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/current_device.h"
#include "core/device_entry.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "ui/lang_captions.h"

namespace fennick {
namespace {

// The steps in the order the Auto operation runs them, with the operation
// flag that offers each. The vector test is offered to fuse-map devices only.
struct AutoStep {
    const char* name;
    const char* caption;
    std::uint16_t bit;
    std::uint32_t opFlag;  // 0: offered by the device kind
};
constexpr AutoStep kSteps[] = {
    {"CheckBoxErase", "&Erase", kAutoErase, kOpErase},
    {"CheckBoxBlankCheck", "&Blank Check", kAutoBlank, kOpBlank},
    {"CheckBoxProgram", "&Program", kAutoProgram, kOpProgram},
    {"CheckBoxVerify", "&Verify", kAutoVerify, kOpVerify},
    {"CheckBoxSecurity", nullptr, kAutoSecurity, kOpSecurity},
    {"CheckBoxVectorTest", "Vector &Test", kAutoVectorTest, 0},
};
constexpr int kSecurityBox = 4;
constexpr int kVectorBox = 5;

bool Offered(const AutoStep& step) { return step.opFlag ? (CurDev.OpFlags & step.opFlag) != 0 : DevType == 1; }

}  // namespace

TFormAutoPgmOpt::TFormAutoPgmOpt(QWidget* parent) : QDialog(parent) {
    setObjectName("FormAutoPgmOpt");
    SetLangText(this, "Auto Option");
    auto* v = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* g = new QVBoxLayout(group);
    for (int i = 0; i < 6; ++i) {
        boxes_[i] = new QCheckBox(group);
        boxes_[i]->setObjectName(kSteps[i].name);
        if (kSteps[i].caption) SetLangText(boxes_[i], kSteps[i].caption);
        g->addWidget(boxes_[i]);
    }
    v->addWidget(group);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("BitBtnOk");
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("BitBtnCancel");
    connect(ok, &QPushButton::clicked, this, [this] {
        Store();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    v->addWidget(buttons);
}

void TFormAutoPgmOpt::showEvent(QShowEvent* event) {
    // Loaded once for each showing.
    Load();
    QDialog::showEvent(event);
}

void TFormAutoPgmOpt::Load() {
    SetLangText(boxes_[kSecurityBox], DevType == 0 ? "Pr&otect" : "&Security");
    const std::uint16_t mask = AutoMask.Get();
    for (int i = 0; i < 6; ++i) {
        boxes_[i]->setEnabled(Offered(kSteps[i]));
        boxes_[i]->setChecked(mask & kSteps[i].bit);  // a box may be checked and disabled
    }
}

void TFormAutoPgmOpt::Store() {
    std::uint16_t mask = kAutoWordSet;
    for (int i = 0; i < 6; ++i) {
        if (!boxes_[i]->isChecked()) continue;
        if (i == kVectorBox && DevType != 1) continue;
        mask |= kSteps[i].bit;
    }
    AutoMask.Set(mask);
}

void ShowFormAutoPgmOpt() {
    TFormAutoPgmOpt dialog(QApplication::activeWindow());  // centred on its owner
    dialog.exec();
}

}  // namespace fennick
