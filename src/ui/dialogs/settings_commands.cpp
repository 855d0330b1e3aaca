#include "ui/dialogs/settings_commands.h"

#include "core/services.h"
#include "ui/commands.h"
#include "ui/dialogs/auto_option_dialog.h"
#include "ui/dialogs/change_algorithm_dialog.h"
#include "ui/dialogs/encryption_dialog.h"
#include "ui/dialogs/password_dialogs.h"
#include "ui/dialogs/program_option_dialog.h"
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
    // Option operations of the algorithm records, reached through the services.
    Svc().OptEncryption = OptEncryption;
    Svc().ShowPgmOption = ShowPgmOption;
}

}  // namespace fennick
