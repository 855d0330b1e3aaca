#include "algo/mcs51/flash89c51_gang.h"

#include <array>

#include "algo/mcs51/mcs51_erase.h"
#include "algo/mcs51/mcs51_gang.h"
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
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {
namespace {

constexpr int kSetProgram = 1, kSetRead = 2, kSetErase = 5;
constexpr int kAddrGroup = 0, kDataGroup = 1;

constexpr int kRestLevel = 50;
constexpr int kDriverLevel = 30;  // pin-driver level while programming
constexpr int kByteTries = 25;
constexpr int kLockPulses = 10, kEncPulses = 10;
constexpr std::uint32_t kErasePulseUs = 80000, kClosingErasePulseUs = 240000;
constexpr int kEraseChecks = 50;
constexpr std::uint32_t kZeroFillEnd = 0x1FFF;  // the pre-programming covers 8 KB, whatever the size
constexpr std::uint32_t kEncAreaBytes = 32;
constexpr std::uint8_t kFiveVoltSignature = 0x05;

// Levels of P2.6, P2.7, P3.6, P3.7; P2.7 comes from the select lines: high
// or low on every socket (a read selects its one socket itself).
struct Levels {
    int p26, p27, p36, p37;
};
constexpr Levels kCodeProgram{0, 1, 1, 1}, kCodeRead{0, 1, 1, 1}, kSignature{0, 1, 0, 0}, kEncArea{0, 1, 0, 1},
    kLock1{1, 1, 1, 1}, kLock2{1, 1, 0, 0}, kLock3{1, 0, 1, 0}, kChipErase{1, 0, 0, 0};
constexpr std::array<Levels, 3> kLockLevels{kLock1, kLock2, kLock3};

constexpr std::array<M51, 14> kAddrLines{M51::P1_0, M51::P1_1, M51::P1_2, M51::P1_3, M51::P1_4, M51::P1_5, M51::P1_6,
                                         M51::P1_7, M51::P2_0, M51::P2_1, M51::P2_2, M51::P2_3, M51::P2_4, M51::P2_5};
constexpr std::array<M51, 8> kDataLines{M51::P0_0, M51::P0_1, M51::P0_2, M51::P0_3,
                                        M51::P0_4, M51::P0_5, M51::P0_6, M51::P0_7};
constexpr std::array<int, 1> kDipCounts{40};

M51Layout layout = M51Layout::Dip40;
int vppLevel = 0;  // 0.1 V, set by every set-up

int Pin(M51 line) { return M51Pin(line, layout); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 13, (a >> 8) & 0x3F); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }

// The read enable of the chips: the select lines on the eight-socket
// programmer, P2.7 itself on the others.
void SelReadEn89C51Gang_196(int mask, int level) {
    if (HwModel == 3)
        GangSelect(mask);
    else
        HwFunc.SetPin(Pin(M51::P2_7), level);
}

void SetLevels(const Levels& l) {
    HwFunc.SetPin(Pin(M51::P2_6), l.p26);
    SelReadEn89C51Gang_196(l.p27 ? kGangLinesHigh : kGangLinesLow, l.p27);
    HwFunc.SetPin(Pin(M51::P3_6), l.p36);
    HwFunc.SetPin(Pin(M51::P3_7), l.p37);
}

// The 40-pin DIP or the 44-pin PLCC; another package is refused before any
// supply.
bool Layout196() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (!M51LayoutOf(pins, {kDipCounts, pins == 44}, layout)) {
        LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
        return false;
    }
    return true;
}

