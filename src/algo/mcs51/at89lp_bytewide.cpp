#include "algo/mcs51/at89lp_bytewide.h"

#include <algorithm>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {

namespace {

constexpr int kGroup = 2;
constexpr int kTypeProgram = 1, kTypeRead = 2, kTypeErase = 5, kTypeId = 20;
constexpr int kPage = 32;
constexpr std::uint32_t kAddrMod = 16;

// Frame opening and commands.
constexpr std::uint8_t kLead1 = 0xAA, kLead2 = 0x55;
constexpr std::uint8_t kRdCode = 0x30, kRdData = 0xB0, kRdUser = 0x32, kWrCode = 0x50, kWrData = 0xD0, kWrUser = 0x52,
                       kRdId = 0x38, kStatus = 0x60, kRdFuse = 0x61, kRdLock = 0x64, kWrFuse = 0xE1, kWrLock = 0xE4,
                       kFirstWrite = 0xF1, kChipErase = 0x8A, kUserErase = 0x72;
// Serial sequences that switch a 40/44-pin part to the byte-wide interface.
constexpr std::array<std::uint8_t, 4> kEntry1{0xAA, 0x55, 0xAC, 0x53}, kEntry2{0xAA, 0x55, 0xAC, 0x35};
constexpr std::array<std::uint8_t, 3> kEntry20{0xAA, 0xAC, 0x53};

constexpr int kFuseCount = 19, kLockCount = 3;
constexpr int kFuseUserSig = 0x0A, kFuseBeforeErase = 0x0C;
constexpr std::uint32_t kUserSigSpan = 0x200, kDataSpan = 4096;
constexpr std::uint32_t kDataSpanFlag = 1u << 8;  // DevFlags: the top 4 KB are data memory
constexpr int kStatusTries = 100;
constexpr std::uint8_t kStatusReady = 0x01;
// 20-pin settings: bit 2 of the fuse bits set = user row programming off.
constexpr std::uint8_t kUserRowOff = 0x04;

struct LpBusPins {
    int pinCount;
    int rst, busy, clk, sel, rdEn, sdo, sck;
    std::array<int, 8> bus;
};
constexpr LpBusPins kPins20{20, 15, 17, 19, 20, 0, 0, 0, {26, 27, 28, 29, 30, 31, 32, 33}};
constexpr LpBusPins kPins40{40, 13, 0, 12, 9, 10, 10, 12, {43, 42, 41, 40, 39, 38, 37, 36}};
constexpr LpBusPins kPins44{44, 12, 0, 11, 8, 9, 9, 11, {45, 44, 43, 42, 41, 40, 39, 38}};

int LpEndAddr_416 = 0;
int LpDataSpan_416 = 0;
int LpPinRst_416 = 0, LpPinBusy_416 = 0, LpPinClk_416 = 0, LpPinSel_416 = 0, LpPinRdEn_416 = 0, LpPinSdo_416 = 0,
    LpPinSck_416 = 0;
std::array<int, 8> LpPinBus_416{};

bool Wide() { return SubAlgo == 2 || SubAlgo == 3; }

// The pins of the current device's group, or the refusal before any supply.
bool PinsAT89LP_416() {
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    std::optional<LpBusPins> p;
    if (Wide()) {
        if (count == 40) p = kPins40;
        if (count == 44) p = kPins44;
    } else if (count == 20) {
        p = kPins20;
    }
    if (!p) {
        LogPrintfRed("-%s: no pins of the byte-wide interface for a %d-pin package.", CurDevName, count);
        return false;
    }
    LpPinRst_416 = p->rst, LpPinBusy_416 = p->busy, LpPinClk_416 = p->clk, LpPinSel_416 = p->sel;
    LpPinRdEn_416 = p->rdEn, LpPinSdo_416 = p->sdo, LpPinSck_416 = p->sck;
    LpPinBus_416 = p->bus;
    return true;
}

// ---- Bus ----

void ClkPulse_416() {
    HwFunc.SetPin(LpPinClk_416, kLvHigh);
    HwFunc.SetPin(LpPinClk_416, kLvLow);
}

void BusByte_416(std::uint8_t byte) {
    HwFunc.SetGroup(0, 0, 7, byte);
    ClkPulse_416();
}

void SerByte_416(std::uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) {
        HwFunc.SetPin(LpPinSdo_416, (byte >> bit) & 1);
        HwFunc.SetPin(LpPinSck_416, kLvHigh);
        HwFunc.SetPin(LpPinSck_416, kLvLow);
    }
}

