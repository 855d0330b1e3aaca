#include "algo/mcs51/flash99c5x_gang.h"

#include <array>

#include "algo/mcs51/flash99c5x_steps.h"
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
#include "engine/operations.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {
namespace {

using namespace flash99c5x;

constexpr int kSocketPin2 = 2;
constexpr M51Layout kLayout = M51Layout::Dip40;  // the eight sockets take the 40-pin DIP only

int Pin(M51 line) { return M51Pin(line, kLayout); }
void Mode(int code) { HwFunc.SetGroup(kModeGroup, 0, 3, static_cast<std::uint64_t>(code)); }
void AddrHigh(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 8, 14, (a >> 8) & 0x7F); }
void AddrLow(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 7, a & 0xFF); }
void Addr(std::uint32_t a) { HwFunc.SetGroup(kAddrGroup, 0, 14, a & 0x7FFF); }
std::uint32_t Below(std::uint32_t size) { return size == 0 ? 0 : size - 1; }

int lockStatus168 = kUnsecured;  // socket 0's lock status, read by every 99C52 set-up

bool Layout99C5x() {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    if (pins == 40) return true;
    LogPrintf("-%s: no 8051 pin map for a %d-pin package", CurDevName.c_str(), pins);
    return false;
}

// ---- What both modules share -----------------------------------------------

std::uint8_t RdSocket(int mask) {
    OpState.read_d = GangReadData(kDataGroup, mask, 10, 10);
    return static_cast<std::uint8_t>(OpState.read_d);
}

// The shared set-up and power-down select sockets through the record's own
// socket-select entry.
using SelectFn = void (*)(int mask);

void PowerDown(SelectFn select) {
    select(kGangLinesHigh);
    HwFunc.VppPin(Pin(M51::Ea), 0);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
    GangClock(false);
    HwFunc.SetPin(kSocketPin2, 0);
    HwFunc.SetPin(Pin(M51::P3_1), 0);
    PowerDownSocket();
}

void SetupBody(int vccp, SelectFn select) {
    M51PinGroup(kAddrGroup, kAddrLines, kLayout);
    M51PinGroup(kDataGroup, kDataLines, kLayout);
    M51PinGroup(kModeGroup, kModeLines, kLayout);
    OpState.VCCP = vccp;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.GndOnOff(1);
    HwFunc.SetLevels(kRestLevel, 0, 0, 0);
    HwFunc.DelayMs(100);
    ReleasePins(3, 47);
    for (int p = 3; p <= 47; ++p) HwFunc.SetPin(p, 0);
    HwFunc.FloatGroup(kDataGroup, 0, 7);
    select(kGangLinesHigh);
    HwFunc.SetPin(kSocketPin2, 0);
    HwFunc.SetPin(Pin(M51::P3_1), 0);
    HwFunc.SetPin(Pin(M51::Ale), 1);
    HwFunc.SetPin(Pin(M51::Rst), 0);
    HwFunc.SetPin(Pin(M51::Psen), 0);
    HwFunc.SetPin(Pin(M51::Xtal1), 0);
    GangClock(true);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.VppPin(Pin(M51::Ea), 1);
    HwFunc.Delay(100);
    HwFunc.SetPin(Pin(M51::Rst), 1);
    HwFunc.SetPin(Pin(M51::P3_1), 1);  // high while the chip is powered
    HwFunc.DelayMs(1);
}

// The operation's buffer page is the page the window holds.
[[maybe_unused]] int& OpBufPage = BufPage;

// Each program and verify pass walks the buffer from its start again:
// SetBufPage puts OpBufPage on the start's page, the cell index goes to the
// start's cell.
void RewindBuffer() {
    SetBufPage(BufStart);
    OpState.Cur = BufStartCell();
}

// A program pass: every buffer byte but the blank ones pulsed on every
// socket at once, no read-back.
int PgmPassLoop(const std::function<void()>& pulse) {
    ResetStatus();
    RewindBuffer();
    Mode(kModeCode);
    return GangWalkProgram(DeviceRange(), {AddrHigh, AddrLow}, [&pulse] {
        if ((OpState.pgm_d & 0xFF) == static_cast<std::uint32_t>(OpState.blankchar)) return 1;
        HwFunc.SetGroup(kDataGroup, 0, 7, OpState.pgm_d & 0xFF);
        pulse();
        return 1;
    });
}

