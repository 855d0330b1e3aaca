#include "ui/project_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/sv_fields.h"
#include "platform/text_codec.h"
#include "ui/selection_hooks.h"

namespace fennick {
namespace {

CodePage StoredCodePage() {
    switch (svLangId.Get()) {
        case 1042:
            return CodePage::Korean949;
        case 1041:
            return CodePage::Japanese932;
        default:
            return CodePage::Ansi1252;
    }
}

}  // namespace

std::string ProjectTextToUtf8(const std::string& stored) { return ToUtf8(stored, StoredCodePage()); }

std::string ProjectTextFromUtf8(const std::string& utf8, int maxBytes) {
    QString text = QString::fromStdString(utf8);
    std::string stored = FromUtf8(text.toStdString(), StoredCodePage());
    while (static_cast<int>(stored.size()) > maxBytes && !text.isEmpty()) {
        text.chop(text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
        stored = FromUtf8(text.toStdString(), StoredCodePage());
    }
    return stored;
}

TProject::TProject(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Project"));
    setWindowTitle(QStringLiteral("Project"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(kAuthorMaxBytes);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setTabChangesFocus(true);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TProject::LimitDescription);

    auto* buttons = new QDialogButtonBox(this);
    BitBtnOk = buttons->addButton(QDialogButtonBox::Ok);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    auto* author = new QLabel(QStringLiteral("&Author :"), this);
    author->setBuddy(Edit1);
    auto* desc = new QLabel(QStringLiteral("&Description :"), this);
    desc->setBuddy(Memo1);
    form->addRow(author, Edit1);
    form->addRow(desc, Memo1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    ApplyLanguageFont(this);
    resize(480, 260);
}

void TProject::LimitDescription() {
    QString text = Memo1->toPlainText();
    if (text.size() <= kDescMaxBytes) return;
    QSignalBlocker block(Memo1);
    Memo1->setPlainText(text.left(kDescMaxBytes));
    Memo1->moveCursor(QTextCursor::End);
}

bool TProject::Edit(std::string& author, std::string& description) {
    TProject dialog;
    dialog.Edit1->setText(QString::fromStdString(ProjectTextToUtf8(author)));
    dialog.Memo1->setPlainText(QString::fromStdString(ProjectTextToUtf8(description)));
    if (dialog.exec() != QDialog::Accepted) return false;
    author = ProjectTextFromUtf8(dialog.Edit1->text().toStdString(), kAuthorMaxBytes);
    description = ProjectTextFromUtf8(dialog.Memo1->toPlainText().toStdString(), kDescMaxBytes);
    return true;
}

}  // namespace fennick
