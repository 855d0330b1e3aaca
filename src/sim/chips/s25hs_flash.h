// S25HS-type models (S25HS/S25HL quad flash, S26HS/S26HL in SPI mode): what
// tests may look at and set beyond the data sheet's power-on state.
#pragma once

#include <cstdint>
#include <span>

#include "sim/chip_model.h"

namespace fennick::sim {

// A non-volatile register by its address (-1: not such a model).
int S25HSRegister(ChipModel& chip, std::uint32_t addr);
// Sets a non-volatile register as a former program would have; it takes
// effect at the next power-up. False when the model is not such a chip.
bool SetS25HSRegister(ChipModel& chip, std::uint32_t addr, std::uint8_t value);
// The 1,024-byte secure silicon region (empty: not such a model).
std::span<std::uint8_t> S25HSSecureSilicon(ChipModel& chip);

}  // namespace fennick::sim
