// GMS34xx programming. Power-up sets a mode (6 program/read, 4 security,
// 5 security check) on the four mode lines; within an operation mode 0
// takes an address as two 5-bit halves (bits 9-5, then 4-0), mode 8 a data
// nibble pair (high first), mode 14 programs, mode 13 reads and mode 12
// pulses the protection fuse; every step is moved by a burst of clock
// pulses. Bytes travel bit-reversed. On the parallel-port models the
// programmer's burst engine takes the steps as register writes: 0 mode,
// 1 burst length (starts the burst; bit 7 of register 3 is busy while it
// runs), 3 the data lines (read: bits 0-3 the nibble, bit 5 the security
// flag), 4 line control (5 power-up and power-down, 1 drive the data
// lines, 3 read them, 0 off), 5 clock speed.
#include "algo/mcu/gms34xx.h"

#include <array>

#include "algo/mcu/command_byte_mcu.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "engine/pulse_program.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr std::array<Gms34xxPins, 3> kPins = {{
    {16, {19, 20, 21, 22}, {23, 24, 25, 26, 27, 28}, 31, 17},
    {20, {15, 16, 17, 18}, {19, 20, 21, 22, 23, 24}, 27, 29},
    {24, {19, 20, 21, 22}, {23, 26, 27, 28, 29, 30}, 35, 13},
}};

constexpr Gms34xxTiming k171{171, 12, 13, 8, 8, 16, 10, 4, 24, false, 37, 8, 3, 37, 8, 3, true, 2, 2};
constexpr Gms34xxTiming k174{174, 6, 15, 1, 1, 2, 10, 1, 6, true, 4, 1, 1, 2, 1, 1, false, 3, 4};

// Register engine.
constexpr int kRegMode = 0, kRegBurst = 1, kRegData = 3, kRegLines = 4, kRegSpeed = 5;
constexpr int kLinesPower = 5, kLinesDrive = 1, kLinesRead = 3, kLinesOff = 0;
constexpr int kBusyBit = 0x80, kSecurityFlag = 0x20;
constexpr int kBurstPolls = 1000;
constexpr int kParallelTries = 25;
constexpr int kModeGroup = 0, kDataGroup = 1;
constexpr int kSecurityLine = 5;  // the sixth data line carries the security flag
constexpr std::uint8_t kBlank = 0xFF;
constexpr int kKindProgram = 1;

const Gms34xxTiming* t = &k171;
bool usb = false;
Gms34xxPins pins{};

// ---- The two transports ----

int Burst(int n) {
    if (!usb) {
        HwFunc.WrReg(kRegBurst, n);
        for (int i = 0; i < kBurstPolls; ++i)
            if ((HwFunc.RdReg(kRegData) & kBusyBit) == 0) return kSuccess;
        DbgPrintf("GMS34xx burst of %d did not finish", n);
        return kFailure;
    }
    HwFunc.DelayUs(3);
    for (int i = 0; i < n; ++i) {
        HwFunc.SetPin(pins.clock, 1);
        for (int k = 0; k < t->toggles; ++k) TogglePin1();
        HwFunc.SetPin(pins.clock, 0);
        for (int k = 0; k < t->toggles; ++k) TogglePin1();
    }
    return kSuccess;
}

void Mode(int m) {
    if (usb)
        HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(m));
    else
        HwFunc.WrReg(kRegMode, m);
}

// Drives the low five data lines (address half) or four (nibble).
void DriveData(int value, int lines) {
    if (usb) {
        HwFunc.SetGroup(kDataGroup, 0, lines - 1, static_cast<std::uint64_t>(value));
        return;
    }
    HwFunc.WrReg(kRegLines, kLinesDrive);
    HwFunc.WrReg(kRegData, value);
}

void ReleaseData() {
    if (usb)
        HwFunc.FloatGroup(kDataGroup, 0, 5);
    else
        HwFunc.WrReg(kRegLines, kLinesRead);
}

// A nibble read: direct at once (returned), queued on the USB models.
int SampleNibble() {
    if (usb) {
        HwFunc.RdGroup(kDataGroup, 0, 3);
        return 0;
    }
    return HwFunc.RdReg(kRegData) & 0x0F;
}