void Off89C51Gang_196() {
    GangSelect(kGangLinesHigh);
    HwFunc.VppPin(Pin(M51::Ea), 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    GangClock(false);
    for (int p = 1; p <= 48; ++p) HwFunc.SetPin(p, 0);
    HwFunc.DelayMs(10);
    PowerDownSocket();
}

// Set-up and power-up: op 1 program and security, 2 read, 5 erase re-entry.
int Init89C51Gang_196(int op) {
    M51PinGroup(kAddrGroup, kAddrLines, layout);
    M51PinGroup(kDataGroup, kDataLines, layout);
    OpState.BlankChkAfterEra = 1;
    vppLevel = pg.Vpp / 10;
    OpState.VCCP = op == kSetProgram || op == kSetErase ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, op == kSetProgram ? kDriverLevel : OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(kRestLevel, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    GangSelect(kGangLinesHigh);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.GndPin(Pin(M51::Psen), 1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(10);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    GangClock(true);
    HwFunc.DelayMs(1);
    HwFunc.VppPin(Pin(M51::Ea), 1);
    HwFunc.Delay(100);
    return 1;
}

// A byte of socket 0 at a 14-bit address.
std::uint32_t RdByte89C51Gang_196(std::uint32_t address) {
    HwFunc.SetGroup(kAddrGroup, 0, 13, address & 0x3FFF);
    OpState.read_d = GangReadData(kDataGroup, GangOnly(0), 20);
    return OpState.read_d;
}

std::uint8_t RdSocket89C51Gang_196(int mask) {
    OpState.read_d = GangReadData(kDataGroup, mask, 20, 10);
    return static_cast<std::uint8_t>(OpState.read_d);
}

// The data lines are driven by the caller.
void PgmPulses89C51Gang_196(int count) {
    HwFunc.SetLevel(1, vppLevel);
    HwFunc.Delay(10);
    for (int i = 0; i < count; ++i) {
        PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp));
        HwFunc.Delay(10);
    }
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(10);
}

void EraPulse89C51Gang_196(std::uint32_t widthUs) {
    SetLevels(kChipErase);
    HwFunc.SetLevel(1, vppLevel);
    HwFunc.Delay(20);
    PinPulseUs(Pin(M51::Ale), 2, widthUs);
    HwFunc.SetLevel(1, kRestLevel);
    HwFunc.Delay(10);
}

// The byte in pgm_d at CurAddr on every socket at once, each attempt read
// back from every socket in use; a socket that does not take it within the
// attempts drops out of the step.
int PgmByte89C51Gang_196() {
    const std::uint32_t value = OpState.pgm_d & 0xFF;
    if (value == 0xFF) return 1;
    AddrLow(OpState.CurAddr);
    return GangByte(
        static_cast<std::uint8_t>(value), kByteTries,
        [value] {
            HwFunc.SetGroup(kDataGroup, 0, 7, value);
            PgmPulses89C51Gang_196(1);
            HwFunc.FloatGroup(kDataGroup, 0, 7);
            return 1;
        },
        [](int socket) { return RdSocket89C51Gang_196(GangOnly(socket)); });
}

int Id89C51Gang_196() {
    GangBegin();
    if (!Layout196()) return -1;
    std::uint32_t third = 0;
    {
        PowerScope power(Off89C51Gang_196);
        Init89C51Gang_196(kSetRead);
        SetLevels(kSignature);
        IdRd = static_cast<int>(RdByte89C51Gang_196(0x30));
        IdRd2 = static_cast<int>(RdByte89C51Gang_196(0x31));
        third = RdByte89C51Gang_196(0x32);
    }
    // Every set-up takes pg.Vpp again: no operation programs at this level.
    vppLevel = third == kFiveVoltSignature ? kRestLevel : pg.Vpp / 10;
    return 1;
}

int Rd89C51Gang_196(int type) {
    GangBegin();
    if (!Layout196()) return -1;
    PowerScope power(Off89C51Gang_196);
    Init89C51Gang_196(kSetRead);
    SetLevels(kCodeRead);
    return GangWalkRead(DeviceRange(), {AddrHigh, AddrLow}, RdSocket89C51Gang_196, true, type);
}

int Pgm89C51Gang_196() {
    GangBegin();
    if (!Layout196()) return -1;
    PowerScope power(Off89C51Gang_196);
    Init89C51Gang_196(kSetProgram);
    SetLevels(kCodeProgram);
    return GangResult(GangWalkProgram(DeviceRange(), {AddrHigh, AddrLow}, PgmByte89C51Gang_196));
}

// Lock bits 1 up to the level (svSecMode 0, 1, 2), 10 pulses each, on
// every socket at once; lock bit 3 with every select line low.
void LockBits(int upTo) {
    HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
    for (int i = 0; i <= upTo && i < static_cast<int>(kLockLevels.size()); ++i) {
        SetLevels(kLockLevels[static_cast<std::size_t>(i)]);
        PgmPulses89C51Gang_196(kLockPulses);
    }
    GangSelect(kGangLinesHigh);
}

int Sec89C51Gang_196() {
    GangBegin();
    if (!Layout196()) return -1;
    OpState.pgm_d = 0xFF;
    PowerScope power(Off89C51Gang_196);
    Init89C51Gang_196(kSetProgram);
    const int level = svSecMode.Get();
    LockBits(level == 0 ? 0 : level == 2 ? 2 : 1);
    return 1;
}

int Era89C51Gang_196() {
    GangBegin();
    if (!Layout196()) return -1;
    PowerScope power(Off89C51Gang_196);
    Init89C51Gang_196(kSetProgram);
    EraPulse89C51Gang_196(kErasePulseUs);
    // Every code cell up to 8 KB, the encryption area and the lock bits to 0
    // on every socket at once.
    SetLevels(kCodeProgram);
    OpState.pgm_d = 0;
    HwFunc.SetGroup(kDataGroup, 0, 7, 0);
    if (ChipStart <= kZeroFillEnd) {
        M51ZeroFillSteps fill;
        fill.SetAddress = AddrHigh;
        fill.Cell = [](std::uint32_t a) {
            AddrLow(a);
            PgmPulses89C51Gang_196(1);
            return 1;
        };
        if (const int r = M51ZeroFill({ChipStart, kZeroFillEnd}, fill); r != 1) return r;
    }
    HwFunc.SetGroup(kDataGroup, 0, 7, 0);
    SetLevels(kEncArea);
    for (std::uint32_t i = 0; i < kEncAreaBytes; ++i) {
        HwFunc.SetGroup(kAddrGroup, 0, 13, i);
        PgmPulses89C51Gang_196(kEncPulses);
    }
    for (const Levels& l : kLockLevels) {
        SetLevels(l);
        PgmPulses89C51Gang_196(kLockPulses);
    }
    LogPrintf(" Program all ok!");
    ResetStatus();
    EraPulse89C51Gang_196(kErasePulseUs);
    // Passes of an erase pulse, a power cycle and a blank read of socket 0
    // from the first byte that the pass before found charged.
    M51EraseSteps erase;
    erase.passes = kEraseChecks;
    erase.pulseFirst = true;
    erase.resume = M51Resume::AtCell;
    erase.Pulse = [] {
        EraPulse89C51Gang_196(kErasePulseUs);
        Off89C51Gang_196();
        Init89C51Gang_196(kSetErase);
        SetLevels(kCodeProgram);
        return 1;
    };
    erase.reader.SetAddress = AddrHigh;
    erase.reader.addrBlock = 256;
    erase.reader.Issue = [](std::uint32_t a) {
        AddrLow(a);
        RdSocket89C51Gang_196(GangOnly(0));
        return 1;
    };
    const int r = M51EraseUntilBlank({0, ChipEnd}, erase);
    if (r == 3) return r;
    // The closing pulse follows the last pass, blank or not.
    EraPulse89C51Gang_196(kClosingErasePulseUs);
    return r;
}

int Option89C51Gang_196() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

void Register89c51Gang() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id89C51Gang_196;
    r.Read = Rd89C51Gang_196;
    r.Program = Pgm89C51Gang_196;
    r.Erase = Era89C51Gang_196;
    r.Security = Sec89C51Gang_196;
    r.Option = Option89C51Gang_196;
    AddAlgoRecord(AlgoTableId::M3, kAlgo89c51Gang, r);
}

}  // namespace fennick