// On the last verify pass a socket whose chip differs drops out and the
// others are checked to the end, so that a bad chip fails its own socket
// only; on the passes before, the first socket that differs ends the pass.
bool dropOnMismatch = false;

// A verify pass: every byte from every socket in use.
int VfyPassLoop() {
    ResetStatus();
    RewindBuffer();
    Mode(kModeCode);
    return GangWalkProgram(DeviceRange(), {AddrHigh, AddrLow}, [] {
        const auto want = static_cast<std::uint8_t>(OpState.pgm_d);
        for (int j = 0; j <= GangLast(); ++j) {
            if (!GangLive(j)) continue;
            OpState.read_d = RdSocket(GangOnly(j));
            if (OpState.read_d == want) continue;
            if (!dropOnMismatch || !GangDrop(j, want)) return -1;
        }
        return 1;
    });
}

// The pass scheme over every socket at once; on the last verify pass a chip
// that differs drops out.
int FourPassProgram(const std::function<int()>& pgmPass, const std::function<int()>& vfyPass) {
    return ProgramUntilVerified(pgmPass, [&vfyPass](int pass) {
        dropOnMismatch = pass == kProgramPasses;
        const int v = vfyPass();
        dropOnMismatch = false;
        return v;
    });
}

int ReadLoop(int type, bool decode) {
    Mode(kModeCode);
    return GangWalkRead(DeviceRange(), {AddrHigh, AddrLow}, RdSocket, decode, type);
}

// Socket 0 in mode 11 from `from` below the device size: 1 blank, 0 with
// failAt on the first byte that is not 0xFF, 3 on a confirmed abort. The
// abort check and the high address at 256-byte blocks and the first byte.
int BlankScan(std::uint32_t from, std::uint32_t& failAt) {
    const std::uint32_t size = CurDev.Size;
    for (std::uint32_t a = from; a < size; ++a) {
        if (a == from || (a & 0xFF) == 0) {
            if (CheckEvent(a) != 1) return 3;
            AddrHigh(a);
        }
        AddrLow(a);
        if (RdSocket(GangOnly(0)) != 0xFF) {
            failAt = a;
            return 0;
        }
    }
    return 1;
}

// ---- Algorithm 168 -------------------------------------------------------

void SelSocket99C52Gang_168(int mask) { GangSelect(mask); }
int RdSocket99C52Gang_168(int mask) { return RdSocket(mask); }
void PowerDown99C52Gang_168() { PowerDown(SelSocket99C52Gang_168); }

int Setup99C52Gang_168(int level) {
    SetupBody(level, SelSocket99C52Gang_168);
    HwFunc.SetPin(Pin(M51::P3_5), 1);
    Mode(kModeLockStatus);
    lockStatus168 = RdSocket99C52Gang_168(GangOnly(0));
    return 1;
}

int PgmPass99C52Gang_168() {
    PowerScope power(PowerDown99C52Gang_168);
    Setup99C52Gang_168(pg.Vccp / 10);
    if (SubAlgo == 1) GangClock(false);  // the clock stops for the pass
    return PgmPassLoop([] { PinPulseUs(Pin(M51::Ale), 2, static_cast<std::uint32_t>(pg.Tpwp)); });
}

int VfyPass99C52Gang_168() {
    PowerScope power(PowerDown99C52Gang_168);
    Setup99C52Gang_168(kVfyVcc);
    return VfyPassLoop();
}

void LockPulse99C52Gang_168(std::uint32_t widthUs, std::uint8_t data) {
    PowerScope power(PowerDown99C52Gang_168);
    Setup99C52Gang_168(pg.Vccp / 10);
    HwFunc.SetGroup(kDataGroup, 0, 7, data);
    Mode(kModeSecurity);
    PinPulseUs(Pin(M51::Ale), 2, widthUs);
}