std::uint32_t DecodeByteUsb() {
    const auto hi = static_cast<std::uint8_t>(HwFunc.GetGroup(kDataGroup, 0, 3) & 0x0F);
    const auto lo = static_cast<std::uint8_t>(HwFunc.GetGroup(kDataGroup, 0, 3) & 0x0F);
    OpState.read_d = Gms34xxReverse(static_cast<std::uint8_t>((hi << 4) | lo));
    return OpState.read_d;
}

// ---- Steps ----

int Address(std::uint32_t a) {
    Mode(kGms34xxModeAddress);
    DriveData(static_cast<int>((a >> 5) & 0x1F), 5);
    if (Burst(t->afterAddress) != kSuccess) return kFailure;
    DriveData(static_cast<int>(a & 0x1F), 5);
    return Burst(t->afterAddress);
}

int DataLoad(std::uint8_t b) {
    Mode(kGms34xxModeData);
    DriveData(b >> 4, 4);
    if (Burst(t->afterNibble) != kSuccess) return kFailure;
    DriveData(b & 0x0F, 4);
    if (Burst(t->afterNibble) != kSuccess) return kFailure;
    ReleaseData();
    return Burst(t->afterRelease);
}

// The program bursts go out in one piece: on the USB models a queue that is
// nearly full is sent first, so that no automatic send falls inside them
// while the programming voltage is on.
constexpr int kQueueRoomForProgram = 30767;

int ProgramBursts() {
    if (usb && UsbQueueLen > kQueueRoomForProgram) UsbFlush();
    Mode(kGms34xxModeProgram);
    for (int round = 0; round < t->pgmRounds; ++round)
        for (int k = 0; k < t->pgmBursts; ++k) {
            if (t->pgmWait) HwFunc.DelayUs(10);
            if (Burst(t->pgmBurst) != kSuccess) return kFailure;
        }
    return kSuccess;
}

// The read of mode 13; direct: the byte in read_d; USB: two nibbles queued.
int ReadStep(int before, int between, int after) {
    Mode(kGms34xxModeRead);
    ReleaseData();
    if (Burst(before) != kSuccess) return kFailure;
    const int hi = SampleNibble();
    if (Burst(between) != kSuccess) return kFailure;
    const int lo = SampleNibble();
    if (Burst(after) != kSuccess) return kFailure;
    if (!usb) OpState.read_d = Gms34xxReverse(static_cast<std::uint8_t>((hi << 4) | lo));
    return kSuccess;
}

bool TakePins() {
    if (!usb) return true;
    const auto p = Gms34xxPinsOf(PinInfo(CurDev.PinStyle).PinCount);
    if (!p) {
        LogLine("Wrong setting!");
        return false;
    }
    pins = *p;
    return true;
}

