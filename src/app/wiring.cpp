#include "app/wiring.h"

#include "app/core_inputs.h"
#include "core/services.h"
#include "hw/hw_services.h"
#include "ui/select_device_dialog.h"
#include "ui/selection_hooks.h"

namespace fennick {

void WireServices() {
    WireCoreInputs();
    RegisterHwServices();
    SelHooks().ModelTest = [](ChipIdentity& id) { return Svc().ModelTest(&id.mfgId, &id.devId, &id.pins); };
}

void WireCommands() { RegisterSelectionCommands(); }

}  // namespace fennick
