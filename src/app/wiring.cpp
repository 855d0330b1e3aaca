#include "app/wiring.h"

#include "app/core_inputs.h"
#include "hw/hw_services.h"
#include "ui/select_device_dialog.h"

namespace fennick {

void WireServices() {
    WireCoreInputs();
    RegisterHwServices();
}

void WireCommands() {
    RegisterSelectionCommands();
}

}  // namespace fennick
