// The per-device presets applied at every device selection: working values
// of the previous device cleared, fixed ranges and option bytes of a few
// algorithms, and defaults of settings fields a family reads but the user may
// never have set (each applied once per settings record).
#pragma once

namespace fennick {

void SetDeviceDefaults();
// Puts SetDeviceDefaults into its service slot.
void RegisterDevicePresets();

}  // namespace fennick
