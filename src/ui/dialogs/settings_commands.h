// The main window's commands that open the settings dialogs, and the option
// operations of the algorithm records that are settings dialogs.
#pragma once

namespace fennick {

void RegisterSettingsDialogCommands();

}  // namespace fennick
