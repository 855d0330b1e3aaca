// Word-wide Intel-command flash on the latch bus of the parallel-port
// models: the first-generation 12 V parts programmed word by word with
// pulse and verify and erased by programming every word to 0 and an
// erase-verify walk (catalogue algorithms 19 and 79), the boot-block parts
// erased by a fixed block list (38) and the block-erase parts of uniform
// 32 K-word blocks (89 and 28).
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

// Adds the records to the main table (the parallel-port models).
void RegisterIntelWordLatch();

// The block list of algorithm 38 in units of 4096 words, ended by its mark
// (80h): fifteen 32 K-word blocks, then eight 4 K-word blocks.
std::span<const std::uint8_t> Blk38Tbl();

}  // namespace fennick
