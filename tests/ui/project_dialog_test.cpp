#include "ui/project_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/sv_fields.h"

namespace fennick {
namespace {

TEST(ProjectDialog, TextsFitTheirFieldsInTheStoredCodePage) {
    SvRecord.Clear();
    svLangId.Set(1042);
    std::string korean;
    for (int i = 0; i < 60; ++i) korean += "\xED\x95\x9C";  // U+D55C, two bytes in code page 949
    std::string stored = ProjectTextFromUtf8(korean, kAuthorMaxBytes);
    EXPECT_EQ(stored.size(), 100u);
    EXPECT_EQ(ProjectTextToUtf8(stored), korean.substr(0, 50 * 3));
    svLangId.Set(1033);
    EXPECT_EQ(ProjectTextFromUtf8("plain", kAuthorMaxBytes), "plain");
}

TEST(ProjectDialog, EditsAreLimited) {
    TProject dialog;
    EXPECT_EQ(dialog.Edit1->maxLength(), 100);
    dialog.Memo1->setPlainText(QString(450, 'd'));
    EXPECT_EQ(dialog.Memo1->toPlainText().size(), 400);
    EXPECT_EQ(dialog.BitBtnOk->objectName(), "BitBtnOk");
}

}  // namespace
}  // namespace fennick