void Select(int level) { HwFunc.SetPin(LpPinSel_416, level); }

std::uint32_t RdBusUsb_416() { return static_cast<std::uint32_t>(HwFunc.GetGroup(0, 0, 7) & 0xFF); }

// One bus read: the value on the direct models; queued on the others.
std::uint8_t RdBusByte_416() {
    std::uint64_t v = 0;
    if (Wide()) {
        HwFunc.SetPin(LpPinRdEn_416, kLvLow);
        ClkPulse_416();
        v = HwFunc.RdGroup(0, 0, 7);
        HwFunc.SetPin(LpPinRdEn_416, kLvHigh);
    } else {
        v = HwFunc.RdGroup(0, 0, 7);
        ClkPulse_416();
    }
    return static_cast<std::uint8_t>(v & 0xFF);
}

// A read the caller needs at once; nullopt when the transfer failed.
std::optional<std::uint8_t> RdBusByteQ_416() {
    const std::uint8_t v = RdBusByte_416();
    if (LptDirect) return v;
    if (UsbExecute() != 1) return std::nullopt;
    return static_cast<std::uint8_t>(RdBusUsb_416());
}

void CmdFrameAt_416(std::uint8_t command, std::uint8_t high, std::uint8_t low) {
    BusByte_416(kLead1);
    if (Wide()) BusByte_416(kLead2);
    BusByte_416(command);
    BusByte_416(high);
    // The chip may drive the bus once the clock of the last address byte falls.
    HwFunc.SetGroup(0, 0, 7, low);
    HwFunc.SetPin(LpPinClk_416, kLvHigh);
    HwFunc.FloatGroup(0, 0, 7);
    HwFunc.SetPin(LpPinClk_416, kLvLow);
}

void CmdFrame_416(std::uint8_t command, std::uint32_t address) {
    CmdFrameAt_416(command, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address));
}

std::optional<std::uint8_t> CmdReadAt_416(std::uint8_t command, std::uint8_t number) {
    Select(kLvLow);
    CmdFrameAt_416(command, 0, number);
    const auto v = RdBusByteQ_416();
    Select(kLvHigh);
    if (v) OpState.read_d = *v;
    return v;
}

std::optional<std::uint8_t> CmdRead_416(std::uint8_t command) { return CmdReadAt_416(command, 0); }

int PollStatus_416() {
    for (int i = 0; i < kStatusTries; ++i) {
        const auto s = CmdRead_416(kStatus);
        if (!s) return kFailure;
        HwFunc.Delay(100);
        if (*s & kStatusReady) return kSuccess;
    }
    return kFailure;
}

// The busy line's poll of a 20-pin part. The queued models wait for the
// line in the programmer and tell a time-out only when the queue runs, so a
// write without a read-back after it takes its result from there.
int PollBusy20(std::uint32_t delayUs, int count) {
    const int r = PollPin(LpPinBusy_416, 1, delayUs, count);
    if (r != kSuccess || LptDirect) return r;
    return UsbFlush() == 1 && USB_PollingErrCheck() == 1 ? kSuccess : kFailure;
}

int WriteLP20_416(std::uint8_t command, std::uint8_t value) {
    Select(kLvLow);
    CmdFrame_416(command, 0);
    BusByte_416(value);
    Select(kLvHigh);
    HwFunc.DelayMs(4);
    return PollBusy20(10, 1000);
}

int WriteAt_416(std::uint8_t command, std::uint8_t value, std::uint8_t number) {
    Select(kLvLow);
    CmdFrameAt_416(command, 0, number);
    BusByte_416(value);
    Select(kLvHigh);
    HwFunc.DelayMs(4);
    return PollStatus_416();
}

// ---- Set-up and power-down ----

