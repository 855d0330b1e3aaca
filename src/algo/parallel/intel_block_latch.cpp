// Word-wide Intel-command flash on the latch bus of models 0, 1 and 3,
// programmed and locked block by block. Both records drive the bus with the
// same logic values: register 4 = 11 at rest and for the read loop, 9 the
// command mode (register 7 the high byte of a data word before register 6,
// whose write is the cycle), register 5 = 3 lets the read loop's counter step.
//
// - 349: VPP on socket pin 5 at the part's programming level; the blocks of
//   the BlockStartTbl row of SubAlgo are unlocked first (SubAlgo1 not 0) and
//   erased one by one; words go out one at a time (40h), or, with device flag
//   100h, as a stream per block in the factory mode (30h D0h at the block,
//   each word once bit 0 reads clear, then FFFFh outside the block ends the
//   program phase and a second one the mode).
// - 74: pages of pg.Page words (41h, then the words at their places in the
//   128-word row, which the part programs when the load ends), every page
//   written, blank ones too; dies chosen with register 3 (254, 253, 251) on
//   the parts of two (flag 100h) or three (flag 200h) dies; the block lists
//   are rows of Blk26Tbl (the second die the next row); 71h reads each
//   block's lock state (bit 6 clear: locked), 77h D0h locks a block.
#include "algo/parallel/intel_block_latch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "algo/parallel/intel_block_tables.h"
#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_latch_steps.h"
#include "algo/parallel/jedec_latch.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace intel_latch;

constexpr int kAlgo349 = 349, kAlgo74 = 74;
constexpr int kOpWrite = 1, kReadType = 2, kOpErase = 5;

constexpr int kCtlRest = 11, kCtlPowerUp = 10, kCtlWrite = 9, kCtlRead = 3;
constexpr int kModeCount = 3;
constexpr int kSupplySwitch349 = 2;

constexpr std::uint8_t kResetF0 = 0xF0;
constexpr std::uint8_t kPageLoad = 0x41, kReadLockStatus = 0x71, kLockBlock = 0x77, kChipErase = 0xA7;
constexpr std::uint16_t kStatusBusy = 0x01;     // the factory mode: the last word still being written
constexpr std::uint16_t kLockStateOpen = 0x40;  // 71h: bit 6 set, the block is not locked
constexpr std::uint32_t kStatusEraseError = 0x20, kStatusProgramError = 0x10;

constexpr std::uint32_t kFlag349Stream = 0x100;
constexpr std::uint32_t kFlag74TwoDies = 0x100, kFlag74ThreeDies = 0x200;

constexpr int kVppPin349 = 5;
constexpr int kUnlockPolls349 = 2000, kWordPolls349 = 10, kStreamPolls349 = 1000, kEraseSteps349 = 50;
constexpr int kPagePolls74 = 1500, kEraseSteps74 = 50, kLockPolls74 = 1500;
constexpr int kDieSelects[] = {254, 253, 251};
constexpr int kRowCells74 = 128;

bool Flag(std::uint32_t bit) { return (CurDev.DevFlags & bit) != 0; }

