// S25FL-S serial flash model: what tests look at and set beyond the array.
#pragma once

#include <cstdint>
#include <span>

#include "sim/chip_model.h"

namespace fennick::sim {

// The number of erase regions the CFI table reports (1 uniform, 2 with
// parameter sectors; any other value for a part that answers oddly).
bool SetS25FLSEraseRegions(ChipModel& chip, std::uint8_t regions);
// Configuration register 1 (TBPARM bit 2 puts the parameter sectors on top).
bool SetS25FLSConfig(ChipModel& chip, std::uint8_t cr1);
int S25FLSConfig(ChipModel& chip);
// The persistent protection bit of the sector holding addr: 1 protected, 0
// not, -1 not such a model.
int S25FLSSectorProtected(ChipModel& chip, std::uint32_t addr);
bool SetS25FLSSectorProtected(ChipModel& chip, std::uint32_t addr);
// The OTP region (1,024 bytes); empty when not such a model.
std::span<std::uint8_t> S25FLSSecureSilicon(ChipModel& chip);
// 0 AutoBoot, 1 ASP, 2 data-learning pattern, 3 status register 2; -1 when
// not such a model.
std::int64_t S25FLSRegister(ChipModel& chip, int which);

}  // namespace fennick::sim
