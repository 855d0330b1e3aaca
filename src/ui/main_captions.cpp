#include "ui/main_captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

#include "core/log.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "ui/lang_captions.h"
#include "ui/qt_frontend.h"

namespace fennick {
namespace {

constexpr int kMsgEnterSupervisor = 80;
constexpr int kMsgEnterProduction = 81;

constexpr CaptionKind T = CaptionKind::Text;
constexpr CaptionKind H = CaptionKind::Hint;

// clang-format off
constexpr MainCaption kCaptions[] = {
    // File menu
    {"MenuFile", 10, T, "%s"}, {"SmLoad", 11, T, "%s"}, {"SmReload", 12, T, "%s"}, {"SmSave", 13, T, "%s"},
    {"SmLoadProject", 14, T, "%s"}, {"SmSaveProject", 15, T, "%s"}, {"SmExit", 16, T, "%s"},
    // Buffer menu
    {"MenuBuffer", 17, T, "%s"}, {"SmEditBuffer", 18, T, "%s"}, {"SmEditUES", 19, T, "%s"},
    {"SmEditEfield", 20, T, "%s"}, {"SmEditUfield", 21, T, "%s"},
    // Device menu and the operations
    {"MenuDevice", 22, T, "%s"}, {"SmSelectByHistory", 23, T, "%s"}, {"SmSelect", 24, T, "%s"},
    {"SmDeviceInfo", 25, T, "%s"}, {"SmChangeAlgorithm", 26, T, "%s"}, {"SmAutoMenuOption", 28, T, "%s"},
    {"SmBlankCheck", 29, T, "%s"}, {"SmProgram", 30, T, "%s"}, {"SmRead", 31, T, "%s"}, {"SmVerify", 32, T, "%s"},
    {"SmDataCompare", 33, T, "%s"}, {"SmErase", 34, T, "%s"}, {"SmSecurity", 35, T, "%s"},
    {"SmEncryption", 36, T, "%s"}, {"SmPgmOption", 37, T, "%s"}, {"SmAuto", 38, T, "%s"}, {"SmReadID", 39, T, "%s"},
    // Test menu
    {"MenuTest", 40, T, "%s"}, {"SmVectorTest", 41, T, "%s"}, {"SmIcTest", 42, T, "%s"}, {"SmRamTest", 43, T, "%s"},
    // Config menu
    {"MenuConfig", 44, T, "%s"}, {"SmSelectProduct", 45, T, "%s"}, {"SmConfigOption", 46, T, "%s"},
    {"SmHardwaretest", 47, T, "%s"}, {"SmConcurrentMode", 48, T, "%s"},
    {"SmSupervisorMode", kMsgSupervisorItem, T, "%s"}, {"SmSetPassword", 82, T, "%s"},
    // Help menu
    {"MenuHelp", 49, T, "%s"}, {"SmContents", 50, T, "%s"}, {"SmUsingHelp", 51, T, "%s"}, {"SmAbout", 52, T, "%s"},
    // Information panel
    {"GroupBoxSystemInfo", 53, T, "%s"}, {"LabelDeviceNameCaption", 54, T, "%s"},
    {"LabelDeviceSizeCaption", 55, T, "%s"}, {"LabelAdapterCaption", 56, T, "%s"}, {"LabelFileCaption", 57, T, "%s"},
    {"LabelFreeDiskCaption", 58, T, "%s"}, {"LabelPackageCaption", 59, T, "%s"},
    {"GroupBoxCounter", 60, T, "%s"}, {"LabelDeviceHourCaption", 61, T, "%s"}, {"LabelSuccessCaption", 62, T, "%s"},
    {"LabelFailureCaption", 63, T, "%s"}, {"LabelTotalCaption", 64, T, "%s"},
    {"GroupBoxOptionInfo", 65, T, "%s"}, {"LabelSwRevCaption", 71, T, "%s"}, {"LabelHwRevCaption", 72, T, "%s"},
    {"LabelSerialNoCaption", 73, T, "%s"}, {"GroupBoxChecksum", 70, T, "%s"},
    // Tool-button hints
    {"ToolButtonLoad", 235, H, "%s"}, {"ToolButtonSave", 236, H, "%s"}, {"ToolButtonLoadProject", 256, H, "%s"},
    {"ToolButtonSaveProject", 257, H, "%s"}, {"ToolButtonVectorTest", 258, H, "%s (Ctrl-T)"},
    {"ToolButtonTtlTest", 259, H, "%s"}, {"ToolButtonRamTest", 260, H, "%s"},
    {"ToolButtonConcurrentMode", 261, H, "%s"}, {"ToolButtonSelectByHistory", 262, H, "%s (F7)"},
    {"ToolButtonSelect", 263, H, "%s (Ctrl-F7)"}, {"ToolButtonDeviceInfo", 264, H, "%s (Ctrl-F1)"},
    {"ToolButtonEdit", 265, H, "%s (F6)"}, {"ToolButtonBlankCheck", 266, H, "%s (Ctrl-B)"},
    {"ToolButtonProgram", 267, H, "%s (Ctrl-P)"}, {"ToolButtonRead", 268, H, "%s (Ctrl-R)"},
    {"ToolButtonVerify", 269, H, "%s (Ctrl-V)"}, {"ToolButtonErase", 270, H, "%s (Ctrl-E)"},
    {"ToolButtonSecurity", 271, H, "%s (Ctrl-S)"}, {"ToolButtonOption", 272, H, "%s (Ctrl-O)"},
    {"ToolButtonAuto", 273, H, "%s (Ctrl-A)"},
};
// clang-format on

QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

void ApplyOne(QObject* object, const MainCaption& c) {
    const QString text = ToQ(MainCaptionText(c));
    if (c.kind == CaptionKind::Hint) {
        if (auto* w = qobject_cast<QWidget*>(object)) w->setToolTip(text);
        if (auto* a = qobject_cast<QAction*>(object)) a->setToolTip(text);
        return;
    }
    if (auto* menu = qobject_cast<QMenu*>(object)) {
        menu->setTitle(text);
        menu->setFont(LangCaptionFont(menu->font()));
    } else if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(text);
        action->setFont(LangCaptionFont(action->font()));
    } else if (auto* widget = qobject_cast<QWidget*>(object)) {
        SetLangText(widget, MainCaptionText(c));
    }
}

}  // namespace

std::span<const MainCaption> MainCaptions() { return kCaptions; }

std::string MainCaptionText(const MainCaption& caption) {
    int n = caption.msgNo;
    if (n == kMsgSupervisorItem) n = svProductionMode.Get() == 1 ? kMsgEnterSupervisor : kMsgEnterProduction;
    return FormatTemp(caption.format, MsgText(n));
}

void ApplyMainMenuCaptions(QObject* root) {
    if (!root) return;
    for (const auto& c : kCaptions) {
        const QString name = QString::fromLatin1(c.object);
        for (QObject* object : root->findChildren<QObject*>(name)) ApplyOne(object, c);
    }
}

}  // namespace fennick
