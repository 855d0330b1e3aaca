#include "algo/mcs51/i8748.h"

#include <array>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2;
constexpr int kAddrGroup = 0, kDataGroup = 1;

// Socket pins of the 40-pin DIP (package pin n on socket pin n + 4).
constexpr int kT0 = 5, kXtal1 = 6, kXtal2 = 7, kReset = 8, kInt = 10, kEa = 11, kPsen = 13, kProg = 29, kVdd = 30,
              kP10 = 31, kP11 = 32;
constexpr std::array<int, 8> kDb{16, 17, 18, 19, 20, 21, 22, 23};
constexpr std::array<int, 4> kP2{25, 26, 27, 28};

// Supply channels: PROG on 1, VDD on 2, EA on 3.
constexpr int kProgChannel = 1, kVddChannel = 2, kEaChannel = 3;
constexpr int kRestLevel = 50;                    // 5.0 V
constexpr int kHighMode = 180, kHighMode1 = 230;  // EA and PROG of algorithm 102: 18.0 V, or 23.0 V for sub-algorithm 1
constexpr int kLptClockReg = 12, kLptClockOn = 8;
constexpr std::uint32_t kSecurityCell = 0x1F;
constexpr std::uint8_t kSecuredValue = 0xFF;

// What differs between the two algorithms.
struct Row8748 {
    int algo;
    int highBits;  // port-2 address lines: A8..A10 or A8..A11
};
constexpr Row8748 k102{kAlgo8748, 3};
constexpr Row8748 k103{kAlgo8749, 4};

std::uint32_t RawRead() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// Only the 40-pin DIP has its wiring; anything else is refused before power.
bool Layout8748() {
    if (PinInfo(CurDev.PinStyle).PinCount == 40) return true;
    LogPrintf("Not support yet!");
    return false;
}

// Read-back settings, pin groups and the 00h blank value of both algorithms.
void Common8748(const Row8748& row, int op) {
    USB_Func.ReadFunc = RawRead;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 16;
    OpState.Page = 16;
    OpState.blankchar = 0;
    OpState.AddrMod = 16;
    auto& addr = PinGroups[kAddrGroup];
    auto& data = PinGroups[kDataGroup];
    addr.fill(0);
    data.fill(0);
    for (std::size_t i = 0; i < kDb.size(); ++i) {
        addr[i] = static_cast<std::uint8_t>(kDb[i]);
        data[i] = static_cast<std::uint8_t>(kDb[i]);
    }
    for (int i = 0; i < row.highBits; ++i)
        addr[kDb.size() + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kP2[static_cast<std::size_t>(i)]);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
}

int HighMode() { return SubAlgo == 1 ? kHighMode1 : kHighMode; }

// The clock off on both crystal pins (algorithm 103 clocks only XTAL2).
void ClockOff() {
    if (LptDirect) {
        HwFunc.WrReg(kLptClockReg, 0);
        return;
    }
    SetClkPin(kXtal1, 0);
    SetClkPin(kXtal2, 0);
}

// ---- Algorithm 102 ----

