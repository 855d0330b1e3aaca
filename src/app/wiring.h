// Wiring of the layers at start-up: fills the services table and registers
// the main window's commands of every module.
#pragma once

namespace fennick {

void WireServices();
void WireCommands();

}  // namespace fennick
