#include "algo/mcs51/is89c5x_flash.h"

#include <array>

#include "algo/mcs51/mcs51_erase.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5, kSetId = 20;
constexpr int kAddrGroup = 0, kDataGroup = 1;

// Command bytes, latched from the data lines by the command strobe.
constexpr std::uint32_t kCmdSignature = 0x90, kCmdLockStatus = 0xB0, kCmdProgram = 0x40, kCmdProgramVerify = 0xC0,
                        kCmdReadArray = 0x00, kCmdBlankCheck = 0xA0, kCmdChipErase = 0x20, kConfirm = 0xD0;
constexpr std::array<std::uint32_t, 3> kCmdLockBits{0x60, 0x70, 0x80};

// The programming-voltage byte at 32h: 55h programs at 5 V, AAh at VPP.
constexpr std::uint32_t kVppModeAddr = 0x32, kSignatureAddr = 0x30;
constexpr int kVppMode5V = 0x55, kVppModeHigh = 0xAA;
constexpr int kSupplyRest = 55, kSupplyOff = 20;  // 5.5 V between pulses

constexpr std::uint32_t kEraseUs = 20000;
constexpr int kVerifyTries = 10, kLockPulses = 10, kLockEraseTries = 5, kEraseFailures = 50;
constexpr int kSecNone = 3;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr M51 kCommandStrobe = M51::P2_6, kReadStrobe = M51::P2_7;
constexpr std::array<int, 1> kDipCounts{40};

M51Layout layout = M51Layout::Dip40;
int VppMode = 0;
int SecMode = 0;

int Pin(M51 line) { return M51Pin(line, layout); }
void Addr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }
std::uint32_t RawRead() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

bool LayoutIs89() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins != 40 && pins != 44) return false;
    M51LayoutOf(pins, {kDipCounts, true}, layout);
    return true;
}

void CmdIS89C5x_126(std::uint32_t command) {
    HwFunc.SetGroup(kDataGroup, 0, 7, command & 0xFF);
    PinPulse(Pin(kCommandStrobe), 2);
}

void RdStrobeIS89C5x_126() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(Pin(kReadStrobe), 0);
    HwFunc.DelayQ(3);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(kReadStrobe), 1);
}

