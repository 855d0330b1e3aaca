// AT89LP single-cycle 8051 parts through their byte-wide command interface:
// eight bus lines, a strobe that latches every byte and a select line that
// frames a command. The 40- and 44-pin parts (sub-algorithms 2 and 3) are
// switched into it by two serial sequences and keep nineteen fuse bytes and
// three lock bytes; the 20-pin parts take their programming voltage on the
// reset pin, report ready on a pin of their own and keep four fuse bits.
#pragma once

#include <array>
#include <cstdint>

#include "algo/mcs51/mcs51_option_lists.h"

namespace fennick {

inline constexpr int kAlgoAT89LP416 = 416;

// Fuse bytes 00h..12h and lock bytes 00h..02h of the 40/44-pin parts are
// LpFuseData_416 and LpLockData_416 (00h programmed, FFh unprogrammed): the
// option form writes them, a read of type 2 takes them from the chip.

int IdAT89LP_416();
int RdAT89LP_416(int type);
int PgmAT89LP_416();
int EraAT89LP_416();
int SecAT89LP_416();

void RegisterAT89LPByteWide();

}  // namespace fennick
