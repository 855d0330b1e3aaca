// The NAND register set of the parallel-port logic that also carries the
// NOR dies of the combination parts: register 3 selects a die, register 4
// sets the bus mode, register 9 says whether a data-register write is a
// command, an address or a data cycle, registers 6 and 7 carry the data,
// and a read of register 2 gives the NAND's ready line in bit 0. The NAND
// families of this logic (combination parts, bad-block page, codec image,
// block map, reservoir table) write their flows with these calls, so that
// each family's own steps stay visible in its module.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "algo/parallel/jedec_latch.h"

namespace fennick::nandlatch {

// Registers.
inline constexpr int kRegNorAddr0 = 0;   // NOR word address bits 0-7
inline constexpr int kRegNorAddr1 = 1;   // bits 8-15
inline constexpr int kRegNorAddr2 = 2;   // bits 16-23; a read gives R/B# in bit 0
inline constexpr int kRegSelect = 3;     // die select (values by logic)
inline constexpr int kRegMode = 4;       // bus mode
inline constexpr int kRegReadMode = 5;   // 1: NOR array read steps address bits 0-15
inline constexpr int kRegData = 6;       // data bits 0-7
inline constexpr int kRegDataHigh = 7;   // data bits 8-15
inline constexpr int kRegCycleMode = 8;  // 4 after power-up
inline constexpr int kRegLatch = 9;      // what a data-register write is to the NAND
inline constexpr int kRegReady = 2;

// Register 9.
inline constexpr int kLatchData = 0, kLatchCommand = 1, kLatchAddress = 2;

// Register 4.
inline constexpr int kModeOff = 147;       // power-up and power-down
inline constexpr int kModeIdle = 211;      // after power-up
inline constexpr int kModeWrite = 221;     // write cycles; before a read address
inline constexpr int kModeRead = 223;      // each register-6 read is a read cycle
inline constexpr int kModeNorArray = 219;  // NOR array read
inline constexpr int kModeNorPause = 157;  // NOR program retry pause
inline constexpr int kModeWideIdle = 213;  // 16-bit NAND idle (write cycles)
inline constexpr int kModeReLow = 199;     // RE# low: a NAND unit is latched
inline constexpr int kModeReHigh = 215;    // RE# back high

// Die selects of the combination logic.
inline constexpr int kSelNone = 7, kSelNor0 = 6, kSelNor1 = 3, kSelNand = 5;

// NAND commands (small pages: 00h, 01h and 50h point into the page).
inline constexpr std::uint8_t kCmdRead = 0x00, kCmdReadSpare = 0x50, kCmdProgram = 0x80, kCmdProgramGo = 0x10,
                              kCmdErase = 0x60, kCmdEraseGo = 0xD0, kCmdStatus = 0x70, kCmdId = 0x90, kCmdReset = 0xFF;

inline constexpr int kPullLevel = 29;  // pin-driver level of every family of this logic

// How a family drives the NAND half.
struct NandStyle {
    bool wide = false;               // 16-bit NAND: words read under 199 / 215
    bool idleBeforeCommand = false;  // register 4 <- 213 before each command
    bool readFraming = true;         // a read address framed by 221 before and 223 after
    bool wordReadFraming = false;    // each 8-bit data read framed by 199 / 215
    int readyPolls = 1000;           // reads of register 2 after an address
    int completionRounds = 500;      // completion: rounds of Delay and register 2
    int completionDelay = 10;        // HwFunc.Delay count of a round
};

// The power plan of this logic: VCC (0.1 V), register 3 at power-up and
// at power-down; `settle` waits 100 ms between VCC and ground off; `reset`
// ends with HwFunc.Reset.
latch::PowerPlan PowerPlan(int vcc, int selectUp, int selectDown, bool settle, bool reset);

class NandLatch;
// The plan's power-down steps alone (a family's PowerDown entry).
void PowerDown(const NandLatch& bus, latch::PowerPlan plan);

class NandLatch {
public:
    explicit NandLatch(const NandStyle& style) : style_(style), bus_(latch::LatchSetup{}) {}
    const latch::JedecLatch& Bus() const { return bus_; }
    const NandStyle& Style() const { return style_; }

    void Write(int reg, int value) const { bus_.Write(reg, value); }
    int Read(int reg) const { return bus_.ReadReg(reg); }
    void Select(int value) const { Write(kRegSelect, value); }
    void Mode(int value) const { Write(kRegMode, value); }

