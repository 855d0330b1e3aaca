// The device information that the block-0 NAND families keep in block 0 of
// the chip, as pure encoders and decoders of its bytes (no chip access).
//
// The list form (17 pages of 512 bytes): a 15-character mode text and FFh,
// the bad-block count, one 16-bit entry a bad block from byte 17 (its byte
// address in units of 512, or 8 K on the largest parts), and from byte 512
// one 16-bit entry a block: F5F5h block 0, F0F0h bad, else the logical block
// number or FFFFh.
//
// The map form (512 bytes, kept in pages 0 and 7): a 16-byte signature, the
// doubled image block count at 24 and 0F00h at 26 (big-endian), a pair a bad
// block from byte 64 (2000h + 2b, 2001h + 2b, at most 30), and from byte 256
// the same pair for the physical block of each image block, FFFFh ending it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace fennick {

// ---- List form ----
inline constexpr std::size_t kBlock0ListBytes = 17 * 512;
inline constexpr std::uint16_t kBlock0Entry = 0xF5F5, kBadEntry = 0xF0F0, kFreeEntry = 0xFFFF;
inline constexpr int kBlock0ListMaxBad = 30;  // block 0 included

using Block0List = std::array<std::uint8_t, kBlock0ListBytes>;

// The mode text of a geometry (SubAlgo 3 to 7), empty for another.
std::string_view Block0ModeText(int sub);
// A new list: the mode text, the bad blocks (block 0 first, all in block
// order) and the block entries; -1 with more than 30 bad blocks.
std::optional<Block0List> EncodeBlock0List(int sub, std::span<const int> badBlocks, int blocks,
                                           std::uint32_t blockBytes);
// The preparation for a program: the good blocks get logical numbers, the
// first `pgmBlocks` of them, the others FFFFh.
void NumberBlock0List(Block0List& list, int blocks, int pgmBlocks);
bool Block0ListHasMode(std::span<const std::uint8_t> list, int sub);
std::uint16_t Block0ListEntry(std::span<const std::uint8_t> list, int block);
// The bad blocks the list names (count at byte 16, entries from 17).
std::vector<int> Block0ListBadBlocks(std::span<const std::uint8_t> list, int sub, std::uint32_t blockBytes);

// ---- Map form ----
inline constexpr std::size_t kBlock0MapBytes = 512;
inline constexpr int kBlock0MapMaxBad = 30, kBlock0MapMaxImage = 63;
inline constexpr std::uint16_t kMapUnknown = 0x0F00;  // at byte 26; its meaning is not known

using Block0Map = std::array<std::uint8_t, kBlock0MapBytes>;

bool Block0MapHasSignature(std::span<const std::uint8_t> map);
// A new map: signature, no image, the bad blocks (block 0 first); none with
// more than 30.
std::optional<Block0Map> EncodeBlock0Map(std::span<const int> badBlocks);
std::vector<int> Block0MapBadBlocks(std::span<const std::uint8_t> map);
// The half-block sectors the bad-block pairs name, one for each 16-bit
// entry that is set (two a bad block): what the bad-block list shows.
std::vector<int> Block0MapBadSectors(std::span<const std::uint8_t> map);
// Places an image of `imageBlocks` blocks at the end of the chip, past its
// bad blocks: false (the map unchanged) when it does not fit.
bool PlaceBlock0Map(Block0Map& map, int blocks, int imageBlocks);
// The physical block of image block k, or -1 past the list's end.
int Block0MapPlacement(std::span<const std::uint8_t> map, int k);
int Block0MapImageBlocks(std::span<const std::uint8_t> map);

}  // namespace fennick
