// EPROM-cell EPLDs that present themselves like a small EPROM: an address
// bus, an 8- or 12-bit data bus, a program strobe and a mode code latched at
// power-up. Only the cells of a block table are programmed, read and
// verified, and in each cell only the bits of its block's filter word; every
// operation first checks the manufacturer, product and security words.
// Three records: 250 (four kinds by sub-algorithm, pins driven one by one),
// 251 (one kind) and 252 (through the programmer's address and data
// registers).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fennick {

inline constexpr int kAlgoEpld250 = 250, kAlgoEpld251 = 251, kAlgoEpld252 = 252;

// The block tables are items of the data file: item kEpldCellListItem + n,
// n = 0-3 the tables of record 250's sub-algorithms, 4 that of record 251,
// 5 that of record 252 (the index the device checksum takes from the
// sub-algorithm). Their words start at byte 0, or behind the mark of a
// stand-in.
inline constexpr int kEpldCellListItem = 5250;
inline constexpr int kEpldCellLists = 6;

// One block: the data bits its cells program and verify, and its cells.
struct EpldBlock {
    std::uint16_t filter = 0;
    std::vector<std::uint16_t> cells;
};

// A block table of 16-bit words (filter, addresses, 0xFFFF before the next
// block, 0xFFFE at the end): the blocks, or nothing when a block finds no
// terminator within 65,535 words or the words end first.
std::optional<std::vector<EpldBlock>> ParseEpldBlocks(std::span<const std::uint16_t> words);

// Table n of the data file, or nothing after a log line saying why (missing,
// damaged, or a stand-in that a real programmer may not use).
std::optional<std::vector<EpldBlock>> LoadEpldBlocks(int n);

// The device checksum of records 250-252: the masked sum of the table's
// cells in the buffer (table by sub-algorithm); -1 as unsigned when the
// table is not available.
std::uint32_t SumFuseMasked();

void RegisterIdWordEpld();

}  // namespace fennick
