// The on-chip tables of two small-page NAND families, as pure encoders and
// decoders: the block map page that lists (bad block, replacement) pairs,
// and the reservoir table that describes the reservoir blocks at the top of
// a 16-bit part. Their layouts are what the chips carry and must not change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace fennick {

// ---- Block map page: 512 bytes, 16-bit little-endian words ----
// Word 0 FDFEh, word 1 0001h, then one (bad block, replacement) pair a
// replaced block from word 2; the rest FFh.
inline constexpr std::size_t kBlockMapPageBytes = 512;
inline constexpr std::size_t kBlockMapMaxPairs = (kBlockMapPageBytes / 2 - 2) / 2;  // 127
using BlockMapPairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// The page for the pairs; none when they do not fit.
std::optional<std::array<std::uint8_t, kBlockMapPageBytes>> EncodeBlockMapPage(const BlockMapPairs& pairs);
// The pairs of a page, or none when word 0 is not FDFEh. The list ends at
// the first pair whose bad block is FFFFh.
std::optional<BlockMapPairs> DecodeBlockMapPage(std::span<const std::uint8_t, kBlockMapPageBytes> page);

// ---- Reservoir table: 264 16-bit words in page 0 of two adjacent blocks ----
inline constexpr std::size_t kReservoirWords = 264;
inline constexpr int kReservoirSlots = 120;
inline constexpr std::uint32_t kSlotFree = 0xFFFFFFFF, kSlotBad = 0x7FFFFFFE, kSlotTable = 0x7FFFFFFF,
                               kSlotReplaces = 0x80000000;
using ReservoirPage = std::array<std::uint16_t, kReservoirWords>;
using ReservoirSlots = std::array<std::uint32_t, kReservoirSlots>;  // slot i: block N - 1 - i

// The value stored twice in the table: the user block count, with bit 31
// set when bits 0-30 hold an even number of ones.
std::uint32_t ReservoirCountValue(std::uint32_t userBlocks);

// The table page for the slots; `upper` is the copy in the higher block of
// the pair (word 7 FFFFh there, 0 in the lower one).
ReservoirPage EncodeReservoirTable(std::uint32_t userBlocks, const ReservoirSlots& slots, bool upper);
// The slots of a page that starts with the table's signature, else none.
std::optional<ReservoirSlots> DecodeReservoirTable(std::span<const std::uint16_t, kReservoirWords> page);

// The bad blocks a table lists: reservoir blocks whose slot's low word is
// FFFEh and the user blocks that a slot replaces, in slot order.
std::vector<int> ReservoirBadBlocks(const ReservoirSlots& slots, int blocks);

// The slots for a device of `blocks` blocks and its bad-block table: bad
// reservoir blocks marked, the first pair of adjacent good blocks from the
// top taken for the table (L, the lower one, returned), every slot above
// them marked unusable, then one free slot after them for each bad user
// block in order. None when no such pair exists or the slots run out.
struct ReservoirPlan {
    ReservoirSlots slots;
    int lastValid;  // L
};
std::optional<ReservoirPlan> PlanReservoirTable(int blocks, int userBlocks, std::span<const std::uint8_t> bad);

}  // namespace fennick
