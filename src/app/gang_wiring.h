// Gang mode in the running program: the Concurrent mode command that opens
// the gang window, what that window reaches of the programmers, and a gang
// child's connection to the window that started it.
#pragma once

namespace fennick {

// Fills the gang window's ports and registers its command.
void WireGangMode();
// The main window's Concurrent mode command.
void SmConcurrentModeClick();
// In a gang child, after start-up: connects to the gang window.
void StartGangChildLink();

}  // namespace fennick
