#include "ui/production_mode.h"

#include <iterator>

#include "core/log.h"
#include "core/messages.h"
#include "core/password.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "ui/commands.h"

namespace fennick {

namespace {

constexpr int kMsgEnterSupervisor = 80;
constexpr int kMsgEnterProduction = 81;
constexpr int kMsgSupervisorOn = 321;
constexpr int kMsgSupervisorOff = 322;

constexpr const char* kDisabledItems[] = {
    "SmAutoMenuOption", "SmBlankCheck", "SmProgram",     "SmRead",          "SmVerify",       "SmErase",
    "SmSecurity",       "SmPgmOption",  "SmDataCompare", "SmEncryption",    "SmEditUES",      "SmEditEfield",
    "SmEditUfield",     "SmLoad",       "SmReload",      "SmSave",          "SmSaveProject",  "SmSelectByHistory",
    "SmSelect",         "SmDeviceInfo", "SmEditBuffer",  "SmSelectProduct", "SmConfigOption", "SmHardwaretest",
    "SmIcTest",         "SmVectorTest", "SmRamTest",
};
constexpr const char* kHiddenItems[] = {"SmChangeAlgorithm"};
constexpr const char* kDisabledTools[] = {
    "ToolButtonBlankCheck",      "ToolButtonProgram", "ToolButtonRead", "ToolButtonVerify",  "ToolButtonErase",
    "ToolButtonSecurity",        "ToolButtonOption",  "ToolButtonLoad", "ToolButtonSave",    "ToolButtonSaveProject",
    "ToolButtonSelectByHistory", "ToolButtonSelect",  "ToolButtonEdit", "ToolButtonTtlTest", "ToolButtonVectorTest",
    "ToolButtonRamTest",
};

std::function<void()> supervisorDialog;
std::function<void()> setPasswordDialog;

void OpenDialog(const std::function<void()>& dialog, const char* what) {
    if (dialog)
        dialog();
    else
        LogPrintf("-%s", NotAvailableText(what));
}

}  // namespace

bool InProductionMode() { return svProductionMode.Get() == 1; }

std::span<const char* const> ProductionDisabledItems() { return kDisabledItems; }
std::span<const char* const> ProductionDisabledTools() { return kDisabledTools; }
std::span<const char* const> ProductionHiddenItems() { return kHiddenItems; }

SupervisorItemState SupervisorItems() {
    bool production = InProductionMode();
    return {production ? kMsgEnterSupervisor : kMsgEnterProduction, HasPassword(), !production};
}

ModeSwitch SwitchProductionMode(std::string_view password) {
    if (password.empty()) return ModeSwitch::EmptyPassword;
    if (!CheckPassword(password)) return ModeSwitch::WrongPassword;
    if (svProductionMode.Get() != 0) {
        svProductionMode.Set(0);
        LogMsgNo(kMsgSupervisorOn);
    } else {
        svProductionMode.Set(1);
        LogMsgNo(kMsgSupervisorOff);
    }
    return ModeSwitch::Switched;
}

void SetSupervisorDialogs(std::function<void()> supervisorMode, std::function<void()> setPassword) {
    supervisorDialog = std::move(supervisorMode);
    setPasswordDialog = std::move(setPassword);
}

void SmSupervisorModeClick() {
    // Without a password the mode cannot be entered: the item is disabled then.
    if (!HasPassword()) return;
    OpenDialog(supervisorDialog, "Supervisor mode dialog");
    Ui().EnableMenus();
}

void SmSetPasswordClick() {
    if (InProductionMode()) return;
    OpenDialog(setPasswordDialog, "Password dialog");
    Ui().EnableMenus();
}

void SpeedButtonCounterClick() {
    Counters = OpCounters{};
    if (Svc().ShowCounters) Svc().ShowCounters();
}

void RegisterProductionCommands() {
    RegisterCommand("SmSupervisorMode", SmSupervisorModeClick);
    RegisterCommand("SmSetPassword", SmSetPasswordClick);
    RegisterCommand("SpeedButtonCounter", SpeedButtonCounterClick);
}

}  // namespace fennick
