#include "app/wiring.h"

#include "app/core_inputs.h"
#include "ui/dialogs/settings_commands.h"
#include "ui/select_device_dialog.h"

namespace fennick {

void WireServices() {
    WireCoreInputs();
}

void WireCommands() {
    RegisterSelectionCommands();
    RegisterSettingsDialogCommands();
}

}  // namespace fennick
