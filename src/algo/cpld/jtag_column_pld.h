// A JTAG PLD whose array is 44 columns of 132 bits: a one-hot address
// register selects a column, a 132-bit data register carries it, and timed
// instructions in Run-Test/Idle program, read, erase and secure. A 64-bit
// user signature and a 20-bit architecture row go the same way. The
// module walks the port itself over four socket pins and rests in Shift-IR
// between scans.
#pragma once

#include <array>
#include <cstdint>

namespace fennick {

inline constexpr int kAlgoJtagPld294 = 294;

inline constexpr int IrLen_294 = 5;
inline constexpr std::uint32_t RdStageBase_294 = 80000, WrStageBase_294 = 81000;
inline constexpr std::uint32_t PgmUs_294 = 40000, RdUs_294 = 25, EraUs_294 = 200000;
inline constexpr int kColumns294 = 44, kColumnBits294 = 132, kUesBits294 = 64, kArchBits294 = 20;
inline constexpr std::uint32_t kUesFuse294 = 5828, kArchFuse294 = 5808;
extern const std::array<int, kArchBits294> ArchTab_294;

// Row kinds of ColumnBitsJtagPld_294 besides the columns 0 .. 43.
inline constexpr int kUesRow294 = -1, kArchRow294 = -2;
// The fuse of data-register bit i of a column, the signature row or the
// architecture row.
std::uint32_t FuseOf_294(int kind, int i);

int RdJtagPld_294(int type);
int PgmJtagPld_294();
int EraJtagPld_294();
int SecJtagPld_294();

void RegisterJtagColumnPld();

}  // namespace fennick
