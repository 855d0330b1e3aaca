// The serial port of the PLDs programmed row by row through a one-hot
// address register and a data register with fixed 5-bit instructions: the
// gang model's JTAG PLD and the four-wire ISP PLD with an identifier and a
// parameter row speak it alike (TMS/MODE, TCK/SCLK, TDI/SDI, TDO/SDO). What
// differs between the two is how a transport clocks it, kept in
// RowPortTransport; the sizes of a part in RowPortVariant.
//
// The port's states: after the reset and after every wait it stands in
// Shift-IR; an instruction ends in Shift-DR, Shift-IR or Run-Test/Idle as
// the step asks.
#pragma once

#include <cstdint>

#include "algo/pld/gang_jtag_pld.h"

namespace fennick {

// Instructions.
inline constexpr int kRowPortIdcode = 22, kRowPortEnable = 21, kRowPortAddress = 1, kRowPortData = 2,
                     kRowPortLoadKept = 17, kRowPortProgramKept = 15, kRowPortSecurity = 9, kRowPortErase = 16;
inline constexpr int kRowPortProgram[2] = {7, 8}, kRowPortRead[2] = {10, 11};

// Work areas of the fuse-map view: bits read from the data register, bits
// to shift in (the address image, then row data), the kept row.
inline constexpr std::uint32_t kRowPortReadArea = 80000, kRowPortShiftArea = 81000, kRowPortKeptArea = 82000;

// Waits in Run-Test/Idle (us).
inline constexpr std::uint32_t kRowPortProgramUs = 40000, kRowPortEraseUs = 200000, kRowPortKeptUs = 100;

// One part: rows (bits of the address register), data-register bits, data
// registers a row (1 or 2), the instruction that ends an operation, the
// identifier, the wait before a row is shifted out, and the hardware delay
// after each clock of a shift out.
struct RowPortVariant {
    int rows = 0, length = 0, segments = 1;
    int exitInstr = kRowPortEnable;
    std::uint32_t id = 0;
    std::uint32_t readWaitUs = 25;
    std::uint32_t outClockDelayQ = 0;
};

// How a programmer clocks the port.
struct RowPortTransport {
    PldJtagPins port;
    int tdo = 0;
    // The clock that takes an instruction to Run-Test/Idle, and the first one
    // of a wait, is slow: hardware delays after setting the lines (10) and
    // after each clock edge (3).
    bool slowIdle = false;
    // A wait ends with a 200 us clock pulse; otherwise TCK is held high for
    // 200 hardware delay units.
    bool waitPulseUs = false;
    // The queue is sent after each programmed data register and at the end.
    bool flushes = false;
};

enum class RowPortEnd { ShiftDr, ShiftIr, Idle };

// The transport and part of the operation that follows.
void RowPortUse(const RowPortTransport& transport, const RowPortVariant& variant);
const RowPortVariant& RowPortPart();

void RowPortClock(int tms, int tdi);
void RowPortClockSlow(int tms, int tdi);
// The instruction from Shift-IR, least significant bit first (TMS high on
// the fifth), then Update-IR.
void RowPortShiftIr(int code);
// RowPortShiftIr, then on to the state the step wants.
void RowPortIr(int code, RowPortEnd end);
// From Shift-DR: count bits of the buffer from first (TMS high on the
// last), then Update-DR, Select-DR, Select-IR, Capture-IR, Shift-IR.
void RowPortShiftIn(std::uint32_t first, int count);
// From Shift-DR: count bits of TDO into the buffer from first, then the same
// five clocks; -1 when the programmer did not answer.
int RowPortShiftOut(std::uint32_t first, int count);
// From Run-Test/Idle: the wait there, then Select-DR and on to Shift-IR.
void RowPortWait(std::uint32_t us);
// Test-Logic-Reset, then Run-Test/Idle, Select-DR, Select-IR, Capture-IR, Shift-IR.
void RowPortReset();
// The 32-bit identifier, bit 0 first (read to 80000); -1 without an answer.
int RowPortReadId(std::uint32_t& id);
// After a good identifier: the enable instruction three times, an all-zero
// address (no row), then the kept row loaded and read to 80000 and copied
// to 82000. 1, or -1 without an answer.
int RowPortOpen();
// The exit instruction to Run-Test/Idle, Test-Logic-Reset, supply off.
void RowPortExit();

// The address image of one row (only its bit set) shifted into the address register.
void RowPortLoadAddress(int row);
// Fuse and work position of bit b of segment s of a row.
std::uint32_t RowPortFuse(int row, int segment, int bit);
// One bit of the row: staged at 81000 for programming (type 1), judged
// from 80000 by the per-fuse step otherwise. 1, -1 (ErrFlag set), or 3 after
// a confirmed abort.
int RowPortRowBit(std::uint32_t fuse, std::uint32_t position, int type);
// Every bit of the row, stopping at the first that is not 1.
int RowPortRowBits(int row, int type);
// One row: programmed (type 1) or read and judged, the row's bits going
// through the record's own row-bits routine.
using RowPortBits = int (*)(int row, int type);
int RowPortRow(int row, int type, RowPortBits rowBits = RowPortRowBits);
// Bulk erase, then the kept row written back.
void RowPortEraseKeepingRow();
// The security step.
void RowPortSecure();

// The frame every operation of a record on the port takes: the record's
// variant and pins (false: refused before any supply), its power-up through
// RowPortOpen (1 or -1, having exited on a failure), its exit, and its row
// routine.
struct RowPortRecord {
    bool (*begin)() = nullptr;
    int (*powerUp)() = nullptr;
    void (*exit)() = nullptr;
    int (*row)(int row, int type) = nullptr;
};
// Every row of the part programmed (type 1) or read and judged, then the
// exit; VCC off and the socket unpowered on every way out. 1, -1, or 3.
int RowPortWalk(const RowPortRecord& record, int type);
// One step (erase, security) between the power-up and the exit. 1 or -1.
int RowPortCommand(const RowPortRecord& record, void (*step)());

}  // namespace fennick
