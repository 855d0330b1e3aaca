#include "algo/mcs51/w78e_flash.h"

#include <array>
#include <optional>

#include "algo/mcs51/mcs51_erase.h"
#include "algo/mcs51/mcs51_socket.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

constexpr std::array<M51, 16> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5,
                                         M51::P1_6, M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3,
                                         M51::P2_4, M51::P2_5, M51::P2_6, M51::P2_7};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};

// The option byte and its mask: bits outside the device's mask (the high
// byte of its flags) are written and stored as 1.
constexpr std::uint32_t kOptionAddr = 0xFFFF;
std::uint8_t OptionMask() { return static_cast<std::uint8_t>((CurDev.DevFlags >> 8) & 0xFF); }
std::uint8_t OptionValue() { return static_cast<std::uint8_t>(svW78E5xOptionBits.Get() | (~OptionMask() & 0xFF)); }

M51Layout layout = M51Layout::Dip40;
int Pin(M51 line) { return M51Pin(line, layout); }
std::uint32_t RawRead() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// The 40-pin DIP and the 44-pin PLCC have the wiring; other packages are
// refused before any supply.
bool LayoutOf(const char* routine) {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == 40 || pins == 44) {
        layout = pins == 40 ? M51Layout::Dip40 : M51Layout::Plcc44;
        return true;
    }
    LogPrintf("-%s: no %s pin map for a %d-pin package", CurDevName.c_str(), routine, pins);
    return false;
}

int VccpOf(int op) { return op == kSetProgram || op == kSetErase ? pg.Vccp / 10 : OpState.VCCV; }

// ===== W78E5x: EA/VPP entry, option byte and encryption seeds ==========

