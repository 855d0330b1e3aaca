// S28HS/S28HL octal flash model: what tests look at and set beyond the array.
#pragma once

#include <cstdint>
#include <span>

#include "sim/chip_model.h"

namespace fennick::sim {

// A non-volatile register byte by its address; -1 when not such a model.
int S28HSRegister(ChipModel& chip, std::uint32_t addr);
bool SetS28HSRegister(ChipModel& chip, std::uint32_t addr, std::uint8_t value);
// The secure silicon region (1,024 bytes); empty when not such a model.
std::span<std::uint8_t> S28HSSecureSilicon(ChipModel& chip);
// The persistent protection bit of the sector holding addr: 1 protected, 0
// not, -1 not such a model.
int S28HSSectorProtected(ChipModel& chip, std::uint32_t addr);
bool SetS28HSSectorProtected(ChipModel& chip, std::uint32_t addr);
// How often CFR5V has switched the chip into an octal interface.
int S28HSOctalEntries(ChipModel& chip);

}  // namespace fennick::sim
