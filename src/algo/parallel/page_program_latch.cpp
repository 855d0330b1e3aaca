// Byte-wide page-program flash with bank or sector protection on the latch
// bus of models 0 and 3 (catalogue algorithms 42 and 73, one flow): a page
// goes into the programmer's write FIFO (its last byte twice: the logic
// polls against it), the burst engine writes it after 5555h/AAh, 2AAAh/55h,
// 5555h/A0h, and the logic's poll status says when the part is done. The
// chip is erased as a whole. Algorithm 42 protects the first and the last
// 64 KB bank (one of them on the parts with a single boot bank), algorithm
// 73 the sectors of the device's protection table; a protected sector reads
// C2h at address 2 in the identifier mode.
//
// Registers: 0-2 address, 4 control (143 idle, 133 command writes, 137
// burst, 197 protection commands, 207 status reads), 5 mode (8 idle, 9
// counting reads, 11 burst; plus the mode flag 128 of the parts with device
// code F9h), 7 and 6 the burst's byte count, 8 the burst engine (1 at
// power-up; read: bit 0 busy), 9 data, 12 the FIFO; the latch-13 strobe
// resets the FIFO and arms the burst. Command and identifier addresses are
// doubled for the parts read in byte mode (all but device codes 82h, 83h).
#include "algo/parallel/page_program_latch.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

#include "algo/parallel/intel_latch_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/lpt/yorvane_lpt.h"

namespace fennick {
namespace {

constexpr int kAlgo42 = 42, kAlgo73 = 73;
constexpr int kOpWrite = 1, kReadType = 2;

constexpr int kRegAddr0 = 0, kRegAddr1 = 1, kRegAddr2 = 2, kRegControl = 4, kRegMode = 5, kRegCountLow = 6,
              kRegCountHigh = 7, kRegEngine = 8, kRegData = 9, kRegFifo = 12;
constexpr int kCtlIdle = 143, kCtlCommand = 133, kCtlBurst = 137, kCtlProtect = 197, kCtlStatus = 207;
constexpr int kModeIdle = 8, kModeCount = 9, kModeBurst = 11;
constexpr int kSocketsNone = 255, kSocketsAll = 0, kSocketFirst = 254;
constexpr int SocketOnly(int n) { return ~(1 << n) & 0xFF; }

constexpr std::uint8_t kProtected = 0xC2;
constexpr std::uint8_t kProtectSector = 0x20, kUnprotectSector = 0x40, kUnprotectChip = 0xB0;
constexpr int kEngineBusy = 0x01, kReady = 0x80, kPollFail = 0x10;
constexpr int kPageTries = 3, kBurstWaits = 5000, kPagePolls = 600, kErasePolls = 40000;
constexpr int kBankPolls = 1000, kSectorPolls = 100, kSectorTries = 1024;
constexpr int kLastBank = 63;
constexpr int kVppLevel = 120, kVppRest = 20;
constexpr int kPins = 44;

// Per-power-up choices: the mode flag and whether addresses are doubled.
int ModeFlag = 0;
bool ByteAddresses = true;

int Dev() { return pg.DevId & 0xFF; }
bool OneBank() { return Dev() >= 0x82 && Dev() <= 0x85; }
bool BottomBank() { return Dev() == 0x82 || Dev() == 0x84; }

void Reg(int reg, std::uint32_t v) { HwFunc.WrReg(reg, static_cast<int>(v & 0xFF)); }
void Mode(int m) { Reg(kRegMode, static_cast<std::uint32_t>(ModeFlag + m)); }
std::uint32_t Doubled(std::uint32_t a) { return ByteAddresses ? a * 2 : a; }
void Address(std::uint32_t a) {
    Reg(kRegAddr0, a);
    Reg(kRegAddr1, a >> 8);
    Reg(kRegAddr2, a >> 16);
}

// Command cycles at registers 0 and 1, each with its short wait.
void Cycles(std::initializer_list<std::pair<std::uint16_t, std::uint8_t>> cycles) {
    for (const auto& [a, d] : cycles) {
        const std::uint32_t at = Doubled(a);
        Reg(kRegAddr0, at);
        Reg(kRegAddr1, at >> 8);
        Reg(kRegData, d);
        HwFunc.Delay(10);
    }
}
void Reset() { Cycles({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xF0}}); }
void Autoselect() { Cycles({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x90}}); }
void ProtectEntry() {
    Reg(kRegControl, kCtlProtect);
    Cycles({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x60}, {0x5555, 0xAA}, {0x2AAA, 0x55}});
}