void Off8748_102() {
    HwFunc.VppPin(kProg, 0);
    HwFunc.VppPin(kVdd, 0);
    HwFunc.VccPin(kEa, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    ClockOff();
    HwFunc.Delay(100);
    PowerDownSocket();
}

void Init8748_102(int op) {
    Common8748(k102, op);
    HwFunc.SetPin(kT0, 1);
    HwFunc.SetPin(kXtal1, 0);
    HwFunc.SetPin(kXtal2, 1);
    HwFunc.SetPin(kReset, 0);
    HwFunc.SetPin(kInt, 1);
    HwFunc.SetPin(kPsen, 0);
    HwFunc.SetPin(kP10, 0);
    HwFunc.SetPin(kP11, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(100);
    SupplyPinSwitch(kEaChannel, kEa, 1, kRestLevel);
    SupplyPinSwitch(kProgChannel, kProg, 1, kRestLevel);
    SupplyPinSwitch(kVddChannel, kVdd, 1, kRestLevel);
    if (LptDirect) {
        HwFunc.WrReg(kLptClockReg, kLptClockOn);
    } else {
        SetClkPin(kXtal1, 1);
        SetClkPin(kXtal2, 1);
    }
    HwFunc.Delay(100);
    HwFunc.SetPin(kT0, 0);
    HwFunc.SetLevel(kEaChannel, HighMode());
    HwFunc.Delay(100);
}

void AddrHi8748_102(std::uint32_t address) {
    HwFunc.SetGroup(kAddrGroup, 8, 8 + k102.highBits - 1, (address >> 8) & 0x07);
    HwFunc.Delay(10);
}

// The low byte on the bus, latched by the rising edge of /RESET.
void AddrLo8748_102(std::uint32_t address) {
    HwFunc.SetPin(kReset, 0);
    HwFunc.SetGroup(kDataGroup, 0, 7, address & 0xFF);
    HwFunc.Delay(10);
    HwFunc.SetPin(kReset, 1);
    HwFunc.Delay(10);
}

// T0 high puts the latched cell on the bus: read_d on the direct models,
// queued on the others.
void RdData8748_102() {
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    HwFunc.SetPin(kT0, 1);
    HwFunc.Delay(10);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kT0, 0);
}

// VDD to the programming voltage and PROG to the mode voltage for one pulse.
int Pulse8748_102() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.Delay(10);
    HwFunc.SetLevel(kVddChannel, pg.Vpp / 10);
    HwFunc.SetLevel(kProgChannel, HighMode());
    HwFunc.Delay(10);
    HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.SetLevel(kProgChannel, kRestLevel);
    HwFunc.SetLevel(kVddChannel, kRestLevel);
    HwFunc.Delay(50);
    return 1;
}

// ---- Algorithm 103 ----

void Off8748_103() {
    HwFunc.VppPin(kVdd, 0);
    SupplyPinSwitch(kEaChannel, kEa, 0, kRestLevel);
    HwFunc.VccOnOff(0, OpState.VCCP);
    ClockOff();
    PowerDownSocket();
}

