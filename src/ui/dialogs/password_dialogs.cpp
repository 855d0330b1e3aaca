#include "ui/dialogs/password_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/frontend.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/password.h"
#include "ui/dialogs/dialog_fields.h"
#include "ui/lang_captions.h"
#include "ui/production_mode.h"

namespace fennick {
namespace {

constexpr int kMsgCaption = 325;
constexpr int kMsgCurrent = 316;
constexpr int kMsgPassword = 317;
constexpr int kMsgConfirm = 318;
constexpr int kMsgMustEnter = 319;
constexpr int kMsgUnmatched = 320;
constexpr int kMsgActivated = 326;

// A password edit with its label above it.
QLineEdit* AddPasswordEdit(QDialog* dialog, QVBoxLayout* layout, const char* name, int labelMsg) {
    auto* label = new QLabel(dialog);
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kPasswordMaxLength);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(kPasswordMaxLength, '*')) + 16);
    SetLabelMsg(label, labelMsg);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    return edit;
}

void AddButtons(QDialog* dialog, QVBoxLayout* layout, std::function<void()> ok) {
    auto* buttons = new QDialogButtonBox(dialog);
    auto* okButton = buttons->addButton(QDialogButtonBox::Ok);
    okButton->setObjectName("BitBtnOk");
    okButton->setDefault(true);
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("BitBtnCancel");
    QObject::connect(okButton, &QPushButton::clicked, dialog, std::move(ok));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

// The dialog stays open after a refusal.
void Refuse(int msg) { WarnRefused(MsgText(msg)); }

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

}  // namespace

TFormSupervisorMode::TFormSupervisorMode(QWidget* parent) : QDialog(parent) {
    setObjectName("FormSupervisorMode");
    SetLangText(this, MsgText(kMsgCaption));
    auto* v = new QVBoxLayout(this);
    password_ = AddPasswordEdit(this, v, "LabeledEditPassword", kMsgPassword);
    AddButtons(this, v, [this] { OkClicked(); });
}

void TFormSupervisorMode::OkClicked() {
    switch (SwitchProductionMode(Text(password_))) {
        case ModeSwitch::EmptyPassword:
            Refuse(kMsgMustEnter);
            return;
        case ModeSwitch::WrongPassword:
            Refuse(kMsgUnmatched);
            return;
        case ModeSwitch::Switched:
            accept();
            return;
    }
}

TFormSetPassword::TFormSetPassword(QWidget* parent) : QDialog(parent) {
    setObjectName("FormSetPassword");
    SetLangText(this, MsgText(kMsgCaption));
    auto* v = new QVBoxLayout(this);
    current_ = AddPasswordEdit(this, v, "LabeledEditCurrentPassword", kMsgCurrent);
    current_->setEnabled(HasPassword());
    password_ = AddPasswordEdit(this, v, "LabeledEditPassword", kMsgPassword);
    verify_ = AddPasswordEdit(this, v, "LabeledEditPasswordVerify", kMsgConfirm);
    AddButtons(this, v, [this] { OkClicked(); });
}

void TFormSetPassword::OkClicked() {
    const std::string current = Text(current_), next = Text(password_), verify = Text(verify_);
    const bool isSet = HasPassword();
    if (next.empty() && verify.empty() && (!isSet || current.empty())) return Refuse(kMsgMustEnter);
    if ((isSet && !CheckPassword(current)) || next != verify) return Refuse(kMsgUnmatched);
    if (!SetPassword(next)) {
        Ui().ShowMessage("The password could not be stored.", MsgText(283), BoxIcon::Error);
        return;
    }
    // Only a change of an existing password is logged.
    if (isSet) LogMsgNo(kMsgActivated);
    accept();
}

void ShowSupervisorMode() {
    TFormSupervisorMode dialog(QApplication::activeWindow());
    ShowModalAtOptPos(&dialog);
}

void ShowSetPassword() {
    TFormSetPassword dialog(QApplication::activeWindow());
    ShowModalAtOptPos(&dialog);
}

}  // namespace fennick
