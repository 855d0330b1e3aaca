#include "algo/mcs51/flash89c51_gang.h"

#include <array>

#include "algo/mcs51/mcs51_gang.h"
#include "algo/mcs51/mcs51_socket.h"
#include "algo/mcs51/p89c51_steps.h"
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

using namespace p89c51;

constexpr int kByteTries = 25;
constexpr std::uint8_t kFiveVoltSignature = 0x05;

M51Layout layout = M51Layout::Dip40;

int Pin(M51 line) { return M51Pin(line, layout); }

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
    HwFunc.SetPull(1, op == kSetProgram ? kProgramPull : OpState.VCCP);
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

int ProgPin() { return Pin(M51::Ale); }
void BlankRead() { RdSocket89C51Gang_196(GangOnly(0)); }
void EraPulse89C51Gang_196(std::uint32_t widthUs);
constexpr Socket kGang{SetLevels, Off89C51Gang_196, Init89C51Gang_196, ProgPin, BlankRead, EraPulse89C51Gang_196, true};
// One erase pulse on every socket at once, in the chip-erase mode at the
// programming level.
void EraPulse89C51Gang_196(std::uint32_t widthUs) { ErasePulse(kGang, widthUs); }

// The data lines are driven by the caller.
void PgmPulses89C51Gang_196(int count) { Pulses(kGang, count); }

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

int Sec89C51Gang_196() {
    GangBegin();
    if (!Layout196()) return -1;
    OpState.pgm_d = 0xFF;
    PowerScope power(Off89C51Gang_196);
    Init89C51Gang_196(kSetProgram);
    // Lock bit 3 with every select line low.
    LockBits(kGang, svSecMode.Get());
    GangSelect(kGangLinesHigh);
    return 1;
}

int Era89C51Gang_196() {
    GangBegin();
    if (!Layout196()) return -1;
    PowerScope power(Off89C51Gang_196);
    Init89C51Gang_196(kSetProgram);
    return Erase(kGang);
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
