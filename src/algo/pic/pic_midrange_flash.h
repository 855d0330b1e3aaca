// Records of the later mid-range flash PICs (PIC16F88x, PIC16F193x,
// PIC16F182x and the PIC16F8x kinds).
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

void RegisterPicMidrangeFlash();

// Data EEPROM bytes of the current device under its record (0: none); none
// when the record is not one of these or its sub-algorithm is not listed.
std::optional<std::uint32_t> PicMidrangeDataBytes();

}  // namespace fennick
