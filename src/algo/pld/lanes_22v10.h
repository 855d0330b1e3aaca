// The output lanes of the 22V10 fuse layout: product terms per output, from
// the output at the first macrocell on (not counting its output-enable term),
// and the first fuse of each output's terms in the JEDEC map: 44 fuses a
// term, the output-enable term first, after the 44 asynchronous-reset fuses.
#pragma once

#include <array>
#include <cstdint>

namespace fennick {

inline constexpr int kLanes22V10 = 10;
inline constexpr int kLineFuses22V10 = 44;
inline constexpr std::array<int, kLanes22V10> kTerms22V10{8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
inline constexpr std::array<std::uint32_t, kLanes22V10> kLaneBase22V10{44,   440,  924,  1496, 2156,
                                                                       2904, 3652, 4312, 4884, 5368};

}  // namespace fennick
