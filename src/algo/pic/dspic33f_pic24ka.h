// dsPIC33F (64-pin parts) and PIC24FxxKA (20-pin parts) by in-circuit
// serial programming: the low-voltage key entry, then executed core
// instructions. Program memory goes in rows of 64 (dsPIC33F) or 32
// (PIC24FxxKA) instructions, the configuration registers one by one; the
// PIC24FxxKA also has a data EEPROM of 256 words, written word by word.
#pragma once

#include <array>
#include <cstdint>

namespace fennick {

inline constexpr int kAlgoDsPic33F = 468, kAlgoPic24FxxKA = 471;

// dsPIC33F configuration registers FBS, FSS, FGS, FOSCSEL, FOSC, FWDT, FPOR,
// FICD, FUID0-FUID3: the values Erase writes, and the masks of the first
// eight in the device checksum.
inline constexpr std::array<std::uint16_t, 12> DsPic33FCfgDefaults{0xCF, 0xCF, 0x07, 0x00, 0xC7, 0xFF,
                                                                   0xE7, 0xE3, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr std::array<std::uint16_t, 8> DsPic33FSumMasks{0xCF, 0xCF, 0x07, 0xA7, 0xC7, 0xDF, 0xE7, 0xE3};
// Buffer byte of dsPIC33F configuration register i: kDsPic33FCfgBuf + 4 i.
inline constexpr std::uint32_t kDsPic33FCfgBuf = 0xF80000;

// PIC24FxxKA configuration registers FBS, (none), FGS, FOSCSEL, FOSC, FWDT,
// FPOR, FICD, FDS: the bits each implements, which Security compares and the
// checksum adds.
inline constexpr std::array<std::uint16_t, 9> Pic24KaCfgTbl{0x0F, 0x00, 0x03, 0xE7, 0xFF, 0xFF, 0xFF, 0x83, 0xDF};
// Buffer byte of PIC24FxxKA configuration register i: kPic24KaCfgBuf + 4 i.
inline constexpr std::uint32_t kPic24KaCfgBuf = 0x1F00000;
// The data EEPROM (device 0x7FFE00): 256 words, one in every other 16-bit
// buffer word from this byte.
inline constexpr std::uint32_t kPic24KaEepromBuf = 0xFFFC00, kPic24KaEepromWords = 256;

void RegisterDsPic33FPic24Ka();

}  // namespace fennick
