#include "algo/mcs51/p87c51mx2.h"

#include <array>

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

constexpr int kSetProgram = 1, kSetRead = 2, kSetSecurity = 6, kSetId = 20;
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;

// Socket pins of the 44-pin package.
constexpr int kA0 = 4;    // P1.0: A0, and A16 while the latch strobe pulses
constexpr int kA15 = 16;  // P3.2: A15, and a lock-bit selection line
constexpr int kRst = 12, kA16Latch = 18, kReadStrobe = 19, kP36 = 20, kP37 = 21, kXtal1 = 23, kPsen = 34, kProg = 35,
              kEaVpp = 37;
constexpr std::initializer_list<int> kAddrPins{4, 5, 6, 7, 8, 9, 10, 11, 29, 30, 31, 32, 33, 13, 15, 16};
constexpr std::initializer_list<int> kDataPins{45, 44, 43, 42, 41, 40, 39, 38};
constexpr std::initializer_list<int> kModePins{26, 27, 28};  // P2.0, P2.1, P2.2
constexpr int kReadLevel = 50;                               // channel 1 at 5.0 V

constexpr int kModeCode = 7, kModeEntry = 6, kModeSignature = 5;
constexpr std::uint32_t kIdAddr = 0x30, kId2Addr = 0x31;
constexpr std::uint32_t kBank = 0x10000;

// The "Security Mode" choice: 0 "No Lock Bits" .. 3 "Lock Bit 1,2 and 3".
constexpr auto svP87C51Mx2SecMode = svLockBits149;
// Pin 4 and pin 16 levels that select lock bits 1, 2 and 3.
struct LockSelect {
    int pin4, pin16;
};
constexpr std::array<LockSelect, 3> kLockSelect{{{1, 0}, {0, 1}, {0, 0}}};

bool firstHigh = true;
std::uint32_t latchedBank = 0;

void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 2, static_cast<std::uint64_t>(code)); }

// The part comes in its 44-pin package only.
bool Package() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == 44) return true;
    LogPrintf("-%s: no P87C51Mx2 pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

std::uint32_t RdBackP87C51Mx2_149() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }
int RdNowP87C51Mx2_149();

int SetupP87C51Mx2_149(int op) {
    USB_Func.ReadFunc = RdBackP87C51Mx2_149;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    SetPinGroup(kAddrGroup, kAddrPins);
    SetPinGroup(kDataGroup, kDataPins);
    SetPinGroup(kModeGroup, kModePins);
    OpState.VCCP = op == kSetProgram || op == kSetSecurity ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(kReadLevel, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : {kRst, kA16Latch, kReadStrobe, kP36, kP37, kProg, kEaVpp}) HwFunc.SetPin(p, 1);
    Mode(kModeCode);
    HwFunc.SetPin(kPsen, 1);
    SetClkPin(kXtal1, 1);
    HwFunc.DelayMs(10);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    // Entry: P3.6, P3.5, PSEN and P3.7 low in turn, then P3.7, P3.6 and P3.5
    // back high; PSEN stays low.
    for (int p : {kP36, kReadStrobe, kPsen, kP37}) HwFunc.SetPin(p, 0);
    for (int p : {kP37, kP36, kReadStrobe}) HwFunc.SetPin(p, 1);
    HwFunc.Delay(100);
    Mode(kModeEntry);
    RdNowP87C51Mx2_149();
    return 1;
}

void PowerDownP87C51Mx2_149() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    SetClkPin(kXtal1, 0);
    UsbFlush();
    PowerDownSocket();
}

int RdDataP87C51Mx2_149() {
    PinPulseUs(kP37, 2, 1);
    HwFunc.SetPin(kReadStrobe, 0);
    HwFunc.Delay(1);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    HwFunc.SetPin(kReadStrobe, 1);
    return 1;
}

// The byte now on both kinds of programmer; -1 when the transfer failed.
int RdNowP87C51Mx2_149() {
    RdDataP87C51Mx2_149();
    if (UsbRdData(RdBackP87C51Mx2_149) < 0) return -1;
    return static_cast<int>(OpState.read_d & 0xFF);
}

