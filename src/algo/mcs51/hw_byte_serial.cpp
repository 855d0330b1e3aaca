#include "algo/mcs51/hw_byte_serial.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "algo/mcs51/framed_serial.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "engine/socket_chip.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kMsgSyncFail = 185;  // "SYNC Fail."
constexpr int kMsgSecured = 193;   // "Device is secured."

// Commands (the first byte of a frame).
constexpr std::uint8_t kSync1 = 0x55, kSync2 = 0xAA, kReadIdent = 0x0B, kReadHw = 0x16, kLoadHw = 0x17, kPgmHw = 0x18,
                       kReadStart = 0x10, kReadRow = 0x14, kLoadRow = 0xD1, kPgmRow = 0xDE, kPgmByte347 = 0x11;
// Read starts of the three areas: the command with address 0, and the
// second byte that starts the stream.
struct Area {
    std::uint32_t start;
    std::uint8_t readCmd, streamCmd, loadCmd, pgmCmd;
};
constexpr std::array<Area, 3> kAreas{
    {{0x0000, 0x10, 0x30, 0x11, 0x13}, {0x4000, 0x90, 0xB0, 0x91, 0x93}, {0x4800, 0x50, 0x70, 0x51, 0x53}}};
// The two erase commands: load FFh, erase.
constexpr std::array<std::array<std::uint8_t, 2>, 2> kErases{{{0x19, 0x1B}, {0x59, 0x5B}}};
constexpr std::array<std::uint32_t, 4> kIdentAddrs{0x30, 0x31, 0x60, 0x61};

constexpr int kGapClocks = 27, kLatchClocks = 24, kEntryClocks = 40, kSyncClocks = 4, kAfterSyncClocks = 11;
constexpr int kReadyClocks = 100;
constexpr int kClockDividerReg = 8, kDividerBusEngine = 10, kDividerOther = 5;
constexpr int kReadyPulsePin = 1;
constexpr int kVppOffLevel = 50, kVppOffLevel347 = 20;

// Option area of algorithm 356 (OptBuf8 offsets).
constexpr std::size_t kOptRow = 0, kOptHw = 128, kOptWantRow = 256, kOptWantHw = 512, kOptLockChoice = 513,
                      kOptBljb = 514, kOptX2b = 515, kOptLoadCmd = 768, kOptPgmCmd = 769;
constexpr std::size_t kRowChoices = 6;  // BSB, SBV, P1_CF, P3_CF, P4_CF, SSB
// The hardware byte: lock bits 0..2 (all 1 = none), BLJB bit 6, X2B bit 7;
// bits 3..5 are the part's own and are kept.
constexpr std::uint8_t kLockMask = 0x07, kHwCheckMask = 0xC7, kHwKeptMask = 0x38, kHwErased = 0xBF;
constexpr std::uint8_t kSecurityBit347 = 0x40;
// What an erase of a secured part writes back into the extra row.
constexpr std::array<std::pair<std::size_t, std::uint8_t>, 5> kFactoryRow{
    {{1, 0x3F}, {2, 0xFE}, {48, 0x58}, {49, 0xD7}, {96, 0xBB}}};

constexpr std::string_view kHwFact = "hardware byte", kRowFact = "extra row";

// Socket pins by package pin count.
struct SerialPins {
    int pinCount, data, frame, vpp, clock;
};
constexpr std::array<SerialPins, 3> kPins356{{{24, 21, 19, 28, 25}, {28, 22, 20, 29, 26}, {32, 20, 17, 26, 25}}};
constexpr std::array<SerialPins, 2> kPins347{{{16, 17, 18, 22, 24}, {24, 13, 15, 20, 22}}};

struct ClockSlot {
    int Vpp = 0;
    int Aux4 = 0;  // clock
} DevPins;
int CcPinData_356 = 0, CcPinFrame_356 = 0, PinData_347 = 0, PinFrame_347 = 0;
int HwByte_347 = 0;
bool VppOn_347 = false;
bool is347 = false;

// The data line falls before the frame line at a command's start bit.
FramedLink Link() {
    return is347 ? FramedLink{PinData_347, PinFrame_347, DevPins.Aux4, true}
                 : FramedLink{CcPinData_356, CcPinFrame_356, DevPins.Aux4, true};
}
int DataPin() { return is347 ? PinData_347 : CcPinData_356; }
int FramePin() { return is347 ? PinFrame_347 : CcPinFrame_356; }

