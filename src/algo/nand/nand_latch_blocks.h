// Block and page steps that the small-page NAND families of the NAND latch
// logic share: a block erase by its row cycles, a page program of data
// units, the identifier read and the lines of the bad-block list.
#pragma once

#include <cstdint>
#include <span>

#include "algo/nand/nand_select_latch.h"

namespace fennick::nandlatch {

// 60h, the row cycles, D0h and the completion: 1 or -1.
int EraseRows(const NandLatch& nand, std::span<const std::uint8_t> row);
// 80h (register 7 <- 0 first when asked), the address cycles, the units,
// 10h and the completion: 1 or -1.
int ProgramUnits(const NandLatch& nand, std::span<const std::uint8_t> cycles, std::span<const std::uint16_t> units,
                 bool clearHigh);
// The device selected, 90h, address 00h, two units into IdRd and IdRd2, FFh.
void ReadIds(const NandLatch& nand, int select, int deselect);
// "-NAND Bad Block List", a line "Address:%08X Block No:%d" for each bad
// block (at most `limit`), the address `blockUnits` a block.
void LogBadBlockList(std::span<const std::uint8_t> bad, std::uint32_t blockUnits, int limit);

}  // namespace fennick::nandlatch
