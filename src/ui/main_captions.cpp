#include "ui/main_captions.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "core/log.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "ui/main_window.h"

namespace fennick {
namespace {

struct Caption {
    const char* name;
    int msg;
};

constexpr Caption kMenus[] = {
    {"MenuFile", 10}, {"MenuBuffer", 17}, {"MenuDevice", 22}, {"MenuTest", 40}, {"MenuConfig", 44}, {"MenuHelp", 49},
};
constexpr Caption kItems[] = {
    {"SmLoad", 11},         {"SmReload", 12},          {"SmSave", 13},
    {"SmLoadProject", 14},  {"SmSaveProject", 15},     {"SmExit", 16},
    {"SmEditBuffer", 18},   {"SmEditUES", 19},         {"SmEditEfield", 20},
    {"SmEditUfield", 21},   {"SmSelectByHistory", 23}, {"SmSelect", 24},
    {"SmDeviceInfo", 25},   {"SmChangeAlgorithm", 26}, {"SmAutoMenuOption", 28},
    {"SmBlankCheck", 29},   {"SmProgram", 30},         {"SmRead", 31},
    {"SmVerify", 32},       {"SmDataCompare", 33},     {"SmErase", 34},
    {"SmSecurity", 35},     {"SmEncryption", 36},      {"SmPgmOption", 37},
    {"SmAuto", 38},         {"SmReadID", 39},          {"SmVectorTest", 41},
    {"SmIcTest", 42},       {"SmRamTest", 43},         {"SmSelectProduct", 45},
    {"SmConfigOption", 46}, {"SmHardwaretest", 47},    {"SmConcurrentMode", 48},
    {"SmSetPassword", 82},  {"SmContents", 50},        {"SmUsingHelp", 51},
    {"SmAbout", 52},
};
constexpr Caption kBoxes[] = {
    {"GroupBoxSystemInfo", 53},
    {"GroupBoxCounter", 60},
    {"GroupBoxOptionInfo", 65},
    {"GroupBoxChecksum", 70},
};
constexpr Caption kLabels[] = {
    {"LabelDeviceNameCp", 54}, {"LabelDeviceSizeCp", 55}, {"LabelAdapterCp", 56},    {"LabelFileNameCp", 57},
    {"LabelFreeDiskCp", 58},   {"LabelPackageCp", 59},    {"LabelDeviceHourCp", 61}, {"LabelSuccessCp", 62},
    {"LabelFailureCp", 63},    {"LabelTotalCp", 64},      {"LabelSWRevCp", 71},      {"LabelHWRevCp", 72},
    {"LabelSerialNoCp", 73},
};
// Tool-button hints; a format carries the command's key.
struct Hint {
    const char* tool;
    int msg;
    const char* format;
};
constexpr Hint kHints[] = {
    {"ToolButtonLoad", 235, "%s"},
    {"ToolButtonSave", 236, "%s"},
    {"ToolButtonLoadProject", 256, "%s"},
    {"ToolButtonSaveProject", 257, "%s"},
    {"ToolButtonVectorTest", 258, "%s (Ctrl-T)"},
    {"ToolButtonTtlTest", 259, "%s"},
    {"ToolButtonRamTest", 260, "%s"},
    {"ToolButtonConcurrentMode", 261, "%s"},
    {"ToolButtonSelectByHistory", 262, "%s (F7)"},
    {"ToolButtonSelect", 263, "%s (Ctrl-F7)"},
    {"ToolButtonDeviceInfo", 264, "%s (Ctrl-F1)"},
    {"ToolButtonEdit", 265, "%s (F6)"},
    {"ToolButtonBlankCheck", 266, "%s (Ctrl-B)"},
    {"ToolButtonProgram", 267, "%s (Ctrl-P)"},
    {"ToolButtonRead", 268, "%s (Ctrl-R)"},
    {"ToolButtonVerify", 269, "%s (Ctrl-V)"},
    {"ToolButtonErase", 270, "%s (Ctrl-E)"},
    {"ToolButtonSecurity", 271, "%s (Ctrl-S)"},
    {"ToolButtonOption", 272, "%s (Ctrl-O)"},
    {"ToolButtonAuto", 273, "%s (Ctrl-A)"},
};

QString Text(int n) { return QString::fromStdString(MsgText(n)); }

}  // namespace

void SetMainMenuCaptions(TForm1& form) {
    for (const Caption& c : kMenus)
        if (QMenu* m = form.Menu(c.name)) m->setTitle(Text(c.msg));
    for (const Caption& c : kItems)
        if (QAction* a = form.Item(c.name)) a->setText(Text(c.msg));
    form.Item("SmSupervisorMode")->setText(Text(svProductionMode.Get() == 1 ? 80 : 81));
    for (const Caption& c : kBoxes)
        if (QGroupBox* b = form.Box(c.name)) b->setTitle(Text(c.msg));
    for (const Caption& c : kLabels)
        if (QLabel* l = form.Label(c.name)) l->setText(Text(c.msg));
    for (const Hint& h : kHints)
        if (QToolButton* b = form.Tool(h.tool))
            b->setToolTip(QString::fromStdString(fmt::sprintf(h.format, MsgText(h.msg))));
}

}  // namespace fennick
