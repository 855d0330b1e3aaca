// dsPIC30F digital signal controllers by in-circuit serial programming:
// program memory in rows of 32 instructions, the data EEPROM in rows of 16
// words and the seven configuration registers one by one, each started by
// the NVMCON/NVMKEY sequence, all through executed core instructions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace fennick {

inline constexpr int kAlgoDsPic30F = 450;

// FOSC, FWDT, FBORPOR, FBS, FSS, FGS, FICD: the values after an erase, and
// the bits each register implements.
inline constexpr std::array<std::uint16_t, 7> Pic30FCfgDefaults{0xC100, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003};
inline constexpr std::array<std::uint16_t, 7> DsPic30CfgMasks{0xC30F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003};
// Buffer byte of configuration register i: kPic30FCfgBuf + 4 i.
inline constexpr std::uint32_t kPic30FCfgBuf = 0x1F00000;

// Buffer bytes of the unit-ID area (32 instructions).
inline constexpr std::uint32_t kPic30FUnitIdBuf = 0x1000B80, kPic30FUnitIdBytes = 128;

// The data EEPROM of a part by its SubAlgo: size in bytes and program-counter
// base (buffer bytes from 2 x base, 4 per word); none for an unknown SubAlgo.
struct DsPic30Eeprom {
    std::uint32_t bytes, base;
};
std::optional<DsPic30Eeprom> DsPic30FEeprom(int subAlgo);

void RegisterDsPic30F();

}  // namespace fennick
