// Write-buffer Intel-command flash on the latch bus of models 0 and 3
// (records 37 and 39, one flow). Control values: 159 set-up, 153 the command
// mode (register 7 the high byte before register 6), 143 a read in it (then
// 153 again), 15 the read loop, 31 idle; register 5 = 9 lets the read loop's
// counter step. Register 8 = 1, then 2 around the programming supply, and
// register 9 = 1, are the adapter's switches.
//
// A page of pg.Page words goes out as E8h (repeated until the buffer is
// free), the word count - 1, the words at their addresses and D0h; pages
// whose words are all blank are skipped. The parts whose maker checks the
// status per buffer (and those unlocked by list) wait for it; the others
// are waited for once after the last page.
#include "algo/parallel/intel_buffer_latch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace intel_latch;

constexpr int kAlgo37 = 37, kAlgo39 = 39;
constexpr int kOpWrite = 1, kReadType = 2;
constexpr int kCtlSetup = 159, kCtlWrite = 153, kCtlRead = 143, kCtlReadLoop = 15, kCtlIdle = 31;
constexpr int kModeCount = 9;
constexpr int kRegHighAddr = 10;
constexpr int kPull = 33;

constexpr std::uint32_t kFlagAddr23 = 0x100, kFlagUnlockList = 0x200;
constexpr std::uint32_t kStatusProgramError = 0x10, kLockBit = 0x01;
constexpr int kMfgIntel = 27, kMfgSt = 49, kMfgMacronix = 30;
constexpr std::uint16_t kIntelMfgId = 0x89;
constexpr std::array<std::uint16_t, 6> kUnlockAllIds{0x8801, 0x8802, 0x8803, 0x8805, 0x8806, 0x8807};

constexpr int kBufferPolls = 1000, kStatusPolls = 100, kUnlockPolls = 1000, kChipPolls = 100000;

// The erase block of a sub-algorithm, or none.
std::optional<std::uint32_t> BlkSizeIntel37() {
    switch (SubAlgo) {
        case 0:
        case 159:
            return 0x10000;
        case 1:
            return 0x8000;
        case 75:
        case 76:
            return 0x200000;
        case 80:
            return 0x400000;
        default:
            return std::nullopt;
    }
}

bool Flag(std::uint32_t bit) { return (CurDev.DevFlags & bit) != 0; }
bool PackageVpp() { return PinInfo(CurDev.PinStyle).VppPin != 0; }
int VppLevel(int mode) { return mode == kOpWrite ? pg.Vpp / 10 : OpState.VCCV; }

void Write(std::uint32_t v) {
    Reg(kRegDataHigh, v >> 8);
    Reg(kRegData, v);
}
std::uint16_t ReadStatus() {
    Reg(kRegControl, kCtlRead);
    const int lo = HwFunc.RdReg(kRegData) & 0xFF;
    const int hi = HwFunc.RdReg(kRegDataHigh) & 0xFF;
    Reg(kRegControl, kCtlWrite);
    OpState.read_d = static_cast<std::uint32_t>(lo | (hi << 8));
    return static_cast<std::uint16_t>(OpState.read_d);
}

// Address bit 23 in register 10 on the parts that have it: 1 below 800000h,
// 2 from there on.
void HiAddrIntel37(std::uint32_t a) {
    if (Flag(kFlagAddr23)) Reg(kRegHighAddr, a >= 0x800000 ? 2 : 1);
}

// Up to count status reads until bit 7, each after delayMs and, when asked,
// the time waited (a confirmed break gives 3).
int WaitIntel37(int count, std::uint32_t delayMs, bool showTime) {
    for (int n = 0; n < count; ++n) {
        if (delayMs) HwFunc.DelayMs(delayMs);
        if (showTime && ShowWaitTime(n / 100) == kUserBreak) return kUserBreak;
        if (ReadStatus() & kIntelReady) return kSuccess;
    }
    return kFailure;
}

void PowerDownIntel37() {
    Reg(kRegControl, kCtlIdle);
    Reg(kRegGate, kSocketsNone);
    if (PackageVpp()) HwFunc.VppOnOff(0, 20);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
}

void SetupIntel37(int mode) {
    OpState.VCCP = mode == kOpWrite ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, kPull);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    Address(ChipStart);
    Reg(kRegGate, kSocketsNone);
    Reg(kRegControl, kCtlSetup);
    Reg(kRegMode, 0);
    if (Flag(kFlagAddr23)) Reg(kRegHighAddr, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    Reg(kRegSupply, 1);
    if (PackageVpp()) HwFunc.VppOnOff(1, VppLevel(mode));
    Reg(kRegSupply, 2);
    Reg(kRegOption, 1);
    HwFunc.DelayMs(1);
}

