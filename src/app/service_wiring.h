// The service commands of the main window: the hardware-test dialog, the
// repeat-run window and the engineering test window, and the calibration
// check after each connection.
#pragma once

namespace fennick {

void RegisterServiceCommands();

}  // namespace fennick
