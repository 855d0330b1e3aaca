// The plausibility check of the calibration data that runs after every
// programmer connection: the USB models' supply tables must rise from entry
// to entry, and the parallel models' identity record must carry its own sum.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

// 1 when the connected programmer's data look calibrated; otherwise logs
// "Calibration required!" and returns -1. Only informs the user.
int CheckCalibration();

// The two rules on their own data: id is the identity buffer (USB: the boot
// EEPROM image with the tables; parallel: the 128-byte record).
bool UsbTablesRise(std::span<const std::uint8_t> id, int model);
bool RecordSumMatches(std::span<const std::uint8_t> record);

}  // namespace fennick
