// The serial-flash family modules' records and device registrations.
#pragma once

namespace fennick {

// Adds the records of the serial-flash families to the algorithm tables and
// fills their device-registration slots.
void RegisterSerialFlashFamilies();

}  // namespace fennick
