// A 54,096-fuse JTAG EPLD with a one-hot row address (80 bits, a single 1
// selects the row), a 792-bit data register of eight lanes, six-bit
// instructions and a separate programming strobe. Besides the array it
// holds a 73-bit extra field in a row of its own (JEDEC "E", from fuse
// 54096) and a 32-bit user code (JEDEC "U", from 59000) that is written
// with row 79 and read back through an instruction of its own. Two variants
// (SubAlgo) differ only in the programming supply: 0 at 5.0 V, any other at
// 3.3 V.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoOneHotEpld = 266;
inline constexpr std::uint32_t kMfg266 = 0x003;
inline constexpr std::uint32_t kParts266[] = {0x7568, 0x756C};

// Data-register position a of a row through the per-fuse step: type 1
// leaves the bit to program in WrData (pgm_d), other types check RdData
// (read_d). Row 80 is the extra row (stored inverted), row 81 the user code
// read at power-up. 1, -1 (ErrFlag set) or 3 when the user broke off.
int FuseMap_266(int a, int row, int type);

int Rd_266(int type);
int Pgm_266();
int Era_266();
int Sec_266();
int Opt_266();

void RegisterOneHotEpld();

}  // namespace fennick