// -1 when any 64 K-word block reads its lock bit set.
int LockChkIntel37() {
    Reg(kRegAddr0, 2);
    for (std::uint32_t a = 0; a <= ChipEnd; a += 0x10000) {
        Reg(kRegAddr1, a >> 8);
        Reg(kRegAddr2, a >> 16);
        Write(kIntelReadId);
        if (ReadStatus() & kLockBit) return kFailure;
    }
    return kSuccess;
}

int UnlockIntel37() {
    if (Flag(kFlagUnlockList)) {
        const auto row = BlockStartTbl(SubAlgo);
        if (!row) return kFailure;
        for (int i = 0; i < row->count; ++i) {
            const std::uint32_t start = row->start[static_cast<std::size_t>(i)];
            Reg(kRegAddr0, 0);
            Reg(kRegAddr1, start << 4);
            Reg(kRegAddr2, start >> 4);
            Write(kIntelLockSetup);
            Write(kIntelUnlock);
            HwFunc.Delay(100);
        }
        return kSuccess;
    }
    if (pg.MfgId == kIntelMfgId &&
        std::find(kUnlockAllIds.begin(), kUnlockAllIds.end(), static_cast<std::uint16_t>(pg.DevId)) != kUnlockAllIds.end()) {
        for (std::uint32_t a = 0; a < CurDev.Size; a += 0x10000) {
            Write(kIntelLockSetup);
            Address(a);
            Write(kIntelUnlock);
        }
        return kSuccess;
    }
    if ((CurMfgNo == kMfgIntel || CurMfgNo == kMfgSt) && LockChkIntel37() != kSuccess) {
        Write(kIntelReadId);
        ReadStatus();
        Write(kIntelLockSetup);
        Write(kIntelUnlock);
        for (int n = 0; n < kUnlockPolls; ++n) {
            HwFunc.DelayMs(1);
            if (ReadStatus() & kIntelReady) return kSuccess;
        }
        return kFailure;
    }
    return kSuccess;
}

// One page of pg.Page words at addr from the buffer at Cur.
int PgmBufIntel37(std::uint32_t addr, std::span<const std::uint32_t> words) {
    Reg(kRegAddr0, addr);
    bool free = false;
    for (int n = 0; n < kBufferPolls && !free; ++n) {
        Write(kIntelWriteBuffer);
        free = (ReadStatus() & kIntelReady) != 0;
    }
    if (!free) return kFailure;
    Write(static_cast<std::uint32_t>(words.size() - 1));
    for (std::size_t j = 0; j < words.size(); ++j) {
        Reg(kRegAddr0, addr + static_cast<std::uint32_t>(j));
        Write(words[j]);
    }
    Write(kIntelConfirm);
    if (CurMfgNo != kMfgMacronix && CurMfgNo != kMfgSt && !Flag(kFlagUnlockList)) return kSuccess;
    HwFunc.Delay(350);
    for (int n = 0; n < kStatusPolls; ++n) {
        if ((ReadStatus() & kIntelReady) == 0) continue;
        if (OpState.read_d & kStatusProgramError) {
            LogPrintf("Word Program error!");
            return kFailure;
        }
        return kSuccess;
    }
    return kFailure;
}

// The parts unlocked by list need their sub-algorithm's row: refused before
// any supply without one.
bool UnlockListKnown() {
    if (!Flag(kFlagUnlockList) || BlockStartTbl(SubAlgo)) return true;
    LogPrintfRed("No block list for sub-algorithm %d of %s.", static_cast<int>(SubAlgo), CurDevName);
    return false;
}