    // Register 9 <- 1, register 6 <- command, register 9 <- 0.
    void Command(std::uint8_t command) const;
    // Register 9 <- 2, the cycles into register 6, register 9 <- 0, then the
    // ready wait; a read address is framed by 221 / 223 when the family
    // does so. False when R/B# stayed low.
    bool Address(std::span<const std::uint8_t> cycles, bool read) const;
    // Up to n reads of register 2 until bit 0.
    bool WaitReady(int polls) const;
    // One data unit from the NAND (a byte, or a word on the 16-bit part).
    std::uint16_t ReadUnit() const;
    // One data unit into the NAND: register 7 (16-bit), then register 6.
    void WriteUnit(std::uint16_t unit) const;
    // After 10h or D0h: rounds of Delay and register 2 until ready, then
    // 70h and the status unit; -1 when bit 0 is set or the rounds ran out.
    int Completion() const;
    void Reset() const { Command(kCmdReset); }

private:
    NandStyle style_;
    latch::JedecLatch bus_;
};

// Address cycles: the address shifted right by each of the shifts in turn
// (342: 1, 9, 17 of the byte address; the 16-bit parts 0, 8, 16 (, 24) of
// the word address; the 8-bit small-page parts 0, 9, 17 (, 25)).
struct Cycles {
    std::uint8_t at[4] = {};
    int n = 0;
    std::span<const std::uint8_t> All() const { return {at, static_cast<std::size_t>(n)}; }
    // Without the column cycle (erase).
    std::span<const std::uint8_t> Row() const { return {at + 1, static_cast<std::size_t>(n > 0 ? n - 1 : 0)}; }
};
Cycles AddressCycles(std::uint32_t a, std::span<const int> shifts);

// Operation types of the read walks.
inline constexpr int kTypeBlank = 0, kTypeRead = 2, kTypeVerify = 3;

// A family's bad-block table: one byte a block (1 bad) and the count.
struct BadBlocks {
    std::vector<std::uint8_t> bad;
    int count = 0;
    void Reset(int blocks) {
        bad.assign(static_cast<std::size_t>(blocks), 0);
        count = 0;
    }
    void Mark(int block) {
        if (block < 0 || block >= Blocks() || bad[static_cast<std::size_t>(block)]) return;
        bad[static_cast<std::size_t>(block)] = 1;
        ++count;
    }
    bool Bad(int block) const { return block >= 0 && block < Blocks() && bad[static_cast<std::size_t>(block)]; }
    int Blocks() const { return static_cast<int>(bad.size()); }
};

// "-NAND Bad Block List", a line "Address:%08X Block No:%d" (block x
// blockUnits) a bad block, at most maxLines.
void LogBadBlockList(const BadBlocks& t, std::uint32_t blockUnits, int maxLines);

// Buffer access by absolute byte address, for walks whose pages do not
// fall on the buffer's 64 KB pages. A unit is a byte, or a little-endian
// word at an even address.
std::uint16_t BufUnit(std::uint32_t byteAddress, bool wide);
// The data step of the type for a unit read from the chip, at the unit's
// buffer address (a mismatch is reported there); 1 or -1.
int StepUnit(std::uint32_t byteAddress, std::uint16_t value, int type, bool wide);
// True when buffer bytes [from, to) all hold the blank value: the data
// that bad blocks pushed past the end of the range may be dropped only then.
// Otherwise the log says how much is lost and where it starts.
bool DroppedDataBlank(std::uint32_t from, std::uint32_t to);
// A read sets buffer bytes [from, to) to the blank value: the range holds
// no good block for them, and the image read back programs as it came.
void BlankDropped(std::uint32_t from, std::uint32_t to);

// The erase of a family: each block that `keep` does not hold back (bad
// blocks, the blocks of an on-chip table), in order, with the progress point
// at the block's first unit. The first failed erase ends it with CurAddr at
// that block; an abort at a progress point gives its result (3).
int EraseBlocks(int blocks, std::uint32_t blockUnits, const std::function<bool(int block)>& keep,
                const std::function<int(int block)>& erase);

// The AlgoTable records of a family: its entries, the change-algorithm
// group, and the option entry (none: the classic NAND option form).
struct RecordEntry {
    int algo;
    int (*readId)();
    int (*read)(int);
    int (*program)();
    int (*erase)();
    int (*option)() = nullptr;
};
void AddRecords(std::span<const RecordEntry> entries, int group);

}  // namespace fennick::nandlatch