// A byte at registers 0 and 1 (the bank in register 2 as set).
std::uint8_t ReadAt(std::uint32_t a) {
    Reg(kRegAddr0, a);
    Reg(kRegAddr1, a >> 8);
    return static_cast<std::uint8_t>(HwFunc.RdReg(kRegData) & 0xFF);
}

// Up to `tries` reads of register 9, `units` apart, until `done`.
template <class Done>
bool Poll(int tries, int units, Done done) {
    for (int n = 0; n < tries; ++n) {
        if (done(HwFunc.RdReg(kRegData) & 0xFF)) return true;
        HwFunc.Delay(units);
    }
    return false;
}

void PowerDown42() {
    Reg(kRegControl, kCtlIdle);
    Reg(kRegMode, 0);
    HwFunc.SelSocket(kSocketsNone);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.GndOnOff(0);
    HwFunc.Reset();
}

void PowerUp42(int kind) {
    ModeFlag = Dev() == 0xF9 ? 128 : 0;
    ByteAddresses = Dev() != 0x82 && Dev() != 0x83;
    // The protection form's routines run outside an operation, where the
    // read level has not been set: the device's own then.
    const int read = OpState.VCCV ? OpState.VCCV : pg.VccN;
    OpState.VCCP = kind == kOpWrite ? pg.Vccp / 10 : read;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegControl, kCtlIdle);
    Mode(kModeIdle);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(20);
    Reg(kRegEngine, 1);
}

// The logic leads to the 44-pin package only: any other is refused before
// any supply.
bool PackageKnown42() {
    if (PinInfo(CurDev.PinStyle).PinCount == kPins) return true;
    LogPrintfRed("No pin map of package %d for %s.", static_cast<int>(CurDev.PinStyle), CurDevName);
    return false;
}

// Power-up for a read, socket 0 alone, and the identifier mode from bank 0
// on; and back to the array with every socket off.
void EnterIdMode42() {
    PowerUp42(kReadType);
    Reg(kRegAddr2, 0);
    HwFunc.SelSocket(kSocketFirst);
    Reg(kRegControl, kCtlCommand);
    Autoselect();
    Reg(kRegControl, kCtlIdle);
}
void LeaveIdMode42() {
    Reg(kRegControl, kCtlCommand);
    Reset();
    HwFunc.SelSocket(kSocketsNone);
    Reg(kRegControl, kCtlIdle);
}

// One page: into the FIFO (the last byte once more), then the burst after
// the program command, and the poll at the page's last byte.
int PageTry42(std::uint32_t addr, std::span<const std::uint32_t> bytes) {
    const auto len = static_cast<std::uint32_t>(bytes.size());
    Mode(kModeIdle);
    ClockLatch13();
    for (std::uint32_t b : bytes) Reg(kRegFifo, b);
    Reg(kRegFifo, bytes.back());
    OpState.pgm_d = bytes.back();
    Reg(kRegControl, kCtlCommand);
    Cycles({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}});
    Address(addr);
    Reg(kRegControl, kCtlBurst);
    Mode(kModeBurst);
    ClockLatch13();
    Reg(kRegCountHigh, len >> 8);
    Reg(kRegCountLow, len);
    for (int n = 0; n < kBurstWaits && (HwFunc.RdReg(kRegEngine) & kEngineBusy); ++n) HwFunc.Delay(10);
    Reg(kRegControl, kCtlIdle);
    Mode(kModeIdle);
    HwFunc.Delay(100);
    Address(addr + len - 1);
    const bool done = Poll(kPagePolls, 10, [](int v) { return (v & kReady) && !(v & kPollFail); });
    Address(done ? addr + len : addr);
    return done ? kSuccess : kFailure;
}

int PgmPage42(std::uint32_t addr, std::span<const std::uint32_t> bytes) {
    for (int t = 0; t < kPageTries; ++t) {
        if (t > 0) HwFunc.DelayMs(100);
        if (PageTry42(addr, bytes) == kSuccess) return kSuccess;
    }
    return kFailure;
}

