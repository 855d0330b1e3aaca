// The start-up steps that run again after a change of programmer model: the
// caption with the model's name, the device applied for the model (or demo
// mode), and closing the editor windows.
#pragma once

#include <cstdint>

namespace fennick {

// Model-name slot of a programmer model code; -1 for model 2, which has none.
int ModelSlot(int model);

// Chooses ModelName and captions the main window "title - model"; a gang
// child is captioned "FennickGangMode<socket>" so that its gang window finds it.
void SetMainCaption();

// Auto-step mask, demo mode without a programmer, the current device applied,
// its options loaded and the last data file reloaded; then the menus.
void StartUpDevice();

// Remembers whether the test window is shown and closes the editor windows.
void SaveWindowState();

// First run: the factory values of the settings record.
void WriteFactoryDefaults();

// Sets a model's auto-step mask from the device's flags when it was never set.
void InitAutoMaskIfUnset(std::uint32_t opFlags);

}  // namespace fennick
