// What a read-type operation does with each value it reads from the chip:
// test it against the blank value, store it in the buffer, compare it with the
// buffer, write a compare line, or check it against the secured value. The
// operation type (OpType, or the argument of the algorithm's Read) chooses;
// the value is OpState.read_d and the cell is OpState.Cur.
//
// These are called once per value, millions of times on a large device: a
// few masks and compares, no call but the compare-line writer.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

// One value at the current cell, then the next cell: 1 go on, -1 mismatch
// (Cur stays on the failing cell).
int BlkRdVfy8(int type);
int BlkRdVfy16(int type);
int BlkRdVfy32(int type);

// A run of values; the buffer moves to the next page when Cur reaches the end
// of the page (not for a blank check). 1, or -1 at the first mismatch or a
// failed page move.
int BlkRdVfyBuf8(int type, std::span<const std::uint8_t> values);
int BlkRdVfyBuf16(int type, std::span<const std::uint16_t> values);

// Masked step on one cell (configuration words, option bytes): type 2 takes
// the chip's bits under the mask, 0 wants every masked bit set, 3 compares the
// masked bits. 1, or -1 on a mismatch or a cell outside the buffer window.
int ApplyRdData8(int type, int index, std::uint8_t mask);
int ApplyRdData16(int type, int index, std::uint16_t mask);
int ApplyRdDataPtr(int type, std::uint8_t& cell, std::uint8_t mask);

// Per-fuse step of the logic devices, on bit (value >> shift) & 1. Records the
// fuse in FailAddr. 1 or -1.
int PldFuseBitPack(std::uint32_t fuse, int shift, std::uint32_t value, int type);

// Cells of each width that the buffer window holds.
inline constexpr int kWindowCells8 = 81920;
inline constexpr int kWindowCells16 = kWindowCells8 / 2;
inline constexpr int kWindowCells32 = kWindowCells8 / 4;

}  // namespace fennick
