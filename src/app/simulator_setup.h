// The simulated programmer in the running application: with FENNICK_SIM=<folder>
// the USB port and the host clock lead to simulated programmers of the model
// chosen in the settings, and the title bar says so.
#pragma once

#include <string>

namespace fennick {

// Installs the simulator when FENNICK_SIM names a folder; true when it did.
// Call after the settings are loaded and before the programmer is connected.
bool InstallSimulatorFromEnvironment();
bool SimulatorInstalled();
// Installs it as InstallSimulatorFromEnvironment does and, when it did, lets
// the caption name it and a product change bring the new model's programmers.
bool StartSimulator();
// The text the title bar adds while the simulator is installed, or "".
std::string SimulatorTitleNote();
// Puts the selected device's chip model into the simulated sockets, seated on
// the adapter of the selected row (call it after every device selection
// while the simulator is installed).
void SimulatorSelectDevice(const std::string& deviceName);
// Writes the simulated chips to their image files (at shutdown and before
// another simulated programmer takes the ports).
void SimulatorSaveChips();

}  // namespace fennick
