// EPLDs whose cells are reached row by row through a serial register, with
// the (row, register bit) -> fuse map read from a table of the data file:
// the 84-row part (algorithm 283, table 207 + SubAlgo) and the 46-row part
// (284, table 209).
#pragma once

#include <cstdint>
#include <vector>

namespace fennick {

int Rd_283(int type);
int Pgm_283();
int Era_283();
int Sec_283();
int Rd_284(int type);
int Pgm_284();
int Era_284();
int Sec_284();

// The module's steps by their own names.
void ClkBit_283(int bit);
void ClkBit_284(int bit);
void ShiftAddr_283(int a);
void ShiftAddr_284(int a);
void PgmPulse_283(std::uint32_t us);
void PgmPulse_284(std::uint32_t us);
int PowerUp_283(int mode);
int PowerUp_284(int mode);

// Gray(i) of rows 0-47.
extern const std::uint8_t GrayRowTbl[48];

// The table words of the synthetic fuse maps that the marked stand-ins of
// items 207, 208 (algorithm 283) and 209 (284) stand for: each register bit
// that carries a fuse takes one of fuses 0 .. n - 1 once; the others are
// marked as carrying none. Never a real chip's map.
std::vector<std::uint16_t> StandInFuseTable(int algo);
// Fuses of that map.
std::uint32_t StandInFuseCount(int algo);

void RegisterSerialRowEplds();

}  // namespace fennick