void Init8748_103(int op) {
    Common8748(k103, op);
    HwFunc.SetPin(kT0, 1);
    HwFunc.SetPin(kXtal2, 0);
    HwFunc.SetPin(kReset, 0);
    HwFunc.SetPin(kInt, 1);
    HwFunc.SetPin(kPsen, 0);
    HwFunc.SetPin(kProg, 1);
    HwFunc.SetPin(kP10, 1);
    HwFunc.SetPin(kP11, 1);
    if (LptDirect)
        HwFunc.WrReg(kLptClockReg, kLptClockOn);
    else
        SetClkPin(kXtal2, 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    SupplyPinSwitch(kEaChannel, kEa, 1, kRestLevel);
    SupplyPinSwitch(kVddChannel, kVdd, 1, kRestLevel);
    HwFunc.Delay(100);
    HwFunc.SetPin(kT0, 0);
    HwFunc.SetLevel(kEaChannel, pg.Vpp / 10);
    HwFunc.Delay(100);
}

void AddrHi8748_103(std::uint32_t address) {
    HwFunc.SetGroup(kAddrGroup, 8, 8 + k103.highBits - 1, (address >> 8) & 0x0F);
}

void AddrLo8748_103(std::uint32_t address) {
    HwFunc.SetPin(kReset, 0);
    HwFunc.SetGroup(kDataGroup, 0, 7, address & 0xFF);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(kReset, 1);
    HwFunc.DelayQ(10);
}

void RdData8748_103() { RdData8748_102(); }

void OverPulse8748_103(std::uint32_t width) {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    HwFunc.DelayQ(5);
    PinPulseUs(kProg, 2, width);
}

int Pulse8748_103() {
    OverPulse8748_103(static_cast<std::uint32_t>(pg.Tpwp));
    return 1;
}

// ---- Record operations ----

// Read(type) of either algorithm: the high bits at the first cell and at
// every 256-byte block, the low byte latched, the cell read.
int ReadWith(void (*hi)(std::uint32_t), void (*lo)(std::uint32_t), void (*data)(), int type) {
    CellReader rd;
    rd.SetAddress = hi;
    rd.addrBlock = 256;
    rd.Issue = [lo, data](std::uint32_t a) {
        lo(a);
        data();
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

int Rd8748_102(int type) {
    if (!Layout8748()) return -1;
    PowerScope power(Off8748_102);
    Init8748_102(kSetRead);
    return ReadWith(AddrHi8748_102, AddrLo8748_102, RdData8748_102, type);
}

int Pgm8748_102() {
    if (!Layout8748()) return -1;
    PowerScope power(Off8748_102);
    Init8748_102(kSetProgram);
    PulseSteps steps;
    steps.BatchSetup = AddrHi8748_102;
    steps.CellSetup = AddrLo8748_102;
    steps.Pulse = Pulse8748_102;
    steps.AfterPulse = RdData8748_102;
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

PulseSteps Steps103() {
    PulseSteps steps;
    steps.BatchSetup = AddrHi8748_103;
    steps.CellSetup = AddrLo8748_103;
    steps.Pulse = Pulse8748_103;
    steps.AfterPulse = RdData8748_103;
    steps.OverPgm = OverPulse8748_103;
    return steps;
}

int Rd8748_103(int type) {
    if (!Layout8748()) return -1;
    PowerScope power(Off8748_103);
    Init8748_103(kSetRead);
    return ReadWith(AddrHi8748_103, AddrLo8748_103, RdData8748_103, type);
}

int Pgm8748_103() {
    if (!Layout8748()) return -1;
    PowerScope power(Off8748_103);
    Init8748_103(kSetProgram);
    // VDD stays at the programming voltage for the whole loop.
    HwFunc.SetLevel(kVddChannel, pg.Vpp / 10);
    return PgmLoop8Pulse(ChipStart, ChipEnd, Steps103());
}

// The security bit sits behind cell 1Fh with P1.0 grounded; a chip whose
// cell already reads FFh is secured.
int Sec8748_103() {
    OpState.ChkAfterSec = 0;
    if (!Layout8748()) return -1;
    PowerScope power(Off8748_103);
    Init8748_103(kSetProgram);
    HwFunc.GndPin(kP10, 1);
    HwFunc.SetLevel(kVddChannel, pg.Vpp / 10);
    OpState.CurAddr = kSecurityCell;
    AddrHi8748_103(kSecurityCell);
    AddrLo8748_103(kSecurityCell);
    RdData8748_103();
    int r = UsbRdData(RawRead);
    if (r == 1 && (OpState.read_d & 0xFF) == kSecuredValue) {
        LogPrintf(" Device Secured!");
        r = -1;
    } else if (r == 1) {
        OpState.pgm_d = kSecuredValue;
        PulseSteps steps = Steps103();
        steps.CellSetup = nullptr;  // the cell is latched already
        r = PgmByteRetry(steps);
    }
    HwFunc.GndPin(kP10, 0);
    HwFunc.SetLevel(kVddChannel, kRestLevel);
    return r;
}

}  // namespace

void Register8748() {
    AlgoRecord r;
    r.Group = 8;
    r.Read = Rd8748_102;
    r.Program = Pgm8748_102;
    AddAlgoRecord(AlgoTableId::Main, kAlgo8748, r);
    r.Read = Rd8748_103;
    r.Program = Pgm8748_103;
    r.Security = Sec8748_103;
    AddAlgoRecord(AlgoTableId::Main, kAlgo8749, r);
}

}  // namespace fennick
