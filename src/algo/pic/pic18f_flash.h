// The first PIC18F flash families (algorithms 350, 381, 421 and 451): their
// configuration masks by sub-algorithm, the J-series geometry, the device
// checksums, and the registration of their records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace fennick {

inline constexpr int kAlgoPic18F350 = 350, kAlgoPic18F381 = 381, kAlgoPic18F421 = 421, kAlgoPic18FJ451 = 451;
inline constexpr std::uint32_t kPic18IdAddr = 0x200000, kPic18CfgAddr = 0x300000, kPic18EepromAddr = 0xF00000;
inline constexpr std::uint32_t kPic18DevIdAddr = 0x3FFFFE;
inline constexpr int kPic18CfgBytes = 14, kPic18IdBytes = 8, kPic18JCfgBytes = 8;

// Used bits of configuration bytes 0-13 of a family by SubAlgo; a clear bit
// is one the part does not have, and a byte of 0 has none. Only the rows the
// family has: 350 0-7, 381 0, 421 0-19; another algorithm takes the 350 rows.
extern const std::array<std::array<std::uint8_t, 14>, 8> Pic18CfgMasks350;
extern const std::array<std::array<std::uint8_t, 14>, 1> Pic18CfgMasks381;
extern const std::array<std::array<std::uint8_t, 14>, 20> Pic18CfgMasks421;
// The row of an algorithm and SubAlgo, or none for a row the family does not
// have (the caller refuses the device).
std::optional<std::span<const std::uint8_t, 14>> Pic18CfgMasks(int algo, int subAlgo);

// The J-series parts keep their eight configuration bytes at the end of
// program memory. Rows by SubAlgo1 (program memory 16 KB and 32 KB).
struct Pic18JGeometry {
    std::uint32_t cfgOffset;  // buffer byte of configuration byte 0
    std::uint32_t progEnd;    // bytes of program memory
    std::uint32_t lastWord;   // the last program word before the configuration words
    std::uint32_t devIdAddr;
};
extern const std::array<Pic18JGeometry, 2> Pic18JCfgRows;
std::optional<Pic18JGeometry> Pic18JGeometryOf(int subAlgo1);
// Used bits by SubAlgo (row 1 implements none).
extern const std::array<std::array<std::uint8_t, 8>, 2> Pic18JCfgMasks;
std::optional<std::span<const std::uint8_t, 8>> Pic18JMasks(int subAlgo);

// Device checksums over the buffer.
std::uint32_t SumPIC18F_350();
std::uint32_t SumPIC18F_381();
std::uint32_t SumPIC18F_421();
std::uint32_t SumPIC18FxxJ_451();

void RegisterPic18FFlash();

}  // namespace fennick
