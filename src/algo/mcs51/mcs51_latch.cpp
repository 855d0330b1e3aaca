#include "algo/mcs51/mcs51_latch.h"

#include <array>
#include <span>

#include "algo/mcs51/mcs51_gang.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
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
constexpr int kAddrGroup = 0, kDataGroup = 1, kModeGroup = 2;
constexpr int kRestLevel = 50;
constexpr int kProtectNone = 3;

// The protect choice to the lock byte: "Lock Bit 1" 2, "Lock Bit 1,2" 1,
// "Lock Bit 1,2,3" 0.
constexpr std::array<std::uint8_t, 3> kLockBytes{2, 1, 0};

void Group(int g, std::span<const int> pins) {
    auto& group = PinGroups[static_cast<std::size_t>(g)];
    group.fill(0);
    for (std::size_t i = 0; i < pins.size(); ++i) group[i] = static_cast<std::uint8_t>(pins[i]);
}

std::uint32_t RawRead() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kDataGroup, 0, 7) & 0xFF); }

// The high byte latched by a pulse of the latch line, then the low byte on
// the same port.
void LatchHigh(int latch, std::uint32_t a) {
    HwFunc.SetGroup(kAddrGroup, 0, 7, (a >> 8) & 0xFF);
    PinPulse(latch, kPulseHighLow);
}
void LatchLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

using Strobe = void (*)(int level);

void DataRead(Strobe strobe) {
    strobe(0);
    const auto v = HwFunc.RdGroup(kDataGroup, 0, 7);
    if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(v & 0xFF);
    strobe(1);
}

bool PackageIs(int pins) {
    const int have = PinInfo(CurDev.PinStyle).PinCount;
    if (have == pins) return true;
    LogPrintf("-%s: no pin map for a %d-pin package", CurDevName.c_str(), have);
    return false;
}

// What the two kinds differ in: the package, the power cycle, the code
// mode, the latch pin and the read strobe.
struct LatchKind {
    int pins;
    void (*off)();
    int (*init)(int op);
    void (*codeMode)();
    int latch;
    Strobe readStrobe;
};

// The code read: the high byte latched at every 256-byte block, then each
// low byte and a read strobe.
int ReadLatched(const LatchKind& k, int type) {
    if (!PackageIs(k.pins)) return -1;
    PowerScope power(k.off);
    k.init(kSetRead);
    k.codeMode();
    CellReader rd;
    rd.SetAddress = [&k](std::uint32_t a) { LatchHigh(k.latch, a); };
    rd.addrBlock = 256;
    rd.Issue = [&k](std::uint32_t a) {
        LatchLow(a);
        DataRead(k.readStrobe);
        return 1;
    };
    return WalkRead(DeviceRange(), rd, type);
}

// ===== 197: the 44-pin PLCC kind ============================================

