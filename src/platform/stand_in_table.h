// Stand-in tables: device tables that we do not have are shipped as made-up
// stand-ins that let the simulated programmer run. Such an item opens with
// the stand-in mark (platform/stand_in.h), whose line ends within the first
// 256 bytes; the table's content begins behind it.
#pragma once

#include <cstddef>

namespace fennick {

inline constexpr std::size_t kStandInBody = 256;

}  // namespace fennick