namespace w78e5x {

// Chip enable P3.6 (pulsed low to program and erase), output enable P3.7,
// P3.0 high for the signature and erase functions, P3.3 the read-strobe
// partner of OE.
constexpr M51 kCe = M51::P3_6, kOe = M51::P3_7, kFunc = M51::P3_0, kStrobe = M51::P3_3;
constexpr int kEraseLevel = 145, kReadLevel = 50;  // EA/VPP at 14.5 V to erase, 5.0 V to read
constexpr std::uint32_t kErasePulseUs = 50000;
constexpr int kErasePasses = 10;
constexpr int kOptionPulses = 4;
constexpr std::uint32_t kSeed0Addr = 0xFF3F, kSeed1Addr = 0xFF7F;
constexpr int kEncryptionBit = 2;
constexpr int kModelOwnStrobe = 1;  // model 1 strobes P3.3 by level, the others by its ground switch

void OffW78E5x_108() {
    HwFunc.SetPin(Pin(kCe), 1);
    HwFunc.SetPin(Pin(kOe), 1);
    HwFunc.VppOnOff(0, kReadLevel);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

void InitW78E5x_108(int op) {
    USB_Func.ReadFunc = RawRead;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    OpState.ChkAfterSec = 0;
    OpState.VCCP = VccpOf(op);
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(kFunc), 0);
    HwFunc.SetPin(Pin(M51::P3_1), 0);
    HwFunc.SetPin(Pin(M51::P3_2), 0);
    HwFunc.SetPin(Pin(kCe), 1);
    HwFunc.SetPin(Pin(kOe), 1);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    HwFunc.SetPin(Pin(M51::Psen), 1);
    HwFunc.SetPin(Pin(M51::Ale), 0);
    if (HwModel == kModelOwnStrobe) {
        HwFunc.SetPin(Pin(kStrobe), 0);
    } else {
        HwFunc.GndPin(Pin(M51::Ale), 1);
        HwFunc.SetPin(Pin(kStrobe), 1);
        HwFunc.GndPin(Pin(kStrobe), 1);  // held low by the ground switch
    }
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(20);
    const int level = op == kSetProgram ? pg.Vpp / 10 : op == kSetErase ? kEraseLevel : kReadLevel;
    HwFunc.VppOnOff(1, level);
    HwFunc.Delay(50);
}

// One read of the data lines, OE low with the P3.3 strobe around it; with ce
// the chip is enabled for this read only.
void RdOpW78E5x_108(int ce) {
    if (ce) HwFunc.SetPin(Pin(kCe), 0);
    std::uint64_t v = 0;
    if (HwModel == kModelOwnStrobe) {
        HwFunc.SetPin(Pin(kStrobe), 1);
        HwFunc.SetPin(Pin(kOe), 0);
        HwFunc.SetPin(Pin(kStrobe), 0);
        v = HwFunc.RdGroup(kDataGroup, 0, 7);
        HwFunc.SetPin(Pin(kOe), 1);
    } else {
        HwFunc.DelayQ(2);
        HwFunc.GndPin(Pin(kStrobe), 0);  // P3.3 rises to its driven high level
        HwFunc.DelayQ(2);
        HwFunc.SetPin(Pin(kOe), 0);
        HwFunc.DelayQ(2);
        HwFunc.GndPin(Pin(kStrobe), 1);
        HwFunc.DelayQ(2);
        v = HwFunc.RdGroup(kDataGroup, 0, 7);
        HwFunc.DelayQ(2);
        HwFunc.SetPin(Pin(kOe), 1);
    }
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    if (ce) HwFunc.SetPin(Pin(kCe), 1);
}

std::uint32_t RdBackW78E5x_108() { return RawRead(); }

// The byte at a 16-bit address now, on both kinds of programmer; -1 when
// the transfer failed.
int RdByteW78E5x_108(std::uint32_t address, int ce) {
    HwFunc.SetGroup(kAddrGroup, 0, 15, address & 0xFFFF);
    RdOpW78E5x_108(ce);
    if (UsbRdData(RdBackW78E5x_108) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

// Four program pulses of one option or seed byte, then its read-back.
int PgmOptionBits(std::uint32_t address, std::uint8_t value) {
    HwFunc.SetGroup(kAddrGroup, 0, 15, address & 0xFFFF);
    HwFunc.SetGroup(kDataGroup, 0, 7, value);
    HwFunc.DelayQ(2);
    for (int i = 0; i < kOptionPulses; ++i) {
        HwFunc.DelayQ(2);
        PinPulseUs(Pin(kCe), 2, static_cast<std::uint32_t>(pg.Tpwp));
    }
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    RdOpW78E5x_108(0);
    if (UsbRdData(RdBackW78E5x_108) < 0) return -1;
    DbgPrintf("PgmOptionBits() pgm_d:%02x read_d:%02x", value, OpState.read_d & 0xFF);
    return (OpState.read_d & 0xFF) == value ? 1 : -1;
}

void EraPulseW78E5x_108() {
    HwFunc.SetPin(Pin(M51::P1_0), 0);  // A0 low
    HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
    HwFunc.DelayQ(2);
    PinPulseUs(Pin(kCe), 2, kErasePulseUs);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

int IdW78E5x_108() {
    if (!LayoutOf("W78E5x")) return -1;
    PowerScope power(OffW78E5x_108);
    InitW78E5x_108(kSetRead);
    HwFunc.SetPin(Pin(kFunc), 1);
    HwFunc.DelayQ(2);
    const int m = RdByteW78E5x_108(0, 1);
    const int d = RdByteW78E5x_108(1, 1);
    HwFunc.DelayQ(2);
    HwFunc.SetPin(Pin(kFunc), 0);
    if (m < 0 || d < 0) return -1;
    IdRd = m;
    IdRd2 = d;
    return 1;
}

CellReader CodeReader() {
    CellReader rd;
    rd.SetAddress = AddrHigh;
    rd.addrBlock = 256;
    return rd;
}

int RdW78E5x(int type) {
    if (!LayoutOf("W78E5x")) return -1;
    PowerScope power(OffW78E5x_108);
    InitW78E5x_108(kSetRead);
    CellReader rd = CodeReader();
    rd.Issue = [](std::uint32_t a) {
        AddrLow(a);
        RdOpW78E5x_108(1);
        return 1;
    };
    const int r = WalkRead(DeviceRange(), rd, type);
    if (r != 1) return r;
    const int option = RdByteW78E5x_108(kOptionAddr, 1);
    const int seed0 = RdByteW78E5x_108(kSeed0Addr, 1);
    const int seed1 = RdByteW78E5x_108(kSeed1Addr, 1);
    power.Off();
    if (option < 0 || seed0 < 0 || seed1 < 0) return -1;
    // The settings take the chip's bytes only from a read that went through.
    if (type == kRdStore) {
        svW78E5xOptionBits.Set(static_cast<std::uint8_t>(option | (~OptionMask() & 0xFF)));
        svW78E5xSeed0.Set(static_cast<std::uint8_t>(seed0));
        svW78E5xSeed1.Set(static_cast<std::uint8_t>(seed1));
    }
    DbgPrintf("RdW78E5x() OptionBits:%02x", option);
    DbgPrintf("RdW78E5x() Seed0:%02x", seed0);
    DbgPrintf("RdW78E5x() Seed1:%02x", seed1);
    return r;
}

int PgmW78E5x_108() {
    if (!LayoutOf("W78E5x")) return -1;
    PowerScope power(OffW78E5x_108);
    InitW78E5x_108(kSetProgram);
    PulseSteps steps;
    steps.BatchSetup = AddrHigh;
    steps.CellSetup = AddrLow;
    steps.Pulse = [] {
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
        HwFunc.DelayQ(2);
        PinPulseUs(Pin(kCe), 2, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.FloatGroup(kDataGroup, 0, 7);
        return 1;
    };
    steps.AfterPulse = [] { RdOpW78E5x_108(0); };
    return PgmLoop8Vfy(ChipStart, ChipEnd, steps);
}

// One erase pulse, then blank checks that resume at the cell that failed,
// another pulse after each that fails, ten checks at most.
int EraW78E5x_108() {
    if (!LayoutOf("W78E5x")) return -1;
    PowerScope power(OffW78E5x_108);
    InitW78E5x_108(kSetErase);
    HwFunc.SetPin(Pin(kFunc), 1);
    HwFunc.DelayQ(2);
    EraPulseW78E5x_108();
    CellReader rd = CodeReader();
    rd.Issue = [](std::uint32_t a) {
        AddrLow(a);
        RdOpW78E5x_108(0);
        return 1;
    };
    // A break the user confirms inside a check ends the erase as a break,
    // with no further pulse.
    M51EraseSteps steps;
    steps.passes = kErasePasses;
    steps.resume = M51Resume::AtCell;
    steps.reader = rd;
    steps.Pulse = [] {
        EraPulseW78E5x_108();
        return 1;
    };
    steps.Retried = [](int pass, std::uint32_t failAt) {
        if (pass < kErasePasses) DbgPrintf("AddrReStartIdx:%04x ErasePulseCount:%d", failAt, pass);
    };
    DbgPrintf("AddrReStartIdx:%04x ErasePulseCount:%d", 0, 0);
    const int r = M51EraseUntilBlank({0, CurDev.Size - 1}, steps);
    if (r == 3) return r;
    HwFunc.DelayQ(2);
    HwFunc.SetPin(Pin(kFunc), 0);
    return r;
}

int SecW78E5x_108() {
    if (!LayoutOf("W78E5x")) return -1;
    const std::uint8_t value = OptionValue();
    PowerScope power(OffW78E5x_108);
    InitW78E5x_108(kSetProgram);
    if (SubAlgo == 1 && !(value & (1u << kEncryptionBit))) {
        if (const int r = PgmOptionBits(kSeed0Addr, svW78E5xSeed0.Get()); r != 1) return r;
        if (const int r = PgmOptionBits(kSeed1Addr, svW78E5xSeed1.Get()); r != 1) return r;
    }
    return PgmOptionBits(kOptionAddr, value);
}

}  // namespace w78e5x

// ===== W78E with reset-sequence entry ===================================

namespace w78e122 {

constexpr M51 kCe = M51::P3_4, kOe = M51::P3_5, kBankHigh = M51::P3_6, kBank64K = M51::P3_7;
constexpr std::array<M51, 4> kModeLines{M51::P3_0, M51::P3_1, M51::P3_2, M51::P3_3};
constexpr int kModeRead = 0, kModeProgram = 1, kModeErase = 6, kModeId1 = 11, kModeId2 = 12;
constexpr std::array<int, 4> kPlccHighPins{3, 14, 25, 36};  // driven high in the 44-pin package
constexpr int kUsbVcc = 35;                                 // 3.5 V on the USB models
constexpr std::uint32_t kTopBlock = 4096;                   // the last 4 KB take P3.6 high
constexpr std::uint32_t kBank = 0x10000;

struct Timing {
    std::uint32_t rstHighUs, rstWaitUs, eraseUs;
};
constexpr std::array<Timing, 3> kTimings{{{300000, 10000, 1500000}, {300000, 10000, 50000}, {100, 100, 15000}}};
constexpr int kSubBanked = 2;  // the largest parts: P3.7 selects the 64 KB bank

Timing timing = kTimings[0];
std::uint32_t boundary = 0;

// The timing row of the sub-algorithm; none past the table.
std::optional<Timing> TimingOf() {
    if (SubAlgo >= kTimings.size()) return std::nullopt;
    return kTimings[SubAlgo];
}

void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }

void OffW78E_122() {
    HwFunc.SetPin(Pin(kOe), 1);
    HwFunc.SetPin(Pin(kCe), 1);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
    UsbFlush();
    PowerDownSocket();
}

// The package and the sub-algorithm's timings, before any supply: false
// refuses the operation.
bool CheckW78E_122() {
    if (!LayoutOf("W78E")) return false;
    const auto t = TimingOf();
    if (!t) {
        LogPrintf("Wrong setting!");
        return false;
    }
    timing = *t;
    boundary = CurDev.Size > kTopBlock ? CurDev.Size - kTopBlock : 0;
    return true;
}

void InitW78E_122(int op) {
    USB_Func.ReadFunc = RawRead;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    M51PinGroup(kModeGroup, kModeLines, layout);
    OpState.ChkAfterSec = 0;
    OpState.VCCP = VccpOf(op);
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    if (layout == M51Layout::Plcc44)
        for (int p : kPlccHighPins) HwFunc.SetPin(p, 1);
    HwFunc.VccOnOff(1, LptDirect ? OpState.VCCP : kUsbVcc);
    HwFunc.DelayMs(1);
    // The reset sequence: RST high with P3.6, P3.7, P2.6 and P2.7 high and EA,
    // PSEN and ALE low, then released.
    for (M51 line : {M51::Ea, M51::Psen, M51::Ale}) HwFunc.SetPin(Pin(line), 0);
    for (M51 line : {kBankHigh, kBank64K, M51::P2_6, M51::P2_7}) HwFunc.SetPin(Pin(line), 1);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.DelayUs(timing.rstHighUs);
    HwFunc.SetPin(Pin(M51::Rst), 0);
    HwFunc.DelayUs(timing.rstWaitUs);
    for (M51 line : {M51::Ea, M51::Psen, M51::Ale, M51::P2_7, M51::P2_6, kBank64K}) HwFunc.SetPin(Pin(line), 2);
    if (SubAlgo == kSubBanked) HwFunc.SetPin(Pin(kBank64K), 0);
    HwFunc.SetPin(Pin(kBankHigh), 2);
    HwFunc.SetPin(Pin(kBankHigh), 0);
    HwFunc.SetPin(Pin(kCe), 1);
    HwFunc.SetPin(Pin(kOe), 1);
}

void RdOpW78E_122() {
    HwFunc.DelayQ(3);
    HwFunc.SetPin(Pin(kOe), 0);
    HwFunc.DelayQ(3);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(Pin(kOe), 1);
}

std::uint32_t RdBackW78E_122() { return RawRead(); }

// One byte now, on both kinds of programmer; -1 when the transfer failed.
int RdByteW78E_122() {
    RdOpW78E_122();
    if (UsbRdData(RdBackW78E_122) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

// The high address with the lines that select the last 4 KB and the 64 KB
// bank. They follow the address itself, so a range that starts above the
// boundary selects its block from its first cell.
void AddrHiW78E_122(std::uint32_t address) {
    HwFunc.SetGroup(kAddrGroup, 8, 15, (address >> 8) & 0xFF);
    HwFunc.SetPin(Pin(kBankHigh), address >= boundary ? 1 : 0);
    if (SubAlgo == kSubBanked) HwFunc.SetPin(Pin(kBank64K), (address / kBank) & 1);
}

void PgmByteW78E_122() {
    if ((OpState.pgm_d & 0xFF) == 0xFF) return;
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.DelayQ(3);
    PinPulseUs(Pin(kCe), 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.DelayQ(3);
}

// The option byte under the device's mask: type 2 stores the mask bits read
// (the others kept), 0 wants every mask bit 1, 3 the mask bits equal to the
// setting's.
int OptionBitsW78E_122(int type) {
    Mode(kModeRead);
    HwFunc.SetPin(Pin(kBankHigh), 1);
    HwFunc.SetGroup(kAddrGroup, 0, 15, kOptionAddr);
    const int v = RdByteW78E_122();
    if (v < 0) return -1;
    DbgPrintf("OptionBits:%02x", v);
    const std::uint8_t mask = OptionMask();
    const auto read = static_cast<std::uint8_t>(v);
    switch (type) {
        case kRdStore:
            svW78E5xOptionBits.Set(static_cast<std::uint8_t>((svW78E5xOptionBits.Get() & ~mask) | (read & mask)));
            return 1;
        case kRdBlank:
            return (read & mask) == mask ? 1 : -1;
        case kRdVerify:
            return (read & mask) == (svW78E5xOptionBits.Get() & mask) ? 1 : -1;
        default:
            return 1;
    }
}

int IdW78E_122() {
    if (!CheckW78E_122()) return -1;
    PowerScope power(OffW78E_122);
    InitW78E_122(kSetRead);
    HwFunc.SetPin(Pin(kCe), 0);
    Mode(kModeId1);
    const int m = RdByteW78E_122();
    Mode(kModeId2);
    const int d = RdByteW78E_122();
    HwFunc.SetPin(Pin(kCe), 1);
    if (m < 0 || d < 0) return -1;
    IdRd = m;
    IdRd2 = d;
    return 1;
}

int RdW78E_122(int type) {
    if (!CheckW78E_122()) return -1;
    PowerScope power(OffW78E_122);
    InitW78E_122(kSetRead);
    HwFunc.SetPin(Pin(kCe), 0);
    Mode(kModeRead);
    for (M51 line : kModeLines) HwFunc.GndPin(Pin(line), 1);
    HwFunc.DelayMs(1);
    CellReader rd;
    rd.SetAddress = AddrHiW78E_122;
    rd.addrBlock = 256;
    rd.Issue = [](std::uint32_t a) {
        HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
        RdOpW78E_122();
        return 1;
    };
    int r = WalkRead(DeviceRange(), rd, type);
    if (r == 1 && (type == kRdBlank || type == kRdStore)) r = OptionBitsW78E_122(type);
    for (M51 line : kModeLines) HwFunc.GndPin(Pin(line), 0);
    return r;
}

int PgmW78E_122() {
    if (!CheckW78E_122()) return -1;
    PowerScope power(OffW78E_122);
    InitW78E_122(kSetProgram);
    Mode(kModeProgram);
    CellWriter w;
    w.SetAddress = AddrHiW78E_122;
    w.addrBlock = 256;
    w.Cell = [](std::uint32_t a) {
        if ((OpState.pgm_d & 0xFF) == 0xFF) return 1;
        HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF);
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
        PinPulseUs(Pin(kCe), 2, static_cast<std::uint32_t>(pg.Tpwp));
        return 1;
    };
    return WalkProgram(DeviceRange(), w);
}

int EraW78E_122() {
    if (!CheckW78E_122()) return -1;
    PowerScope power(OffW78E_122);
    InitW78E_122(kSetErase);
    Mode(kModeErase);
    HwFunc.SetPin(Pin(kBankHigh), 1);
    HwFunc.DelayQ(5);
    PinPulseUs(Pin(kCe), 2, timing.eraseUs);
    HwFunc.DelayQ(5);
    return UsbFlush() == 1 ? 1 : -1;
}

int SecW78E_122() {
    if (!CheckW78E_122()) return -1;
    OpState.pgm_d = OptionValue();
    PowerScope power(OffW78E_122);
    InitW78E_122(kSetProgram);
    HwFunc.SetPin(Pin(kBankHigh), 1);
    Mode(kModeProgram);
    HwFunc.SetGroup(kAddrGroup, 0, 15, kOptionAddr);
    PgmByteW78E_122();
    return OptionBitsW78E_122(kRdVerify);
}

}  // namespace w78e122

int OptionW78E5x() { return ShowDevOptionOf(kAlgoW78E5x); }

}  // namespace

void RegisterW78eFlash() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = w78e5x::IdW78E5x_108;
    r.Read = w78e5x::RdW78E5x;
    r.Program = w78e5x::PgmW78E5x_108;
    r.Erase = w78e5x::EraW78E5x_108;
    r.Security = w78e5x::SecW78E5x_108;
    r.Option = OptionW78E5x;
    AddAlgoRecord(AlgoTableId::Main, kAlgoW78E5x, r);
    r.ReadId = w78e122::IdW78E_122;
    r.Read = w78e122::RdW78E_122;
    r.Program = w78e122::PgmW78E_122;
    r.Erase = w78e122::EraW78E_122;
    r.Security = w78e122::SecW78E_122;
    r.Option = [] { return ShowDevOptionOf(kAlgoW78EReset); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoW78EReset, r);
}

}  // namespace fennick