std::uint8_t OptByte(std::size_t at) { return OptBuf8[at]; }
void SetOpt(std::size_t at, std::uint8_t v) { OptBuf8[at] = v; }

// ---- primitives (the 347 twins are the same routines on its own pins) ----

void ClkN_356(int n) { LinkClk(Link(), n); }
void SendCmd_356(std::uint8_t command) { LinkCmd(Link(), command); }
void SendByte_356(std::uint8_t byte) { LinkByte(Link(), byte); }
void CmdAddr_356(std::uint8_t command, std::uint32_t address) { LinkAddrCmd(Link(), command, address); }
void Latch_356() { LinkGap(Link()); }
void ClkN_347(int n) { ClkN_356(n); }
void SendCmd_347(std::uint8_t command) { SendCmd_356(command); }
void SendByte_347(std::uint8_t byte) { SendByte_356(byte); }
void CmdAddr_347(std::uint8_t command, std::uint32_t address) { CmdAddr_356(command, address); }

std::uint32_t RdByteUsb_356() { return LinkRdBack(Link()); }
std::uint32_t RdByteUsb_347() { return LinkRdBack(Link()); }

// The part holds the data line high until its byte is ready.
void WaitReady() {
    if (LptDirect) {
        int n = 0;
        while (n < kReadyClocks && HwFunc.RdPin(DataPin()) == 1) {
            ClkN_356(1);
            ++n;
        }
        if (n == kReadyClocks) OpState.ErrFlag = 1;
        return;
    }
    HwFunc.SetPin(kReadyPulsePin, kLvLow);
    HwFunc.SetPin(kReadyPulsePin, kLvHigh);
    const bool busEngine = !is347 && (HwModel == 8 || HwModel == 9);
    HwFunc.WrReg(kClockDividerReg, busEngine ? kDividerBusEngine : kDividerOther);
    SetClkPin(DevPins.Aux4, 1);
    PollPin(DataPin(), kLvLow, 10, is347 ? 10 : 20);
    SetClkPin(DevPins.Aux4, 0);
}

void RdByte_356() {
    WaitReady();
    LinkSampleByte(Link());
    if (!is347) {
        HwFunc.SetPin(DataPin(), kLvHigh);
        ClkN_356(1);
        HwFunc.SetPin(DataPin(), kLvFloat);
    } else {
        ClkN_356(1);
    }
}
void RdByte_347() { RdByte_356(); }

// A read frame run at once; the byte, or -1 when the transfer failed.
int RdByteQ_356() {
    RdByte_356();
    if (!LptDirect && UsbRdData(is347 ? RdByteUsb_347 : RdByteUsb_356) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}
int RdByteQ_347() { return RdByteQ_356(); }

void PgmPulse_356(bool shortPulse) {
    if (!shortPulse) ClkN_356(kLatchClocks);
    HwFunc.SetPin(FramePin(), kLvLow);
    ClkN_356(kLatchClocks);
    HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.SetPin(FramePin(), kLvHigh);
    ClkN_356(kLatchClocks);
}

void PgmPulse_347() {
    ClkN_347(kLatchClocks);
    HwFunc.SetPin(FramePin(), kLvLow);
    const auto half = static_cast<std::uint32_t>(pg.Tpwp / 8);
    for (int i = 0; i < 4; ++i) {
        HwFunc.SetPin(DevPins.Aux4, kLvHigh);
        HwFunc.Delay(half);
        HwFunc.SetPin(DevPins.Aux4, kLvLow);
        HwFunc.Delay(half);
    }
    HwFunc.SetPin(FramePin(), kLvHigh);
    ClkN_347(kLatchClocks);
}

void PowerOff_356() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    PowerDownSocket();
}
void PowerOff_347() { PowerOff_356(); }

// The package's pins; another package is refused before any supply.
template <std::size_t N>
bool PinsOf(const std::array<SerialPins, N>& table) {
    const int count = PinInfo(CurDev.PinStyle).PinCount;
    const auto row = std::find_if(table.begin(), table.end(), [&](const SerialPins& p) { return p.pinCount == count; });
    if (row == table.end()) {
        DbgPrintf("Wrong Type!!!");
        return false;
    }
    (is347 ? PinData_347 : CcPinData_356) = row->data;
    (is347 ? PinFrame_347 : CcPinFrame_356) = row->frame;
    DevPins.Vpp = row->vpp;
    DevPins.Aux4 = row->clock;
    return true;
}