void PowerDown() {
    if (usb) {
        HwFunc.SetPin(pins.reset, 0);
        HwFunc.VppOnOff(0, 50);
        if (t->algo == 171) HwFunc.DelayUs(10);
        HwFunc.VccOnOff(0, OpState.VCCP);
        return;
    }
    HwFunc.WrReg(kRegLines, kLinesPower);
    HwFunc.VppOnOff(0, 50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.WrReg(kRegLines, kLinesOff);
    HwFunc.Reset();
    HwFunc.DelayMs(500);
}

int PowerUp(int op, int mode) {
    OpState.ChkAfterSec = 0;
    OpState.AddrMod = 16;
    OpState.blankchar = kBlank;
    OpState.VCCP = op == kKindProgram ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(0, 0, 0, 0);
    if (!usb) {
        HwFunc.WrReg(kRegMode, mode);
        HwFunc.WrReg(kRegBurst, 0);
        HwFunc.WrReg(kRegLines, kLinesPower);
        HwFunc.WrReg(kRegSpeed, t->speed);
        HwFunc.VccOnOff(1, OpState.VCCP);
        if (Burst(t->afterVcc) != kSuccess) return kFailure;
        HwFunc.VppOnOff(1, pg.Vpp / 10);
        HwFunc.WrReg(kRegLines, kLinesDrive);
        if (Burst(t->afterVpp) != kSuccess) return kFailure;
        HwFunc.DelayMs(10);
        return kSuccess;
    }
    USB_Func.ReadFunc = DecodeByteUsb;
    USB_Func.VfyPage = 256;
    USB_Func.PgmPage = 64;
    OpState.Page = 64;
    SetPinGroup(kModeGroup, {pins.mode[0], pins.mode[1], pins.mode[2], pins.mode[3]});
    SetPinGroup(kDataGroup, {pins.data[0], pins.data[1], pins.data[2], pins.data[3], pins.data[4], pins.data[5]});
    if (t->algo == 171) HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    Mode(mode);
    HwFunc.SetPin(pins.reset, 0);
    HwFunc.SetPin(pins.clock, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    Burst(t->afterVcc);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    ReleasePins(pins.reset, pins.reset);
    if (t->algo == 174) HwFunc.DelayUs(10);
    Burst(t->afterVpp);
    HwFunc.DelayMs(10);
    return kSuccess;
}

// One power cycle: power-up, the body, power-down on every exit.
template <typename Body>
int Session(int op, int mode, Body body) {
    PowerScope power([] {
        PowerDown();
        PowerDownSocket();
    });
    if (PowerUp(op, mode) != kSuccess) return kFailure;
    const int r = body();
    power.Off();
    return r;
}

int Select(int algo, bool onUsb) {
    t = algo == 174 ? &k174 : &k171;
    usb = onUsb;
    return TakePins() ? kSuccess : kFailure;
}

int ReadCell() {
    if (Address(OpState.CurAddr) != kSuccess) return kFailure;
    if (t->readLoadsFF && DataLoad(0xFF) != kSuccess) return kFailure;
    return ReadStep(t->loopBefore, t->loopBetween, t->loopAfter);
}

int Read(int algo, bool onUsb, int type) {
    if (Select(algo, onUsb) != kSuccess) return kFailure;
    return Session(2, kGms34xxModeProgramRead, [type] {
        SetBufPage(0);
        OpState.Cur = BufStartCell();
        return RdLoop8(ChipStart, ChipEnd, ReadCell, type);
    });
}

int ProgramParallelCell() {
    if ((OpState.pgm_d & 0xFF) == kBlank) return kSuccess;
    const auto want = static_cast<std::uint8_t>(OpState.pgm_d);
    for (int i = 0; i < kParallelTries; ++i) {
        if (Address(OpState.CurAddr) != kSuccess || DataLoad(Gms34xxReverse(want)) != kSuccess ||
            ProgramBursts() != kSuccess || ReadStep(t->readBefore, t->readBetween, t->readAfter) != kSuccess)
            return kFailure;
        if ((OpState.read_d & 0xFF) == want) return kSuccess;
    }
    return kFailure;
}

int Program(int algo, bool onUsb) {
    if (Select(algo, onUsb) != kSuccess) return kFailure;
    return Session(kKindProgram, kGms34xxModeProgramRead, [] {
        SetBufPage(0);
        OpState.Cur = BufStartCell();
        if (!usb) return PgmLoop8(ChipStart, ChipEnd, ProgramParallelCell);
        PulseSteps steps;
        steps.CellSetup = [](std::uint32_t a) { Address(a); };
        steps.Pulse = [] {
            if (DataLoad(Gms34xxReverse(static_cast<std::uint8_t>(OpState.pgm_d))) != kSuccess) return kFailure;
            return ProgramBursts();
        };
        steps.AfterPulse = [] { ReadStep(t->readBefore, t->readBetween, t->readAfter); };
        return PgmLoop8Pulse(ChipStart, ChipEnd, steps);
    });
}

// The protection check: mode 13, and the security flag on the sixth data
// line (clear: protected).
int SecurityCheck() {
    int flag = 0;
    const int r = Session(kKindProgram, kGms34xxModeSecurityCheck, [&flag] {
        Mode(kGms34xxModeRead);
        if (Burst(24) != kSuccess) return kFailure;
        if (usb)
            HwFunc.RdGroup(kDataGroup, kSecurityLine, kSecurityLine);
        else
            flag = HwFunc.RdReg(kRegData) & kSecurityFlag;
        if (Burst(24) != kSuccess) return kFailure;
        if (!usb) return kSuccess;
        if (UsbExecute() != kSuccess) return kFailure;
        flag = (HwFunc.GetGroup(kDataGroup, kSecurityLine, kSecurityLine) & 1) ? kSecurityFlag : 0;
        return kSuccess;
    });
    if (r != kSuccess) return r;
    if (t->algo == 171)
        DbgPrintf("SecGMS34xxVfy() %02x", flag);
    else if (usb)
        DbgPrintf("SecVfy() %02x", flag);
    return flag ? kFailure : kSuccess;
}

int Security(int algo, bool onUsb) {
    if (Select(algo, onUsb) != kSuccess) return kFailure;
    const int r = Session(kKindProgram, kGms34xxModeSecurity, [] {
        if (t->algo == 174) {
            if (DataLoad(0xFF) != kSuccess) return kFailure;
            return ProgramBursts();
        }
        if (usb) {
            HwFunc.FloatGroup(kDataGroup, 0, 4);
            HwFunc.SetGroup(kDataGroup, 5, 5, 1);
        } else {
            HwFunc.WrReg(kRegData, 63);
        }
        Mode(kGms34xxModeAddress);
        if (Burst(48) != kSuccess) return kFailure;
        for (int i = 0; i < 3; ++i) {
            Mode(kGms34xxModeProgram);
            if (Burst(24) != kSuccess) return kFailure;
            Mode(kGms34xxModeFuse);
            if (Burst(48) != kSuccess) return kFailure;
        }
        return kSuccess;
    });
    if (r != kSuccess) return r;
    return SecurityCheck();
}

}  // namespace

std::optional<Gms34xxPins> Gms34xxPinsOf(int pinCount) {
    for (const Gms34xxPins& p : kPins)
        if (p.pinCount == pinCount) return p;
    return std::nullopt;
}

const Gms34xxTiming& Gms34xxTimingOf(int algo) { return algo == 174 ? k174 : k171; }

std::uint8_t Gms34xxReverse(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i)) r = static_cast<std::uint8_t>(r | (0x80u >> i));
    return r;
}

