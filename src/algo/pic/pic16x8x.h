// The PIC16x8x kind of electrically erasable 14-bit PICs that write one word
// at a time beside a 64-byte data EEPROM, and the flash parts that write two
// words at once and have no data EEPROM (algorithm 112).
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

void RegisterPic16x8x();

// The word Security programs from a configuration value, and the bits its
// read-back must match, by SubAlgo; none for a SubAlgo the family lacks.
struct Pic112SecWord {
    std::uint16_t word, compareMask;
};
std::optional<Pic112SecWord> SecPIC112Word(int subAlgo, std::uint32_t cfgWord);
// The value the erase of a one-word part writes at 2007h before clearing.
std::uint16_t Era112CfgValue(int subAlgo);

// The configuration read and program routines of the option dialog.
void RdConfigPIC_112();
int SecPIC_112();

}  // namespace fennick
