// Intel-command flash that reports errors in its status register, on the
// latch bus of the parallel-port models: boot-block parts erased by the
// blocks of their layout row, byte- or word-wide, with gang sockets
// (catalogue algorithm 26), word-wide boot-block parts of one or two dies
// with a computed layout (64), and two-die word-wide parts with the block
// table Blk91Tbl (91). Lock bits are cleared before writing where the part
// asks for it.
#pragma once

#include <optional>

namespace fennick {

void RegisterIntelStatusLatch();

// One row of Blk91Tbl: the blocks of each die and the first and last small
// (4096-word) block of each; the other blocks are 32 K words.
struct Blk91Row {
    int blocks[2];
    int smallFirst[2], smallLast[2];
};
std::optional<Blk91Row> Blk91Tbl(int subAlgo1);

}  // namespace fennick
