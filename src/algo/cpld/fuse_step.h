// The per-fuse step of the CPLD modules. A fuse read from the chip meets the
// buffer here: the progress report (a confirmed "Abort?" stops the walk with
// 3), the blank, read, verify and secured-check steps, and for a data
// compare one line in the compare file for each fuse that differs.
#pragma once

#include <cstdint>

namespace fennick {

// One fuse read back: 1 go on, -1 the fuse failed (FailAddr holds it), 3 the
// user broke off.
int CpldFuseRead(std::uint32_t fuse, int bit, int type);
// The fuse's value for programming into bit; 1, or 3 when the user broke off
// (bit is set all the same, so that the row can be finished or dropped).
int CpldFuseWrite(std::uint32_t fuse, int& bit);
// A fuse between a chip's register images: type 1 stages the fuse's value
// at writeBit; other types hand the bit read at readBit to CpldFuseRead
// (ErrFlag set on a failing fuse). RdData and WrData keep the two values.
int CpldStagedFuse(std::uint32_t fuse, std::uint32_t readBit, std::uint32_t writeBit, int type);

}  // namespace fennick
