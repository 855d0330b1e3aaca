#include "ui/dialogs/dialog_fields.h"

#include <fmt/printf.h>

#include <QDialog>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "catalogue/current_device.h"
#include "core/frontend.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "ui/qt_frontend.h"
#include "ui/window_bounds.h"

namespace fennick {
namespace {

constexpr int kMsgWarning = 284;

}  // namespace

void MakeVoltEdit(QLineEdit* edit, int maxChars) {
    edit->setMaxLength(maxChars);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), edit));
}

std::uint64_t DerivedBufEnd(std::uint64_t chipStart, std::uint64_t chipEnd, std::uint64_t bufStart, int split) {
    const std::uint64_t span = chipEnd >= chipStart ? chipEnd - chipStart : 0;
    std::uint64_t end = bufStart + span;
    if (split == 1 || split == 2) end = bufStart + 2 * span + 1;
    if (split >= 3) end = bufStart + 4 * span + 3;
    if (CurDev.DataWidth > 8) end = 2 * end + 1;
    return end;
}

std::optional<std::string> DeviceRangeFault(std::uint64_t start, std::uint64_t end, std::uint64_t size) {
    if (size != 0 && start >= size)
        return fmt::sprintf("Device start %Xh lies beyond the device (last address %Xh).", start, size - 1);
    if (size != 0 && end >= size)
        return fmt::sprintf("Device end %Xh lies beyond the device (last address %Xh).", end, size - 1);
    if (start > end) return fmt::sprintf("Device start %Xh lies above device end %Xh.", start, end);
    return std::nullopt;
}

void WarnRefused(std::string_view text) { Ui().ShowMessage(text, MsgText(kMsgWarning), BoxIcon::Warning); }

int ShowModalAtOptPos(QDialog* dialog) {
    // The first option dialog opens beside the main window.
    if (svOptFormLeft.Get() == 0) svOptFormLeft.Set(GetMainLeft() + 320);
    if (svOptFormTop.Get() == 0) svOptFormTop.Set(GetMainTop() + 100);
    RestoreWindowPos(dialog, svOptFormTop, svOptFormLeft);
    const int result = dialog->exec();
    StoreWindowPos(dialog, svOptFormTop, svOptFormLeft);
    return result;
}

}  // namespace fennick
