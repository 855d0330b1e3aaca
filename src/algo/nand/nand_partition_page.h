// The on-chip tables of the partitioned NAND parts: the nine-area layout of
// the image, the partition page that records where the areas actually lie
// once bad blocks have pushed them up (and which blocks inside each area are
// bad), and the partition-information template of the sister parts. These
// are pure functions of the layout and the bad-block table: nothing here
// touches the chip or the buffer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fennick {

inline constexpr int kPartAreas = 9;
inline constexpr int kPartBlocks = 4096;             // blocks of the device
inline constexpr std::uint32_t kPartBlockData = 16 * 1024;  // data bytes a block
inline constexpr int kPartPageBytes = 528;           // a page with its spare bytes
inline constexpr int kPartPagesPerBlock = 32;
inline constexpr std::uint32_t kPartBlockImage = kPartPageBytes * kPartPagesPerBlock;  // 16,896 buffer bytes a block
inline constexpr int kPartTopBlocks = 35;   // the partition block is one of these
inline constexpr int kPartMaxBad = 35;      // more bad blocks refuse the device

struct PartArea {
    std::uint32_t start, size, flag;  // bytes of device data; flag 1 on the last area
};
using PartLayout = std::array<PartArea, kPartAreas>;

// The layout of SubAlgo1 (0 or 1); null for another value.
const PartLayout* PartLayoutOf(int subAlgo1);
// The block at which the last area starts: the image's data for it always
// come from that block's fixed buffer position.
int PartResyncBlock(const PartLayout& layout);

// The partition block: the highest good block among the top 35; -1 when
// all of them are bad.
int PartitionBlock(std::span<const std::uint8_t> badTbl);

// What the page records: each area's actual position and its bad blocks,
// counted from the block at which the area was opened.
struct PartitionInfo {
    PartLayout areas{};
    std::array<std::vector<std::uint32_t>, kPartAreas> bad;
    int BadCount() const;
};
// Walks the blocks with the bad-block table (1 bad) and places the areas.
PartitionInfo PlacePartitions(const PartLayout& layout, std::span<const std::uint8_t> badTbl);
// The 528 bytes of page 0 of the partition block.
std::array<std::uint8_t, kPartPageBytes> EncodePartitionPage(const PartitionInfo& info);
// The page read back; nothing when the signature, the area count or a list
// does not fit.
std::optional<PartitionInfo> DecodePartitionPage(std::span<const std::uint8_t> page);

// The partition-information template of the sister record (3,216 bytes).
inline constexpr std::size_t kPartTemplateBytes = 3216;
std::vector<std::uint8_t> PartitionTemplate();

}  // namespace fennick