void EraPulse99C52Gang_168(std::uint32_t widthUs, std::uint8_t data) {
    PowerScope power(PowerDown99C52Gang_168);
    Setup99C52Gang_168(kEraseVcc);
    Mode(kModeErase);
    HwFunc.SetGroup(kDataGroup, 0, 7, data);
    PinPulseUs(Pin(M51::Ale), 2, widthUs);
}

// The blind pre-write of 00h: addresses 0 to 3 presented in mode 9, a pulse
// in mode 13, then one at every fourth address from 7.
void Prewrite99C52Gang_168() {
    {
        PowerScope power(PowerDown99C52Gang_168);
        Setup99C52Gang_168(kPrewriteVcc);
        Mode(kModePrewriteEntry);
        OpState.pgm_d = 0;
        HwFunc.SetGroup(kDataGroup, 0, 7, 0);
        for (std::uint32_t a = 0; a < 4; ++a) Addr(a);
        Mode(kModePrewrite);
        PinPulseUs(Pin(M51::Ale), 2, kPrewritePulseUs);
        for (std::uint32_t a = 7; a < CurDev.Size; a += 4) {
            Addr(a);
            PinPulseUs(Pin(M51::Ale), 2, kPrewritePulseUs);
        }
    }
    ResetStatus();
}

// The lock status as a set-up leaves it.
int StatusAt(int level) {
    PowerScope power(PowerDown99C52Gang_168);
    Setup99C52Gang_168(level);
    return lockStatus168;
}

int Id99C52Gang_168() {
    GangBegin();
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C52Gang_168);
    Setup99C52Gang_168(kIdVcc);
    Mode(kModeSignature);
    Addr(0x30);
    IdRd = RdSocket99C52Gang_168(GangOnly(0));
    Addr(0x31);
    IdRd2 = RdSocket99C52Gang_168(GangOnly(0));
    return 1;
}

int Rd99C52Gang_168(int type) {
    GangBegin();
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C52Gang_168);
    Setup99C52Gang_168(OpState.VCCV);
    return ReadLoop(type, false);
}

int Pgm99C52Gang_168() {
    GangBegin();
    if (!Layout99C5x()) return -1;
    return GangResult(FourPassProgram(PgmPass99C52Gang_168, VfyPass99C52Gang_168));
}

int Sec99C52Gang_168() {
    const int mode = sv99C5xSecMode.Get();
    if (mode == 0) return 1;
    if (!ValidSecMode(mode) || !Layout99C5x()) return -1;
    LockPulse99C52Gang_168(static_cast<std::uint32_t>(pg.Tpwp), SecurityByte(mode));
    return 1;
}

int Era99C52Gang_168() {
    GangBegin();
    if (!Layout99C5x()) return -1;
    const AddrRange range{0, Below(CurDev.Size)};
    if (StatusAt(kStatusVcc) == kUnsecured) {
        int r = 1;
        std::uint32_t failAt = 0;
        {
            PowerScope power(PowerDown99C52Gang_168);
            Setup99C52Gang_168(kBlankVcc);
            Mode(kModeCode);
            r = BlankScan(0, failAt);
        }
        if (r == 1) return 1;
        // A stopped check ends the erase before anything is written.
        if (r == 3) return 3;
        Prewrite99C52Gang_168();
    } else {
        Prewrite99C52Gang_168();
        LockPulse99C52Gang_168(kSecurityClearUs, 0xFF);
        bool cleared = false;
        for (int i = 0; i < kSecurityErasePulses && !cleared; ++i) {
            EraPulse99C52Gang_168(kSecurityErasePulseUs, kSecurityEraseData);
            cleared = StatusAt(kClearedVcc) == kUnsecured;
        }
        if (!cleared) return -1;
    }
    M51EraseSteps erase;
    erase.passes = kErasePasses168;
    erase.pulseFirst = true;
    erase.resume = M51Resume::AtBlock;
    erase.Pulse = [] {
        EraPulse99C52Gang_168(kPassErasePulseUs, kPassEraseData);
        return 1;
    };
    erase.Check = [](std::uint32_t from, std::uint32_t& failAt) {
        PowerScope power(PowerDown99C52Gang_168);
        Setup99C52Gang_168(kPassBlankVcc);
        Mode(kModeCode);
        return BlankScan(from, failAt);
    };
    return M51EraseUntilBlank(range, erase);
}

