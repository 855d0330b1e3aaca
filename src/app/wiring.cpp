#include "app/wiring.h"

#include "hw/hw_services.h"

namespace fennick {

void WireServices() { RegisterHwServices(); }

void WireCommands() {}

}  // namespace fennick
