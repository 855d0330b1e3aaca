#include "app/wiring.h"

#include "ui/file_commands.h"
#include "ui/select_device_dialog.h"

namespace fennick {

void WireServices() {
}

void WireCommands() {
    RegisterSelectionCommands();
    RegisterFileCommands();
}

}  // namespace fennick
