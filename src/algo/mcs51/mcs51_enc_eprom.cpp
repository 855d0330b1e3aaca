#include "algo/mcs51/mcs51_enc_eprom.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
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

int EncOption() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

// The encryption table's size, within the table store.
int EncBytes() { return std::clamp(static_cast<int>(pg.EncSize), 0, static_cast<int>(sizeof(EncTable))); }

// ---- Algorithm 129: 24-pin part on socket pins 13..36 ---------------------

constexpr int kPortGroup = 0, kData129Group = 1, kMode129Group = 2;
// Port group 0 carries A0..A7 and, latched, the high address byte; the mode
// lines share five of its pins.
constexpr int kPinLatch = 20, kPinStrobe = 19, kPinVppGate = 18, kPinHigh = 21, kPinClock = 23;
constexpr int kPins129 = 24;
constexpr int kMode129LockStatus = 16, kMode129Signature = 0, kMode129Program = 30, kMode129Read = 24,
              kMode129Level1 = 31, kMode129Level2 = 7;
constexpr int kSet129Program = 1, kSet129Read = 2, kSet129Quiet = 6;
constexpr int kVpp129Read = 50, kVpp129Off = 20;
constexpr std::uint8_t kBlank129 = 0xFF;
constexpr std::uint8_t kNothingSecured = 0xFF;

std::uint32_t RawRead129() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kData129Group, 0, 7) & 0xFF); }
// The data group as read, decoded when reads are decoded (by the cell's
// device address, which the read loop passes in order).
std::uint32_t RdBack129() { return RawRead129(); }

void Mode129(int code) { HwFunc.SetGroup(kMode129Group, 0, 4, static_cast<std::uint64_t>(code)); }
void Port129(std::uint32_t v) { HwFunc.SetGroup(kPortGroup, 0, 7, v & 0xFF); }

bool Layout129() { return PinInfo(CurDev.PinStyle).PinCount == kPins129; }

