// Devices behind an IEEE 1149.1 test access port, driven bit by bit on four
// socket pins: the test clock TCK, the mode select TMS, the data input TDI and
// the data output TDO. All shifts go least significant bit first, with TMS 1
// on the last bit (Shift to Exit1).
//
// Two sets of routines share one shifter:
// - the scan engine (Jtag...): every operation starts and ends in
//   Run-Test/Idle, and TMS and TDI are written only when they change;
// - the TAP walker (Tap...): operations start and end in the shift states, so
//   that one scan leads straight into the next without Run-Test/Idle.
// On the queued models the TDO samples come back after one execute at the end
// of a shift; a failed execute makes the read return -1.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

// The scan engine's pins and its record of the levels it last wrote. A
// family with a clock routine of its own updates LastTms, LastTdi and
// FirstClock as it drives the lines, and the engine's next clock follows them.
struct JtagPinsData {
    std::int32_t Tms = 0, Tck = 0, Tdi = 0, Tdo = 0;
    std::int32_t IrLen = 0;
    std::int32_t LastTdi = 0, LastTms = 0;
    std::int32_t FirstClock = -1;  // -1 after JtagInit: the next clock writes TMS and TDI
};
extern JtagPinsData JtagPins;

struct TapPinsData {
    std::int32_t Tms = 0, Tck = 0, Tdi = 0, Tdo = 0;
    std::int32_t IrLen = 0;
};
extern TapPinsData TapPins;

// Scan engine.
void JtagInit(int tms, int tck, int tdi, int tdo, int irLen);
void JtagClock(int tms, int tdi);
void JtagReset();
// Idle to Shift-IR, n bits, Update-IR (the TAP stays there).
void JtagShiftIr(std::uint64_t value, int n);
void JtagWrIr(std::uint64_t value, int n);
void JtagIr(std::uint64_t value);
void JtagIrWrDr(std::uint64_t instruction, std::uint64_t value, int n);
void JtagWrDr(std::uint64_t value, int n);
// Reads n bits (up to 32 are kept). 1, or -1 when the samples were lost.
int JtagRdDr(std::uint32_t& result, int n);
void JtagWrDrBuf(std::uint32_t firstFuse, int n);
void JtagWrDrBufRev(std::uint32_t firstFuse, int n);
void JtagWrDrBytes(std::span<const std::uint8_t> bytes);
int JtagRdDrBuf(std::uint32_t firstFuse, int n);
int JtagRdDrBufRev(std::uint32_t firstFuse, int n);
int JtagRdDrBytes(std::span<std::uint8_t> bytes);
// Instruction scan straight into a data scan of the buffer bits, last first,
// passing Update-IR and Select-DR without Run-Test/Idle.
void JtagIrWrDrBufRev(std::uint64_t instruction, std::uint32_t firstFuse, int n);
// n instruction-register bits out of TDO into the buffer bits.
int JtagRdIrBuf(std::uint32_t firstFuse, int n);

// TAP walker. The state each starts and ends in is in its comment.
void TapInit(int tms, int tck, int tdi, int tdo, int irLen);
void TapClock(int tms, int tdi);
void TapReset();                                      // any -> Test-Logic-Reset
void TapShiftIr(std::uint64_t instruction);           // Shift-IR -> Update-IR
void TapIrToShiftDr(std::uint64_t instruction);       // Shift-IR -> Shift-DR
void TapIrToShiftIr(std::uint64_t instruction);       // Shift-IR -> Shift-IR
void TapIrToIdle(std::uint64_t instruction);          // Shift-IR -> Run-Test/Idle
void TapShiftDrBuf(std::uint32_t firstFuse, int n);   // Shift-DR -> Update-DR
void TapDrToShiftIr(std::uint32_t firstFuse, int n);  // Shift-DR -> Shift-IR
void TapDrToIdle(std::uint32_t firstFuse, int n);     // Shift-DR -> Run-Test/Idle
int TapRdDrBuf(std::uint32_t firstFuse, int n);       // Shift-DR -> Shift-IR; 1 or -1
void TapWaitToShiftIr(std::uint32_t us);              // Run-Test/Idle -> Shift-IR
void TapWaitToShiftDr(std::uint32_t us);              // Run-Test/Idle -> Shift-DR
void TapResetToShiftIr();                             // Test-Logic-Reset -> Shift-IR

// Status poll of the PROMs behind a TAP: up to tries reads of a status
// register, each after its wait, until the part reports done. Every try is
// bounded, so a part that never gets ready ends the poll with -1.
enum class JtagPoll { Done, Busy, Failed };
struct JtagStatusPoll {
    std::int64_t instruction = -1;  // shifted before every read; -1: selected once before the poll
    int bits = 8;                   // status register length
    std::uint32_t waitUs = 0;       // HwFunc.DelayUs before each read
    std::uint32_t waitUnits = 0;    // HwFunc.Delay before each read
    int tries = 1;
    bool progress = false;          // the share of tries used; ESC asks to stop
    JtagPoll (*judge)(std::uint32_t status) = nullptr;
};
struct JtagPollResult {
    int result = -1;  // 1 done, -1 failed, busy to the end or samples lost, 3 stopped by the user
    int tries = 0;    // reads made
    std::uint32_t status = 0;  // the last status read
};
JtagPollResult JtagPollStatus(const JtagStatusPoll& poll);
// The in-system PROMs' 8-bit status: bit 2 ready; once ready, bit 4 set with
// bit 3 clear is success and any other pair a failed program or erase.
JtagPoll JtagPromStatus(std::uint32_t status);

// Back to start-up state (tests).
void ResetJtag();

}  // namespace fennick
