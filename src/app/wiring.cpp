#include "app/wiring.h"

#include "app/core_inputs.h"
#include "core/services.h"
#include "options/forms/option_form.h"
#include "options/panels/opt_y3_main.h"
#include "ui/select_device_dialog.h"

namespace fennick {

void WireServices() {
    WireCoreInputs();
    Svc().InitDevOption = InitDevOption;
    Svc().ShowDevOption = ShowDevOption;
    RegisterBuiltInOptionDialogs();
}

void WireCommands() {
    RegisterSelectionCommands();
}

}  // namespace fennick
