// Hex-file writers of the areas beside program memory of the PIC families,
// and the two record writers they share.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "buffer/algo_file_traits.h"

namespace fennick {

class TextFileOut;

// The extended linear address record of an address (its upper 16 bits).
void SaveHexExtAddr(TextFileOut& out, std::uint32_t address);
// One data record at the low 16 bits of the offset.
void SaveHexData(TextFileOut& out, std::uint32_t offset, std::span<const std::uint8_t> bytes);

bool SaveHexPIC16C5x_110(TextFileOut& out);
bool SaveHexPIC12C5xx_114(TextFileOut& out);
// Where a PIC12C5xx file of the maker's convention holds the configuration.
std::vector<HexLoadPlace> HexLoadPlacesPIC12C5xx_114(const FileDevice& dev);
bool SaveHexPIC16_2000(TextFileOut& out);
bool SaveHexPIC17_113(TextFileOut& out);
bool SaveHexPIC18C_335(TextFileOut& out);
bool SaveHexPIC18F_350(TextFileOut& out);
bool SaveHexPIC18FxxJ_451(TextFileOut& out);
bool SaveHexPIC16F193x_470(TextFileOut& out);
bool SaveHexDsPIC30F_450(TextFileOut& out);
bool SaveHexPIC24FxxKA_471(TextFileOut& out);

// Puts the writers into the hex hooks of their algorithms.
void InstallPicHexExtras();

}  // namespace fennick