int IdFlash8_42() {
    if (!PackageKnown42()) return kFailure;
    PowerScope p(PowerDown42);
    EnterIdMode42();
    IdRd = ReadAt(Doubled(0));
    IdRd2 = ReadAt(Doubled(1));
    Reg(kRegAddr2, 31);
    LeaveIdMode42();
    DbgPrintf("MfgIdRd:0x%02X DevIdRd:0x%02X", IdRd, IdRd2);
    return kSuccess;
}

int RdFlash8_42(int type) {
    if (!PackageKnown42()) return kFailure;
    PowerScope p(PowerDown42);
    PowerUp42(type);
    Mode(kModeCount);
    HwFunc.SelSocket(SocketOnly(OpState.SocketNo));
    // The whole address at the first byte, then the bank at each 64 KB.
    return intel_latch::ReadCells(
        8, false, [] { return static_cast<std::uint16_t>(HwFunc.RdReg(kRegData) & 0xFF); }, type);
}

int PgmFlash8_42() {
    if (!PackageKnown42()) return kFailure;
    if (pg.Page <= 0) {
        LogPrintfRed("No page size for %s.", CurDevName);
        return kFailure;
    }
    PowerScope p(PowerDown42);
    PowerUp42(kOpWrite);
    HwFunc.SelSocket(kSocketsAll);
    bool first = true;
    CellWriter w;
    w.width = 8;
    w.pageCells = pg.Page;
    w.addrBlock = 0x10000;
    w.SetAddress = [&first](std::uint32_t a) {
        if (first || (a & 0xFFFF) == 0) Reg(kRegAddr2, a >> 16);
        first = false;
    };
    w.Page = PgmPage42;
    return WalkProgram(DeviceRange(), w);
}

int EraFlash8_42() {
    if (!PackageKnown42()) return kFailure;
    PowerScope p(PowerDown42);
    PowerUp42(kOpWrite);
    HwFunc.SelSocket(kSocketsAll);
    Reg(kRegControl, kCtlCommand);
    Cycles({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x10}});
    Reg(kRegControl, kCtlIdle);
    const bool done = Poll(kErasePolls, 1000, [](int v) { return (v & kReady) != 0; });
    HwFunc.SelSocket(kSocketsNone);
    return done ? kSuccess : kFailure;
}

// The status of a 64 KB bank (algorithm 73: of the bank that holds a
// sector), read in the identifier mode at address 2.
std::uint8_t SectorStatus73(std::uint32_t sector) {
    Reg(kRegControl, kCtlProtect);
    Autoselect();
    Reg(kRegControl, kCtlStatus);
    Reg(kRegAddr2, sector >> 4);
    return ReadAt(Doubled(2));
}

// The sector's address: registers 1 and 2 from its start in 4 K units.
void SectorAddress(std::uint32_t sector) {
    Reg(kRegAddr1, (sector << 4) & 0xFF);
    Reg(kRegAddr2, sector >> 4);
}

}  // namespace

int RdSecProt_42(std::span<std::uint8_t> flags) {
    if (!PackageKnown42()) return kFailure;
    PowerScope p(PowerDown42);
    EnterIdMode42();
    ReadAt(Doubled(0));
    ReadAt(Doubled(1));
    const bool a = ReadAt(Doubled(2)) == kProtected;
    Reg(kRegAddr2, kLastBank);
    const bool b = ReadAt(Doubled(2)) == kProtected;
    LeaveIdMode42();
    if (flags.empty()) return kSuccess;
    if (OneBank()) {
        flags[0] = BottomBank() ? a : b;
    } else {
        flags[0] = a;
        if (flags.size() > 1) flags[1] = b;
    }
    return kSuccess;
}

int PgmSecProt_42(std::span<const std::uint8_t> flags) {
    if (!PackageKnown42()) return kFailure;
    const std::size_t n = std::min<std::size_t>(OneBank() ? 1 : 2, flags.size());
    const int pin = OneBank() ? (Dev() == 0x82 || Dev() == 0x83 ? 16 : 14) : 0;
    PowerScope p(PowerDown42);
    PowerUp42(kOpWrite);
    struct Raised {
        int pin;
        ~Raised() {
            if (pin) VppPinSwitch(pin, 0, kVppRest);
        }
    } raised{pin};
    if (pin) VppPinSwitch(pin, 1, kVppLevel);
    HwFunc.SelSocket(kSocketsAll);
    for (std::size_t i = 0; i < n; ++i) {
        ProtectEntry();
        const int bank = OneBank() ? (BottomBank() ? 0 : kLastBank) : static_cast<int>(i) * kLastBank;
        Reg(kRegAddr2, static_cast<std::uint32_t>(bank));
        Reg(kRegAddr0, 0);
        Reg(kRegAddr1, 0);
        Reg(kRegData, flags[i] ? kProtectSector : kUnprotectSector);
        Reg(kRegControl, kCtlStatus);
        if (!Poll(kBankPolls, 100, [](int v) { return (v & kReady) != 0; })) return kFailure;
    }
    return kSuccess;
}