int IdIntel37() {
    PowerScope p(PowerDownIntel37);
    SetupIntel37(kReadType);
    Reg(kRegGate, static_cast<std::uint32_t>(SocketOnly(OpState.SocketNo)));
    Reg(kRegControl, kCtlWrite);
    Reg(kRegAddr1, 0);
    Reg(kRegAddr2, 0);
    Reg(kRegAddr0, 0);
    Write(kIntelReadId);
    IdRd = ReadStatus();
    Reg(kRegAddr0, 1);
    Write(kIntelReadId);
    IdRd2 = ReadStatus();
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int RdIntel37(int type) {
    PowerScope p(PowerDownIntel37);
    SetupIntel37(type);
    Reg(kRegMode, kModeCount);
    Reg(kRegGate, static_cast<std::uint32_t>(SocketOnly(OpState.SocketNo)));
    Reg(kRegControl, kCtlReadLoop);
    HiAddrIntel37(ChipStart);
    return ReadCells(16, true, [] {
        if ((OpState.CurAddr & 0xFFFF) == 0) HiAddrIntel37(OpState.CurAddr);
        const int lo = HwFunc.RdReg(kRegData) & 0xFF;
        const int hi = HwFunc.RdReg(kRegDataHigh) & 0xFF;
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }, type);
}

int PgmIntel37() {
    if (pg.Page <= 0) {
        LogPrintfRed("No write-buffer size for %s.", CurDevName);
        return kFailure;
    }
    if (!UnlockListKnown()) return kFailure;
    PowerScope p(PowerDownIntel37);
    SetupIntel37(kOpWrite);
    Reg(kRegGate, kSocketsAll);
    Reg(kRegControl, kCtlWrite);
    if (const int r = UnlockIntel37(); r != kSuccess) return r;
    bool sent = false;
    CellWriter w;
    w.width = 16;
    w.pageCells = pg.Page;
    w.addrBlock = 0x100;
    w.SetAddress = [&sent](std::uint32_t a) {
        if (!sent || (a & 0xFF) == 0) Reg(kRegAddr1, a >> 8);
        if (!sent || (a & 0xFFFF) == 0) {
            Reg(kRegAddr2, a >> 16);
            HiAddrIntel37(a);
        }
        sent = true;
    };
    w.Page = [](std::uint32_t addr, std::span<const std::uint32_t> words) {
        if (std::all_of(words.begin(), words.end(),
                        [](std::uint32_t v) { return v == static_cast<std::uint32_t>(OpState.blankcharxx); }))
            return kSuccess;
        return PgmBufIntel37(addr, words);
    };
    if (const int r = WalkProgram(DeviceRange(), w); r != kSuccess) return r;
    return WaitIntel37(kBufferPolls, 0, false);
}

int EraIntel37() {
    const auto block = BlkSizeIntel37();
    if (SubAlgo1 == 0 && !block) {
        LogPrintfRed("No erase block size for sub-algorithm %d of %s.", static_cast<int>(SubAlgo), CurDevName);
        return kFailure;
    }
    if (SubAlgo1 > 1) {
        LogPrintfRed("No erase method %d for %s.", static_cast<int>(SubAlgo1), CurDevName);
        return 0;
    }
    if (!UnlockListKnown()) return kFailure;
    PowerScope p(PowerDownIntel37);
    SetupIntel37(kOpWrite);
    Reg(kRegGate, kSocketsAll);
    Reg(kRegControl, kCtlWrite);
    if (const int r = UnlockIntel37(); r != kSuccess) return r;
    Reg(kRegAddr0, 0);
    if (SubAlgo1 == 1) {
        Write(kIntelReadStatus);
        if (const int r = WaitIntel37(kBufferPolls, 0, false); r != kSuccess) return r;
        Write(kIntelChipEraseSetup);
        Write(kIntelConfirm);
        return WaitIntel37(kChipPolls, 1, true);
    }
    // From the block that holds the range's first word; address bit 23 at
    // that block too, so that a range starting in the upper half erases there.
    const std::uint32_t first = ChipStart / *block * *block;
    for (std::uint32_t a = first; a <= ChipEnd; a += *block) {
        if (const int e = CheckEvent(a); e != 1) return e;
        Reg(kRegAddr1, a >> 8);
        Reg(kRegAddr2, a >> 16);
        if (a == first || (a & 0x7FFFFF) == 0) HiAddrIntel37(a);
        Write(kIntelEraseSetup);
        Write(kIntelConfirm);
        if (const int r = WaitIntel37(kBufferPolls, 10, false); r != kSuccess) return r;
        if (ChipEnd - a < *block) break;
    }
    return kSuccess;
}

}  // namespace

void RegisterIntelBufferLatch() {
    AlgoRecord r;
    r.Group = 9;
    r.ReadId = IdIntel37;
    r.Read = RdIntel37;
    r.Program = PgmIntel37;
    r.Erase = EraIntel37;
    AddAlgoRecord(AlgoTableId::Main, kAlgo37, r);
    r.ReadId = {};
    AddAlgoRecord(AlgoTableId::Main, kAlgo39, r);
}

}  // namespace fennick
