// 8-bit small-page NAND of 2048 blocks (32 pages of 512 + 16 bytes) on the
// parallel-port programmers: a codec firmware image whose first pages
// carry tables of the device's good blocks, with a bad-block information
// page in block 0; and plain data programmed into the good blocks of a
// block range.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fennick {

inline constexpr int kCodecPageBytes = 528;
using CodecPage = std::array<std::uint8_t, kCodecPageBytes>;

// The information page of block 0: "D&C Algorithm" and a zero byte, from
// byte 16 the big-endian numbers of the bad blocks (ascending, block 0
// among them), 0xFF elsewhere.
CodecPage EncodeInfoPage(std::span<const int> badBlocks);
// The bad blocks an information page lists (at most 40, up to 0xFFFF), or
// nothing when the page is not one.
std::optional<std::vector<int>> DecodeInfoPage(const CodecPage& page);

// The codec image's first page (A) with the good blocks among blocks 0..64
// written into its table; false with fewer than 25 of them.
bool PrepPageA(CodecPage& a, std::span<const std::uint8_t> bad /* one byte a block */);
// The first data-block page (B) rebuilt for the data start block c: the
// table of bad and good slots and the slot counters; false when B holds no
// usable count.
bool PrepPageB(CodecPage& b, std::span<const std::uint8_t> bad, int c);
// The lowest good block of 0..64, and the first c >= 65 whose blocks c..c+4
// are all good (65 when there is none).
int CodecStartBlock(std::span<const std::uint8_t> bad);
int DataStartBlock(std::span<const std::uint8_t> bad);

// The templates that the read image takes for page A and page B (our own:
// marked, never written to a real chip).
CodecPage CodecTemplateA();
CodecPage CodecTemplateB();

int SetupNand359(int t);
int SetupNand362(int t);
int PrepImageNand359();
int ShowBadBlocksNand359();
int ShowBadBlocksNand362();
void RegisterNandCodec();

}  // namespace fennick
