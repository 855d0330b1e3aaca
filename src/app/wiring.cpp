#include "app/wiring.h"

#include "catalogue/area_notes.h"
#include "catalogue/current_device.h"
#include "catalogue/device_history.h"
#include "core/services.h"
#include "ui/select_device_dialog.h"

namespace fennick {

void WireServices() {
    Svc().AddDevHistory = [] { AddDevHistory(CurDevEntry, CurDevName); };
    Svc().DevAreaNote = [](const DeviceEntry& entry) { return DevAreaNote(entry).value_or(std::string()); };
}

void WireCommands() {
    RegisterSelectionCommands();
}

}  // namespace fennick