// Set-up, power-up and entry into the serial mode, under the caller's power
// scope: 1, or -1 when the part does not answer the sync.
int Init(int type) {
    USB_Func.VfyPage = 256;
    if (!is347) {
        USB_Func.ReadFunc = RdByteUsb_356;
        OpState.Page = static_cast<std::uint32_t>(pg.Page);
        USB_Func.PgmPage = pg.Page;
    } else {
        USB_Func.ReadFunc = RdByteUsb_347;
    }
    OpState.VCCP = type == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(DevPins.Vpp, is347 ? kLvLow : kLvHigh);
    HwFunc.SetPin(DevPins.Aux4, kLvLow);
    HwFunc.SetPin(DataPin(), kLvHigh);
    HwFunc.SetPin(FramePin(), kLvHigh);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    ClkN_356(kEntryClocks);
    SendCmd_356(kSync1);
    SendCmd_356(kSync2);
    ClkN_356(kSyncClocks);
    int ack = HwFunc.RdPin(FramePin());
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        ack = HwFunc.GetPin(FramePin());
    }
    DbgPrintf("Init() read_d:%d", ack);
    if (ack != 0) {
        LogMsgNo(kMsgSyncFail);
        return kFailure;
    }
    ClkN_356(kAfterSyncClocks);
    return kSuccess;
}
int Init_356(int type) {
    is347 = false;
    return Init(type);
}
int Init_347(int type) {
    is347 = true;
    return Init(type);
}

// The identification bytes at 30h/31h and 60h/61h.
int ReadIdent() {
    std::array<int, 4> b{};
    for (std::size_t i = 0; i < kIdentAddrs.size(); ++i) {
        CmdAddr_356(kReadIdent, kIdentAddrs[i]);
        b[i] = RdByteQ_356();
        if (b[i] < 0) return kFailure;
    }
    IdRd = b[0] << 8 | b[1];
    IdRd2 = b[2] << 8 | b[3];
    return kSuccess;
}

int ReadHwByte(SocketChip::Bytes& out) {
    SendCmd_356(kReadHw);
    const int v = RdByteQ_356();
    if (v < 0) return kFailure;
    out = {static_cast<std::uint8_t>(v)};
    return kSuccess;
}

