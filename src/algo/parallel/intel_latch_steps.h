// Steps that the Intel-command flash families of the latch bus share: a
// register write, the whole address, and the program and read walks over
// the operation range, which set the whole address at the range's first cell
// and the bank registers at their boundaries.
#pragma once

#include <cstdint>
#include <functional>

namespace fennick::intel_latch {

inline constexpr int kRegAddr0 = 0, kRegAddr1 = 1, kRegAddr2 = 2, kRegGate = 3, kRegControl = 4, kRegMode = 5,
                     kRegData = 6, kRegDataHigh = 7, kRegSupply = 8, kRegOption = 9;
inline constexpr int kSocketsNone = 255, kSocketsAll = 0, kSocketFirstOnly = 254;
constexpr int SocketOnly(int n) { return ~(1 << n) & 0xFF; }

void Reg(int reg, std::uint32_t value);  // the low byte of value
void Address(std::uint32_t a);           // registers 0, 1 and 2

// The program walk over ChipStart..ChipEnd with cells of `width` bits: per
// cell `cell(address)` with OpState.pgm_d from the buffer (16-bit cells
// byte-swapped with the option); register 1 at the first cell and each
// 256-cell boundary, register 2 at the first cell and each 64 K-cell
// boundary. Blank cells are skipped when asked.
int ProgramCells(int width, bool skipBlank, const std::function<int(std::uint32_t)>& cell);

// The read walk: registers 0-2 at the first cell, then register 2 at each
// 64 K-cell boundary (and register 1 at each 256-cell boundary with bank1);
// the logic's counter steps the rest. value() reads one cell.
int ReadCells(int width, bool bank1, const std::function<std::uint16_t()>& value, int type);

// The status in OpState.read_d after a program or block erase: bit 4 a
// program error (" Word Program Error!"), bit 3 the programming supply too
// low (" Vpp Low Detect!"); 1, or -1 with its line.
int StatusCheck();
// A block erase also fails on the erase-error bit 5 (" Block Erase Error!").
int EraseStatusCheck();

// The status wait over the gang sockets: socket 0 alone first (with every
// socket on the data lines the bits of several parts would mix), bit 7 from
// `ready` moves on to the next, and on socket GangIdx ends the wait with
// every socket selected (`all`). The tries count across sockets; `step` runs
// before each read (a result other than 1 ends the wait with it).
int GangWait(int tries, int all, const std::function<bool()>& ready, const std::function<int(int)>& step = {});
// The erase waits' step: the time waited shown (a confirmed break gives 3),
// then 100 ms.
int TimedStep(int n);

}  // namespace fennick::intel_latch
