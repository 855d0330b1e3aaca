#include "ui/lang_captions.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include "core/messages.h"
#include "ui/lang_fonts.h"

namespace fennick {
namespace {

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

void SetLangText(QWidget* control, std::string_view text) {
    if (!control) return;
    control->setFont(LangCaptionFont(control->font()));
    const QString q = ToQ(text);
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(q);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(q);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(q);
    else if (control->isWindow())
        control->setWindowTitle(q);
}

void SetLabeledEditLangText(QLabel* editLabel, std::string_view text) { SetLangText(editLabel, text); }

void SetLabelMsg(QLabel* label, int n) { SetLangText(label, MsgText(n)); }
void SetGroupBoxMsg(QGroupBox* box, int n) { SetLangText(box, MsgText(n)); }
void SetCheckBoxMsg(QAbstractButton* box, int n) { SetLangText(box, MsgText(n)); }
void SetRadioGroupMsg(QGroupBox* group, int n) { SetLangText(group, MsgText(n)); }

void SetTabSheetMsg(QWidget* page, int n) {
    if (!page) return;
    // A page sits in the tab widget's stack.
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            int index = tabs->indexOf(page);
            if (index < 0) return;
            tabs->setFont(LangCaptionFont(tabs->font()));
            tabs->setTabText(index, ToQ(MsgText(n)));
            return;
        }
        if (!qobject_cast<QStackedWidget*>(w)) return;
    }
}

void SetRichEditCourier(QTextEdit* edit) {
    if (!edit) return;
    QTextCharFormat fmt;
    fmt.setFontFamilies(QtFamiliesFor("Courier"));
    fmt.setFontStyleHint(QFont::TypeWriter);
    edit->mergeCurrentCharFormat(fmt);
}

}  // namespace fennick