void PowerOffLP20_416() {
    HwFunc.FloatGroup(0, 0, 7);
    HwFunc.Delay(10);
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(10);
    Select(kLvLow);
    HwFunc.Delay(10);
    HwFunc.SetPin(LpPinRst_416, kLvLow);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

void PowerOffLP40_416() {
    HwFunc.SetPin(LpPinSck_416, kLvLow);
    Select(kLvHigh);
    HwFunc.SetPin(LpPinRst_416, kLvLow);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

void PowerOff() {
    if (Wide())
        PowerOffLP40_416();
    else
        PowerOffLP20_416();
    PowerDownSocket();
}

// The lock state of the chip in the socket (not of the arrays, which may
// hold another chip's bytes or the ones requested).
void LogLockState() {
    if (Wide()) {
        std::array<std::uint8_t, kLockCount> locks{};
        for (int j = 0; j < kLockCount; ++j) {
            const auto v = CmdReadAt_416(kRdLock, static_cast<std::uint8_t>(j));
            if (!v) return;
            locks[static_cast<std::size_t>(j)] = *v;
        }
        if (locks == std::array<std::uint8_t, 3>{0x00, 0xFF, 0xFF})
            LogPrintf("-Further programming of the Flash is disabled");
        else if (locks == std::array<std::uint8_t, 3>{0x00, 0x00, 0x00})
            LogPrintf("-External execution above 32K when BMS = 1 is disabled");
        return;
    }
    const auto v = CmdRead_416(kRdLock);
    if (!v) return;
    if ((*v & 3) == 2) LogPrintf("-Device secured!(Lock bit 1)");
    if ((*v & 3) == 0) LogPrintf("-Device secured!(Lock bit 1&2)");
}

// The pins are known (PinsAT89LP_416) before this powers anything.
void InitAT89LP_416(int type) {
    DbgPrintf("SubAlgo:%d", SubAlgo);
    USB_Func.ReadFunc = RdBusUsb_416;
    OpState.Page = kPage;
    USB_Func.PgmPage = USB_Func.VfyPage = kPage;
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 0;
    OpState.AddrMod = kAddrMod;
    LpDataSpan_416 = (CurDev.DevFlags & kDataSpanFlag) ? static_cast<int>(kDataSpan) : 0;
    SetPinGroup(0, {LpPinBus_416[0], LpPinBus_416[1], LpPinBus_416[2], LpPinBus_416[3], LpPinBus_416[4],
                    LpPinBus_416[5], LpPinBus_416[6], LpPinBus_416[7]});
    OpState.VCCP = (type == kTypeProgram || type == kTypeErase) ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    if (Wide()) {
        HwFunc.SetPin(LpPinRst_416, kLvLow);
        HwFunc.SetPin(LpPinRdEn_416, kLvHigh);
        HwFunc.SetPin(LpPinSck_416, kLvLow);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(100);
        for (const auto& seq : {kEntry1, kEntry2}) {
            Select(kLvLow);
            for (std::uint8_t b : seq) SerByte_416(b);
            Select(kLvHigh);
            HwFunc.Delay(10);
        }
    } else {
        HwFunc.SetPin(LpPinClk_416, kLvLow);
        HwFunc.SetPin(LpPinRst_416, kLvLow);
        Select(kLvLow);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(3);
        HwFunc.SetPin(LpPinRst_416, kLvHigh);
        HwFunc.DelayMs(3);
        Select(kLvHigh);
        HwFunc.Delay(20);
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.Delay(10);
        Select(kLvLow);
        for (std::uint8_t b : kEntry20) BusByte_416(b);
        Select(kLvHigh);
        HwFunc.Delay(10);
    }
    // The user signature (row) lies past the code when its programming is on.
    // A fuse 0Ah neither programmed nor unprogrammed ends at the code's end.
    // The walk reaches it only from a range that ends at the code's end: past
    // a shorter range lie code cells the user did not choose.
    const bool toCodeEnd = ChipEnd + 1 == CurDev.Size;
    if (Wide())
        LpEndAddr_416 =
            static_cast<int>(LpFuseData_416[kFuseUserSig] == 0x00 && toCodeEnd ? ChipEnd + kUserSigSpan : ChipEnd);
    else
        LpEndAddr_416 =
            static_cast<int>((svAT89LPx05xFuses.Get() & kUserRowOff) || !toCodeEnd ? ChipEnd : ChipEnd + kPage);
    if (type != kTypeErase && type != kTypeId) LogLockState();
}

// ---- Page callbacks ----

std::uint8_t AreaCommand(std::uint32_t addr, bool write) {
    const std::uint32_t size = CurDev.Size;
    if (Wide()) {
        if (addr < size - static_cast<std::uint32_t>(LpDataSpan_416)) return write ? kWrCode : kRdCode;
        if (addr < size) return write ? kWrData : kRdData;
        return write ? kWrUser : kRdUser;
    }
    if (addr < size) return write ? kWrCode : kRdCode;
    return write ? kWrUser : kRdUser;
}

int PgmPageCb_416() {
    if (IsBufBlankChunk8()) return kSuccess;
    const std::uint32_t addr = OpState.CurAddr;
    Select(kLvLow);
    CmdFrame_416(AreaCommand(addr, true), addr);
    const int n = CurPageCells();
    for (int i = 0; i < n; ++i) {
        OpState.pgm_d = PageCell(8, i);
        BusByte_416(static_cast<std::uint8_t>(OpState.pgm_d));
    }
    Select(kLvHigh);
    HwFunc.DelayMs(2);
    return Wide() ? PollStatus_416() : PollPin(LpPinBusy_416, 1, 10, 1000);
}

int RdPageCb_416() {
    const std::uint32_t addr = OpState.CurAddr;
    const int n = std::min<int>(kPage, static_cast<int>(static_cast<std::uint32_t>(LpEndAddr_416) - addr + 1));
    ReserveCmpBuf(kPage);
    Select(kLvLow);
    CmdFrame_416(AreaCommand(addr, false), addr);
    for (int i = 0; i < n; ++i) CmpBuf[static_cast<std::size_t>(i)] = RdBusByte_416();
    Select(kLvHigh);
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        for (int i = 0; i < n; ++i) CmpBuf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(RdBusUsb_416());
    }
    return kSuccess;
}

// An entry's power: the group's power-down on every way out.
PowerScope Powered() { return PowerScope(PowerOff); }

// Fuses and locks of a 40/44-pin part after a good read. Type 2 takes the
// chip's bytes into the arrays; type 3 compares the fuses and leaves the
// requested locks as they are; the other types look at neither.
int ReadFuses40(int type) {
    if (type != kTypeRead && type != 3) return kSuccess;
    std::array<std::uint8_t, kFuseCount> fuses{};
    for (int i = 0; i < kFuseCount; ++i) {
        const auto v = CmdReadAt_416(kRdFuse, static_cast<std::uint8_t>(i));
        if (!v) return kFailure;
        fuses[static_cast<std::size_t>(i)] = *v;
    }
    if (type == 3) {
        int r = kSuccess;
        for (int i = 0; i < kFuseCount; ++i) {
            auto want = static_cast<std::uint8_t>(LpFuseData_416[static_cast<std::size_t>(i)]);
            if (CmpReg8(fuses[static_cast<std::size_t>(i)], want, 0xFF, 3) != kSuccess) r = kFailure;
        }
        return r;
    }
    std::array<std::uint8_t, kLockCount> locks{};
    for (int j = 0; j < kLockCount; ++j) {
        const auto v = CmdReadAt_416(kRdLock, static_cast<std::uint8_t>(j));
        if (!v) return kFailure;
        locks[static_cast<std::size_t>(j)] = *v;
    }
    std::copy(fuses.begin(), fuses.end(), LpFuseData_416.begin());
    std::copy(locks.begin(), locks.end(), LpLockData_416.begin());
    return kSuccess;
}

int ReadFuses20(int type) {
    const auto v = CmdRead_416(kRdFuse);
    if (!v) return kFailure;
    std::uint8_t stored = svAT89LPx05xFuses.Get();
    const int r = ChkData8(stored, *v, 0x0F, type);
    if (type == kTypeRead && r == kSuccess) svAT89LPx05xFuses.Set(stored);
    return r;
}

}  // namespace

