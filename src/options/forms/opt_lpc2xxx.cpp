#include "options/forms/opt_lpc2xxx.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "algo/mcu/lpc2xxx_boot.h"
#include "core/log.h"
#include "options/forms/option_form.h"
#include "ui/lang_captions.h"

namespace fennick {

TFormOptLpc2xxx::TFormOptLpc2xxx(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormOptLpc2xxx");
    SetLangText(this, "Option");
    Auto_Run = new QCheckBox(this);
    Auto_Run->setObjectName("Auto_Run");
    SetLangText(Auto_Run, "Auto-Run After Reset");
    Auto_Run->setChecked(false);  // unticked at every opening

    lpcBtnOk = new QPushButton(this);
    lpcBtnCancel = new QPushButton(this);
    lpcBtnOk->setObjectName("lpcBtnOk");
    lpcBtnCancel->setObjectName("lpcBtnCancel");
    SetLangText(lpcBtnOk, "OK");
    SetLangText(lpcBtnCancel, "Cancel");
    lpcBtnOk->setDefault(true);
    connect(lpcBtnOk, &QPushButton::clicked, this, [this] {
        lpcBtnOKClick();
        accept();
    });
    connect(lpcBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(lpcBtnOk);
    buttons->addWidget(lpcBtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Auto_Run);
    main->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormOptLpc2xxx::lpcBtnOKClick() {
    DbgPrintf("OptLpc2xxx OK click");
    if (!Auto_Run->isChecked()) {
        DbgPrintf("OptLpc2xxx Unchecked");
        return;
    }
    DbgPrintf("OptLpc2xxx Checked");
    SetAutoRunSumLpc2xxx();
}

void RegisterLpc2xxxOptions() {
    RegisterOptionDialog("ShowOptLpc2xxx", [] { return std::make_unique<TFormOptLpc2xxx>(); });
}

}  // namespace fennick