int Option99C52Gang_168() { return ShowDevOptionOf(kAlgo99c52Gang); }

// ---- Algorithm 169 -------------------------------------------------------

constexpr int kKindProgram = 1, kKindRead = 2, kKindErase = 5;

void SelSocket99C58Gang_169(int mask) { GangSelect(mask); }
int RdSocket99C58Gang_169(int mask) { return RdSocket(mask); }
void PowerDown99C58Gang_169() { PowerDown(SelSocket99C58Gang_169); }

int Setup99C58Gang_169(int kind) {
    int vccp = OpState.VCCV;
    if (kind == kKindProgram) vccp = pg.Vccp / 10;
    if (kind == kKindErase) vccp = SubAlgo == 0 ? pg.Vccp / 10 : kErase169Vcc1;
    SetupBody(vccp, SelSocket99C58Gang_169);
    if (SubAlgo == 1) {
        HwFunc.SetPin(Pin(M51::P3_5), 1);
        Mode(kModeLockStatus);
        HwFunc.Delay(100);
    }
    return 1;
}

void Pulses99C58Gang_169(std::uint32_t widthUs, int count) {
    if (SubAlgo == 0) {
        HwFunc.SetLevel(1, pg.Vpp / 10);
        HwFunc.Delay(10);
    }
    for (int i = 0; i < count; ++i) {
        PinPulseUs(Pin(M51::Ale), 2, widthUs);
        HwFunc.Delay(10);
    }
    if (SubAlgo == 0) {
        HwFunc.SetLevel(1, kRestLevel);
        HwFunc.Delay(10);
    }
}

int PgmPass99C58Gang_169() {
    PowerScope power(PowerDown99C58Gang_169);
    Setup99C58Gang_169(kKindProgram);
    if (SubAlgo == 1) GangClock(false);
    return PgmPassLoop([] { Pulses99C58Gang_169(static_cast<std::uint32_t>(pg.Tpwp), 1); });
}

int VfyPass99C58Gang_169() {
    PowerScope power(PowerDown99C58Gang_169);
    Setup99C58Gang_169(kKindRead);
    return VfyPassLoop();
}

int Id99C58Gang_169() {
    if (SubAlgo == 0) {
        // These parts give no identifier: nothing is powered.
        IdRd = IdRd2 = 0xFF;
        return 1;
    }
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C58Gang_169);
    Setup99C58Gang_169(kKindRead);
    Mode(kModeSignature);
    Addr(0x30);
    IdRd = RdSocket99C58Gang_169(GangOnly(0));
    Addr(0x31);
    IdRd2 = RdSocket99C58Gang_169(GangOnly(0));
    return 1;
}

int Rd99C58Gang_169(int type) {
    GangBegin();
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C58Gang_169);
    Setup99C58Gang_169(kKindRead);
    return ReadLoop(type, true);
}

int Pgm99C58Gang_169() {
    GangBegin();
    if (!Layout99C5x()) return -1;
    return GangResult(FourPassProgram(PgmPass99C58Gang_169, VfyPass99C58Gang_169));
}

int PgmEncTable169Gang() {
    GangBegin();
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C58Gang_169);
    Setup99C58Gang_169(kKindProgram);
    Mode(kModeEncTable);
    M51WriteEncTable([](int i, std::uint8_t key) {
        UpdateProgress(static_cast<std::uint32_t>(i));
        Addr(static_cast<std::uint32_t>(i));
        HwFunc.SetGroup(kDataGroup, 0, 7, key);
        Pulses99C58Gang_169(kEncPulseUs, 1);
    });
    return 1;
}

