#include "algo/mcs51/re2_serial.h"

#include <cstdint>

#include "algo/mcs51/framed_serial.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/sv_fields.h"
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

constexpr int kGroup = 99;
constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kPinCount = 44;
constexpr int kMsgSyncFail = 185;  // "SYNC Fail."

// Socket lines.
constexpr int kResetPin = 10, kDataPin = 16, kCtrlPin = 18, kClockPin = 23;

// Commands of the part.
constexpr std::uint8_t kSync1 = 0x55, kSync2 = 0xAA, kStart1 = 0x01, kStart2 = 0xCC, kBankSelect = 0x40, kOpen = 0x0A,
                       kSignature = 0x0B, kCfgRead = 0x16, kReadStart = 0x10, kReadStream = 0x30, kPageOpen = 0x12,
                       kLoadByte = 0x11, kPageWrite = 0x13, kChipErase = 0x1B, kCfgWrite = 0x18;
constexpr std::uint32_t kBank = 0x10000;
constexpr int kGapClocks = 27;
constexpr std::uint32_t kWriteWait = 500, kEraseWait = 10000;
constexpr int kClockDividerReg = 8, kClock12MHz = 1;

std::uint8_t Re2DataPin = kDataPin, Re2CtrlPin = kCtrlPin;
// The reset and clock slots of the device's control lines.
struct ControlSlots {
    int Aux2 = kResetPin;
    int Aux4 = kClockPin;
} DevPins;

// The framed link on this family's lines: the frame (control) line falls
// before the data line at a command's start bit.
FramedLink Re2Link() { return {Re2DataPin, Re2CtrlPin, DevPins.Aux4, false}; }

void ClkRe2_514(int n) { LinkClk(Re2Link(), n); }
void CmdRe2_514(std::uint8_t command) { LinkCmd(Re2Link(), command); }
void DataRe2_514(std::uint8_t byte) { LinkByte(Re2Link(), byte); }
// Bits above 15 are never sent: the bank select chooses the 64 KB bank.
void AddrCmdRe2_514(std::uint8_t command, std::uint32_t address) { LinkAddrCmd(Re2Link(), command, address); }
void IdleRe2_514() { LinkGap(Re2Link()); }

void WaitRe2_514(std::uint32_t n) {
    ClkRe2_514(24);
    HwFunc.SetPin(Re2CtrlPin, kLvLow);
    ClkRe2_514(1);
    HwFunc.SetPin(Re2DataPin, kLvLow);
    ClkRe2_514(static_cast<int>(n));
    HwFunc.SetPin(Re2DataPin, kLvHigh);
    HwFunc.SetPin(Re2CtrlPin, kLvHigh);
    ClkRe2_514(1);
}

// The part's eight bits, the first read being bit 7.
std::uint32_t RdBackRe2_514() { return LinkRdBack(Re2Link()); }

// A read frame, queued: the part pulls the data line low once the clock
// generator has run, then shifts its byte out on our clocks.
void RdByteRe2_514() {
    HwFunc.WrReg(kClockDividerReg, kClock12MHz);
    SetClkPin(DevPins.Aux4, 1);
    PollPin(Re2DataPin, kLvLow, 10, 20);
    SetClkPin(DevPins.Aux4, 0);
    UsbFlush();
    LinkSampleByte(Re2Link());
    HwFunc.SetPin(Re2DataPin, kLvHigh);
    ClkRe2_514(1);
    HwFunc.SetPin(Re2DataPin, kLvFloat);
}

// A read frame run at once; the byte, or -1 when the transfer failed.
int RdNowRe2_514() {
    RdByteRe2_514();
    if (LptDirect) return static_cast<int>(OpState.read_d & 0xFF);
    if (UsbExecute() != 1) return -1;
    return static_cast<int>(RdBackRe2_514() & 0xFF);
}

