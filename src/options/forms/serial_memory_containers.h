// Option containers built from what the family's set-up and the selected
// device row provide: the SPI EEPROM and FRAM families, and the MX25, SST26,
// GD25 and GD25L serial flash with their register sets.
#pragma once

#include <memory>
#include <string>

#include "options/panels/option_container.h"

namespace fennick {

void RegisterSerialMemoryContainers();
// The container of one of these algorithms for the current device (after its
// family's set-up has run); none for any other algorithm.
std::unique_ptr<OptionContainer> SerialMemoryContainer(int algo);
// A status register from one of the family's register descriptions (bit
// names, factory value and the bits the user may change), shown on `live`.
StatusRegDesc StatusRegOf(const std::string& title, int desc, Store live);

}  // namespace fennick
