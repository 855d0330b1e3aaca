// The sector layouts of flash devices with sectors of several sizes, chosen
// by the device's sub-algorithm, and the start-address tables of its sectors
// and protection groups. The tables grow to what a layout needs (the largest
// has 1,024 sectors).
#pragma once

#include <cstdint>
#include <vector>

namespace fennick {

inline constexpr std::uint32_t kSectorLayoutRows = 171;

struct SectorRun {
    std::uint32_t count;
    std::uint32_t size;  // bytes
};
struct SectorLayout {
    std::vector<SectorRun> sectors;
    std::vector<SectorRun> groups;  // empty: the sectors are the groups
};

// The layout of a sub-algorithm, aliases resolved; null for one past the table.
const SectorLayout* SectorLayoutOf(int subAlgo);

// Size of the sector holding the address in the current device's layout, or
// -1 at or past its end (and for a sub-algorithm without a layout).
std::int64_t SectorSizeAt(std::uint32_t address);

// Start addresses: entry i is where sector (group) i begins, entry count the end.
extern std::vector<std::uint32_t> SectorStart;
extern std::vector<std::uint32_t> GroupStart;
extern int SectorCount;
extern int GroupCount;

// Fills the tables for the current device's sub-algorithm; -1 (with a message)
// for a sub-algorithm past the table.
int BuildSectorTables();

}  // namespace fennick