int WrCfgRe2_514(std::uint8_t index, std::uint8_t value) {
    CmdRe2_514(kCfgWrite);
    ClkRe2_514(3);
    DataRe2_514(index);
    ClkRe2_514(24);
    DataRe2_514(value);
    ClkRe2_514(kGapClocks);
    HwFunc.SetPin(Re2CtrlPin, kLvLow);
    ClkRe2_514(4);
    HwFunc.SetPin(Re2DataPin, kLvLow);
    WaitRe2_514(kWriteWait);
    WaitRe2_514(kWriteWait);
    ClkRe2_514(kGapClocks);
    return kSuccess;
}

void OffRe2_514() {
    HwFunc.GndOnOff(0);
    HwFunc.DelayMs(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    PowerDownSocket();
}

int InitRe2_514(int kind) {
    USB_Func.ReadFunc = RdBackRe2_514;
    USB_Func.VfyPage = 256;
    OpState.Page = static_cast<std::uint32_t>(pg.Page);
    USB_Func.PgmPage = pg.Page;
    if (PinInfo(CurDev.PinStyle).PinCount != kPinCount) {
        DbgPrintf("Wrong Type!!!");
        return kFailure;
    }
    DevPins.Aux2 = kResetPin;
    DevPins.Aux4 = kClockPin;
    Re2DataPin = kDataPin;
    Re2CtrlPin = kCtrlPin;
    OpState.VCCP = kind == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(DevPins.Aux2, kLvHigh);
    HwFunc.SetPin(DevPins.Aux4, kLvLow);
    HwFunc.SetPin(Re2DataPin, kLvHigh);
    HwFunc.SetPin(Re2CtrlPin, kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    ClkRe2_514(10);
    CmdRe2_514(kSync1);
    CmdRe2_514(kSync2);
    HwFunc.SetPin(DevPins.Aux2, kLvLow);
    ClkRe2_514(4);
    int ack = HwFunc.RdPin(Re2CtrlPin);
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        ack = HwFunc.GetPin(Re2CtrlPin);
    }
    DbgPrintf("Init() read_d:%d", ack);
    if (ack != 0) {
        LogMsgNo(kMsgSyncFail);
        return kFailure;
    }
    CmdRe2_514(kStart1);
    CmdRe2_514(kStart2);
    return kSuccess;
}

void BankSelect(std::uint32_t addr) {
    AddrCmdRe2_514(kBankSelect, addr >= kBank ? 1 : 0);
    ClkRe2_514(kGapClocks);
}

void Preamble() {
    AddrCmdRe2_514(kBankSelect, 0);
    ClkRe2_514(kGapClocks);
    AddrCmdRe2_514(kOpen, 0xFF);
    ClkRe2_514(kGapClocks);
}

int IdRe2_514() {
    PowerScope power(OffRe2_514);
    const int r = InitRe2_514(kSetRead);
    if (r != kSuccess) return r;
    Preamble();
    AddrCmdRe2_514(kSignature, 0x30);
    const int m = RdNowRe2_514();
    AddrCmdRe2_514(kSignature, 0x31);
    const int d = RdNowRe2_514();
    ClkRe2_514(kGapClocks);
    AddrCmdRe2_514(kCfgRead, 0);
    DbgPrintf("FCB = 0x%02x", RdNowRe2_514());
    AddrCmdRe2_514(kCfgRead, 1);
    DbgPrintf("HSB = 0x%02x", RdNowRe2_514());
    if (m < 0 || d < 0) return kFailure;
    IdRd = m;
    IdRd2 = d;
    return r;
}

int PgmPageRe2_514() {
    const std::uint32_t addr = OpState.CurAddr;
    // Each bank's first page selects the bank, and so does the first page of
    // a range that starts inside one.
    if (addr == kBank || addr == 0 || addr == ChipStart) BankSelect(addr);
    if (IsBufBlankChunk8()) return kSuccess;
    CmdRe2_514(kPageOpen);
    IdleRe2_514();
    const int n = CurPageCells();
    for (int i = 0; i < n; ++i) {
        AddrCmdRe2_514(kLoadByte, addr + static_cast<std::uint32_t>(i));
        DataRe2_514(static_cast<std::uint8_t>(PageCell(8, i)));
        IdleRe2_514();
        UsbFlush();
    }
    CmdRe2_514(kPageWrite);
    WaitRe2_514(kWriteWait);
    WaitRe2_514(kWriteWait);
    return kSuccess;
}

int PgmRe2_514() {
    PowerScope power(OffRe2_514);
    const int r = InitRe2_514(kSetProgram);
    if (r != kSuccess) return r;
    return PgmLoop8Page(ChipStart, ChipEnd, PgmPageRe2_514);
}

// The read start of a bank at its first two addresses; after them the part
// streams its bytes without commands.
void ReadStartAt(std::uint32_t addr) {
    const std::uint32_t offset = addr % kBank;
    if (offset == 0) {
        if (addr >= kBank) ClkRe2_514(kGapClocks);
        AddrCmdRe2_514(kBankSelect, addr >= kBank ? 1 : 0);
        AddrCmdRe2_514(kReadStart, 0);
    } else if (offset == 1) {
        AddrCmdRe2_514(kReadStart, 0);
        CmdRe2_514(kReadStream);
    }
}

int RdCbRe2_514() {
    ReadStartAt(OpState.CurAddr);
    RdByteRe2_514();
    return OpState.ErrFlag ? kFailure : kSuccess;
}

// A range that starts inside a bank: the part is started at the bank's first
// address and stepped on to the range's first byte, whose reads are dropped.
int StepToRangeStart() {
    const std::uint32_t bankStart = ChipStart / kBank * kBank;
    for (std::uint32_t a = bankStart; a < ChipStart; ++a) {
        ReadStartAt(a);
        RdByteRe2_514();
        if (!LptDirect) {
            if (UsbExecute() != 1) return kFailure;
            RdBackRe2_514();
        }
    }
    return kSuccess;
}

int RdRe2_514(int type) {
    PowerScope power(OffRe2_514);
    int r = InitRe2_514(kSetRead);
    if (r != kSuccess) return r;
    Preamble();
    if (StepToRangeStart() != kSuccess) return kFailure;
    r = RdLoop8(ChipStart, ChipEnd, RdCbRe2_514, type);
    // The option settings take the part's bytes only after a good read.
    if (type == 2 && r == kSuccess) {
        Preamble();
        ClkRe2_514(kGapClocks);
        AddrCmdRe2_514(kCfgRead, 0);
        const int fcb = RdNowRe2_514();
        AddrCmdRe2_514(kCfgRead, 1);
        const int hsb = RdNowRe2_514();
        if (fcb < 0 || hsb < 0) return kFailure;
        svRe2Fcb.Set(static_cast<std::uint8_t>(fcb));
        svRe2Hsb.Set(static_cast<std::uint8_t>(hsb));
        DbgPrintf("FCB = 0x%02x", svRe2Fcb.Get());
        DbgPrintf("HSB = 0x%02x", svRe2Hsb.Get());
    }
    return r;
}

int EraRe2_514() {
    PowerScope power(OffRe2_514);
    const int r = InitRe2_514(kSetProgram);
    if (r != kSuccess) return r;
    Preamble();
    CmdRe2_514(kChipErase);
    WaitRe2_514(kEraseWait);
    WrCfgRe2_514(0, 0xFF);
    WrCfgRe2_514(1, 0xFF);
    return UsbFlush() == 1 ? r : kFailure;
}

int SecRe2_514() {
    PowerScope power(OffRe2_514);
    const int r = InitRe2_514(kSetProgram);
    if (r != kSuccess) return r;
    Preamble();
    WrCfgRe2_514(0, svRe2Fcb.Get());
    WrCfgRe2_514(1, svRe2Hsb.Get());
    return UsbFlush() == 1 ? r : kFailure;
}

}  // namespace

void RegisterRe2Serial() {
    AlgoRecord r;
    r.Group = kGroup;
    r.ReadId = IdRe2_514;
    r.Read = RdRe2_514;
    r.Program = PgmRe2_514;
    r.Erase = EraRe2_514;
    r.Security = SecRe2_514;
    r.Option = DevOptionRoutine(kAlgoRe2Serial);
    AddAlgoRecord(AlgoTableId::Usb, kAlgoRe2Serial, r);
    AddAlgoRecord(AlgoTableId::Bus, kAlgoRe2Serial, AlgoRecord{});
}

}  // namespace fennick