namespace plcc {

constexpr std::array<int, 8> kAddrPort{26, 27, 28, 29, 30, 31, 32, 33};
constexpr std::array<int, 8> kData{45, 44, 43, 42, 41, 40, 39, 38};
constexpr int kLatch = 18, kReadStrobe = 17, kMode13 = 13, kMode15 = 15, kProg = 35, kEaVpp = 37, kPsen = 34, kRst = 12,
              kXtal1 = 23, kPin16 = 16;
struct ModeLevels {
    int pin13, pin15;
};
constexpr ModeLevels kModeCode{1, 1}, kModeLock{0, 1};

void Mode(ModeLevels m) {
    HwFunc.SetPin(kMode13, m.pin13);
    HwFunc.SetPin(kMode15, m.pin15);
}

void ReadStrobe197(int level) { HwFunc.SetPin(kReadStrobe, level); }

void Off8051Latch_197() {
    HwFunc.VppOnOff(0, kRestLevel);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndPin(kPsen, 0);
    SetClkPin(kXtal1, 0);
    PowerDownSocket();
}

int Init8051Latch_197(int op) {
    USB_Func.ReadFunc = RawRead;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 256;
    OpState.Page = 256;
    Group(kDataGroup, kData);
    Group(kAddrGroup, kAddrPort);
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    ReadStrobe197(1);
    HwFunc.SetPin(kProg, 0);
    HwFunc.SetPin(kLatch, 0);
    HwFunc.SetPin(kEaVpp, 0);
    HwFunc.SetPin(kRst, 1);
    HwFunc.SetPin(kPin16, 1);
    HwFunc.SetPin(kMode13, 1);
    HwFunc.SetPin(kMode15, 0);
    HwFunc.GndPin(kPsen, 1);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    SetClkPin(kXtal1, 1);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(kPin16, 0);
    HwFunc.Delay(10);
    HwFunc.SetPin(kProg, 1);
    HwFunc.Delay(10);
    HwFunc.VppOnOff(1, kRestLevel);
    HwFunc.SetPin(kEaVpp, 2);
    HwFunc.Delay(100);
    return 1;
}

int Pulse197() {
    HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
    PinPulseUs(kProg, 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.DelayQ(3);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    return 1;
}

void AddrHigh197(std::uint32_t a) { LatchHigh(kLatch, a); }

int Pgm8051Latch_197() {
    if (!PackageIs(44)) return -1;
    PowerScope power(Off8051Latch_197);
    Init8051Latch_197(kSetProgram);
    Mode(kModeCode);
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    PulseSteps steps;
    steps.BatchSetup = AddrHigh197;
    steps.CellSetup = LatchLow;
    steps.Pulse = Pulse197;
    steps.AfterPulse = [] { DataRead(ReadStrobe197); };
    const int r = PgmLoop8Pulse(ChipStart, ChipEnd, steps);
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(100);
    return r;
}

void CodeMode197() { Mode(kModeCode); }
constexpr LatchKind kPlcc{44, Off8051Latch_197, Init8051Latch_197, CodeMode197, kLatch, ReadStrobe197};

int Rd8051Latch_197(int type) { return ReadLatched(kPlcc, type); }

int Sec8051Latch_197() {
    const int choice = svProtect197.Get();
    if (choice == kProtectNone) return 1;
    if (choice < 0 || choice >= static_cast<int>(kLockBytes.size())) {
        LogPrintf("-%s: no lock byte for protect choice %d", CurDevName.c_str(), choice);
        return -1;
    }
    if (!PackageIs(44)) return -1;
    PowerScope power(Off8051Latch_197);
    Init8051Latch_197(kSetProgram);
    Mode(kModeLock);
    HwFunc.SetLevel(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    OpState.pgm_d = kLockBytes[static_cast<std::size_t>(choice)];
    Pulse197();
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(100);
    return UsbFlush() == 1 ? 1 : -1;
}

}  // namespace plcc

// ===== 187: the 40-pin DIP kind =============================================

namespace dip {

constexpr std::array<int, 8> kAddrPort{5, 6, 7, 8, 9, 10, 11, 12};
constexpr std::array<int, 8> kData{43, 42, 41, 40, 39, 38, 37, 36};
constexpr std::array<int, 2> kModeLines{14, 15};
constexpr int kLatch = 17, kReadStrobe = 32, kProg = 34, kEaVpp = 35, kPsen = 33, kRst = 13, kClock = 22, kPin16 = 16;
constexpr int kModeCode = 3, kModeLock = 2, kModeIdle = 1;
constexpr int kClockReg = 12, kClockOn = 2;  // the parallel-port clock control on pin 22
constexpr int kPulses = 20;
constexpr std::uint8_t kLockHighBits = 0xFC;

void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 1, static_cast<std::uint64_t>(code)); }

// The read strobe is the part's P2.7. On the eight-socket programmer that
// line of each socket comes from the socket-select register (active low, one
// bit a socket), not from the pin drivers: there the strobe selects the chip
// of the step's socket, and with every line high all sockets take the
// pulses together.
constexpr int kGangModel = 3;
void ReadStrobe187(int level) {
    if (HwModel == kGangModel)
        GangSelect(level ? kGangLinesHigh : GangOnly(GangSocketNo()));
    else
        HwFunc.SetPin(kReadStrobe, level);
}

void Off8051Latch_187() {
    HwFunc.SetPin(kEaVpp, 0);
    SupplyPinSwitch(1, kEaVpp, 0, kRestLevel);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.WrReg(kClockReg, 0);
    HwFunc.Reset();
    PowerDownSocket();
}

int Init8051Latch_187(int op) {
    Group(kDataGroup, kData);
    Group(kAddrGroup, kAddrPort);
    Group(kModeGroup, kModeLines);
    OpState.ChkAfterSec = 0;
    OpState.BlankChkAfterEra = 1;
    OpState.VCCP = op == kSetProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    ReleasePins(1, 48);
    HwFunc.SetPin(kClock, 0);
    HwFunc.SetPin(kRst, 0);
    HwFunc.GndPin(kPsen, 1);
    Mode(kModeIdle);
    HwFunc.SetPin(kProg, 0);
    ReadStrobe187(1);
    HwFunc.SetPin(kPin16, 1);
    HwFunc.SetPin(kLatch, 0);
    HwFunc.SetPin(kEaVpp, 0);
    HwFunc.SetGroup(kAddrGroup, 0, 7, 0);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.WrReg(kClockReg, kClockOn);
    HwFunc.Delay(100);
    HwFunc.SetPin(kPin16, 0);
    HwFunc.SetPin(kProg, 1);
    HwFunc.DelayMs(1);
    SupplyPinSwitch(1, kEaVpp, 1, op == kSetProgram ? pg.Vpp / 10 : kRestLevel);
    HwFunc.SetPin(kEaVpp, 2);
    return 1;
}

void Pulse187(std::uint8_t value) {
    HwFunc.SetGroup(kDataGroup, 0, 7, value);
    PinPulseUs(kProg, 2, static_cast<std::uint32_t>(pg.Tpwp));
    HwFunc.FloatGroup(kDataGroup, 0, 7);
}

void AddrHigh187(std::uint32_t a) { LatchHigh(kLatch, a); }

// The chip of one socket on the eight-socket programmer: its select line
// low (its read strobe), the data lines read, every line high again.
std::uint8_t RdSocket187(int socket) { return GangReadData(kDataGroup, GangOnly(socket)); }

// One byte at CurAddr, the address already latched: up to 20 pulses until
// it reads back; a blank byte is left alone. On the eight-socket programmer
// the chips of all sockets take each pulse, and the byte is done when every
// socket in use reads it back; a chip that still differs after the 20th
// pulse fails its own socket while the others go on.
int PgmByte8051Latch_187() {
    if ((OpState.pgm_d & 0xFF) == static_cast<std::uint32_t>(OpState.blankchar & 0xFF)) return 1;
    if (HwModel == kGangModel) {
        const auto want = static_cast<std::uint8_t>(OpState.pgm_d & 0xFF);
        return GangByte(
            want, kPulses,
            [want] {
                Pulse187(want);
                return 1;
            },
            RdSocket187);
    }
    for (int i = 0; i < kPulses; ++i) {
        Pulse187(static_cast<std::uint8_t>(OpState.pgm_d));
        DataRead(ReadStrobe187);
        if ((OpState.read_d & 0xFF) == (OpState.pgm_d & 0xFF)) return 1;
    }
    return -1;
}

int Pgm8051Latch_187() {
    if (!PackageIs(40)) return -1;
    PowerScope power(Off8051Latch_187);
    Init8051Latch_187(kSetProgram);
    Mode(kModeCode);
    GangBegin();
    CellWriter w;
    w.SetAddress = AddrHigh187;
    w.addrBlock = 256;
    w.Cell = [](std::uint32_t a) {
        LatchLow(a);
        return PgmByte8051Latch_187();
    };
    const int r = WalkProgram(DeviceRange(), w);
    return HwModel == kGangModel ? GangResult(r) : r;
}

void CodeMode187() { Mode(kModeCode); }
constexpr LatchKind kDip{40, Off8051Latch_187, Init8051Latch_187, CodeMode187, kLatch, ReadStrobe187};

int Rd8051Latch_187(int type) { return ReadLatched(kDip, type); }

int Sec8051Latch_187() {
    const int choice = svProtect187.Get();
    if (choice < 0 || choice >= kProtectNone) return 1;
    if (!PackageIs(40)) return -1;
    PowerScope power(Off8051Latch_187);
    Init8051Latch_187(kSetProgram);
    Mode(kModeLock);
    Pulse187(static_cast<std::uint8_t>(kLockBytes[static_cast<std::size_t>(choice)] | kLockHighBits));
    DataRead(ReadStrobe187);  // read, not judged
    return 1;
}

}  // namespace dip

}  // namespace

void Register8051Latch() {
    AlgoRecord r;
    r.Group = 6;
    r.Read = plcc::Rd8051Latch_197;
    r.Program = plcc::Pgm8051Latch_197;
    r.Security = plcc::Sec8051Latch_197;
    r.Option = [] { return ShowDevOptionOf(kAlgo8051LatchPlcc); };
    AddAlgoRecord(AlgoTableId::Main, kAlgo8051LatchPlcc, r);
    r.Read = dip::Rd8051Latch_187;
    r.Program = dip::Pgm8051Latch_187;
    r.Security = dip::Sec8051Latch_187;
    r.Option = [] { return ShowDevOptionOf(kAlgo8051LatchDip); };
    AddAlgoRecord(AlgoTableId::Main, kAlgo8051LatchDip, r);
    // The USB models' record of the DIP part has no Program: device selection
    // hides the part there, and only the parallel-port models program it.
    r.Program = nullptr;
    AddAlgoRecord(AlgoTableId::Usb, kAlgo8051LatchDip, r);
}

}  // namespace fennick
