#include "options/forms/opt_gms87c1202.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "algo/mcu/gms87c1202.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/op_state.h"
#include "hw/result_sound.h"
#include "options/forms/option_form.h"
#include "ui/lang_captions.h"
#include "ui/lang_fonts.h"

namespace fennick {
TOptGms87C1202::TOptGms87C1202(QWidget* parent) : QDialog(parent) {
    setObjectName("TOptGms87C1202_");
    SetLangText(this, "Option");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboBoxOscillator = new QComboBox(this);
    ComboBoxOscillator->setObjectName("ComboBoxOscillator");
    for (const char* t : kGmsOscillatorTexts) ComboBoxOscillator->addItem(t);
    ComboBoxCodeProtect = new QComboBox(this);
    ComboBoxCodeProtect->setObjectName("ComboBoxCodeProtect");
    for (const char* t : kGmsCodeProtectTexts) ComboBoxCodeProtect->addItem(t);
    EditCustmerId = new QLineEdit(this);
    EditCustmerId->setObjectName("EditCustmerId");
    EditCustmerId->setMaxLength(kGmsCustomerIdLen);
    const auto addRow = [&](const char* text, QWidget* w) {
        auto* label = new QLabel(this);
        SetLabeledEditLangText(label, text);
        label->setBuddy(w);
        w->setFont(LangCaptionFont(w->font()));
        form->addRow(label, w);
    };
    addRow("&Oscillator", ComboBoxOscillator);
    addRow("Co&de Protect", ComboBoxCodeProtect);
    addRow("&Custmer ID", EditCustmerId);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    ButtonRead = new QPushButton(this);
    SetLangText(ButtonRead, "&Read Option Bits");
    ButtonRead->setObjectName("ButtonRead");
    ButtonProgram = new QPushButton(this);
    SetLangText(ButtonProgram, "&Program Option Bits");
    ButtonProgram->setObjectName("ButtonProgram");
    BitBtn1 = new QPushButton(this);
    SetLangText(BitBtn1, "&Close");
    BitBtn1->setObjectName("BitBtn1");
    for (QPushButton* b : {ButtonRead, ButtonProgram, BitBtn1}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxOscillator, ComboBoxCodeProtect, EditCustmerId})
        w->installEventFilter(this);
    connect(ButtonRead, &QPushButton::clicked, this, [this] { ButtonReadClick(); });
    connect(ButtonProgram, &QPushButton::clicked, this, [this] { ButtonProgramClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    Load();
}

void TOptGms87C1202::Load() {
    ComboBoxOscillator->setCurrentIndex(GmsOscSel ? 1 : 0);
    ComboBoxCodeProtect->setCurrentIndex(GmsCodeProtect ? 1 : 0);
    GmsCustomerId.fill(0);
    for (int i = 0; i < kGmsCustomerIdLen && GmsCfgBytes[static_cast<std::size_t>(i)] != 0; ++i)
        GmsCustomerId[static_cast<std::size_t>(i)] = static_cast<char>(GmsCfgBytes[static_cast<std::size_t>(i)]);
    EditCustmerId->setText(QString::fromLatin1(GmsCustomerIdText().c_str()));
}

void TOptGms87C1202::Change() {
    GmsOscSel = static_cast<std::uint32_t>(std::max(ComboBoxOscillator->currentIndex(), 0));
    GmsCodeProtect = static_cast<std::uint32_t>(std::max(ComboBoxCodeProtect->currentIndex(), 0));
    // One byte a character, as the part stores the text and Load shows it.
    SetGmsCustomerIdText(EditCustmerId->text().left(kGmsCustomerIdLen).toLatin1().toStdString());
}

// The values are taken when a control is left, as the user moves on.
bool TOptGms87C1202::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) Change();
    return QDialog::eventFilter(watched, event);
}

// The read's own result decides what is logged and sounded.
void TOptGms87C1202::ButtonReadClick() {
    InitOpState();  // the device's levels, as an operation starts with them
    const int r = RdConfigGMS87C1202();
    BeepResult(r);
    LogLine(r == kSuccess ? "Configuration Bits read ok!" : "Configuration Bits read error!");
    if (r == kSuccess) Load();
}

void TOptGms87C1202::ButtonProgramClick() {
    Change();
    InitOpState();
    const int r = PgmConfigGMS87C1202();
    BeepResult(r);
    LogLine(r == kSuccess ? "Configuration Bits program ok!" : "Configuration Bits program error!");
}

void RegisterGms87c1202Options() {
    RegisterOptionDialog("ShowOptGms87c1202", [] { return std::make_unique<TOptGms87C1202>(); });
}

}  // namespace fennick
