// The serial-flash module frame: one driver that every SPI flash family runs
// its operations through. A family describes its operation areas (the main
// array first, then registers and extra regions) and, per operation, the
// ordered steps that touch them; the driver powers the chip through the
// family's set-up, runs the selected steps in order, stops at the first that
// fails and always powers down.
//
// The main-array walkers program whole chip pages only inside the range:
// a range that starts or ends inside a page writes just its own cells, and
// the buffer is addressed per cell (buffer start, split lanes and page
// changes included).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "algo/serial/flash_port.h"

namespace fennick {

// Area bits of PrcStr.Mask.
inline constexpr std::uint16_t kAreaFlash = 1u << 0;
inline constexpr std::uint16_t AreaBit(int area) { return static_cast<std::uint16_t>(1u << area); }

// One step of an operation: it runs when any of its area bits is selected.
// Read steps get the read type (0 blank, 2 read, 3 verify, 4 compare,
// 6 check after security); program and erase steps get 0.
struct AreaStep {
    std::uint16_t areas = 0;
    std::function<int(int type)> run;
};

// Powers the chip for an operation code (kSfProgram ...) and prepares the
// family's variant; 1, or -1 after its message. The port is closed by the
// driver whatever the result.
using PrepareFn = std::function<int(int op)>;

// Runs the set-up and then every selected step in order: 1, or the first
// result that is not 1 (-1 failure, 3 user break). With none of the steps'
// areas selected nothing is done and the result is -1 (logged).
int RunFlashSteps(FlashPort& port, const PrepareFn& prepare, int op, std::span<const AreaStep> steps, int type);

// Names the areas of the option dialog: AreaNames, AreaCount, and the row
// after the last emptied.
void SetFlashAreas(std::span<const std::string> names);

// --- Register descriptions of the option panels ----------------------------

// One register as the option panel shows it: the factory value, the bits the
// user may change (also the compare mask of a verify; 0: the register is
// absent) and the bit names, most significant first ("-R-" reserved).
struct SrDescRec {
    std::uint8_t Default = 0;
    std::uint8_t EditMask = 0;
    std::array<std::string, 8> BitNames{};
};
// 0 the single status register, 1 the status register in OTP mode, 2 the
// configuration register, 3 to 5 status registers 1 to 3, 6 status register 4.
inline constexpr int kRegSingle = 0, kRegOtp = 1, kRegConfig = 2, kRegSr1 = 3, kRegSr2 = 4, kRegSr3 = 5, kRegSr4 = 6;
extern std::array<SrDescRec, 7> RegDesc;
// Empties every record (before a family fills those of the current device).
void ClearRegDesc();
// Fills the names of one record from a table row of eight names.
void SetSrBitNames(int reg, std::span<const char* const> names);

// --- Commands -------------------------------------------------------------

// Single-line commands of the 25-series set.
inline constexpr std::uint8_t kSpiWriteEnable = 0x06;
inline constexpr std::uint8_t kSpiWriteDisable = 0x04;
inline constexpr std::uint8_t kSpiReadStatus = 0x05;
inline constexpr std::uint8_t kSpiWriteStatus = 0x01;
inline constexpr std::uint8_t kSpiRead = 0x03;
inline constexpr std::uint8_t kSpiRead4B = 0x13;
inline constexpr std::uint8_t kSpiPageProgram = 0x02;
inline constexpr std::uint8_t kSpiPageProgram4B = 0x12;
inline constexpr std::uint8_t kSpiBlockErase64K = 0xD8;
inline constexpr std::uint8_t kSpiBlockErase64K4B = 0xDC;
inline constexpr std::uint8_t kSpiChipErase = 0xC7;
inline constexpr std::uint8_t kSpiChipEraseAlt = 0x60;
inline constexpr std::uint8_t kSpiJedecId = 0x9F;
inline constexpr std::uint8_t kSpiMfgDevId = 0x90;
inline constexpr std::uint8_t kSpiReleaseId = 0xAB;
inline constexpr std::uint8_t kSpiWriteExtAddr = 0xC5;
inline constexpr std::uint8_t kSpiEnter4B = 0xB7;
inline constexpr std::uint8_t kStatusBusy = 0x01;

// A command byte alone.
int SendCmd(FlashPort& port, std::uint8_t cmd);
// Command, then n bytes read; the bytes land in `in`.
int ReadBytes(FlashPort& port, std::uint8_t cmd, std::span<std::uint8_t> in);
// One register byte by its read command (0x05, 0x35, 0x15 ...); -1 when the
// transfer failed.
int ReadReg(FlashPort& port, std::uint8_t cmd);
// Write enable, the command with its bytes, then the wait: polling for at most
// `time` units (0: no wait). 1, -1 or 3.
int WriteRegWait(FlashPort& port, std::uint8_t cmd, std::span<const std::uint8_t> bytes, std::uint32_t time);

// The extended-address register (0xC5) of parts above 16 MB that address in
// three bytes: written before the first access of an operation and at every
// 16 MB boundary after it.
class ExtAddrReg {
public:
    void Forget() { last_ = -1; }
    int Select(FlashPort& port, std::uint32_t address);

private:
    int last_ = -1;
};

// --- Main-array walkers ------------------------------------------------------

struct MainRead {
    std::uint8_t cmd = kSpiRead;
    int addrBytes = 3;
    int dummyBytes = 0;
    SpiLines lines = SpiLines::Single;
    // Before each block at its start address (extended address); may be empty.
    std::function<int(std::uint32_t address)> beforeBlock;
    // Longest block (0: the port's block length), and a last say on each
    // block's frame (address-dependent commands, dies); both optional.
    std::uint32_t blockLimit = 0;
    std::function<void(SpiFrame& frame)> shape;
};

struct MainProgram {
    std::uint8_t cmd = kSpiPageProgram;
    int addrBytes = 3;
    SpiLines lines = SpiLines::Single;
    std::uint32_t pageSize = 256;
    std::uint32_t waitTime = 0;  // busy polling limit after each page
    // Pages whose cells all equal the blank value are not sent (only when the
    // device can be erased).
    bool skipBlank = true;
    std::function<int(std::uint32_t address)> beforePage;
    std::function<void(SpiFrame& frame)> shape;
    // Sends one chunk in place of the page-program frame (auto-increment
    // programming and the like); may be empty.
    std::function<int(std::uint32_t address, std::span<const std::uint8_t> bytes)> sendChunk;
};

// Reads ChipStart..last in blocks of the port's block length; every byte goes
// through the data step of `type`. 1, -1 or 3.
int ReadMainArray(FlashPort& port, const MainRead& how, int type, std::uint32_t last);
// Programs ChipStart..last from the buffer, chunk by chunk inside the chip's
// pages, with a final polling check. 1, -1 or 3.
int ProgramMainArray(FlashPort& port, const MainProgram& how, std::uint32_t last);

// The chip's chunks of a range: [first, last] cut at every multiple of
// pageSize (pageSize 0 or 1: one chunk per cell).
struct Chunk {
    std::uint32_t start;
    std::uint32_t count;
};
std::vector<Chunk> PageChunks(std::uint32_t first, std::uint32_t last, std::uint32_t pageSize);

// Buffer bytes of device cells start..start+count-1 (buffer start, split
// lanes), and the buffer position set to the first of them so that a failure
// reports the right cell.
std::vector<std::uint8_t> BufferCells(std::uint32_t start, std::uint32_t count);

// The progress and abort check for the cells first..last: one CheckEvent at
// the first multiple of the progress step among them. 1, -1 or 3.
int RangeEvent(std::uint32_t first, std::uint32_t last);

// Extra regions kept in the buffer after the main array (security registers,
// OTP): one region's bytes to the data step with the buffer at `bufAddr`.
int CheckExtraBytes(std::uint32_t bufAddr, std::span<const std::uint8_t> bytes, int type);
// The buffer bytes of an extra region.
std::vector<std::uint8_t> ExtraBytes(std::uint32_t bufAddr, std::uint32_t count);

// A register against its option byte: type 2 stores the chip's value, 3
// compares the bits of `mask`, other types pass. 1 or -1.
int CmpRegByte(std::uint8_t chip, std::uint8_t& option, std::uint8_t mask, int type);

}  // namespace fennick