void Command(std::uint8_t c) { Reg(kRegData, c); }
// A data word: the high byte first, the cycle on the low byte.
void DataWord(std::uint32_t v) {
    Reg(kRegDataHigh, v >> 8);
    Reg(kRegData, v);
}
// A read in the command mode (status, identifier or lock state); the part
// answers on both bytes.
std::uint16_t ReadCell(int control) {
    if (control != kCtlWrite) Reg(kRegControl, control);
    const int lo = HwFunc.RdReg(kRegData) & 0xFF;
    const int hi = HwFunc.RdReg(kRegDataHigh) & 0xFF;
    if (control != kCtlWrite) Reg(kRegControl, kCtlWrite);
    OpState.read_d = static_cast<std::uint32_t>(lo | (hi << 8));
    return static_cast<std::uint16_t>(OpState.read_d);
}
std::uint16_t ReadLoopCell() {
    const int lo = HwFunc.RdReg(kRegData) & 0xFF;
    const int hi = HwFunc.RdReg(kRegDataHigh) & 0xFF;
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

int StatusCheck(bool erase) { return erase ? EraseStatusCheck() : intel_latch::StatusCheck(); }

// The status wait in the command mode on each gang socket in turn, all
// selected again afterwards.
int WaitReady(int tries, int control, const std::function<int(int)>& step = {}) {
    const int r = GangWait(
        tries, kSocketsAll, [control] { return (ReadCell(control) & kIntelReady) != 0; }, step);
    if (r != kSuccess && GangIdx > 0) HwFunc.SelSocket(kSocketsAll);
    return r;
}

// The blocks of a BlockStartTbl row in units of 4096 words, the end last;
// none (with a line) for a sub-algorithm without one.
std::optional<BlockStartRow> Blocks349() {
    auto row = BlockStartTbl(SubAlgo);
    if (!row) LogPrintfRed("No block list for sub-algorithm %d of %s.", static_cast<int>(SubAlgo), CurDevName);
    return row;
}

// ---- Record 349 ---------------------------------------------------------------

void PowerDownIntel349() {
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegControl, kCtlRest);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

void SetupIntel349(int mode) {
    OpState.VCCP = mode == kOpWrite ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegControl, kCtlRest);
    Reg(kRegMode, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    Reg(kRegControl, kCtlPowerUp);
    Reg(kRegControl, kCtlRest);
    Reg(kRegSupply, kSupplySwitch349);
}

// The programming supply on pin 5 for the entry; off again at `rest`.
class Vpp349 {
public:
    explicit Vpp349(int rest) : rest_(rest) { VppPinSwitch(kVppPin349, 1, pg.Vpp / 10); }
    ~Vpp349() { VppPinSwitch(kVppPin349, 0, rest_); }
    Vpp349(const Vpp349&) = delete;
    Vpp349& operator=(const Vpp349&) = delete;

private:
    int rest_;
};

int UnlockBlkIntel349(std::uint32_t address) {
    Address(address);
    Command(kIntelLockSetup);
    Command(kIntelUnlock);
    const int r = WaitReady(kUnlockPolls349, kCtlRead);
    // F0h, a command these parts do not have, leaves a command sequence
    // error in the status on the parts that report one; the status is cleared
    // after it, so that the next program or erase is judged on its own.
    Command(kResetF0);
    Command(kIntelClearStatus);
    return r;
}

int UnlockListIntel349(const BlockStartRow& row) {
    if (SubAlgo1 == 0) return kSuccess;
    for (int i = 0; i < row.count; ++i)
        if (const int r = UnlockBlkIntel349(row.start[static_cast<std::size_t>(i)] * 4096); r != kSuccess) return r;
    return kSuccess;
}

// One word: 40h and the word; the part is done when bit 7 reads set, or,
// when it never does in the polls, when the last read already gives the word.
int PgmWordIntel349(std::uint32_t addr, std::uint32_t value) {
    Reg(kRegAddr0, addr);
    Command(kIntelProgram);
    DataWord(value);
    for (int n = 0; n < kWordPolls349; ++n)
        if (ReadCell(kCtlRead) & kIntelReady) return StatusCheck(false);
    return OpState.read_d == value ? kSuccess : kFailure;
}

// Up to `tries` status reads until a bit reads as wanted.
bool PollBit(std::uint16_t bit, bool set, int tries) {
    for (int n = 0; n < tries; ++n)
        if (((ReadCell(kCtlRead) & bit) != 0) == set) return true;
    return false;
}

// Words of one block in the factory mode, one step of the block at a time:
// at the block's first step (`enter`) the block is unlocked and 30h D0h sent
// at the first word, which must leave bit 7 clear; each word once bit 0 reads
// clear; at its last step (`leave`, the first word past the block, taken
// modulo the size as a part without the higher address lines sees it) FFFFh
// there ends the program phase and a second FFFFh the mode, after which the
// part reads ready and its status is checked.
int PgmBlkIntel349(std::uint32_t first, std::span<const std::uint32_t> words, std::optional<std::uint32_t> enter,
                   std::optional<std::uint32_t> leave) {
    if (enter) {
        if (const int r = UnlockBlkIntel349(*enter); r != kSuccess) return r;
        Address(first);
        Command(kIntelEfpSetup);
        Command(kIntelConfirm);
        HwFunc.Delay(5);
        if (ReadCell(kCtlRead) & kIntelReady) return kFailure;  // the part did not take the mode
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint32_t a = first + static_cast<std::uint32_t>(i);
        if (const int e = CheckEvent(a); e != 1) return e;
        Address(a);
        DataWord(words[i]);
        if (!PollBit(kStatusBusy, false, kStreamPolls349)) {
            OpState.CurAddr = a;
            return kFailure;
        }
    }
    if (!leave) return kSuccess;
    const std::uint32_t out = CurDev.Size ? *leave % CurDev.Size : *leave;
    Address(out);
    DataWord(0xFFFF);
    if (!PollBit(kStatusBusy, false, kStreamPolls349)) return kFailure;
    Address(out);
    DataWord(0xFFFF);
    if (!PollBit(kIntelReady, true, kStreamPolls349)) return kFailure;
    return StatusCheck(false);
}

int IdIntel349() {
    PowerScope p(PowerDownIntel349);
    SetupIntel349(kReadType);
    HwFunc.SelSocket(kSocketFirstOnly);
    Reg(kRegControl, kCtlWrite);
    Command(kIntelReadId);
    Address(kIntelIdMaker);
    IdRd = ReadCell(kCtlRead);
    Reg(kRegAddr0, kIntelIdDevice);
    IdRd2 = ReadCell(kCtlRead);
    Command(kIntelReadArray);
    HwFunc.SelSocket(kSocketsNone);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int RdIntel349(int type) {
    PowerScope p(PowerDownIntel349);
    SetupIntel349(type);
    Reg(kRegControl, kCtlRest);
    Reg(kRegMode, kModeCount);
    HwFunc.SelSocket(SocketOnly(OpState.SocketNo));
    HwFunc.DelayMs(1);
    return ReadCells(16, false, ReadLoopCell, type);
}

// The block stream: every block from the one that holds ChipStart to the
// one that holds ChipEnd, each from the range's first word in it to its
// last; the buffer's words come through the page walker in 4 K-word steps
// (every block is a whole number of them), a block's mode entered at its
// first step and left after its last.
int PgmStreamIntel349(const BlockStartRow& row) {
    const auto blockOf = [&row](std::uint32_t a) {
        int i = 0;
        while (i + 1 < row.count && row.start[static_cast<std::size_t>(i + 1)] * 4096 <= a) ++i;
        return static_cast<std::size_t>(i);
    };
    CellWriter w;
    w.width = 16;
    w.pageCells = 4096;
    w.Page = [&](std::uint32_t addr, std::span<const std::uint32_t> words) {
        const std::size_t b = blockOf(addr);
        const std::uint32_t start = row.start[b] * 4096, end = row.start[b + 1] * 4096;
        const std::uint32_t past = addr + static_cast<std::uint32_t>(words.size());
        const bool enter = addr == ChipStart || addr == start;
        const bool leave = past == end || past > ChipEnd;
        return PgmBlkIntel349(addr, words, enter ? std::optional(start) : std::nullopt,
                              leave ? std::optional(end) : std::nullopt);
    };
    return WalkProgram(DeviceRange(), w);
}

int PgmIntel349() {
    const auto row = Blocks349();
    if (!row) return kFailure;
    PowerScope p(PowerDownIntel349);
    SetupIntel349(kOpWrite);
    Vpp349 vpp(20);
    HwFunc.DelayMs(1);
    Reg(kRegControl, kCtlWrite);
    HwFunc.SelSocket(kSocketsAll);
    if (Flag(kFlag349Stream)) return PgmStreamIntel349(*row);
    if (const int r = UnlockListIntel349(*row); r != kSuccess) return r;
    return ProgramCells(16, true, [](std::uint32_t a) { return PgmWordIntel349(a, OpState.pgm_d); });
}

// Every block of the row, each waited for and its status checked; one line
// a block erased.
int EraIntel349() {
    const auto row = Blocks349();
    if (!row) return kFailure;
    PowerScope p(PowerDownIntel349);
    SetupIntel349(kOpWrite);
    Vpp349 vpp(10);
    HwFunc.DelayMs(10);
    Reg(kRegControl, kCtlWrite);
    HwFunc.SelSocket(kSocketsAll);
    if (const int r = UnlockListIntel349(*row); r != kSuccess) return r;
    const std::uint32_t scale = CurDev.DataWidth > 8 ? 1 : 2;
    for (int i = 0; i < row->count; ++i) {
        const std::uint32_t start = row->start[static_cast<std::size_t>(i)];
        const std::uint32_t next = row->start[static_cast<std::size_t>(i) + 1];
        if (const int e = CheckEvent(start * 4096); e != 1) return e;
        Address(start * 4096);
        Command(kIntelEraseSetup);
        Command(kIntelConfirm);
        if (const int r = WaitReady(kEraseSteps349, kCtlRead, TimedStep); r != kSuccess) return r;
        if (const int r = StatusCheck(true); r != kSuccess) {
            OpState.CurAddr = start * 4096;
            return r;
        }
        LogPrintf(" Block Address %X000h - %XFFFh Erase ok!", start * scale, next * scale - 1);
    }
    return kSuccess;
}

// ---- Record 74 ------------------------------------------------------------

int Dies74() { return Flag(kFlag74ThreeDies) ? 3 : Flag(kFlag74TwoDies) ? 2 : 1; }
std::uint32_t DieSize74() { return CurDev.Size / static_cast<std::uint32_t>(Dies74()); }
int DieOf74(std::uint32_t a) { return std::min(Dies74() - 1, static_cast<int>(a / DieSize74())); }

void PowerDownPage74() {
    Reg(kRegControl, kCtlRest);
    Reg(kRegGate, kSocketsNone);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

int Page74 = 0;  // words per page write

void SetupPage74(int mode) {
    Page74 = pg.Page;
    // The protection form's routines run outside an operation, where the
    // read level has not been set: the device's own then.
    const int read = OpState.VCCV ? OpState.VCCV : pg.VccN;
    int vcc = 0;
    if (Flag(kFlag74ThreeDies))
        vcc = mode == kOpWrite ? pg.Vccp / 10 : mode == kOpErase ? pg.Vccp / 10 - 2 : read - 3;
    else
        vcc = mode == kOpWrite ? pg.Vccp / 10 : read;
    OpState.VCCP = vcc;
    HwFunc.SetPull(0, vcc == 30 ? 29 : vcc);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    Address(ChipStart);
    Reg(kRegGate, kSocketsNone);
    Reg(kRegControl, kCtlRest);
    Reg(kRegMode, 0);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(100);
}

void SelectDie74(int die) {
    Reg(kRegGate, static_cast<std::uint32_t>(kDieSelects[die]));
    HwFunc.Delay(100);
}

// The die that holds a boundary address: the next die exactly where it
// begins, and at the range's first address the die that holds it, so that
// a range that starts on a later die works there.
void DieSwitchPage74(std::uint32_t a, bool first) {
    if (Dies74() == 1) return;
    if (first || a % DieSize74() == 0) SelectDie74(DieOf74(a));
}

// One page: 41h, then each word at its place in the row (register 0 the low
// byte of its address; register 1 holds the row's upper bits).
void LoadPage74(std::uint32_t addr, std::span<const std::uint32_t> words) {
    Reg(kRegControl, kCtlWrite);
    Command(kPageLoad);
    for (std::size_t i = 0; i < words.size(); ++i) {
        Reg(kRegAddr0, addr + static_cast<std::uint32_t>(i));
        DataWord(words[i]);
    }
}

int WaitPage74() {
    for (int n = 0; n < kPagePolls74; ++n) {
        HwFunc.Delay(100);
        if ((ReadCell(kCtlWrite) & kIntelReady) == 0) continue;
        return (OpState.read_d & kStatusProgramError) ? kFailure : kSuccess;
    }
    return kFailure;
}

// The page size must divide the 128-word row, so that a page never crosses
// one; refused before any supply otherwise.
bool PageKnown74() {
    const int page = pg.Page;
    if (page > 0 && page <= kRowCells74 && kRowCells74 % page == 0) return true;
    LogPrintfRed("Page size %d of %s does not divide the 128-word row.", page, CurDevName);
    return false;
}

int IdPage74() {
    PowerScope p(PowerDownPage74);
    SetupPage74(kReadType);
    Reg(kRegGate, kSocketFirstOnly);
    Reg(kRegControl, kCtlWrite);
    // The set-up left the range's first address on the bus; the part gives
    // its identifiers at a block's first two words only: at the first die's
    // base, so that a range that starts inside a block reads them too.
    Reg(kRegAddr1, 0);
    Reg(kRegAddr2, 0);
    Command(kIntelReadId);
    Reg(kRegAddr0, kIntelIdMaker);
    IdRd = ReadCell(kCtlWrite);
    Reg(kRegAddr0, kIntelIdDevice);
    IdRd2 = ReadCell(kCtlWrite);
    Reg(kRegControl, kCtlRest);
    Command(kIntelReadArray);
    Reg(kRegGate, kSocketsNone);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int RdPage74(int type) {
    PowerScope p(PowerDownPage74);
    SetupPage74(type);
    Reg(kRegGate, kSocketFirstOnly);
    Reg(kRegControl, kCtlRest);
    Reg(kRegMode, kModeCount);
    bool first = true;
    CellReader r;
    r.width = 16;
    r.addrBlock = 0x10000;
    r.SetAddress = [&first](std::uint32_t a) {
        DieSwitchPage74(a, first);
        if (first)
            Address(a);
        else
            Reg(kRegAddr2, a >> 16);
        first = false;
    };
    r.Issue = [](std::uint32_t) {
        OpState.read_d = ReadLoopCell();
        return kSuccess;
    };
    return WalkRead(DeviceRange(), r, type);
}

int PgmPage74() {
    if (!PageKnown74()) return kFailure;
    PowerScope p(PowerDownPage74);
    SetupPage74(kOpWrite);
    Reg(kRegGate, kSocketFirstOnly);
    Reg(kRegControl, kCtlWrite);
    bool first = true;
    CellWriter w;
    w.width = 16;
    w.pageCells = Page74;
    w.addrBlock = 0x100;
    w.SetAddress = [&first](std::uint32_t a) {
        if (first || (a & 0xFFFF) == 0) {
            DieSwitchPage74(a, first);
            Reg(kRegAddr2, a >> 16);
        }
        Reg(kRegAddr1, a >> 8);
        first = false;
    };
    // The part takes a whole page after 41h: at the range's ends the cells
    // outside it go out as FFFFh, which leaves them as they are.
    w.Page = [](std::uint32_t addr, std::span<const std::uint32_t> words) {
        const auto page = static_cast<std::uint32_t>(Page74);
        const std::uint32_t first = addr - addr % page;
        std::vector<std::uint32_t> full(page, 0xFFFF);
        std::copy(words.begin(), words.end(), full.begin() + (addr - first));
        LoadPage74(first, full);
        return WaitPage74();
    };
    return WalkProgram(DeviceRange(), w);
}

// The block lists of the dies: die 0 and a third die the row of SubAlgo,
// the second die the next row.
std::optional<std::vector<std::vector<std::uint32_t>>> DieBlocks74(int dies) {
    std::vector<std::vector<std::uint32_t>> lists;
    for (int die = 0; die < dies; ++die) {
        const int rowNo = static_cast<int>(SubAlgo) + (die == 1 ? 1 : 0);
        auto row = Blk26Tbl(rowNo);
        if (!row) {
            LogPrintfRed("No block table row %d for %s.", rowNo, CurDevName);
            return std::nullopt;
        }
        lists.push_back(std::move(*row));
    }
    return lists;
}

// Each block of each die: 20h D0h, the wait, the status cleared (50h); a
// block that reports an erase error ends the erase.
int EraBlkPage74(const std::vector<std::vector<std::uint32_t>>& dies, int mode) {
    PowerScope p(PowerDownPage74);
    SetupPage74(mode);
    Reg(kRegGate, kSocketFirstOnly);
    Reg(kRegControl, kCtlWrite);
    const std::uint32_t dieSize = CurDev.Size / static_cast<std::uint32_t>(dies.size());
    for (std::size_t die = 0; die < dies.size(); ++die) {
        if (die > 0) Reg(kRegGate, static_cast<std::uint32_t>(kDieSelects[die]));
        for (std::uint32_t start : dies[die]) {
            const std::uint32_t at = static_cast<std::uint32_t>(die) * dieSize + start * 4096;
            if (const int e = CheckEvent(at); e != 1) return e;
            Reg(kRegAddr1, start << 4);
            Reg(kRegAddr2, start >> 4);
            Command(kIntelEraseSetup);
            Command(kIntelConfirm);
            bool ready = false;
            for (int n = 0; n < kEraseSteps74 && !ready; ++n) {
                HwFunc.DelayMs(100);
                ready = (ReadCell(kCtlWrite) & kIntelReady) != 0;
            }
            const std::uint32_t status = OpState.read_d;
            Command(kIntelClearStatus);
            if (!ready) return kFailure;
            if (status & kStatusEraseError) {
                OpState.CurAddr = at;
                LogPrintf(" Block Erase Error!");
                return kFailure;
            }
        }
    }
    return kSuccess;
}

int EraChipPage74() {
    PowerScope p(PowerDownPage74);
    SetupPage74(kOpWrite);
    Reg(kRegGate, kSocketFirstOnly);
    Reg(kRegControl, kCtlWrite);
    Command(kChipErase);
    Command(kIntelConfirm);
    for (int n = 0; n < kEraseSteps74; ++n) {
        if (ShowWaitTime(n) == kUserBreak) return kUserBreak;
        HwFunc.DelayMs(100);
        if (ReadCell(kCtlWrite) & kIntelReady) return (OpState.read_d & kStatusEraseError) ? kFailure : kSuccess;
    }
    return kFailure;
}

// The block erase over three dies, at the lowered erase supply.
int EraBlk3Page74() {
    const auto dies = DieBlocks74(3);
    return dies ? EraBlkPage74(*dies, kOpErase) : kFailure;
}

int EraPage74() {
    switch (SubAlgo1) {
        case 0: {
            const auto dies = DieBlocks74(Flag(kFlag74TwoDies) ? 2 : 1);
            return dies ? EraBlkPage74(*dies, kOpWrite) : kFailure;
        }
        case 1:
            return EraChipPage74();
        case 2:
            return EraBlk3Page74();
        default:
            LogPrintfRed("No erase method %d for %s.", static_cast<int>(SubAlgo1), CurDevName);
            return kNotAvailable;
    }
}

}  // namespace

int SecProtRd74(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> starts) {
    const int n = std::min<int>({count, static_cast<int>(flags.size()), static_cast<int>(starts.size())});
    PowerScope p(PowerDownPage74);
    SetupPage74(kReadType);
    Reg(kRegGate, kSocketFirstOnly);
    Reg(kRegControl, kCtlWrite);
    Reg(kRegAddr0, 0);
    Command(kReadLockStatus);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t start = starts[static_cast<std::size_t>(i)];
        Reg(kRegAddr1, start << 4);
        Reg(kRegAddr2, start >> 4);
        flags[static_cast<std::size_t>(i)] = (ReadCell(kCtlWrite) & kLockStateOpen) ? 0 : 1;
    }
    return kSuccess;
}

int SecProtWr74(std::span<const std::uint8_t> flags, int count, std::span<const std::uint32_t> starts) {
    const int n = std::min<int>({count, static_cast<int>(flags.size()), static_cast<int>(starts.size())});
    PowerScope p(PowerDownPage74);
    SetupPage74(kOpWrite);
    Reg(kRegGate, kSocketsAll);
    Reg(kRegControl, kCtlWrite);
    for (int i = 0; i < n; ++i) {
        if (!flags[static_cast<std::size_t>(i)]) continue;
        const std::uint32_t start = starts[static_cast<std::size_t>(i)];
        Reg(kRegAddr1, start << 4);
        Reg(kRegAddr2, start >> 4);
        Command(kLockBlock);
        Command(kIntelConfirm);
        bool ready = false;
        for (int t = 0; t < kLockPolls74 && !ready; ++t) {
            HwFunc.Delay(100);
            ready = (ReadCell(kCtlWrite) & kIntelReady) != 0;
        }
        if (!ready) return kFailure;
    }
    return kSuccess;
}

latch::SectorProtRoutines IntelBlockLatchProtRoutines() {
    return {{"RdSecProt_74",
             [](std::span<std::uint8_t> f, int c, std::span<const std::uint32_t> s) { return SecProtRd74(f, c, s); }},
            {"PgmSecProt_74",
             [](std::span<std::uint8_t> f, int c, std::span<const std::uint32_t> s) { return SecProtWr74(f, c, s); }}};
}

void RegisterIntelBlockLatch() {
    AlgoRecord r349;
    r349.Group = 9;
    r349.ReadId = IdIntel349;
    r349.Read = RdIntel349;
    r349.Program = PgmIntel349;
    r349.Erase = EraIntel349;
    AddAlgoRecord(AlgoTableId::Main, kAlgo349, r349);

    AlgoRecord r74;
    r74.Group = 9;
    r74.ReadId = IdPage74;
    r74.Read = RdPage74;
    r74.Program = PgmPage74;
    r74.Erase = EraPage74;
    r74.Option = DevOptionRoutine(kAlgo74);
    AddAlgoRecord(AlgoTableId::Main, kAlgo74, r74);
}

}  // namespace fennick
