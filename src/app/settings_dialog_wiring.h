// What the settings dialogs need from the hardware layer: the programmer list,
// the master-programmer switch and the sector tables.
#pragma once

namespace fennick {

void WireSettingsDialogServices();

}  // namespace fennick
