// XC9500 and XC9500XL CPLDs through their parallel programming mode: a
// 16-bit word address, an 8-bit data bus, a 4-bit mode code latched by a
// strobe, program strobe, output enable, a third control pin and a
// programming supply. Which bits of which words make up the fuse map comes
// from a mask list in the data file, one item a sub-algorithm.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fennick {

inline constexpr int kAlgoXc9500 = 253, kAlgoXc9500Xl = 254;

// The mask lists are items of the data file above the numbers the
// parallel-port logic images take: kXc95MaskListBase + 289 .. 293.
inline constexpr int kXc95MaskListBase = 5000;

// One word of a mask list: the bits of it that are fuses, its address, and
// (XC9500XL) whether a row ends before it.
struct MaskWord {
    std::uint8_t mask = 0;
    std::uint16_t address = 0;
    bool newRow = false;
};

// The words of a mask list whose tokens the source hands out one by one
// (false at the end): nothing when the header never comes. The syntax is
// the record's (253 or 254).
std::optional<std::vector<MaskWord>> ParseMaskList(int algo, const std::function<bool(std::string&)>& nextToken);

// The data-file item of a record's sub-algorithm, or -1 when it has none.
int MaskListItem(int algo, int subAlgo);

void RegisterXc9500Parallel();

}  // namespace fennick
