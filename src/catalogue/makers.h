// Manufacturer names of the catalogue, indexed by an entry's `Mfg`.
#pragma once

#include <array>
#include <string_view>

namespace fennick {

inline constexpr int kMfgCount = 139;
extern const std::array<std::string_view, kMfgCount> MfgNames;

// The name of manufacturer row i; empty for a row outside the table.
std::string_view MfgName(int i);

}  // namespace fennick