int IdAT89LP_416() {
    if (!PinsAT89LP_416()) return kFailure;
    PowerScope power = Powered();
    InitAT89LP_416(kTypeId);
    Select(kLvLow);
    CmdFrame_416(kRdId, 0);
    const std::uint8_t mfg = RdBusByte_416();
    const std::uint8_t dev = RdBusByte_416();
    Select(kLvHigh);
    if (LptDirect) {
        IdRd = mfg;
        IdRd2 = dev;
        return kSuccess;
    }
    if (UsbExecute() != 1) return kFailure;
    IdRd = static_cast<int>(RdBusUsb_416());
    IdRd2 = static_cast<int>(RdBusUsb_416());
    return kSuccess;
}

int RdAT89LP_416(int type) {
    if (!PinsAT89LP_416()) return kFailure;
    PowerScope power = Powered();
    InitAT89LP_416(kTypeRead);
    const int r = RdLoop8Blk(ChipStart, static_cast<std::uint32_t>(LpEndAddr_416), RdPageCb_416, type);
    if (r != kSuccess || type == 0) return r;
    const int f = Wide() ? ReadFuses40(type) : ReadFuses20(type);
    if (f != kSuccess) LogPrintf("-Error in Fuse Bits.");
    DbgPrintf("Read() svAT89LPx05xFuses:%02X read_d:%02X", svAT89LPx05xFuses.Get(), OpState.read_d & 0xFF);
    return f;
}

