#include "app/wiring.h"

#include "ui/select_device_dialog.h"

namespace fennick {

void WireServices() {
}

void WireCommands() {
    RegisterSelectionCommands();
}

}  // namespace fennick