// A16 at the loop's first address and at every 64 KB boundary: pin 4 takes
// bit 16 and a 1 us low pulse on P3.4 latches it; then A8..A15. A bank that
// differs from the one latched is latched too: the queued program loop skips
// a blank page, which may be the one at the boundary.
void AddrHiP87C51Mx2_149(std::uint32_t a) {
    const std::uint32_t bank = (a >> 16) & 1;
    if (firstHigh || a % kBank == 0 || bank != latchedBank) {
        HwFunc.SetPin(kA0, static_cast<int>(bank));
        PinPulseUs(kA16Latch, 2, 1);
        firstHigh = false;
        latchedBank = bank;
    }
    HwFunc.SetGroup(kAddrGroup, 8, 15, (a >> 8) & 0xFF);
}
// A0..A7; this puts A0 back on pin 4.
void AddrLoP87C51Mx2_149(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

int PulseP87C51Mx2_149() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    VppPinSwitch(kEaVpp, 1, pg.Vpp / 10);
    HwFunc.Delay(1);
    PinPulseUs(kProg, 2, static_cast<std::uint32_t>(pg.Tpwp));
    VppPinSwitch(kEaVpp, 0, kReadLevel);
    HwFunc.Delay(1);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    return 1;
}

int RdCbP87C51Mx2_149(std::uint32_t a) {
    AddrLoP87C51Mx2_149(a);
    RdDataP87C51Mx2_149();
    return 1;
}

int IdP87C51Mx2_149() {
    if (!Package()) return -1;
    PowerScope power(PowerDownP87C51Mx2_149);
    SetupP87C51Mx2_149(kSetId);
    Mode(kModeSignature);
    HwFunc.SetPin(kA0, 0);
    PinPulse(kA16Latch, 2);  // A16 = 0
    HwFunc.SetGroup(kAddrGroup, 0, 15, kIdAddr);
    const int id = RdNowP87C51Mx2_149();
    HwFunc.SetGroup(kAddrGroup, 0, 15, kId2Addr);
    const int id2 = RdNowP87C51Mx2_149();
    if (id < 0 || id2 < 0) return -1;
    IdRd = id;
    IdRd2 = id2;
    return 1;
}

int PgmP87C51Mx2_149() {
    if (!Package()) return -1;
    PowerScope power(PowerDownP87C51Mx2_149);
    if (const int r = SetupP87C51Mx2_149(kSetProgram); r != 1) return r;
    Mode(kModeCode);
    firstHigh = true;
    PulseSteps steps;
    steps.BatchSetup = AddrHiP87C51Mx2_149;
    steps.CellSetup = AddrLoP87C51Mx2_149;
    steps.Pulse = PulseP87C51Mx2_149;
    steps.AfterPulse = [] { RdDataP87C51Mx2_149(); };
    return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
}

int RdP87C51Mx2_149(int type) {
    if (!Package()) return -1;
    PowerScope power(PowerDownP87C51Mx2_149);
    if (const int r = SetupP87C51Mx2_149(kSetRead); r != 1) return r;
    Mode(kModeCode);
    firstHigh = true;
    CellReader rd;
    rd.SetAddress = AddrHiP87C51Mx2_149;
    rd.addrBlock = 256;
    rd.Issue = RdCbP87C51Mx2_149;
    return WalkRead(DeviceRange(), rd, type);
}

// Lock bits up to the chosen level, one pulse each with FFh on the data
// lines; nothing is read back.
int SecP87C51Mx2_149() {
    const int v = svP87C51Mx2SecMode.Get();
    if (v == 0) return 1;  // "No Lock Bits": no device access
    if (!Package()) return -1;
    if (v > static_cast<int>(kLockSelect.size())) {
        LogPrintf("Wrong setting!");
        return -1;
    }
    OpState.ChkAfterSec = 0;
    PowerScope power(PowerDownP87C51Mx2_149);
    const int r = SetupP87C51Mx2_149(kSetSecurity);
    Mode(kModeEntry);
    OpState.pgm_d = 0xFF;
    for (int i = 0; i < v; ++i) {
        HwFunc.SetPin(kA0, kLockSelect[static_cast<std::size_t>(i)].pin4);
        HwFunc.SetPin(kA15, kLockSelect[static_cast<std::size_t>(i)].pin16);
        PulseP87C51Mx2_149();
    }
    if (UsbFlush() != 1) return -1;
    return r;
}

}  // namespace

void RegisterP87C51Mx2() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = IdP87C51Mx2_149;
    r.Read = RdP87C51Mx2_149;
    r.Program = PgmP87C51Mx2_149;
    r.Security = SecP87C51Mx2_149;
    r.Option = [] { return ShowDevOptionOf(kAlgoP87C51Mx2); };
    AddAlgoRecord(AlgoTableId::Main, kAlgoP87C51Mx2, r);
}

}  // namespace fennick
