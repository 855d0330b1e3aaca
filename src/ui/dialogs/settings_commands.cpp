#include "ui/dialogs/settings_commands.h"

#include "core/services.h"
#include "ui/commands.h"
#include "ui/dialogs/auto_option_dialog.h"
#include "ui/dialogs/change_algorithm_dialog.h"
#include "ui/dialogs/password_dialogs.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/production_mode.h"

namespace fennick {

void RegisterSettingsDialogCommands() {
    RegisterCommand("SmConfigOption", ShowCfgOpt);
    RegisterCommand("SmChangeAlgorithm", ShowChangeAlgorithm);
    RegisterCommand("SmAutoMenuOption", ShowFormAutoPgmOpt);
    // The production-mode commands check the mode and password before they
    // open these dialogs, and update the menus afterwards.
    SetSupervisorDialogs(ShowSupervisorMode, ShowSetPassword);
    RegisterCommand("SmSupervisorMode", SmSupervisorModeClick);
    RegisterCommand("SmSetPassword", SmSetPasswordClick);
}

}  // namespace fennick
