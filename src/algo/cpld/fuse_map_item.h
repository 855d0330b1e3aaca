// Fuse maps of the JTAG CPLDs that come from the edition data file: a table
// of 16-bit little-endian entries, one per (row, position), each the JEDEC
// fuse that the position holds or 0xFFFF for none. The real tables are part
// data that Fennick does not have; the data file carries marked stand-ins in
// their place. A stand-in runs on the simulated programmer only, with a
// synthetic one-to-one map built by the family; a real programmer refuses it,
// as it refuses a missing or short item, before any supply goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace fennick {

inline constexpr std::uint16_t kNoFuse = 0xFFFF;

struct FuseMapItem {
    std::vector<std::uint16_t> entries;
    bool standIn = false;  // the synthetic map of a stand-in item
};

// The map of item `item` with `entries` entries over fuses 0 .. fuses - 1;
// `synthetic` builds the stand-in's map. Nothing (and a log line naming the
// item) when the item is missing, too short, holds a fuse outside the map or
// is a stand-in on a real programmer.
std::optional<FuseMapItem> LoadFuseMapItem(int item, std::size_t entries, std::uint32_t fuses, const char* what,
                                           const std::function<std::vector<std::uint16_t>()>& synthetic);

// True when the operation goes to real hardware rather than the simulator.
bool CpldOnRealProgrammer();

}  // namespace fennick
