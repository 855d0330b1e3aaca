// The per-device presets applied at every device selection: working values
// of the previous device cleared, fixed ranges and option bytes of a few
// algorithms, and defaults of settings fields a family reads but the user may
// never have set (each applied once per settings record).
#pragma once

#include <array>

namespace fennick {

// Working values of the NAND families that selection presets.
struct NandDeviceValues {
    int PgmBlockSize = 0;            // blocks of the program area
    int ReservoirStart = 0;          // first block of the replacement area
    std::array<int, 2> ReadMode{};   // read-mode choices of the option form (0: logical addresses)
};
extern NandDeviceValues NandValues;

void SetDeviceDefaults();
// Puts SetDeviceDefaults into its service slot.
void RegisterDevicePresets();

}  // namespace fennick