// The extra row as the chip holds it (bytes 0..Page-1).
int ReadExtraRow(SocketChip::Bytes& out) {
    out.clear();
    for (int i = 0; i < pg.Page; ++i) {
        CmdAddr_356(kReadRow, static_cast<std::uint32_t>(i));
        const int v = RdByteQ_356();
        if (v < 0) return kFailure;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return kSuccess;
}

bool Secured356(std::uint8_t hw) { return (hw & kLockMask) != kLockMask; }
bool SecurityMuted() {
    const int op = CurOp;
    return op == kCmdErase || op == kCmdSecurity || op == kCmdAuto;
}

// ---- algorithm 356 ----

int WriteHwByte(std::uint8_t value) {
    SendCmd_356(kLoadHw);
    ClkN_356(3);
    SendByte_356(value);
    Latch_356();
    SendCmd_356(kPgmHw);
    PgmPulse_356(false);
    SendCmd_356(kReadHw);
    const int v = RdByteQ_356();
    SocketChip::Forget(kHwFact);
    DbgPrintf("WriteHwByte() read_d:%02x", v < 0 ? 0 : v);
    if (v < 0) return kFailure;
    return ((v ^ value) & kHwCheckMask) == 0 ? kSuccess : kFailure;
}

void PgmExtraRow_356() {
    for (int i = 0; i < pg.Page; ++i) {
        const std::uint8_t WrValue = OptByte(kOptRow + static_cast<std::size_t>(i));
        CmdAddr_356(kLoadRow, static_cast<std::uint32_t>(i));
        SendByte_356(WrValue);
        Latch_356();
    }
    SendCmd_356(kPgmRow);
    PgmPulse_356(false);
    PgmPulse_356(true);
    SocketChip::Forget(kRowFact);
}

// The extra row and the hardware byte of the chip in the socket into the
// option area (what this run read, else read now).
int ChipBytes_356(std::uint8_t& hw) {
    SocketChip::Bytes row;
    int r = SocketChip::Fact(kRowFact, row, ReadExtraRow);
    if (r != kSuccess) return r;
    r = SocketChip::Byte(kHwFact, 0, hw, ReadHwByte);
    if (r != kSuccess) return r;
    for (std::size_t i = 0; i < row.size(); ++i) SetOpt(kOptRow + i, row[i]);
    SetOpt(kOptHw, hw);
    return kSuccess;
}

int Id89C51CC2_356() {
    is347 = false;
    if (!PinsOf(kPins356)) return kFailure;
    PowerScope power(PowerOff_356);
    // A part that does not answer the sync has no bytes to give.
    if (Init_356(kSetRead) != kSuccess) return kFailure;
    if (ReadIdent() != kSuccess) return kFailure;
    ClkN_356(kGapClocks);
    SocketChip::Bytes row;
    if (ReadExtraRow(row) != kSuccess) return kFailure;
    for (std::size_t i = 0; i < row.size(); ++i) SetOpt(kOptRow + i, row[i]);
    SocketChip::Note(kRowFact, row);
    DbgPrintf("BSB:%02x", OptByte(kOptRow));
    ClkN_356(kGapClocks);
    SocketChip::Bytes hw;
    if (ReadHwByte(hw) != kSuccess) return kFailure;
    SetOpt(kOptHw, hw[0]);
    SocketChip::Note(kHwFact, hw);
    DbgPrintf("HW_BYTE:%02x", hw[0]);
    if (Secured356(hw[0]) && !SecurityMuted()) LogMsgNo(kMsgSecured);
    return kSuccess;
}

const Area& AreaOf(std::uint32_t address) {
    const Area* a = &kAreas[0];
    for (const Area& x : kAreas)
        if (address >= x.start) a = &x;
    return *a;
}

int PgmPageCb_356() {
    const std::uint32_t addr = OpState.CurAddr;
    // Each page takes the command pair of the area it lies in.
    const Area& area = AreaOf(addr);
    SetOpt(kOptLoadCmd, area.loadCmd);
    SetOpt(kOptPgmCmd, area.pgmCmd);
    if (IsBufBlankChunk8()) return kSuccess;
    const int n = CurPageCells();
    for (int i = 0; i < n; ++i) {
        CmdAddr_356(OptByte(kOptLoadCmd), addr + static_cast<std::uint32_t>(i));
        SendByte_356(static_cast<std::uint8_t>(PageCell(8, i)));
        Latch_356();
    }
    SendCmd_356(OptByte(kOptPgmCmd));
    PgmPulse_356(false);
    PgmPulse_356(true);
    return UsbFlush() == 1 ? kSuccess : kFailure;
}

int Pgm89C51CC2_356() {
    is347 = false;
    if (!PinsOf(kPins356)) return kFailure;
    PowerScope power(PowerOff_356);
    if (Init_356(kSetProgram) != kSuccess) return kFailure;
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    const int r = PgmLoop8Page(ChipStart, ChipEnd, PgmPageCb_356);
    HwFunc.VppOnOff(0, kVppOffLevel);
    return r;
}

// The read stream of an area starts at its first two addresses.
void ReadStartAt_356(std::uint32_t addr) {
    for (const Area& a : kAreas) {
        if (addr == a.start) {
            if (a.start != 0) ClkN_356(kGapClocks);
            CmdAddr_356(a.readCmd, 0);
        } else if (addr == a.start + 1) {
            CmdAddr_356(a.readCmd, 0);
            SendCmd_356(a.streamCmd);
        }
    }
}

int RdByteCb_356() {
    ReadStartAt_356(OpState.CurAddr);
    RdByte_356();
    return OpState.ErrFlag ? kFailure : kSuccess;
}

// A range that starts inside an area: the stream is started at the area's
// first byte and stepped on to the range's first byte.
int StepTo(std::uint32_t first, std::uint32_t from, const std::function<void(std::uint32_t)>& start) {
    for (std::uint32_t a = from; a < first; ++a) {
        start(a);
        RdByte_356();
        if (!LptDirect) {
            if (UsbExecute() != 1) return kFailure;
            LinkRdBack(Link());
        }
        if (OpState.ErrFlag) return kFailure;
    }
    return kSuccess;
}

int Rd89C51CC2_356(int type) {
    is347 = false;
    if (!PinsOf(kPins356)) return kFailure;
    PowerScope power(PowerOff_356);
    if (Init_356(kSetRead) != kSuccess) return kFailure;
    OpState.ErrFlag = 0;
    if (StepTo(ChipStart, AreaOf(ChipStart).start, ReadStartAt_356) != kSuccess) return kFailure;
    int r = RdLoop8(ChipStart, ChipEnd, RdByteCb_356, type);
    // On the queued programmers a byte that never came shows in the polling status.
    if (r == kSuccess && !LptDirect && USB_PollingErrCheck() != 1) r = kFailure;
    if (r != kSuccess || type != 2) return r;
    // The options follow the chip just read, after a good read only.
    ClkN_356(kGapClocks);
    SocketChip::Bytes row, hwb;
    if (ReadExtraRow(row) != kSuccess) return kFailure;
    ClkN_356(kGapClocks);
    if (ReadHwByte(hwb) != kSuccess) return kFailure;
    SocketChip::Note(kRowFact, row);
    SocketChip::Note(kHwFact, hwb);
    const std::uint8_t hw = hwb[0];
    for (std::size_t i = 0; i < row.size(); ++i) SetOpt(kOptRow + i, row[i]);
    SetOpt(kOptHw, hw);
    SetOpt(kOptWantHw, hw);
    SetOpt(kOptLockChoice, !(hw & 0x02) ? 2 : !(hw & 0x01) ? 1 : 0);
    SetOpt(kOptBljb, (hw >> 6) & 1);
    SetOpt(kOptX2b, (hw >> 7) & 1);
    for (std::size_t i = 0; i < kRowChoices && i < row.size(); ++i) SetOpt(kOptWantRow + i, row[i]);
    return r;
}

int Era89C51CC2_356() {
    is347 = false;
    if (!PinsOf(kPins356)) return kFailure;
    PowerScope power(PowerOff_356);
    if (Init_356(kSetProgram) != kSuccess) return kFailure;
    // What the row and the hardware byte hold before the erase, from this chip.
    std::uint8_t hw = 0xFF;
    if (ChipBytes_356(hw) != kSuccess) return kFailure;
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    for (const auto& e : kErases) {
        SendCmd_356(e[0]);
        ClkN_356(3);
        SendByte_356(0xFF);
        Latch_356();
        SendCmd_356(e[1]);
        PgmPulse_356(false);
    }
    if (Secured356(hw)) {
        for (int i = 0; i < pg.Page; ++i) SetOpt(kOptRow + static_cast<std::size_t>(i), 0xFF);
        for (const auto& [at, v] : kFactoryRow)
            if (at < static_cast<std::size_t>(pg.Page)) SetOpt(kOptRow + at, v);
    }
    PgmExtraRow_356();
    const int r = WriteHwByte(kHwErased);
    HwFunc.VppOnOff(0, pg.Vpp / 10);
    return r;
}

int Sec89C51CC2_356() {
    is347 = false;
    if (!PinsOf(kPins356)) return kFailure;
    PowerScope power(PowerOff_356);
    if (Init_356(kSetProgram) != kSuccess) return kFailure;
    // The rest of the row and the kept hardware-byte bits from this chip.
    std::uint8_t hw = 0xFF;
    if (ChipBytes_356(hw) != kSuccess) return kFailure;
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    for (std::size_t i = 0; i < kRowChoices; ++i) SetOpt(kOptRow + i, OptByte(kOptWantRow + i));
    PgmExtraRow_356();
    const auto want = static_cast<std::uint8_t>((OptByte(kOptWantHw) & ~kHwKeptMask) | (hw & kHwKeptMask));
    const int r = WriteHwByte(want);
    HwFunc.VppOnOff(0, pg.Vpp / 10);
    return r;
}

int Option_356() { return ShowDevOptionOf(kAlgoCc02Serial); }

// ---- algorithm 347 ----

int ReadHwByte_347(SocketChip::Bytes& out) {
    ClkN_347(kGapClocks);
    return ReadHwByte(out);
}

// The security bit of the chip in the socket (this run's read id, else read
// now); -1 with the message when it is programmed.
int Unsecured_347() {
    std::uint8_t hw = 0;
    const int r = SocketChip::Byte(kHwFact, 0, hw, ReadHwByte_347);
    if (r != kSuccess) return r;
    HwByte_347 = hw;
    if (!(hw & kSecurityBit347)) {
        LogMsgNo(kMsgSecured);
        return kFailure;
    }
    return kSuccess;
}

// A security bit that this run has already read programmed refuses before
// any supply.
bool KnownSecured_347() {
    if (!SocketChip::Known(kHwFact)) return false;
    std::uint8_t hw = 0;
    if (SocketChip::Byte(kHwFact, 0, hw, ReadHwByte_347) != kSuccess || (hw & kSecurityBit347)) return false;
    LogMsgNo(kMsgSecured);
    return true;
}

int Id87C5103() {
    is347 = true;
    if (!PinsOf(kPins347)) return kFailure;
    PowerScope power(PowerOff_347);
    if (Init_347(kSetRead) != kSuccess) return kFailure;
    if (ReadIdent() != kSuccess) return kFailure;
    SocketChip::Bytes hw;
    if (ReadHwByte_347(hw) != kSuccess) return kFailure;
    HwByte_347 = hw[0];
    SocketChip::Note(kHwFact, hw);
    DbgPrintf("Id87C5103() HW_BYTE:%02x", HwByte_347);
    if (!(HwByte_347 & kSecurityBit347)) LogMsgNo(kMsgSecured);
    return kSuccess;
}

int PgmByteCb_347() {
    const std::uint32_t addr = OpState.CurAddr;
    SendCmd_347(kPgmByte347);
    ClkN_347(3);
    if (!VppOn_347) {
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.SetPin(DevPins.Vpp, kLvFloat);
        VppOn_347 = true;
    }
    SendByte_347(static_cast<std::uint8_t>(addr >> 8));
    SendByte_347(static_cast<std::uint8_t>(addr));
    SendByte_347(static_cast<std::uint8_t>(OpState.pgm_d & 0xFF));
    PgmPulse_347();
    return kSuccess;
}

int Pgm87C5103_347() {
    is347 = true;
    if (!PinsOf(kPins347)) return kFailure;
    if (KnownSecured_347()) return kFailure;
    PowerScope power(PowerOff_347);
    if (Init_347(kSetProgram) != kSuccess) return kFailure;
    if (const int r = Unsecured_347(); r != kSuccess) return r;
    VppOn_347 = false;
    const int r = PgmLoop8(ChipStart, ChipEnd, PgmByteCb_347);
    HwFunc.SetPin(DevPins.Vpp, kLvLow);
    HwFunc.VppOnOff(0, kVppOffLevel347);
    return r;
}

void ReadStartAt_347(std::uint32_t addr) {
    if (addr == 0) {
        CmdAddr_347(kReadStart, 0);
    } else if (addr == 1) {
        CmdAddr_347(kReadStart, 0);
        SendCmd_347(kAreas[0].streamCmd);
    }
}

int RdByteCb_347() {
    ReadStartAt_347(OpState.CurAddr);
    RdByte_347();
    return kSuccess;
}

int Rd87C5103_347(int type) {
    is347 = true;
    if (!PinsOf(kPins347)) return kFailure;
    if (KnownSecured_347()) return kFailure;
    PowerScope power(PowerOff_347);
    if (Init_347(kSetRead) != kSuccess) return kFailure;
    if (const int r = Unsecured_347(); r != kSuccess) return r;
    if (StepTo(ChipStart, 0, ReadStartAt_347) != kSuccess) return kFailure;
    return RdLoop8(ChipStart, ChipEnd, RdByteCb_347, type);
}

int Sec87C5103() {
    is347 = true;
    if (!PinsOf(kPins347)) return kFailure;
    PowerScope power(PowerOff_347);
    if (Init_347(kSetProgram) != kSuccess) return kFailure;
    SendCmd_347(kLoadHw);
    ClkN_347(3);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    SendByte_347(kHwErased);
    PgmPulse_347();
    HwFunc.VppOnOff(0, kVppOffLevel347);
    HwFunc.Delay(50);
    ClkN_347(kGapClocks);
    SendCmd_347(kReadHw);
    const int v = RdByteQ_347();
    SocketChip::Forget(kHwFact);
    DbgPrintf("Sec87C5103() %02x", v < 0 ? 0 : v);
    if (v < 0 || (v & kSecurityBit347)) return kFailure;
    HwByte_347 = v;
    return kSuccess;
}

}  // namespace

void RegisterHwByteSerial() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id89C51CC2_356;
    r.Read = Rd89C51CC2_356;
    r.Program = Pgm89C51CC2_356;
    r.Erase = Era89C51CC2_356;
    r.Security = Sec89C51CC2_356;
    r.Option = Option_356;
    AddAlgoRecord(AlgoTableId::Main, kAlgoCc02Serial, r);
    AlgoRecord s;
    s.Group = 6;
    s.ReadId = Id87C5103;
    s.Read = Rd87C5103_347;
    s.Program = Pgm87C5103_347;
    s.Security = Sec87C5103;
    AddAlgoRecord(AlgoTableId::Main, kAlgo87C5103Serial, s);
}

}  // namespace fennick
