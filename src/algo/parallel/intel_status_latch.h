// Intel-command flash that reports errors in its status register, on the
// latch bus of the parallel-port models: boot-block parts erased by the
// blocks of their layout row, byte- or word-wide, with gang sockets
// (catalogue algorithm 26), word-wide boot-block parts of one or two dies
// with a computed layout (64), and two-die word-wide parts with the block
// table Blk91Tbl (91). Lock bits are cleared before writing where the part
// asks for it.
#pragma once

namespace fennick {

void RegisterIntelStatusLatch();

}  // namespace fennick