int Sec99C58Gang_169() {
    const int mode = sv99C5xSecMode.Get();
    if (SubAlgo == 1 && mode == 0) return 1;
    if (SubAlgo == 1 && !ValidSecMode(mode)) return -1;
    if (!Layout99C5x()) return -1;
    PowerScope power(PowerDown99C58Gang_169);
    Setup99C58Gang_169(kKindProgram);
    if (SubAlgo == 0) {
        HwFunc.SetGroup(kDataGroup, 0, 7, 0xFF);
        Mode(kModeLock1);
        Pulses99C58Gang_169(kLockPulseUs, kLockPulses);
        HwFunc.DelayMs(100);
        if (svSecMode169.Get() != 0) {
            Mode(kModeSecurity);
            Pulses99C58Gang_169(kLockPulseUs, kLockPulses);
        }
    } else {
        HwFunc.SetGroup(kDataGroup, 0, 7, SecurityByte(mode));
        Mode(kModeSecurity);
        Pulses99C58Gang_169(static_cast<std::uint32_t>(pg.Tpwp), 1);
    }
    return 1;
}

int Era99C58Gang_169() {
    GangBegin();
    if (!Layout99C5x()) return -1;
    const AddrRange range{0, Below(CurDev.Size)};
    {
        // Every byte of every socket to 00h, one pulse each.
        PowerScope power(PowerDown99C58Gang_169);
        Setup99C58Gang_169(kKindProgram);
        Mode(kModeCode);
        HwFunc.SetGroup(kDataGroup, 0, 7, 0);
        M51ZeroFillSteps fill;
        fill.SetAddress = AddrHigh;
        fill.Cell = [](std::uint32_t a) {
            AddrLow(a);
            Pulses99C58Gang_169(static_cast<std::uint32_t>(pg.Tpwp), 1);
            return 1;
        };
        if (const int r = M51ZeroFill(range, fill); r != 1) return r;
    }
    LogPrintf(" Program all ok!");
    ResetStatus();
    PowerScope power(PowerDown99C58Gang_169);
    Setup99C58Gang_169(kKindErase);
    M51EraseSteps erase;
    erase.passes = kErasePasses169;
    erase.pulseFirst = true;
    erase.resume = M51Resume::AtCell;
    erase.Pulse = [] {
        // The chips take their P2.7 from the select lines, not from the mode
        // group: the erase code of sub-algorithm 0 has P2.7 low, so every line
        // is low for its pulses (high, the chips would see the lock-bit-2 code).
        const bool p27Low = SubAlgo == 0;
        Mode(p27Low ? kModeErase169 : kModeErase);
        if (p27Low) SelSocket99C58Gang_169(kGangLinesLow);
        Pulses99C58Gang_169(kErase169PulseUs[SubAlgo == 0 ? 0 : 1], kErase169Pulses);
        if (p27Low) SelSocket99C58Gang_169(kGangLinesHigh);
        Mode(kModeCode);
        return 1;
    };
    erase.Check = [](std::uint32_t from, std::uint32_t& failAt) { return BlankScan(from, failAt); };
    return M51EraseUntilBlank(range, erase);
}

int Option99C58Gang_169() { return Svc().OptEncryption ? Svc().OptEncryption() : 0; }

}  // namespace

void Register99c5xGang() {
    AlgoRecord r;
    r.Group = 6;
    r.ReadId = Id99C52Gang_168;
    r.Read = Rd99C52Gang_168;
    r.Program = Pgm99C52Gang_168;
    r.Erase = Era99C52Gang_168;
    r.Security = Sec99C52Gang_168;
    r.Option = Option99C52Gang_168;
    AddAlgoRecord(AlgoTableId::M3, kAlgo99c52Gang, r);

    r.ReadId = Id99C58Gang_169;
    r.Read = Rd99C58Gang_169;
    r.Program = Pgm99C58Gang_169;
    r.Erase = Era99C58Gang_169;
    r.Security = Sec99C58Gang_169;
    r.Option = Option99C58Gang_169;
    AddAlgoRecord(AlgoTableId::M3, kAlgo99c58Gang, r);
    RegisterEncryptRoutine(kAlgo99c58Gang, true, PgmEncTable169Gang);
}

}  // namespace fennick
