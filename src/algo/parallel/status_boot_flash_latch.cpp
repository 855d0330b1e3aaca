// 16-bit boot-block flash with a status register on the latch bus of the
// parallel-port models. The logic's control values (register 4): 10 at
// power-up, 11 idle and the read loop, 9 the write mode (register 7 the high
// byte of a word before register 6 sends it), 3 a single word or status
// read; register 5 = 3 lets the read loop's counter step; register 8 = 2 is
// the page mode of the parts that program by pages (device flag bit 10).
// Device flag bit 9: the programming supply comes through socket pin 3,
// switched on and ramped at power-up.
//
// After a program or erase the status decides: bit 4 a program error, bit 3
// the programming supply too low, bit 5 an erase error. An erase that never
// shows ready is a failure, as is a program.
#include "algo/parallel/status_boot_flash_latch.h"

#include <cstdint>
#include <span>

#include "algo/parallel/intel_commands.h"
#include "algo/parallel/intel_latch_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace intel_latch;

constexpr int kAlgo = 369;
constexpr int kGroup = 5;
constexpr int kOpWrite = 1, kReadType = 2;

constexpr int kCtlPowerUp = 10, kCtlIdle = 11, kCtlWrite = 9, kCtlRead = 3;
constexpr int kModePlain = 0, kModeCount = 3, kModePage = 2;
constexpr int kChipOn = 254, kChipOff = 255;
constexpr std::uint8_t kPageProgram = 0x41;

constexpr std::uint32_t kFlagVppPin3 = 0x200, kFlagPageMode = 0x400;
constexpr int kVppPin = 3, kVppRampChannel = 3, kVppRampTop = 18;  // 0.1 V

constexpr int kBlocks = 135, kParamBlocks = 8;
constexpr std::uint32_t kParamWords = 0x1000, kMainWords = 0x8000;
constexpr int kWordPolls = 100, kPagePolls = 1500, kEraseRounds = 1000;

bool Flag(std::uint32_t bit) { return (CurDev.DevFlags & bit) != 0; }
bool PageMode() { return Flag(kFlagPageMode); }
bool TopBoot() { return SubAlgo == 1; }

// The start of block i: SubAlgo 0 has the parameter blocks at the bottom,
// SubAlgo 1 at the top.
std::uint32_t BlockStart(int i) {
    const auto n = static_cast<std::uint32_t>(i);
    if (!TopBoot()) return n <= kParamBlocks ? n * kParamWords : kParamBlocks * kParamWords + (n - kParamBlocks) * kMainWords;
    constexpr std::uint32_t mains = kBlocks - kParamBlocks;
    return n <= mains ? n * kMainWords : mains * kMainWords + (n - mains) * kParamWords;
}

// A SubAlgo without a layout is refused before any supply.
bool LayoutKnown() {
    if (SubAlgo <= 1) return true;
    LogPrintfRed("No block layout for SubAlgo %d of %s.", static_cast<int>(SubAlgo), CurDevName);
    return false;
}

std::uint16_t ReadWord() {
    Reg(kRegControl, kCtlRead);
    const int v = (HwFunc.RdReg(kRegData) & 0xFF) | (HwFunc.RdReg(kRegDataHigh) & 0xFF) << 8;
    Reg(kRegControl, kCtlWrite);
    OpState.read_d = static_cast<std::uint32_t>(v);
    return static_cast<std::uint16_t>(v);
}

// Up to `polls` status reads until bit 7, each after `wait` (ms, 0 none).
bool WaitReady(int polls, int waitMs) {
    for (int n = 0; n < polls; ++n) {
        if (waitMs) HwFunc.DelayMs(waitMs);
        if (ReadWord() & kIntelReady) return true;
    }
    return false;
}

void BlockAddress(std::uint32_t a) {
    Reg(kRegAddr1, a >> 8);
    Reg(kRegAddr2, a >> 16);
}

}  // namespace

// The status of the last read after ready: 1, or -1 with its line. The
// erase-error bit fails in both programming modes.
int StatusFlash369() {
    const std::uint32_t s = OpState.read_d;
    if (PageMode()) {
        if (s & kIntelProgramError) return LogPrintf(" Page Program Error!"), kFailure;
        if (s & kIntelEraseError) return LogPrintf(" Erase Error"), kFailure;
        return kSuccess;
    }
    if (s & kIntelProgramError) return LogPrintf(" Word Program Error!"), kFailure;
    if (s & kIntelVppLow) return LogPrintf(" Vpp Low Detect!"), kFailure;
    if (s & kIntelEraseError) return LogPrintf(" Erase Error"), kFailure;
    return kSuccess;
}

void PowerDownFlash369() {
    HwFunc.VppOnOff(0, 10);
    Reg(kRegGate, kChipOff);
    Reg(kRegControl, kCtlIdle);
    HwFunc.VccOnOff(0, OpState.VCCP);
    if (Flag(kFlagVppPin3)) {
        HwFunc.RampDown(kVppRampChannel, kVppRampTop, 0, 1, 100);
        HwFunc.VccPin(kVppPin, 0);
    }
    HwFunc.GndOnOff(0);
}

