#include "ui/dialogs/dialog_fields.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>

#include "core/frontend.h"
#include "core/messages.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"

namespace fennick {
namespace {

constexpr int kMsgWarning = 284;

bool PointOnDesktop(int top, int left) {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(left, top)) return true;
    return false;
}

}  // namespace

void SetHexKeys(QLineEdit* edit, int maxDigits) {
    edit->setMaxLength(maxDigits);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]*"), edit));
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
    });
}

void SetDecKeys(QLineEdit* edit, int maxDigits, bool point) {
    edit->setMaxLength(maxDigits);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(point ? "[0-9.]*" : "[0-9]*"), edit));
}

std::uint64_t HexFieldValue(const QString& text) {
    bool ok = false;
    const std::uint64_t v = text.isEmpty() ? 0 : text.toULongLong(&ok, 16);
    return ok ? v : 0;
}

std::uint64_t DecFieldValue(const QString& text) {
    bool ok = false;
    const std::uint64_t v = text.isEmpty() ? 0 : text.toULongLong(&ok, 10);
    return ok ? v : 0;
}

std::uint64_t DerivedBufEnd(std::uint64_t chipStart, std::uint64_t chipEnd, std::uint64_t bufStart, int split) {
    const std::uint64_t span = chipEnd >= chipStart ? chipEnd - chipStart : 0;
    std::uint64_t end = bufStart + span;
    if (split == 1 || split == 2) end = bufStart + 2 * span + 1;
    if (split >= 3) end = bufStart + 4 * span + 3;
    if (CurDev.DataWidth > 8) end = 2 * end + 1;
    return end;
}

void WarnRefused(std::string_view text) { Ui().ShowMessage(text, MsgText(kMsgWarning), BoxIcon::Warning); }

int ShowModalAtOptPos(QDialog* dialog) {
    const int top = svOptFormTop.Get(), left = svOptFormLeft.Get();
    if ((top != 0 || left != 0) && PointOnDesktop(top, left)) dialog->move(left, top);
    const int result = dialog->exec();
    svOptFormTop.Set(dialog->y());
    svOptFormLeft.Set(dialog->x());
    return result;
}

}  // namespace fennick