void PowerDown129() {
    SetClkPin(kPinClock, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    PowerDownSocket();
}

// A byte on the data group, executed now on both kinds of programmer.
int ReadNow129(std::uint32_t settleUs) {
    HwFunc.Delay(settleUs);
    const auto v = HwFunc.RdGroup(kData129Group, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    if (!LptDirect && UsbRdData(RawRead129) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

// Kind 1 program, 6 ReadId and Security (no lock warning), other read.
int Setup129(int kind) {
    USB_Func.ReadFunc = RdBack129;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    SetPinGroup(kPortGroup, {17, 16, 15, 14, 13, 35, 34, 33});
    SetPinGroup(kData129Group, {25, 26, 27, 28, 29, 30, 31, 32});
    SetPinGroup(kMode129Group, {16, 15, 14, 34, 33});
    OpState.VCCP = kind == kSet129Program || kind == kSet129Quiet ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(kPinHigh, 1);
    HwFunc.SetPin(kPinVppGate, 0);
    HwFunc.SetPin(kPinLatch, 0);
    HwFunc.SetPin(kPinStrobe, 1);
    HwFunc.SetPin(kPinClock, 0);
    SetClkPin(kPinClock, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    Mode129(kMode129LockStatus);
    const int status = ReadNow129(50);
    if (status < 0) return -1;
    HwFunc.DelayMs(10);
    if (kind != kSet129Quiet) {
        if ((status & 0x40) == 0)
            LogPrintf(" Device secured!(Level 2)");
        else if ((status & 0x80) == 0)
            LogPrintf(" Device secured!(Level 1)");
    }
    return 1;
}

void AddrHi129(std::uint32_t a) {
    Port129(a >> 8);
    PinPulseUs(kPinLatch, kPulseHighLow, 10);
}

void Pulse129(std::uint32_t width) {
    HwFunc.SetGroup(kData129Group, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.Delay(10);
    PinPulseUs(kPinStrobe, 2, width);
}

int Id129() {
    if (!Layout129()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDown129);
    if (Setup129(kSet129Quiet) != 1) return -1;
    Mode129(kMode129Signature);
    HwFunc.VppOnOff(1, kVpp129Read);
    AddrHi129(0);
    Port129(0x30);
    const int maker = ReadNow129(10);
    Port129(0x31);
    const int device = ReadNow129(10);
    HwFunc.VppOnOff(0, kVpp129Off);
    if (maker < 0 || device < 0) return -1;
    power.Off();
    IdRd = maker;
    IdRd2 = device;
    return 1;
}

// No read-back: the Verify that follows finds a byte that did not take.
int Pgm129() {
    if (!Layout129()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDown129);
    if (Setup129(kSet129Program) != 1) return -1;
    Mode129(kMode129Program);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    ReleasePins(kPinVppGate, kPinVppGate);
    CellWriter w;
    w.SetAddress = AddrHi129;
    w.addrBlock = 256;
    w.Cell = [](std::uint32_t a) {
        Port129(a);
        if ((OpState.pgm_d & 0xFF) != kBlank129) Pulse129(static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    };
    int r = WalkProgram(DeviceRange(), w);
    HwFunc.SetPin(kPinVppGate, 0);
    HwFunc.VppOnOff(0, kVpp129Off);
    if (r == 1 && UsbFlush() != 1) r = -1;
    return r;
}

int Rd129(int type) {
    if (!Layout129()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDown129);
    if (Setup129(kSet129Read) != 1) return -1;
    Mode129(kMode129Read);
    HwFunc.VppOnOff(1, kVpp129Read);
    ReleasePins(kPinVppGate, kPinVppGate);
    std::deque<std::uint32_t> issued;
    CellReader rd;
    rd.SetAddress = AddrHi129;
    rd.addrBlock = 256;
    rd.Issue = [&](std::uint32_t a) {
        Port129(a);
        HwFunc.Delay(10);
        const auto v = HwFunc.RdGroup(kData129Group, 0, 7);
        if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
        issued.push_back(a);
        return 1;
    };
    rd.Value = [&] {
        const std::uint32_t a = issued.empty() ? 0 : issued.front();
        if (!issued.empty()) issued.pop_front();
        const std::uint32_t raw = LptDirect ? (OpState.read_d & 0xFF) : RawRead129();
        return static_cast<std::uint32_t>(M51DecodeRead(static_cast<std::uint8_t>(raw), a));
    };
    const int r = WalkRead(DeviceRange(), rd, type);
    HwFunc.SetPin(kPinVppGate, 0);
    HwFunc.VppOnOff(0, kVpp129Off);
    return r;
}

int Sec129() {
    if (!Layout129()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDown129);
    if (Setup129(kSet129Quiet) != 1) return -1;
    Mode129(svSecMode.Get() == 0 ? kMode129Level1 : kMode129Level2);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    PinPulseUs(kPinStrobe, 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.VppOnOff(0, kVpp129Off);
    Mode129(kMode129LockStatus);
    const int status = ReadNow129(50);
    if (status < 0) return -1;
    return status == kNothingSecured ? -1 : 1;
}

// ---- Algorithm 176: 40-pin part, complemented code reads ------------------

constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;
// Mode codes on P3.7, P3.6, P3.3, P2.7, P2.6 (bit 0 to bit 4).
constexpr int kModeSignature = 8, kModeProgram = 15, kModeRead = 11, kModeEncTable = 13, kModeLock1 = 31,
              kModeLock2 = 28;
constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kPulses176 = 25;
constexpr int kRestLevel = 50;
constexpr std::uint8_t kBlank176 = 0x00;
constexpr int kPage176 = 16;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P3_4, M51::P3_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<M51, 5> kModeLines{M51::P3_7, M51::P3_6, M51::P3_3, M51::P2_7, M51::P2_6};
constexpr M51Layout kLayout = M51Layout::Dip40;

int Pin(M51 line) { return M51Pin(line, kLayout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 4, static_cast<std::uint64_t>(code)); }
void AddrHi176(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLo176(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

std::uint32_t RawRead176() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }
// A code byte as the program sees it: decoded, or the complement of the lines.
std::uint32_t Code176(std::uint32_t raw, std::uint32_t address) {
    if (svEncMode.Get() == 1) return M51DecodeRead(static_cast<std::uint8_t>(raw), address);
    return ~raw & 0xFF;
}
std::uint32_t RdBack176() { return ~RawRead176() & 0xFF; }
std::uint32_t RdBackId176() { return RawRead176(); }

bool Layout176() { return PinInfo(CurDev.PinStyle).PinCount == 40; }

void PowerDown176() {
    HwFunc.VppPin(Pin(M51::Ea), 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(Pin(M51::Xtal1), 0);
    HwFunc.DelayMs(100);
    PowerDownSocket();
}

void Setup176(int kind) {
    USB_Func.ReadFunc = RdBack176;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = kPage176;
    OpState.Page = kPage176;
    OpState.blankchar = kBlank176;
    OpState.ChkAfterSec = 0;
    M51PinGroup(kAddrGroup, kAddrLines, kLayout);
    M51PinGroup(kDataGroup, kDataLines, kLayout);
    M51PinGroup(kModeGroup, kModeLines, kLayout);
    OpState.VCCP = kind == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(kRestLevel, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    SetClkPin(Pin(M51::Xtal1), 1);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.VppPin(Pin(M51::Ea), 1);
    HwFunc.Delay(20);
}

// 25 PROG pulses at the programming voltage, the data lines floated afterwards.
void Pulse176() {
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.Delay(10);
    for (int i = 0; i < kPulses176; ++i) {
        PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.Delay(10);
    }
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(10);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

// A signature byte, read now (not complemented); -1 when the transfer failed.
int RdAt176(std::uint32_t a) {
    HwFunc.SetGroup(kAddrGroup, 0, 15, a & 0xFFFF);
    HwFunc.SetPin(Pin(M51::P2_7), 0);
    HwFunc.Delay(20);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    if (!LptDirect && UsbRdData(RdBackId176) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

// Program verify: P3.3 dropped with P2.7; the read-back is the complement of the lines.
void RdVfy176() {
    HwFunc.SetPin(Pin(M51::P3_3), 0);
    HwFunc.SetPin(Pin(M51::P2_7), 0);
    HwFunc.Delay(10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    HwFunc.SetPin(Pin(M51::P3_3), 1);
}

// Per address of the read walk: the low address and a P2.7-strobed read.
int RdCb176(std::uint32_t a) {
    AddrLo176(a);
    HwFunc.SetPin(Pin(M51::P2_7), 0);
    HwFunc.Delay(10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(M51::P2_7), 1);
    return 1;
}

int Id176() {
    if (!Layout176()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDown176);
    Setup176(kSetRead);
    Mode(kModeSignature);
    const int maker = RdAt176(0x30), device = RdAt176(0x60);
    if (maker < 0 || device < 0) return -1;
    power.Off();
    IdRd = maker;
    IdRd2 = device;
    return 1;
}

int Pgm176() {
    if (!Layout176()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDown176);
    Setup176(kSetProgram);
    Mode(kModeProgram);
    PulseSteps steps;
    steps.BatchSetup = AddrHi176;
    // The cells read back complemented: the lines carry the complement of
    // the buffer byte, so that the byte reads back as itself.
    steps.CellSetup = [](std::uint32_t a) {
        AddrLo176(a);
        HwFunc.SetGroup(kDataGroup, 0, 7, ~OpState.pgm_d & 0xFF);
    };
    steps.Pulse = [] {
        HwFunc.SetGroup(kDataGroup, 0, 7, ~OpState.pgm_d & 0xFF);
        Pulse176();
        return 1;
    };
    steps.AfterPulse = RdVfy176;
    // Program-verify reads are never decoded.
    steps.ReadBack = [] { return LptDirect ? (~OpState.read_d & 0xFF) : RdBack176(); };
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

int Rd176(int type) {
    if (!Layout176()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDown176);
    Setup176(kSetRead);
    Mode(kModeRead);
    std::deque<std::uint32_t> issued;
    CellReader rd;
    rd.SetAddress = AddrHi176;
    rd.addrBlock = 256;
    rd.Issue = [&](std::uint32_t a) {
        issued.push_back(a);
        return RdCb176(a);
    };
    rd.Value = [&] {
        const std::uint32_t a = issued.empty() ? 0 : issued.front();
        if (!issued.empty()) issued.pop_front();
        return Code176(LptDirect ? (OpState.read_d & 0xFF) : RawRead176(), a);
    };
    return WalkRead(DeviceRange(), rd, type);
}

// Table bytes 00h (the table's blank) are not pulsed.
int PgmEnc_176() {
    if (!Layout176()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDown176);
    Setup176(kSetProgram);
    Mode(kModeEncTable);
    for (int i = 0; i < EncBytes(); ++i) {
        UpdateProgress(static_cast<std::uint32_t>(i));
        HwFunc.SetGroup(kAddrGroup, 0, 15, static_cast<std::uint64_t>(i));
        const std::uint8_t key = EncTable[static_cast<std::size_t>(i)];
        HwFunc.SetGroup(kDataGroup, 0, 7, key);
        if (key != kBlank176) Pulse176();
    }
    return UsbFlush() == 1 ? 1 : -1;
}

int Sec176() {
    if (!Layout176()) return RefusePinMap("8051 socket");
    PowerScope power(PowerDown176);
    Setup176(kSetProgram);
    HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
    Mode(kModeLock1);
    Pulse176();
    if (svSecMode.Get() != 0) {
        Mode(kModeLock2);
        Pulse176();
    }
    return UsbFlush() == 1 ? 1 : -1;
}

}  // namespace

void RegisterMcs51EncEprom() {
    AlgoRecord r129;
    r129.Group = 4;
    r129.ReadId = Id129;
    r129.Read = Rd129;
    r129.Program = Pgm129;
    r129.Security = Sec129;
    r129.Option = EncOption;
    AddAlgoRecord(AlgoTableId::Main, kAlgoEnc129, r129);

    AlgoRecord r176;
    r176.Group = 6;
    r176.ReadId = Id176;
    r176.Read = Rd176;
    r176.Program = Pgm176;
    r176.Security = Sec176;
    r176.Option = EncOption;
    AddAlgoRecord(AlgoTableId::Main, kAlgoEnc176, r176);
    RegisterEncryptRoutine(kAlgoEnc176, false, PgmEnc_176);
}

}  // namespace fennick
