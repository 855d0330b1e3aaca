// Status-register Intel-command flash on the latch bus of models 0 and 3.
// The three records share one logic's control values: 2 at power-up, 9 the
// command mode (register 6 the command or the low byte, register 7 the high
// byte of a data word before it), 3 a data or status read (then 9 again), 11
// the read loop and power-down; register 5 = 3 lets the read loop's counter
// step. After a program or block erase the status bits decide: 4 a program
// error, 3 the programming supply too low (and 5 an erase error).
//
// - 26: blocks of the layout row of SubAlgo (starts doubled on byte-wide
//   parts), lock bits cleared by block (or with 47h on the parts that ask),
//   the programming supply on the pin of the adapter or package.
// - 64: boot-block parts of one or two dies, the layout computed from the
//   block count of SubAlgo and its parameter-block size.
// - 91: parts of two dies selected with register 3, the blocks of each from
//   Blk91Tbl.
#include "algo/parallel/intel_status_latch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "algo/parallel/intel_block_tables.h"
#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_latch_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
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
#include "hw/supply_sequences.h"

namespace fennick {
namespace {

using namespace intel_latch;

constexpr int kAlgo26 = 26, kAlgo64 = 64, kAlgo91 = 91;
constexpr int kOpWrite = 1, kReadType = 2;

constexpr int kCtlPowerUp = 2, kCtlRead = 3, kCtlWrite = 9, kCtlReadLoop = 11;
constexpr int kModeCount = 3;
constexpr std::uint8_t kClearLocks = 0x47, kChipErase = 0xA7;
constexpr std::uint32_t kStatusEraseError = 0x20, kStatusProgramError = 0x10;

// Device flags.
constexpr std::uint32_t kFlag26Supply1 = 0x100, kFlag26Supply3 = 0x200, kFlag26ChipErase = 0x400;
constexpr std::uint32_t kFlag64TwoDies = 0x100, kFlag64LowVoltage = 0x200;
constexpr std::uint32_t kFlag91Unlock = 0x100, kFlag91SecondSupply = 0x200;

// The adapters that lead VPP of algorithm 26's parts to socket pin 5.
constexpr std::array<int, 14> kVppPin5Adapters{54, 69, 76, 77, 78, 79, 104, 124, 125, 126, 127, 157, 164, 219};
constexpr int kVppPinAdapter = 5, kVppPin40 = 15, kVppPinOther = 13, kVppPin64 = 5, kVppPin91 = 5;

constexpr int kProgramPolls26 = 1000, kLockPolls26 = 100, kLockRounds26 = 100, kEraseSteps26 = 30, kChipSteps26 = 150;
constexpr int kProgramPolls64 = 100, kEraseSteps64 = 30;
constexpr int kProgramPolls91 = 100, kBlockPolls91 = 1000, kChipSteps91Large = 3000, kChipSteps91 = 420;
constexpr int kMfgSilicon7 = 94;
constexpr int kImage411 = 411;

bool Flag(std::uint32_t bit) { return (CurDev.DevFlags & bit) != 0; }
bool Wide() { return CurDev.DataWidth > 8; }

int Vccp(int mode) {
    OpState.VCCP = mode == kOpWrite ? pg.Vccp / 10 : OpState.VCCV;
    return OpState.VCCP;
}

void Command(std::uint8_t c) { Reg(kRegData, c); }
// A data word: the high byte first on word-wide parts, the cycle on the low.
void DataWord(std::uint32_t v) {
    Command(kIntelProgram);
    if (Wide()) Reg(kRegDataHigh, v >> 8);
    Reg(kRegData, v);
}
std::uint16_t ReadCell() {
    Reg(kRegControl, kCtlRead);
    int v = HwFunc.RdReg(kRegData) & 0xFF;
    if (Wide()) v |= (HwFunc.RdReg(kRegDataHigh) & 0xFF) << 8;
    Reg(kRegControl, kCtlWrite);
    OpState.read_d = static_cast<std::uint32_t>(v);
    return static_cast<std::uint16_t>(v);
}
std::uint16_t ReadLoopCell() {
    int v = HwFunc.RdReg(kRegData) & 0xFF;
    if (Wide()) v |= (HwFunc.RdReg(kRegDataHigh) & 0xFF) << 8;
    return static_cast<std::uint16_t>(v);
}
bool Ready() { return (ReadCell() & kIntelReady) != 0; }

// 90h, the maker at address 0 and the device at 1, then FFh. The
// identifiers sit at the start of the first block: the bank registers go to
// 0 first, whatever the range's start left in them.
void ReadIds() {
    Reg(kRegControl, kCtlWrite);
    Reg(kRegAddr1, 0);
    Reg(kRegAddr2, 0);
    Command(kIntelReadId);
    Reg(kRegAddr0, 0);
    IdRd = ReadCell();
    Reg(kRegAddr0, 1);
    IdRd2 = ReadCell();
    Command(kIntelReadArray);
}

// The status wait of these parts: a read in the command mode.
int GangWait(int tries, int all, const std::function<int(int)>& step = {}) {
    return intel_latch::GangWait(tries, all, Ready, step);
}

void BlockAddress(std::uint32_t start) {
    Reg(kRegAddr1, start << 4);
    Reg(kRegAddr2, start >> 4);
}

// ---- Record 26 ----

int VppPin26() {
    const int adapter = static_cast<int>(CurDev.AdtNo);
    if (std::find(kVppPin5Adapters.begin(), kVppPin5Adapters.end(), adapter) != kVppPin5Adapters.end())
        return kVppPinAdapter;
    return PinInfo(CurDev.PinStyle).PinCount == 40 ? kVppPin40 : kVppPinOther;
}

// The block starts of the device's row in units of 4096 addresses (doubled
// on byte-wide parts), or none for a row the table does not have.
std::optional<std::vector<std::uint32_t>> Blocks26() {
    auto row = Blk26Tbl(SubAlgo);
    if (!row) {
        LogPrintfRed("No block table row %d for %s.", static_cast<int>(SubAlgo), CurDevName);
        return std::nullopt;
    }
    if (!Wide())
        for (std::uint32_t& s : *row) s *= 2;
    return row;
}

void PowerDownIntel26() {
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegControl, kCtlReadLoop);
    if (OpState.VCCP == 18) SupplyPinSwitch(3, 1, 0, 18);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

void SetupIntel26(int mode) {
    OpState.BlankChkAfterEra = 0;
    const int vcc = Vccp(mode);
    HwFunc.SetPull(0, vcc > 27 ? 33 : vcc);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    if (Flag(kFlag26Supply1)) Reg(kRegSupply, 1);
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegControl, kCtlPowerUp);
    Reg(kRegMode, 0);
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(10);
    Reg(kRegControl, kCtlRead);
    if (Flag(kFlag26Supply3)) Reg(kRegSupply, 3);
    Address(ChipStart);
    HwFunc.DelayMs(1);
}

// The programming supply on the part's pin for the entry.
class Vpp26 {
public:
    explicit Vpp26(int rest) : pin_(VppPin26()), rest_(rest) {
        VppPinSwitch(pin_, 1, pg.Vpp / 10);
    }
    ~Vpp26() { VppPinSwitch(pin_, 0, rest_); }
    Vpp26(const Vpp26&) = delete;
    Vpp26& operator=(const Vpp26&) = delete;

private:
    int pin_, rest_;
};

// The status of record 26: a read in the command mode, then the check of
// its error bits.
std::uint16_t RdStatIntel26() { return ReadCell(); }
int StatusIntel26() { return StatusCheck(); }

int PgmWordIntel26(std::uint32_t addr, std::uint32_t value) {
    Reg(kRegAddr0, addr);
    DataWord(value);
    if (GangWait(kProgramPolls26, kSocketsAll) != kSuccess) return kFailure;
    return StatusIntel26();
}

// Every lock bit cleared at once: 47h, FFh at address 0, D0h, repeated
// while the status shows an error.
int ClearLocksIntel26() {
    HwFunc.SelSocket(kSocketsAll);
    Command(kIntelReadStatus);
    for (int n = 0; n < kLockPolls26; ++n) {
        HwFunc.Delay(10);
        if (RdStatIntel26() & kIntelReady) break;
    }
    for (int round = 0; round < kLockRounds26; ++round) {
        Command(kClearLocks);
        Reg(kRegAddr0, 0xFF);
        Command(kIntelConfirm);
        for (int n = 0; n < kLockPolls26; ++n) {
            HwFunc.Delay(10);
            if (RdStatIntel26() & kIntelReady) break;
        }
        if ((OpState.read_d & (kStatusProgramError | kStatusEraseError)) == 0) return kSuccess;
    }
    return kFailure;
}

void UnlockIntel26(const std::vector<std::uint32_t>& blocks) {
    if (Flag(kFlag26ChipErase)) {
        ClearLocksIntel26();
        return;
    }
    for (std::uint32_t start : blocks) {
        HwFunc.SelSocket(kSocketsAll);
        BlockAddress(start);
        Command(kIntelLockSetup);
        Command(kIntelUnlock);
        HwFunc.Delay(100);
    }
    Address(ChipStart);
}

int IdIntel26() {
    PowerScope p(PowerDownIntel26);
    SetupIntel26(kReadType);
    HwFunc.SelSocket(kSocketFirstOnly);
    ReadIds();
    HwFunc.SelSocket(kSocketsNone);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int RdIntel26(int type) {
    PowerScope p(PowerDownIntel26);
    SetupIntel26(type);
    Reg(kRegControl, kCtlReadLoop);
    Reg(kRegMode, kModeCount);
    HwFunc.SelSocket(SocketOnly(OpState.SocketNo));
    HwFunc.DelayMs(1);
    return ReadCells(Wide() ? 16 : 8, false, ReadLoopCell, type);
}

int PgmIntel26() {
    const auto blocks = Blocks26();
    if (!blocks) return kFailure;
    PowerScope p(PowerDownIntel26);
    SetupIntel26(kOpWrite);
    Vpp26 vpp(20);
    HwFunc.DelayMs(1);
    Reg(kRegControl, kCtlWrite);
    HwFunc.SelSocket(kSocketsAll);
    if (SubAlgo1 == 1) UnlockIntel26(*blocks);
    return ProgramCells(Wide() ? 16 : 8, true, [](std::uint32_t a) { return PgmWordIntel26(a, OpState.pgm_d); });
}

int EraChipIntel26(const std::vector<std::uint32_t>& blocks) {
    Reg(kRegControl, kCtlWrite);
    Vpp26 vpp(20);
    HwFunc.DelayMs(10);
    UnlockIntel26(blocks);
    HwFunc.SelSocket(kSocketsAll);
    Reg(kRegAddr0, 0);
    Command(kChipErase);
    Command(kIntelConfirm);
    if (const int r = GangWait(kChipSteps26, kSocketsAll, TimedStep); r != kSuccess) return r;
    return EraseStatusCheck();
}

int EraIntel26() {
    const auto blocks = Blocks26();
    if (!blocks) return kFailure;
    PowerScope p(PowerDownIntel26);
    SetupIntel26(kOpWrite);
    if (Flag(kFlag26ChipErase)) return EraChipIntel26(*blocks);
    Reg(kRegControl, kCtlWrite);
    Vpp26 vpp(20);
    HwFunc.DelayMs(10);
    if (SubAlgo1 == 1) UnlockIntel26(*blocks);
    for (std::uint32_t start : *blocks) {
        if (const int e = CheckEvent(start << 12); e != 1) return e;
        HwFunc.SelSocket(kSocketsAll);
        Reg(kRegAddr0, 0);
        BlockAddress(start);
        Command(kIntelEraseSetup);
        Command(kIntelConfirm);
        if (const int r = GangWait(kEraseSteps26, kSocketsAll, TimedStep); r != kSuccess) return r;
        // A block that did not erase ends the erase there.
        if (OpState.read_d & kStatusEraseError) {
            OpState.CurAddr = start << 12;
            LogPrintf(" Block Erase Error!");
            return kFailure;
        }
    }
    return kSuccess;
}

// ---- Record 64 ----

// Blocks per die by SubAlgo; 0 for a value outside the list.
int BlocksBoot64() {
    switch (SubAlgo) {
        case 0: case 1: return 135;
        case 2: case 3: return 71;
        case 4: case 5: return 263;
        case 10: case 11: return 67;
        case 12: case 13: return 131;
        case 14: case 15: return 259;
        default: return 0;
    }
}
bool TwoDies64() { return Flag(kFlag64TwoDies); }
std::uint32_t DieSize64() { return TwoDies64() ? CurDev.Size / 2 : CurDev.Size; }
bool Image411() { return static_cast<int>(CurDev.DownNo) == kImage411; }

// Block i of a die: the parameter blocks first (bottom) or last (top).
std::uint32_t BlockAddrBoot64(int i, bool top) {
    const bool small = SubAlgo >= 10;
    const int params = small ? 4 : 8;
    const std::uint32_t param = small ? 0x4000 : 0x1000, main = small ? 0x10000 : 0x8000;
    const int mains = BlocksBoot64() - params;
    if (!top) {
        if (i <= params) return static_cast<std::uint32_t>(i) * param;
        return static_cast<std::uint32_t>(params) * param + static_cast<std::uint32_t>(i - params) * main;
    }
    if (i <= mains) return static_cast<std::uint32_t>(i) * main;
    return static_cast<std::uint32_t>(mains) * main + static_cast<std::uint32_t>(i - mains) * param;
}
// The layout of a die: SubAlgo & 1, or with SubAlgo1 1 on two dies the die.
bool TopBoot64(int die) { return TwoDies64() && SubAlgo1 == 1 ? die == 1 : (SubAlgo & 1) != 0; }

void ToDie1() {
    if (Image411()) {
        Reg(kRegGate, 1);
        return;
    }
    Reg(kRegGate, kSocketsNone);
    Reg(kRegSupply, 0);
}
void ToDie0() {
    if (Image411()) {
        HwFunc.SelSocket(2);
        return;
    }
    HwFunc.SelSocket(kSocketsAll);
    Reg(kRegSupply, 2);
}

void PowerDownBoot64() {
    HwFunc.VppPin(kVppPin64, 0);
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegControl, kCtlReadLoop);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SupplyPinSwitch(3, 1, 0, 0);
    HwFunc.GndOnOff(0);
}

void SetupBoot64(int mode) {
    OpState.BlankChkAfterEra = 0;
    const int vcc = Vccp(mode);
    HwFunc.SetPull(1, vcc);
    HwFunc.SetLevels(pg.Vpp / 10, pg.Vpp / 10, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegControl, kCtlRead);
    Reg(kRegMode, 0);
    if (TwoDies64()) Reg(kRegSupply, 2);
    HwFunc.VccOnOff(1, Flag(kFlag64LowVoltage) ? 33 : vcc);
    SupplyPinSwitch(3, 1, 1, Flag(kFlag64LowVoltage) ? 18 : 30);
    HwFunc.DelayMs(10);
    HwFunc.SelSocket(kSocketFirstOnly);
    ReadIds();
    HwFunc.SelSocket(kSocketsNone);
    Address(ChipStart);
}

// The status wait of record 64 over its gang sockets, 100 ms before each
// read when delayed; image 411 selects its sockets again with 2.
int WaitBoot64(int count, bool delayed) {
    const int all = Image411() ? 2 : kSocketsAll;
    if (!delayed) return GangWait(count, all);
    return GangWait(count, all, [](int) {
        HwFunc.DelayMs(100);
        return kSuccess;
    });
}

// The second die from exactly half the size on.
void DieSwitchBoot64(std::uint32_t a) {
    if (TwoDies64() && a == DieSize64()) ToDie1();
}

int PgmWordBoot64(std::uint32_t addr, std::uint32_t value) {
    Reg(kRegAddr0, addr);
    DataWord(value);
    if (WaitBoot64(kProgramPolls64, false) != kSuccess) return kFailure;
    return StatusCheck();
}

void UnlockDie64(bool top) {
    for (int i = 0; i < BlocksBoot64(); ++i) {
        const std::uint32_t start = BlockAddrBoot64(i, top);
        Reg(kRegAddr0, 0);
        Reg(kRegAddr1, start >> 8);
        Reg(kRegAddr2, start >> 16);
        Command(kIntelLockSetup);
        Command(kIntelUnlock);
        HwFunc.Delay(100);
    }
}
void UnlockBoot64() {
    if (SubAlgo1 > 1) return;
    UnlockDie64(TopBoot64(0));
    if (!TwoDies64()) return;
    ToDie1();
    UnlockDie64(TopBoot64(1));
    ToDie0();
}

int EraDieBoot64(int die, bool top) {
    for (int i = 0; i < BlocksBoot64(); ++i) {
        const std::uint32_t start = BlockAddrBoot64(i, top);
        if (const int e = CheckEvent(start + static_cast<std::uint32_t>(die) * DieSize64()); e != 1) return e;
        Reg(kRegAddr0, 0);
        Reg(kRegAddr1, start >> 8);
        Reg(kRegAddr2, start >> 16);
        Command(kIntelEraseSetup);
        Command(kIntelConfirm);
        if (const int r = WaitBoot64(kEraseSteps64, true); r != kSuccess) return r;
        if (const int r = EraseStatusCheck(); r != kSuccess) {
            OpState.CurAddr = start + static_cast<std::uint32_t>(die) * DieSize64();
            return r;
        }
    }
    return kSuccess;
}

// A SubAlgo outside the list has no layout: "Wrong Setting!!!", and the
// operations that walk the blocks are refused before any supply (reading
// needs no layout and goes on).
bool Layout64() {
    if (BlocksBoot64() != 0) return true;
    LogPrintf("Wrong Setting!!!");
    return false;
}

int IdBoot64() {
    Layout64();
    PowerScope p(PowerDownBoot64);
    SetupBoot64(kReadType);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int RdBoot64(int type) {
    Layout64();
    PowerScope p(PowerDownBoot64);
    SetupBoot64(type);
    Reg(kRegControl, kCtlReadLoop);
    Reg(kRegMode, kModeCount);
    HwFunc.SelSocket(SocketOnly(OpState.SocketNo));
    HwFunc.DelayMs(1);
    if (TwoDies64() && ChipStart >= DieSize64()) ToDie1();
    return ReadCells(16, false, [] {
        DieSwitchBoot64(OpState.CurAddr);
        return ReadLoopCell();
    }, type);
}

int PgmBoot64() {
    if (!Layout64()) return kFailure;
    PowerScope p(PowerDownBoot64);
    SetupBoot64(kOpWrite);
    HwFunc.VppPin(kVppPin64, 1);
    HwFunc.DelayMs(1);
    if (Image411())
        HwFunc.SelSocket(2);
    else
        HwFunc.SelSocket(kSocketsAll);
    UnlockBoot64();
    if (TwoDies64() && ChipStart >= DieSize64()) ToDie1();
    return ProgramCells(16, true, [](std::uint32_t a) {
        DieSwitchBoot64(a);
        return PgmWordBoot64(a, OpState.pgm_d);
    });
}

int EraBoot64() {
    if (!Layout64()) return kFailure;
    PowerScope p(PowerDownBoot64);
    SetupBoot64(kOpWrite);
    HwFunc.VppPin(kVppPin64, 1);
    HwFunc.DelayMs(1);
    HwFunc.SelSocket(kSocketsAll);
    UnlockBoot64();
    if (const int r = EraDieBoot64(0, TopBoot64(0)); r != kSuccess) return r;
    if (!TwoDies64()) return kSuccess;
    if (Image411()) {
        HwFunc.SelSocket(1);
    } else {
        HwFunc.SelSocket(kSocketsNone);
        Reg(kRegSupply, 0);
    }
    const int r = EraDieBoot64(1, TopBoot64(1));
    ToDie0();
    return r;
}

// ---- Record 91 ----

constexpr int kDieSelect91[2] = {2, 1};
constexpr int kDiesIdle91 = 3;

// The first address of die 1: half the size, or 400000h on a 600000h-word part.
std::uint32_t DieBoundary91() { return CurDev.Size == 0x600000 ? 0x400000 : CurDev.Size / 2; }

// Every block of a die from address 0 within it.
void ForBlocks91(const Blk91Row& row, int die, const std::function<bool(std::uint32_t)>& fn) {
    std::uint32_t a = 0;
    for (int b = 0; b < row.blocks[static_cast<std::size_t>(die)]; ++b) {
        if (!fn(a)) return;
        a += row.BlockWords(die, b);
    }
}

std::optional<Blk91Row> Row91() {
    auto row = Blk91Tbl(SubAlgo1);
    if (!row) LogPrintfRed("No block table row %d for %s.", static_cast<int>(SubAlgo1), CurDevName);
    return row;
}

void PowerDownIntel91() {
    HwFunc.VppPin(kVppPin91, 0);
    Reg(kRegGate, kSocketsNone);
    Reg(kRegControl, kCtlReadLoop);
    HwFunc.VccOnOff(0, OpState.VCCP);
    if (Flag(kFlag91SecondSupply)) {
        HwFunc.RampDown(3, 18, 0, 1, 100);
        HwFunc.VccPin(3, 0);
    }
    HwFunc.GndOnOff(0);
}

void SetupIntel91(int mode) {
    const int vcc = Vccp(mode);
    HwFunc.SetPull(1, vcc);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    if (SubAlgo <= 1) Reg(kRegSupply, SubAlgo);
    Reg(kRegGate, kDiesIdle91);
    Reg(kRegControl, kCtlPowerUp);
    Reg(kRegMode, 0);
    if (Flag(kFlag91SecondSupply)) {
        HwFunc.VccPin(3, 1);
        HwFunc.RampUp(3, 0, 22, 1, 100);
    }
    HwFunc.VccOnOff(1, vcc);
    HwFunc.DelayMs(10);
    Reg(kRegControl, kCtlRead);
    HwFunc.DelayMs(1);
    Address(ChipStart);
}

// The die that holds an address, selected.
void DieSelIntel91(std::uint32_t a) { Reg(kRegGate, static_cast<std::uint32_t>(kDieSelect91[a >= DieBoundary91() ? 1 : 0])); }

void UnlockIntel91(const Blk91Row& row) {
    for (int die = 0; die < 2; ++die) {
        Reg(kRegGate, static_cast<std::uint32_t>(kDieSelect91[die]));
        ForBlocks91(row, die, [](std::uint32_t a) {
            Reg(kRegAddr1, a >> 8);
            Reg(kRegAddr2, a >> 16);
            Command(kIntelLockSetup);
            Command(kIntelUnlock);
            HwFunc.Delay(100);
            return true;
        });
    }
    Address(ChipStart);
}

int PgmWordIntel91(std::uint32_t addr, std::uint32_t value) {
    Reg(kRegAddr0, addr);
    DataWord(value);
    bool ready = false;
    for (int n = 0; n < kProgramPolls91 && !ready; ++n) ready = Ready();
    if (!ready) return kFailure;
    return StatusCheck();
}

int IdIntel91() {
    PowerScope p(PowerDownIntel91);
    SetupIntel91(kReadType);
    Reg(kRegGate, static_cast<std::uint32_t>(kDieSelect91[0]));
    ReadIds();
    Reg(kRegGate, kDiesIdle91);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int RdIntel91(int type) {
    PowerScope p(PowerDownIntel91);
    SetupIntel91(type);
    Reg(kRegControl, kCtlReadLoop);
    Reg(kRegMode, kModeCount);
    // The die of the first word too, so that a range that starts in die 1
    // reads die 1.
    DieSelIntel91(ChipStart);
    return ReadCells(16, false, [] {
        if ((OpState.CurAddr & 0xFFFF) == 0 && OpState.CurAddr != ChipStart) DieSelIntel91(OpState.CurAddr);
        return ReadLoopCell();
    }, type);
}

int PgmIntel91() {
    const auto row = Row91();
    if (!row) return kFailure;
    PowerScope p(PowerDownIntel91);
    SetupIntel91(kOpWrite);
    VppPinSwitch(kVppPin91, 1, pg.Vpp / 10);
    HwFunc.DelayMs(1);
    Reg(kRegControl, kCtlWrite);
    if (Flag(kFlag91Unlock)) UnlockIntel91(*row);
    DieSelIntel91(ChipStart);
    const int r = ProgramCells(16, true, [](std::uint32_t a) {
        if ((a & 0xFFFF) == 0) DieSelIntel91(a);
        return PgmWordIntel91(a, OpState.pgm_d);
    });
    VppPinSwitch(kVppPin91, 0, 10);
    return r;
}

int EraBlkIntel91(const Blk91Row& row) {
    for (int die = 0; die < 2; ++die) {
        Reg(kRegGate, static_cast<std::uint32_t>(kDieSelect91[die]));
        int r = kSuccess;
        ForBlocks91(row, die, [&](std::uint32_t a) {
            if (const int e = CheckEvent(static_cast<std::uint32_t>(die) * (CurDev.Size / 2) + a); e != 1) {
                r = e;
                return false;
            }
            Reg(kRegAddr1, a >> 8);
            Reg(kRegAddr2, a >> 16);
            Command(kIntelEraseSetup);
            Command(kIntelConfirm);
            bool ready = false;
            for (int n = 0; n < kBlockPolls91 && !ready; ++n) {
                HwFunc.DelayMs(1);
                ready = Ready();
            }
            r = ready ? EraseStatusCheck() : kFailure;
            return r == kSuccess;
        });
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int EraIntel91() {
    const auto row = Row91();
    if (!row) return kFailure;
    PowerScope p(PowerDownIntel91);
    SetupIntel91(kOpWrite);
    const bool blocks = CurMfgNo == kMfgSilicon7;
    VppPinSwitch(kVppPin91, 1, pg.Vpp / 10);
    HwFunc.DelayMs(1);
    Reg(kRegControl, kCtlWrite);
    if (Flag(kFlag91Unlock)) UnlockIntel91(*row);
    int r = kSuccess;
    if (blocks) {
        r = EraBlkIntel91(*row);
    } else {
        const int steps = CurDev.Size > 0x3FFFFF ? kChipSteps91Large : kChipSteps91;
        for (int die = 0; die < 2 && r == kSuccess; ++die) {
            Reg(kRegGate, static_cast<std::uint32_t>(kDieSelect91[die]));
            Command(kIntelChipEraseSetup);
            Command(kIntelConfirm);
            bool ready = false;
            for (int step = 0; step < steps && !ready; ++step) {
                if (TimedStep(step) == kUserBreak) {
                    r = kUserBreak;
                    break;
                }
                ready = Ready();
            }
            if (r != kSuccess) break;
            r = ready ? EraseStatusCheck() : kFailure;
        }
    }
    VppPinSwitch(kVppPin91, 0, blocks ? 10 : 20);
    return r;
}

struct Record {
    int algo;
    std::function<int()> id;
    std::function<int(int)> read;
    std::function<int()> program, erase;
};

}  // namespace

void RegisterIntelStatusLatch() {
    const Record records[] = {
        {kAlgo26, IdIntel26, RdIntel26, PgmIntel26, EraIntel26},
        {kAlgo64, IdBoot64, RdBoot64, PgmBoot64, EraBoot64},
        {kAlgo91, IdIntel91, RdIntel91, PgmIntel91, EraIntel91},
    };
    for (const Record& rec : records) {
        AlgoRecord r;
        r.Group = 9;
        r.ReadId = rec.id;
        r.Read = rec.read;
        r.Program = rec.program;
        r.Erase = rec.erase;
        AddAlgoRecord(AlgoTableId::Main, rec.algo, r);
    }
}

}  // namespace fennick