int RdGMS34xx_171(int type) { return Read(171, false, type); }
int PgmGMS34xx_171() { return Program(171, false); }
int SecGMS34xx_171() { return Security(171, false); }
int RdGMS34xx_174(int type) { return Read(174, false, type); }
int PgmGMS34xx_174() { return Program(174, false); }
int SecGMS34xx_174() { return Security(174, false); }
int RdGMS34xxUsb_171(int type) { return Read(171, true, type); }
int PgmGMS34xxUsb_171() { return Program(171, true); }
int SecGMS34xxUsb_171() { return Security(171, true); }
int RdGMS34xxUsb_174(int type) { return Read(174, true, type); }
int PgmGMS34xxUsb_174() { return Program(174, true); }
int SecGMS34xxUsb_174() { return Security(174, true); }

void RegisterGms34xx() {
    AlgoRecord a171;
    a171.Group = 2;
    a171.Read = RdGMS34xx_171;
    a171.Program = PgmGMS34xx_171;
    a171.Security = SecGMS34xx_171;
    AddAlgoRecord(AlgoTableId::Main, kAlgoGms34xx171, a171);
    AlgoRecord a174 = a171;
    a174.Read = RdGMS34xx_174;
    a174.Program = PgmGMS34xx_174;
    a174.Security = SecGMS34xx_174;
    AddAlgoRecord(AlgoTableId::Main, kAlgoGms34xx174, a174);
    AlgoRecord d171 = a171;
    d171.Read = RdGMS34xxUsb_171;
    d171.Program = PgmGMS34xxUsb_171;
    d171.Security = SecGMS34xxUsb_171;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoGms34xx171, d171);
    AlgoRecord d174 = a171;
    d174.Read = RdGMS34xxUsb_174;
    d174.Program = PgmGMS34xxUsb_174;
    d174.Security = SecGMS34xxUsb_174;
    AddAlgoRecord(AlgoTableId::Usb, kAlgoGms34xx174, d174);
}

}  // namespace fennick
