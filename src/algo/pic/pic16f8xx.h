// PIC16F8xx-type flash PICs whose erase keeps the calibration word and the
// band-gap bits (algorithm 121).
#pragma once

#include <cstdint>
#include <optional>

namespace fennick {

void RegisterPic16F8xx();

// Implemented bits of the configuration word by SubAlgo1; none for a row the
// family does not have.
std::optional<std::uint16_t> Cfg121Mask(int subAlgo1);
// The word Security programs: the masked working value, with the protection
// bits copied where the part repeats them.
std::uint16_t Sec16F8xxWord(int subAlgo1, std::uint32_t cfgWord);
// Data EEPROM bytes of the current device by its SubAlgo; none (logged) for
// an unlisted value.
std::optional<std::uint32_t> Pic16F8xxDataBytes();

// The configuration read and program routines of the option dialog.
void RdConfigPIC16F8xx();
int Sec16F8xx();

}  // namespace fennick
