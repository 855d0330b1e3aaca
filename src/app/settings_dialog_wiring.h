// What the settings dialogs need from the hardware layer: the programmer list,
// the master-programmer switch, the sector tables and the sector-protection
// dialog.
#pragma once

namespace fennick {

void WireSettingsDialogServices();

}  // namespace fennick