// The command, then a read executed now; -1 when the transfer failed.
int CmdRdIS89C5x_126(std::uint32_t command) {
    CmdIS89C5x_126(command);
    RdStrobeIS89C5x_126();
    if (!LptDirect && UsbRdData(RawRead) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

void PulseIS89C5x_126(std::uint32_t width) {
    const bool high = VppMode == kVppModeHigh;
    if (high) HwFunc.SetLevel(1, pg.Vpp / 10);
    PinPulseUs(Pin(M51::Ale), 2, width);
    if (high) HwFunc.SetLevel(1, kSupplyRest);
}

void CmdPulseIS89C5x_126(std::uint32_t command, std::uint32_t data, std::uint32_t width) {
    CmdIS89C5x_126(command);
    HwFunc.SetGroup(kDataGroup, 0, 7, data & 0xFF);
    PulseIS89C5x_126(width);
    HwFunc.DelayQ(3);
}

int PgmVfyIS89C5x_126() {
    const std::uint32_t want = OpState.pgm_d & 0xFF;
    for (int i = 0; i < kVerifyTries; ++i) {
        CmdPulseIS89C5x_126(kCmdProgram, want, static_cast<std::uint32_t>(pg.Tpwp));
        const int v = CmdRdIS89C5x_126(kCmdProgramVerify);
        if (v < 0) return -1;
        if (static_cast<std::uint32_t>(v) == want) return 1;
    }
    return -1;
}

void LockIS89C5x_126(std::uint32_t command) {
    for (int i = 0; i < kLockPulses; ++i) CmdPulseIS89C5x_126(command, kConfirm, static_cast<std::uint32_t>(pg.Tpwp));
}

void OffIS89C5x_126() {
    HwFunc.VppOnOff(0, kSupplyOff);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    PowerDownSocket();
}

int InitIS89C5x_126(int kind) {
    USB_Func.ReadFunc = RawRead;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    OpState.VCCP = kind == kSetProgram || kind == kSetErase ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    for (M51 line : {M51::P3_6, M51::P3_7, kReadStrobe, M51::Ale, M51::Rst}) HwFunc.SetPin(Pin(line), 1);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.VppOnOff(1, kSupplyRest);
    // The chip's own bytes decide the programming voltage and tell the locks.
    Addr(kVppModeAddr);
    VppMode = CmdRdIS89C5x_126(kCmdSignature);
    SecMode = CmdRdIS89C5x_126(kCmdLockStatus);
    if (VppMode < 0 || SecMode < 0) return -1;
    DbgPrintf("Init() VppMode:%02X SecMode:%02X", VppMode, SecMode);
    if (kind == kSetId) return 1;
    if (VppMode != kVppMode5V && VppMode != kVppModeHigh) return -1;
    if (kind != kSetErase) {
        if ((SecMode & 0x0E) == 0x0E)
            LogPrintf("%s(Lock Bits 1,2,3)", MsgText(193));
        else if ((SecMode & 0x06) == 0x06)
            LogPrintf("%s(Lock Bits 1,2)", MsgText(193));
        else if ((SecMode & 0x02) != 0)
            LogPrintf("%s(Lock Bit 1)", MsgText(193));
    }
    return 1;
}

int IdIS89C5x_126() {
    if (!LayoutIs89()) return RefusePinMap("8051 socket");
    PowerScope power(OffIS89C5x_126);
    if (InitIS89C5x_126(kSetId) != 1) return -1;
    Addr(kSignatureAddr);
    const int m = CmdRdIS89C5x_126(kCmdSignature);
    Addr(kSignatureAddr + 1);
    const int d = CmdRdIS89C5x_126(kCmdSignature);
    if (m < 0 || d < 0) return -1;
    IdRd = m;
    IdRd2 = d;
    return 1;
}

int PgmIS89C5x_126() {
    if (!LayoutIs89()) return RefusePinMap("8051 socket");
    PowerScope power(OffIS89C5x_126);
    if (InitIS89C5x_126(kSetProgram) != 1) return -1;
    PulseSteps s;
    s.BatchSetup = AddrHigh;
    s.CellSetup = AddrLow;
    s.Pulse = [] {
        CmdIS89C5x_126(kCmdProgram);
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
        PulseIS89C5x_126(static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    };
    s.AfterPulse = [] {
        CmdIS89C5x_126(kCmdProgramVerify);
        RdStrobeIS89C5x_126();
    };
    return PgmLoop8Pulse(ChipStart, ChipEnd, s);
}

// One cell read under a command: the blank check under its own, every other
// read under read-array.
CellReader ReaderUnder(std::uint32_t command) {
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    rd.Issue = [command](std::uint32_t a) {
        AddrLow(a);
        CmdIS89C5x_126(command);
        RdStrobeIS89C5x_126();
        return 1;
    };
    return rd;
}

int RdIS89C5x_126(int type) {
    if (!LayoutIs89()) return RefusePinMap("8051 socket");
    PowerScope power(OffIS89C5x_126);
    if (InitIS89C5x_126(kSetRead) != 1) return -1;
    return WalkRead(DeviceRange(), ReaderUnder(type == 0 ? kCmdBlankCheck : kCmdReadArray), type);
}

int EraIS89C5x() {
    if (!LayoutIs89()) return RefusePinMap("8051 socket");
    PowerScope power(OffIS89C5x_126);
    if (InitIS89C5x_126(kSetErase) != 1) return -1;
    // The lock-clearing erase: pulses until the lock status reads clear.
    int status = 0, retry = 0;
    for (; retry < kLockEraseTries; ++retry) {
        CmdPulseIS89C5x_126(kCmdChipErase, kConfirm, kEraseUs);
        status = CmdRdIS89C5x_126(kCmdLockStatus);
        if (status < 0) return -1;
        if ((status & 0x0E) == 0) break;
    }
    DbgPrintf("EraIS89C5x() read_d:%02X retry:%d", status, retry);
    M51ZeroFillSteps z;
    z.SetAddress = AddrHigh;
    z.Cell = [](std::uint32_t a) {
        AddrLow(a);
        OpState.pgm_d = 0;
        if (LptDirect) return PgmVfyIS89C5x_126();
        CmdPulseIS89C5x_126(kCmdProgram, 0, static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    };
    if (const int r = M51ZeroFill(DeviceRange(), z); r != 1) return r;
    DbgPrintf("Program all ok!");
    ResetStatus();
    // Block checks: a block that is not blank gets one more erase pulse and
    // is checked again, within one budget of pulses for the whole chip.
    M51EraseSteps e;
    e.passes = kEraseFailures;
    e.resume = M51Resume::AtBlock;
    e.reader = ReaderUnder(kCmdBlankCheck);
    e.Checked = [](int pass, bool blank, std::uint32_t) {
        if (!blank) DbgPrintf("EraIS89C5x() failcount:%d", pass - 1);
    };
    e.Pulse = [] {
        CmdPulseIS89C5x_126(kCmdChipErase, kConfirm, kEraseUs);
        return 1;
    };
    return M51EraseUntilBlank(DeviceRange(), e);
}

int SecIS89C5x_126() {
    const int choice = svProtect126.Get();
    if (choice > 2 || choice < 0) return 1;
    if (!LayoutIs89()) return RefusePinMap("8051 socket");
    PowerScope power(OffIS89C5x_126);
    if (InitIS89C5x_126(kSetProgram) != 1) return -1;
    M51LockSteps(choice, static_cast<int>(kCmdLockBits.size()), [](int i) {
        LockIS89C5x_126(kCmdLockBits[static_cast<std::size_t>(i)]);
        return 1;
    });
    const int status = CmdRdIS89C5x_126(kCmdLockStatus);
    if (status < 0) return -1;
    return (status >> (choice + 1) & 1) != 0 ? 1 : -1;
}

int OptionIS89C5x_126() { return ShowDevOptionOf(kAlgoIs89C5x); }

}  // namespace

void RegisterIs89C5xFlash() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = IdIS89C5x_126;
    r.Read = RdIS89C5x_126;
    r.Program = PgmIS89C5x_126;
    r.Erase = EraIS89C5x;
    r.Security = SecIS89C5x_126;
    r.Option = OptionIS89C5x_126;
    AddAlgoRecord(AlgoTableId::Main, kAlgoIs89C5x, r);
}

}  // namespace fennick
