// Memory cards (MultiMediaCard, SD) in their serial command mode, whose
// header block at a fixed card address holds a table of regions: read and
// program visit the header and the regions' blocks, the buffer holding the
// header block first and the regions' data after it, one after another.
//
// The programmer registers and pins that clock the card's bytes are not
// known, so the byte layer is a slot: while it is empty every operation
// answers "not available" before any supply is switched on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace fennick {

// Clocks the card's bytes: Out sends one byte most significant bit first,
// In clocks one byte out of the card (its data input held high), Select
// drives the card's chip select (true: selected).
struct MemoryCardByteLayer {
    std::function<void(std::uint8_t)> Out;
    std::function<std::uint8_t()> In;
    std::function<void(bool)> Select;
    bool Present() const { return Out && In && Select; }
};
MemoryCardByteLayer& CardByteLayer498();

inline constexpr std::size_t kMaxRegions498 = 20;
inline constexpr std::uint32_t kMaxBlock498 = 512;

struct RegionTable498 {
    int count = 0;
    std::array<std::uint32_t, kMaxRegions498> start{};  // in blocks
    std::array<std::uint32_t, kMaxRegions498> length{};  // in bytes
};
// The region table of a header block; false (the table empty) when the
// header is too short or names more regions than the table holds.
bool DecodeRegionHeader498(std::span<const std::uint8_t> header, RegionTable498& table);

void RegisterMemoryCardSpi();

}  // namespace fennick
