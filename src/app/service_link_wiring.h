// The handler link and the calibration window on the main window's commands,
// and the main log's echo into the handler panel.
#pragma once

namespace fennick {

void RegisterServiceLinkCommands();

}  // namespace fennick