int RdSectorProt_73(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    if (!PackageKnown42()) return kFailure;
    const std::size_t n = std::min({static_cast<std::size_t>(std::max(count, 0)), flags.size(), sectors.size()});
    PowerScope p(PowerDown42);
    PowerUp42(kReadType);
    HwFunc.SelSocket(kSocketsAll);
    Reg(kRegControl, kCtlCommand);
    Reg(kRegAddr2, 0);
    Autoselect();
    Reg(kRegControl, kCtlIdle);
    for (std::size_t i = 0; i < n; ++i) flags[i] = SectorStatus73(sectors[i]) == kProtected ? 1 : 0;
    Reg(kRegControl, kCtlCommand);
    Reset();
    HwFunc.SelSocket(kSocketsNone);
    return kSuccess;
}

int PgmSectorProt_73(std::span<const std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    if (!PackageKnown42()) return kFailure;
    const std::size_t n = std::min({static_cast<std::size_t>(std::max(count, 0)), flags.size(), sectors.size()});
    PowerScope p(PowerDown42);
    PowerUp42(kOpWrite);
    HwFunc.SelSocket(kSocketsAll);
    // Every sector unprotected first (40h at each, B0h at the last), until
    // they all read so.
    bool clear = n == 0;
    for (int t = 0; t < kSectorTries && !clear; ++t) {
        ProtectEntry();
        for (std::size_t i = 0; i < n; ++i) {
            SectorAddress(sectors[i]);
            Reg(kRegData, i + 1 == n ? kUnprotectChip : kUnprotectSector);
        }
        Reg(kRegControl, kCtlStatus);
        Poll(kSectorPolls, 100, [](int v) { return (v & kReady) != 0; });
        clear = true;
        for (std::size_t i = 0; i < n && clear; ++i) clear = SectorStatus73(sectors[i]) == 0;
    }
    if (!clear) return kFailure;
    for (std::size_t i = 0; i < n; ++i) {
        if (!flags[i]) continue;
        bool done = false;
        for (int t = 0; t < kSectorTries && !done; ++t) {
            ProtectEntry();
            SectorAddress(sectors[i]);
            Reg(kRegData, kProtectSector);
            Reg(kRegControl, kCtlStatus);
            Poll(kSectorPolls, 100, [](int v) { return (v & kReady) != 0; });
            done = SectorStatus73(sectors[i]) == kProtected;
        }
        if (!done) return kFailure;
    }
    HwFunc.SelSocket(kSocketsNone);
    return kSuccess;
}

latch::SectorProtRoutines PageProgramLatchProtRoutines() {
    return {{"RdSecProt_42",
             [](std::span<std::uint8_t> f, int, std::span<const std::uint32_t>) { return RdSecProt_42(f); }},
            {"PgmSecProt_42",
             [](std::span<std::uint8_t> f, int, std::span<const std::uint32_t>) { return PgmSecProt_42(f); }},
            {"RdSecProt_73", [](std::span<std::uint8_t> f, int c,
                                std::span<const std::uint32_t> s) { return RdSectorProt_73(f, c, s); }},
            {"PgmSecProt_73", [](std::span<std::uint8_t> f, int c, std::span<const std::uint32_t> s) {
                 return PgmSectorProt_73(f, c, s);
             }}};
}

void RegisterPageProgramLatch() {
    AlgoRecord r;
    r.Group = 1;
    r.ReadId = IdFlash8_42;
    r.Read = RdFlash8_42;
    r.Program = PgmFlash8_42;
    r.Erase = EraFlash8_42;
    r.Option = DevOptionRoutine(kAlgo42);
    AddAlgoRecord(AlgoTableId::Main, kAlgo42, r);
    r.Option = DevOptionRoutine(kAlgo73);
    AddAlgoRecord(AlgoTableId::Main, kAlgo73, r);
}

}  // namespace fennick