void SetupFlash369(int t) {
    OpState.VCCP = t == kOpWrite ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(PageMode() ? 0 : 1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    Reg(kRegGate, kChipOff);
    Reg(kRegControl, kCtlPowerUp);
    Reg(kRegMode, kModePlain);
    if (Flag(kFlagVppPin3)) {
        HwFunc.VccPin(kVppPin, 1);
        HwFunc.RampUp(kVppRampChannel, 0, kVppRampTop, 1, 100);
    }
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    Reg(kRegControl, kCtlIdle);
    HwFunc.Delay(100);
    Reg(kRegGate, kChipOn);
    if (PageMode()) Reg(kRegSupply, kModePage);
    Address(ChipStart);
    HwFunc.DelayMs(1);
}

void UnlockAllFlash369() {
    for (int i = 0; i < kBlocks; ++i) {
        BlockAddress(BlockStart(i));
        Reg(kRegData, kIntelLockSetup);
        Reg(kRegData, kIntelUnlock);
        HwFunc.Delay(100);
    }
    Address(ChipStart);
}

namespace {

int PgmWord369(std::uint32_t a) {
    Reg(kRegAddr0, a);
    Reg(kRegData, kIntelProgram);
    Reg(kRegDataHigh, OpState.pgm_d >> 8);
    Reg(kRegData, OpState.pgm_d);
    if (!WaitReady(kWordPolls, 0)) return kFailure;
    return StatusFlash369();
}

// One page of pg.Page words from its aligned start: every word of it is
// sent, the cells outside the range as FFFFh (they stay as they are).
int PgmPage369(std::uint32_t first, std::span<const std::uint32_t> values) {
    const auto words = static_cast<std::uint32_t>(pg.Page);
    const std::uint32_t base = first - first % words;
    Reg(kRegControl, kCtlWrite);
    Reg(kRegData, kPageProgram);
    for (std::uint32_t i = 0; i < words; ++i) {
        const std::uint32_t a = base + i;
        const std::uint32_t v = a >= first && a - first < values.size() ? values[a - first] : 0xFFFF;
        Reg(kRegAddr0, a);
        Reg(kRegDataHigh, v >> 8);
        Reg(kRegData, v);
    }
    if (!WaitReady(kPagePolls, 0)) return kFailure;
    return StatusFlash369();
}

}  // namespace

int RdIdFlash369() {
    PowerScope p(PowerDownFlash369);
    SetupFlash369(kReadType);
    Reg(kRegControl, kCtlWrite);
    // The identifiers sit at the start of the first block, whatever the
    // range's start left in the bank registers.
    BlockAddress(0);
    Reg(kRegData, kIntelReadId);
    Reg(kRegAddr0, 0);
    IdRd = ReadWord();
    Reg(kRegAddr0, 1);
    IdRd2 = ReadWord();
    Reg(kRegData, kIntelReadArray);
    DbgPrintf("RdIdFlash369() MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int ReadFlash369(int type) {
    PowerScope p(PowerDownFlash369);
    SetupFlash369(kReadType);
    Reg(kRegMode, kModeCount);
    return ReadCells(16, false, [] {
        return static_cast<std::uint16_t>((HwFunc.RdReg(kRegData) & 0xFF) | (HwFunc.RdReg(kRegDataHigh) & 0xFF) << 8);
    }, type);
}

int PgmFlash369() {
    if (!LayoutKnown()) return kFailure;
    if (PageMode() && pg.Page <= 0) {
        LogPrintfRed("No page size for %s.", CurDevName);
        return kFailure;
    }
    PowerScope p(PowerDownFlash369);
    SetupFlash369(kOpWrite);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.DelayMs(1);
    Reg(kRegControl, kCtlWrite);
    UnlockAllFlash369();
    if (!PageMode()) return ProgramCells(16, true, PgmWord369);
    CellWriter w;
    w.width = 16;
    w.pageCells = pg.Page;
    w.SetAddress = [](std::uint32_t a) { BlockAddress(a); };
    w.addrBlock = 0x100;
    w.Page = PgmPage369;
    return WalkProgram(DeviceRange(), w);
}

int EraFlash369() {
    if (!LayoutKnown()) return kFailure;
    PowerScope p(PowerDownFlash369);
    SetupFlash369(kOpWrite);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    Reg(kRegControl, kCtlWrite);
    UnlockAllFlash369();
    for (int i = 0; i < kBlocks; ++i) {
        const std::uint32_t a = BlockStart(i);
        if (const int e = CheckEvent(a); e != kSuccess) return e;
        BlockAddress(a);
        Reg(kRegData, kIntelEraseSetup);
        Reg(kRegData, kIntelConfirm);
        if (!WaitReady(kEraseRounds, 1)) {
            OpState.CurAddr = a;
            LogPrintf(" Erase time out! Addr:%Xh", a);
            return kFailure;
        }
        if (const int r = StatusFlash369(); r != kSuccess) {
            OpState.CurAddr = a;
            return r;
        }
    }
    return kSuccess;
}

void RegisterStatusBootFlashLatch() {
    AlgoRecord r;
    r.Group = kGroup;
    r.ReadId = RdIdFlash369;
    r.Read = ReadFlash369;
    r.Program = PgmFlash369;
    r.Erase = EraFlash369;
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
