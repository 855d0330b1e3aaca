// Test hooks of the EPROM, OTP and baseline PIC model: the ultraviolet erase
// of a windowed part, and the program pulses a word has taken.
#pragma once

#include <cstdint>

#include "sim/chip_model.h"

namespace fennick::sim {

// Erases a windowed (JW) part as its ultraviolet lamp would: every cell of
// program memory, IDs and configuration back to 1. False for a chip that is
// not such a part (OTP parts cannot be erased at all).
bool UvErasePicEprom(ChipModel& chip);
// The program pulses the word at a program-memory address has taken since
// the part was made (-1: not such a model).
int PicOtpPulses(ChipModel& chip, std::uint32_t address);
// The same for a word of the configuration area (0: first ID ... 7: the
// 14-bit configuration word; the 12-bit parts' configuration word is 7 too).
int PicOtpCfgPulses(ChipModel& chip, std::uint32_t cell);

}  // namespace fennick::sim