int PgmAT89LP_416() {
    if (!PinsAT89LP_416()) return kFailure;
    PowerScope power = Powered();
    InitAT89LP_416(kTypeProgram);
    if (Wide()) {
        DbgPrintf("Ce : %x ChipEnd: %04X", ChipEnd, LpEndAddr_416);
        WriteAt_416(kFirstWrite, 0xFF, 0);  // its result does not count
        for (int i = 0; i < kFuseCount; ++i) {
            const int r =
                WriteAt_416(kWrFuse, LpFuseData_416[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(i));
            if (r != kSuccess) return r;
        }
    } else {
        const int r = WriteLP20_416(kWrFuse, static_cast<std::uint8_t>(svAT89LPx05xFuses.Get() | 0xF0));
        if (r != kSuccess) return r;
    }
    return PgmLoop8Page(ChipStart, static_cast<std::uint32_t>(LpEndAddr_416), PgmPageCb_416);
}

int EraAT89LP_416() {
    if (!PinsAT89LP_416()) return kFailure;
    // Fuse 0Ch (or the 20-pin fuse bits when the user row is on) first, in
    // a power cycle of its own.
    if (Wide()) {
        LpFuseData_416[kFuseBeforeErase] = 0xFF;
        PowerScope power = Powered();
        InitAT89LP_416(kTypeErase);
        const int r = WriteAt_416(kWrFuse, 0xFF, kFuseBeforeErase);
        DbgPrintf("\n FuseData[%02x]:%02X", kFuseBeforeErase, LpFuseData_416[kFuseBeforeErase]);
        if (r != kSuccess) return kFailure;
    } else if (!(svAT89LPx05xFuses.Get() & kUserRowOff)) {
        PowerScope power = Powered();
        InitAT89LP_416(kTypeErase);
        if (WriteLP20_416(kWrFuse, static_cast<std::uint8_t>(svAT89LPx05xFuses.Get() | 0xF0)) != kSuccess)
            return kFailure;
    }
    if (!Wide()) {
        PowerScope power = Powered();
        InitAT89LP_416(kTypeErase);
        Select(kLvLow);
        BusByte_416(kLead1);
        BusByte_416(kChipErase);
        Select(kLvHigh);
        HwFunc.DelayMs(4);
        return PollBusy20(20, 1000);
    }
    // The chip erase, then (in the same power-up, entered afresh) the user
    // signature's when its programming is on; a chip erase that never gets
    // ready ends the erase there.
    PowerScope power = Powered();
    int r = kSuccess;
    for (std::uint8_t command : {kChipErase, kUserErase}) {
        if (command == kUserErase && LpFuseData_416[kFuseUserSig] != 0x00) break;
        InitAT89LP_416(kTypeErase);
        Select(kLvLow);
        BusByte_416(kLead1);
        BusByte_416(kLead2);
        BusByte_416(command);
        Select(kLvHigh);
        HwFunc.DelayMs(4);
        r = PollStatus_416();
        if (r != kSuccess) return r;
    }
    return r;
}

int SecAT89LP_416() {
    if (!PinsAT89LP_416()) return kFailure;
    if (Wide()) {
        PowerScope power = Powered();
        InitAT89LP_416(kTypeProgram);
        // A lock write that never gets ready fails the security step.
        for (int j = 0; j < kLockCount; ++j) {
            const int r =
                WriteAt_416(kWrLock, LpLockData_416[static_cast<std::size_t>(j)], static_cast<std::uint8_t>(j));
            if (r != kSuccess) return r;
        }
        return kSuccess;
    }
    const int selection = svLockBitsLPx05x.Get();
    if (selection >= 2) return kSuccess;
    PowerScope power = Powered();
    InitAT89LP_416(kTypeProgram);
    return WriteLP20_416(kWrLock, selection == 0 ? 0xFE : 0xFC);
}

void RegisterAT89LPByteWide() {
    AlgoRecord r;
    r.Group = kGroup;
    r.ReadId = IdAT89LP_416;
    r.Read = RdAT89LP_416;
    r.Program = PgmAT89LP_416;
    r.Erase = EraAT89LP_416;
    r.Security = SecAT89LP_416;
    r.Option = [] { return ShowDevOptionOf(kAlgoAT89LP416); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoAT89LP416, r);
}

}  // namespace fennick
