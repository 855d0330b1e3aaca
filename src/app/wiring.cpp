#include "app/wiring.h"

#include "app/core_inputs.h"
#include "ui/editors/editor_windows.h"
#include "ui/select_device_dialog.h"

namespace fennick {

void WireServices() { WireCoreInputs(); }

void WireCommands() {
    RegisterSelectionCommands();
    RegisterEditorCommands();
}

}  // namespace fennick
