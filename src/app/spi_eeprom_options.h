// Option containers of the SPI EEPROM and FRAM families.
#pragma once

namespace fennick {

void RegisterSpiEepromOptions();

}  // namespace fennick
