// The pin-level serial EEPROM families of the classic table.
#pragma once

namespace fennick {

// Every record of those families.
void RegisterClassicSerialEeproms();

}  // namespace fennick
