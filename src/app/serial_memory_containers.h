// Option containers built from what the family's set-up and the selected
// device row provide: the SPI EEPROM and FRAM families, and the MX25, SST26,
// GD25 and GD25L serial flash with their register sets.
#pragma once

namespace fennick {

void RegisterSerialMemoryContainers();

}  // namespace fennick
