// The state of the running operation step, shared by the sequencer, the
// algorithms, the loops and the data steps: the current cell in the device
// and in the buffer, the values read and to program, the blank and secured
// values, the split lanes, the buffer bank, the per-socket results and the
// supply levels. InitOpState prepares it before every step, so that no step
// sees another step's cell, bank, error or socket.
//
// The device and buffer ranges (ChipStart, ChipEnd, BufStart, BufEnd and the
// load and save ranges) are the buffer's own records (buffer/device_buffer.h);
// they survive steps.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

namespace fennick {

inline constexpr int kMaxSockets = 8;

struct OpStateData {
    std::uint32_t CurAddr = 0;               // device address of the current cell
    int VCCP = 0;                            // supply of the operation, 0.1 V (the family's set-up)
    int blankchar = 255;                     // blank cell of up to 8 bits; 1 for fuse-map devices
    int blankcharxx = 0xFFFF;                // blank 16-bit cell
    std::uint32_t blankchar32 = 0xFFFFFFFF;  // blank value and mask of a 32-bit cell
    int secchar = 0;                         // what every cell reads after security
    std::uint32_t DataMask = 0xFF;           // the device's data bits
    int ChkAfterSec = 0;                     // 1: a good security step is checked (type 6)
    int BlankChkAfterEra = 0;                // 1: a good erase is blank checked (outside auto)
    int FuseProgress = 1;                    // 1: per-fuse steps move the progress display
    int ErrFlag = 0;                         // set by per-bit steps on a failing cell
    int BankNo = 0;                          // buffer pages passed since the step began
    int BuffOfs = 0;                         // lane of the split setting (0..3)
    int BuffInc = 1;                         // buffer step between cells: 1, 2 or 4
    int SocketNo = 0;                        // gang socket of a per-socket step
    std::array<int, kMaxSockets> OpResult{-1, -1, -1, -1, -1, -1, -1, -1};
    // Sockets whose chip failed a step that the other sockets finished (bit
    // i: socket i): the step's failure is theirs alone.
    unsigned SocketsFailed = 0;
    int Cur = 0;                  // buffer-window position of the current cell, in cells
    std::uint32_t FailAddr = 0;   // last failing fuse (fuse-map devices)
    int BankSize = 0x10000;       // cells per buffer page
    std::uint32_t read_d = 0;     // value read from the device
    std::uint32_t pgm_d = 0;      // buffer value of the current cell
    int VCCV = 0;                 // read and verify supply, 0.1 V
    std::uint32_t AddrMod = 256;  // progress and abort check every AddrMod addresses
    std::uint32_t Page = 0;       // cells of one step of the page loops; 0: pg.Page
    bool SigMismatchOk = false;   // the user accepted a signature mismatch in this command
    // BankNo x BankSize + Cur of the last cell that a data step found wrong,
    // -1 none: the failure report names that cell wherever it lies.
    std::int64_t MismatchAt = -1;
    // Set while a loop walks an area kept behind the device range (a PIC's
    // data EEPROM, a serial memory's identification page) and left set when
    // it fails there, so that only such a cell is named outside the range.
    bool CellsBehindRange = false;
};

extern OpStateData OpState;

// Identifiers that a ReadId operation leaves.
extern int IdRd, IdRd2;
// Cleared at every run start; families note within one run that the device
// was entered once or that a signature mismatch was accepted.
extern int RunOnceFlag;
// Set by an algorithm to keep the failing-address report out.
extern int FailRptOff;

// The cell of the buffer start inside its buffer page, as Cur counts (cells
// of the device's width; the buffer start itself is a byte address), with
// the split lane: where Cur stands at the first cell of a step.
int BufStartCell();

// BankSize and DataMask of a data width (0 counts as 8 bits).
int BankSizeFor(int dataWidth);
std::uint32_t DataMaskFor(int dataWidth);

// Prepares OpState for one step (the log mark is not used).
void InitOpState(int& logMark);
void InitOpState();
// Every socket's result to -1.
void ClearOpResults();
// Sockets of the run: GangIdx + 1, within 1..8.
int SocketCount();

// Back to start-up state (tests).
void ResetOpState();

}  // namespace fennick
