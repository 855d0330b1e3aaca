// The parameter file that the gang window writes for its children: the 56
// bytes of the programming parameters `pg`, fourteen 32-bit little-endian
// integers in field order, no header, in the program folder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "catalogue/current_device.h"

namespace fennick {

inline constexpr const char* kPgStructFileName = "PgStruct.$$$";
inline constexpr std::size_t kPgStructSize = 56;

std::array<std::uint8_t, kPgStructSize> PackPgStruct(const PgStruct& p);
// Nothing unless exactly kPgStructSize bytes are given.
std::optional<PgStruct> UnpackPgStruct(std::span<const std::uint8_t> bytes);

// Writes `pg` to the file (1) or reports in the debug trace that it cannot (-1).
int SavePgStruct();
// Reads the file into `pg` and logs each field (1); a missing or short file
// leaves `pg` as it is (-1).
int LoadPgStruct();

}  // namespace fennick
