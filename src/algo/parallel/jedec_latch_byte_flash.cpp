// 5 V byte-wide JEDEC flash on the latch bus of the parallel-port models
// (catalogue algorithm 72): identifier by autoselect or by 12 V on A9, byte
// programming with whole-byte polling or a fixed write time, chip erase with
// DQ7 polling per gang socket, and nine sector-protection procedures chosen
// by the device's SubAlgo1, run by the shared protect-all / unprotect /
// protect-selected driver.
#include "algo/parallel/jedec_latch_byte_flash.h"

#include <algorithm>
#include <optional>

#include "algo/parallel/bus_register.h"
#include "algo/parallel/jedec_latch_byte.h"
#include "algo/parallel/jedec_protect.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace latch;

constexpr int kAlgo = 72;
constexpr int kKindProgram = 1, kKindStatus = 2;

// Control values of this family beside the shared ones (register 4): a read
// after a pulse, and the end of the A9 unprotect procedures.
constexpr int kCtlCommand = kCtlWrite, kCtlPulseRead = 195, kCtlEnd = 51;
constexpr int kCtlRest = kCtlPower;
constexpr int kLevelDefault = 120, kLevelLow = 100;  // 0.1 V on supply channels 1 and 2
constexpr int kPullCap = 33;
constexpr int kProgramTries = 10, kProgramPolls = 500;
constexpr int kEraseSteps = 2000;
constexpr int kPollModeTimed = 6;
constexpr int kMfgEon = 80, kMfgSt = 49, kMfgAlliance = 70, kMfgHynix = 21;

// Device flags.
constexpr std::uint32_t kFlagOptions1 = 0x100, kFlagBypass = 0x200, kFlagWide = 0x400, kFlagA9Id = 0x800,
                        kFlagVpp = 0x1000, kFlagResetOptions = 0x2000;

// Socket pins by the package's pin count.
struct Pins72 {
    int pinCount, ce, oe, a9, we, reset, vpp;
};
constexpr Pins72 kPins[] = {
    {32, 30, 32, 34, 39, 9, 0},
    {40, 26, 28, 11, 13, 14, 15},
    {48, 28, 30, 9, 11, 12, 13},
};

std::optional<Pins72> PinsOf(int pinCount) {
    for (const Pins72& p : kPins)
        if (p.pinCount == pinCount) return p;
    return std::nullopt;
}

// The pins of the device's package, or a refusal before anything is powered.
std::optional<Pins72> DevicePins() {
    const int pinCount = PinInfo(CurDev.PinStyle).PinCount;
    const auto p = PinsOf(pinCount);
    if (!p) LogPrintf("-%s: no socket pins for a %d-pin package", CurDevName.c_str(), pinCount);
    return p;
}

bool Flag(std::uint32_t bit) { return (CurDev.DevFlags & bit) != 0; }

int ProtectLevel() {
    if (pg.Vpp) return pg.Vpp / 10;
    return SubAlgo1 == 7 ? kLevelLow : kLevelDefault;
}

const JedecLatch& Bus72() {
    static JedecLatch bus;
    bus = JedecLatch(LatchSetup{Flag(kFlagWide), false, false, 8});
    return bus;
}

// kind 1 for program, erase and protection writes; otherwise the read type.
PowerPlan Plan(int kind) {
    PowerPlan p;
    p.vcc = kind == kKindProgram ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = p.vcc;
    p.pull = kind == kKindProgram ? std::min(p.vcc, kPullCap) : p.vcc;
    p.up = {PullMode(0),
            SupplyLevels(ProtectLevel(), ProtectLevel()),
            GroundOn(),
            Wait(100),
            LoadStartAddress(),
            Sockets(kGateAllOff),
            Reg(kRegControl, kCtlRest),
            Reg(kRegReadMode, kReadSingle),
            Reg(kRegCycleMode, kCycleModeNormal),
            RegIf(Flag(kFlagOptions1), kRegOptions, 1),
            VccOn(),
            Wait(1),
            Reg(kRegControl, kCtlIdle)};
    p.down = {Reg(kRegControl, kCtlRest), Sockets(kGateAllOff), VccOff(), GroundOff(), HwReset()};
    return p;
}

// One byte read in the command mode (the read value, then the command value again).
int Cmd(JedecBus& b) {
    std::uint16_t w = 0;
    b.ReadWord(w);
    return w & 0xFF;
}
int Cmd() { return Bus72().ReadUnder(kCtlRead, kCtlCommand) & 0xFF; }

void Autoselect() { Bus72().Command(0x555, 0x2AA, 0x90); }

int IdFlash8_72() {
    const auto pins = DevicePins();
    if (!pins) return kFailure;
    const JedecLatch& bus = Bus72();
    latch::PowerScope power(bus);
    power.Open(Plan(kKindStatus));
    bus.SocketOnly(0);
    bus.Control(kCtlCommand);
    const bool a9 = Flag(kFlagA9Id);
    if (a9)
        power.PinHigh(pins->a9);
    else
        Autoselect();
    bus.Write(kRegAddr1, 0);
    bus.Write(kRegAddr2, 0);
    bus.Write(kRegAddr0, 0);
    IdRd = Cmd();
    bus.Write(kRegAddr0, 1);
    IdRd2 = Cmd();
    if (a9)
        power.PinOff(pins->a9);
    else
        bus.Cycle(0, 0xF0);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

int RdFlash8_72(int type) {
    if (!DevicePins()) return kFailure;
    const JedecLatch& bus = Bus72();
    latch::PowerScope power(bus);
    power.Open(Plan(type));
    bus.SocketOnly(OpState.SocketNo);
    bus.Control(kCtlReadLoop);
    bus.Write(kRegReadMode, kReadIncrement);
    return ReadBytes(bus, type);
}

// Whole-byte polling of every gang socket: up to 500 reads a socket.
bool PollByte(std::uint8_t value) {
    return GangPoll(Bus72(), [&](int) {
        for (int n = 0; n < kProgramPolls; ++n)
            if (Cmd() == value) return true;
        return false;
    });
}

int PgmFlash8_72() {
    const auto pins = DevicePins();
    if (!pins) return kFailure;
    const JedecLatch& bus = Bus72();
    latch::PowerScope power(bus);
    power.Open(Plan(kKindProgram));
    const bool vpp = Flag(kFlagVpp) && pins->vpp;
    if (vpp) power.PinHigh(pins->vpp);
    bus.AllSockets();
    bus.Control(kCtlCommand);
    const bool bypass = Flag(kFlagBypass);
    if (bypass)
        bus.Command(0x555, 0x2AA, 0x20);
    else
        bus.Write(kRegCycleMode, kCycleModeCommand);
    const int r = ProgramBytes(bus, [&](std::uint32_t addr, std::uint8_t value) {
        bus.Write(kRegAddr0, static_cast<int>(addr & 0xFF));
        for (int t = 0; t < kProgramTries; ++t) {
            bus.Control(kCtlCommand);
            ByteProgramCycles(bus, value, bypass);
            if (CurDev.PollMode == kPollModeTimed) {
                // A fixed write time and no read-back: the verify finds a wrong byte.
                bus.Control(kCtlRead);
                HwFunc.DelayUs(static_cast<std::uint32_t>(pg.Tpwp));
                return kSuccess;
            }
            if (PollByte(value)) return kSuccess;
        }
        return kFailure;
    });
    if (vpp) power.PinOff(pins->vpp);
    return r;
}

int EraFlash8_72() {
    const auto pins = DevicePins();
    if (!pins) return kFailure;
    const JedecLatch& bus = Bus72();
    latch::PowerScope power(bus);
    power.Open(Plan(kKindProgram));
    const bool vpp = Flag(kFlagVpp) && pg.MfgId != 0xC2 && pins->vpp;
    if (vpp) power.PinHigh(pins->vpp);
    bus.AllSockets();
    HwFunc.DelayMs(10);
    bus.Control(kCtlCommand);
    bus.Command(0x5555, 0x2AAA, 0x80);
    bus.Command(0x5555, 0x2AAA, 0x10);
    const int r = EraseBySocket(bus, kEraseSteps, [] { return (Cmd() & 0x80) != 0; });
    bus.AllSockets();
    if (vpp) power.PinOff(pins->vpp);
    return r;
}

// ---- Sector protection ----



// The address sector x 4096 + nibble x 256 in registers 1 and 2 (register 0
// is set on its own).
void SectorAddress(JedecBus&, std::uint32_t sector, int nibble) {
    const std::uint32_t s = sector >> 12;
    HwFunc.WrReg(latch::kRegAddr1, static_cast<int>(((s << 4) | static_cast<std::uint32_t>(nibble)) & 0xFF));
    HwFunc.WrReg(latch::kRegAddr2, static_cast<int>(s >> 4));
}

void Ctl(int v) { HwFunc.WrReg(latch::kRegControl, v); }
void Gate(int v) { HwFunc.WrReg(latch::kRegGate, v); }
void Low(int v) { HwFunc.WrReg(latch::kRegAddr0, v); }
void Data(int v) { HwFunc.WrReg(latch::kRegData, v); }
void Hv(int pin, bool on) {
    if (pin) HwFunc.VppPin(pin, on ? 1 : 0);
}
void Units(std::uint32_t n) { HwFunc.Delay(n); }
void Ms(std::uint32_t n) { HwFunc.DelayMs(n); }

// Bit 0 equal to want on every gang socket, read as the mode reads.
int BitOnEverySocket(JedecBus& b, int want, bool commandMode) {
    return latch::GangPoll(Bus72(), [&](int) {
        const int v = commandMode ? Cmd(b) : HwFunc.RdReg(latch::kRegData) & 0xFF;
        return (v & 1) == want;
    })
               ? 1
               : 0;
}

// A group's protect tries: setup once, then tries until one verifies.
template <typename Setup, typename Try>
int EachSector(const ProtectTarget& t, bool selectedOnly, int tries, Setup setup, Try attempt) {
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        if (selectedOnly && (g >= t.marks.size() || !t.marks[g])) continue;
        setup(t.groups[g]);
        int r = 0;
        for (int k = 0; k < tries && r == 0; ++k) r = attempt(t.groups[g]);
        if (r != 1) return kFailure;
    }
    return kSuccess;
}

// Unprotect passes: one pulse at the first unverified sector (0 at first),
// then the sectors verified from there on up to the first failure.
template <typename Pulse, typename Verify, typename After>
int Passes(const ProtectTarget& t, int limit, Pulse pulse, Verify verify, After after) {
    std::size_t g = 0;
    std::uint32_t at = 0;
    for (int pass = 0; pass < limit; ++pass) {
        pulse(at);
        while (g < t.groups.size() && verify(t.groups[g]) == 1) ++g;
        after();
        if (g == t.groups.size()) return kSuccess;
        at = t.groups[g];
    }
    return kFailure;
}
constexpr auto kNothing = [] {};

void EraseSetupProtect(JedecBus& b) {
    for (std::uint8_t d : {0xAA, 0x55, 0x80, 0xAA, 0x55, 0x20})
        b.Write(d == 0x55 ? 0x2AA : 0x555, d, JedecForm::Addr32Byte);
}

// DQ6 has stopped toggling: two reads agree in bit 6 (up to 1000 reads, 10 units apart).
bool ToggleStopped(JedecBus& b) {
    int last = Cmd(b);
    for (int n = 1; n < 1000; ++n) {
        Units(10);
        const int v = Cmd(b);
        if (((v ^ last) & 0x40) == 0) return true;
        last = v;
    }
    return false;
}

// Procedure 0: the command form (each phase powers the socket itself).
int ProtCmd(JedecBus& b, const ProtectTarget& t, bool sel) {
    const int r = EachSector(t, sel, 32, [](std::uint32_t) {}, [&](std::uint32_t G) {
        EraseSetupProtect(b);
        Low(0);
        SectorAddress(b, G, 2);
        Data(0x00);
        if (!ToggleStopped(b)) return 0;
        Low(2);
        return BitOnEverySocket(b, 1, true);
    });
    Data(0xF0);
    return r;
}
int UnprotCmd(JedecBus& b, const ProtectTarget& t) {
    bool stopped = false;
    const int r = Passes(
        t, 100,
        [&](std::uint32_t) {
            EraseSetupProtect(b);
            Bus72().SetAddress(0x240);
            Data(0x00);
            stopped = ToggleStopped(b);
        },
        [&](std::uint32_t G) {
            if (!stopped) return 0;
            SectorAddress(b, G, 2);
            Low(2);
            return BitOnEverySocket(b, 0, true);
        },
        kNothing);
    Data(0xF0);
    return r;
}

// Procedure 1: OE# at high voltage with the 24h command.
void OeEntry(JedecBus& b, const ProtectTarget& t, int low) {
    Hv(t.oePin, true);
    b.Write(0x555, 0xAA, JedecForm::Addr32Byte);
    b.Write(0x2AA, 0x55, JedecForm::Addr32Byte);
    b.Write(0x555, 0x24, JedecForm::Addr32Byte);
    Units(1);
    if (low == 0x22)
        Bus72().SetAddress(0x22);
    else
        Low(low);
    Data(0x60);
}
void OeExit(JedecBus& b, const ProtectTarget& t) {
    Hv(t.oePin, true);
    b.Write(0, 0x90, JedecForm::Addr32Byte);
    b.Write(0, 0x00, JedecForm::Addr32Byte);
    Hv(t.oePin, false);
}
int ProtOe(JedecBus& b, const ProtectTarget& t, bool sel) {
    OeEntry(b, t, 0x22);
    const int r = EachSector(t, sel, 25, [](std::uint32_t) {}, [&](std::uint32_t G) {
        Hv(t.oePin, true);
        Low(0x22);
        SectorAddress(b, G, 0);
        Data(0x60);
        Units(150);
        Hv(t.oePin, false);
        Low(2);
        Data(0x40);
        return BitOnEverySocket(b, 1, true);
    });
    OeExit(b, t);
    return r;
}
int UnprotOe(JedecBus& b, const ProtectTarget& t) {
    OeEntry(b, t, 0x62);
    // Each pulse goes to the first sector not yet verified, the first one too.
    bool first = true;
    const int r = Passes(
        t, 1000,
        [&](std::uint32_t at) {
            SectorAddress(b, first && !t.groups.empty() ? t.groups.front() : at, 0);
            first = false;
            Low(0x62);
            Data(0x60);
            Hv(t.oePin, false);
            Ms(15);
            Low(0x42);
            Data(0x40);
        },
        [&](std::uint32_t G) {
            SectorAddress(b, G, 0);
            Low(0x42);
            return BitOnEverySocket(b, 0, true);
        },
        kNothing);
    OeExit(b, t);
    return r;
}

// Procedures 2, 3, 5, 6: 12 V on A9, a write pulse with 12 V on OE# at sector + 802h.
int ProtA9(JedecBus& b, const ProtectTarget& t, bool sel) {
    Gate(latch::kGateAllOn);
    Low(2);
    Hv(t.a9Pin, true);
    const int r = EachSector(t, sel, 25, [&](std::uint32_t G) { SectorAddress(b, G, 8); }, [&](std::uint32_t) {
        Ctl(kCtlIdle);
        Hv(t.oePin, true);
        Units(10);
        Ctl(kCtlWePulse);
        Units(CurMfgNo == kMfgEon ? 100 : 200);
        Ctl(kCtlIdle);
        Units(10);
        Hv(t.oePin, false);
        return BitOnEverySocket(b, 1, false);
    });
    Ctl(kCtlIdle);
    Hv(t.a9Pin, false);
    return r;
}

// Procedure 4: 12 V on RESET#, 60h and 40h at the sector.
void ResetOptions(int v) {
    if (Flag(kFlagResetOptions)) HwFunc.WrReg(latch::kRegOptions, v);
}
void ResetEntry(const ProtectTarget& t) {
    ResetOptions(3);
    Gate(latch::kGateAllOn);
    Ctl(kCtlCommand);
    Hv(t.resetPin, true);
    Data(0x60);
}
int ProtReset(JedecBus& b, const ProtectTarget& t, bool sel) {
    ResetEntry(t);
    const int r = EachSector(t, sel, 25, [](std::uint32_t) {}, [&](std::uint32_t G) {
        b.Write(G | 2, 0x60, JedecForm::Addr32Byte);
        Units(150);
        b.Write(G | 2, 0x40, JedecForm::Addr32Byte);
        return BitOnEverySocket(b, 1, true);
    });
    Data(0xF0);
    Gate(latch::kGateAllOff);
    ResetOptions(0);
    Hv(t.resetPin, false);
    return r;
}
int UnprotReset(JedecBus& b, const ProtectTarget& t) {
    ResetEntry(t);
    const int r = Passes(
        t, 1000,
        [&](std::uint32_t at) {
            b.Write(at | 0x42, 0x60, JedecForm::Addr32Byte);
            Ms(15);
        },
        [&](std::uint32_t G) {
            b.Write(G | 0x42, 0x40, JedecForm::Addr32Byte);
            return BitOnEverySocket(b, 0, true);
        },
        kNothing);
    Data(0xF0);
    Gate(latch::kGateAllOff);
    Hv(t.resetPin, false);
    return r;
}

// Procedure 7: A9 at high voltage with 5 ms around a 110-unit pulse.
int ProtA9Slow(JedecBus& b, const ProtectTarget& t, bool sel) {
    Gate(latch::kGateAllOn);
    Low(0x42);
    Hv(t.a9Pin, true);
    const int r = EachSector(t, sel, 25, [&](std::uint32_t G) { SectorAddress(b, G, 0); }, [&](std::uint32_t) {
        Ctl(kCtlIdle);
        Hv(t.oePin, true);
        Ms(5);
        Ctl(kCtlWePulse);
        Units(110);
        Ctl(kCtlIdle);
        Hv(t.oePin, false);
        Ms(5);
        return BitOnEverySocket(b, 1, false);
    });
    Ctl(kCtlIdle);
    Hv(t.a9Pin, false);
    return r;
}

// Procedure 8: a one-unit pulse, then a read-array cycle.
int ProtA9Short(JedecBus& b, const ProtectTarget& t, bool sel) {
    Gate(latch::kGateAllOn);
    Low(2);
    Hv(t.a9Pin, true);
    const int r = EachSector(t, sel, 25, [&](std::uint32_t G) { SectorAddress(b, G, 0); }, [&](std::uint32_t) {
        Ctl(kCtlIdle);
        Hv(t.oePin, true);
        Ctl(kCtlWePulse);
        Units(1);
        Ctl(kCtlIdle);
        Hv(t.oePin, false);
        Units(150);
        return BitOnEverySocket(b, 1, false);
    });
    Ctl(kCtlIdle);
    Hv(t.a9Pin, false);
    Units(100);
    b.Write(0, 0xF0, JedecForm::Addr32Byte);
    Units(100);
    return r;
}

// Procedure 2 unprotect: OE# and WE# at high voltage, the pulse on the gate.
int UnprotGate(JedecBus& b, const ProtectTarget& t) {
    Gate(latch::kGateAllOff);
    HwFunc.WrReg(latch::kRegAddr1, 0);
    const int r = Passes(
        t, 100,
        [&](std::uint32_t) {
            Low(0x62);
            Ctl(kCtlIdle);
            Hv(t.oePin, true);
            Hv(t.wePin, true);
            if (CurMfgNo == kMfgEon) {
                Gate(latch::kGateAllOn);
                Ms(100);
            } else {
                Gate(latch::kGateAllOn);
                Ms(5);
                Gate(latch::kGateAllOff);
                Units(10);
                Gate(latch::kGateAllOn);
                Ms(5);
            }
            Gate(latch::kGateAllOff);
            Hv(t.oePin, false);
            Units(4);
            Hv(t.wePin, false);
            Units(4);
            Hv(t.a9Pin, true);
            Units(4);
            Low(2);
            Ctl(kCtlReadLoop);
        },
        // The pulse leaves every socket gated off: each verify read enables
        // them, or it would read no part at all and pass.
        [&](std::uint32_t G) {
            SectorAddress(b, G, 0);
            Gate(latch::kGateAllOn);
            const int v = BitOnEverySocket(b, 0, false);
            Gate(latch::kGateAllOff);
            return v;
        },
        [&] { Hv(t.a9Pin, false); });
    Ctl(kCtlEnd);
    return r;
}

// The CE# lines that take the supply with OE#: by model and gang.
void CeLines(const ProtectTarget& t, bool on, bool modelOneGroup) {
    if (HwModel == 0 || (modelOneGroup && HwModel == 1)) {
        Hv(t.cePin, on);
        if (GangIdx > 0) {
            const int first = HwModel == 0 ? 1 : 5;
            for (int p = first; p <= 8; ++p) Hv(p, on);
        }
        return;
    }
    for (int p = 1; p <= GangIdx + 1; ++p) Hv(p, on);
}

// Procedure 3 unprotect: OE#, CE# and A9 at high voltage, verified by autoselect.
int UnprotCe(JedecBus& b, const ProtectTarget& t) {
    Gate(latch::kGateAllOn);
    const int r = Passes(
        t, 10,
        [&](std::uint32_t) {
            Low(0x80);
            HwFunc.WrReg(latch::kRegAddr1, CurMfgNo == kMfgSt ? 0x92 : 0x12);
            Units(50);
            Ctl(kCtlIdle);
            Units(4);
            Hv(t.oePin, true);
            CeLines(t, true, false);
            Hv(t.a9Pin, true);
            Ctl(kCtlWePulse);
            Ms(10);
            Ctl(kCtlIdle);
            Hv(t.oePin, false);
            Units(4);
            CeLines(t, false, false);
            Hv(t.a9Pin, false);
            Units(4);
        },
        // Each sector's state in autoselect, entered at the unlock
        // addresses (written at the pulse's address the cycles leave the
        // part reading its array, and the verify would judge the stored
        // bytes); a sector passes once it reads unprotected.
        [&](std::uint32_t G) {
            Autoselect();
            Low(0x82);
            SectorAddress(b, G, 0);
            return BitOnEverySocket(b, 0, false);
        },
        kNothing);
    b.Write(0, 0xF0, JedecForm::Addr32Byte);
    Ctl(kCtlEnd);
    return r;
}

// Procedure 6 unprotect: the pulse address by device flags, OE# and CE# lines at high voltage.
int UnprotFlag(JedecBus& b, const ProtectTarget& t) {
    Gate(latch::kGateAllOn);
    const int r = Passes(
        t, 100,
        [&](std::uint32_t) {
            if (Flag(kFlagWide)) {
                Low(0x80);
                HwFunc.WrReg(latch::kRegAddr1, 0x10);
            } else if (Flag(kFlagA9Id)) {
                HwFunc.WrReg(latch::kRegAddr1, 0x92);
            } else {
                Low(0x40);
                HwFunc.WrReg(latch::kRegAddr1, 0x10);
                HwFunc.WrReg(latch::kRegAddr2, 1);
            }
            Units(4);
            Ctl(kCtlIdle);
            Hv(t.oePin, true);
            CeLines(t, true, true);
            Hv(t.a9Pin, true);
            Units(4);
            Ctl(kCtlWePulse);
            Ms(20);
            // The pulse ends while OE#, CE# and A9 are still raised (as in
            // the other procedures): ended after them, it unprotects nothing.
            Ctl(kCtlIdle);
            Hv(t.oePin, false);
            CeLines(t, false, true);
        },
        [&](std::uint32_t G) {
            SectorAddress(b, G, 0);
            Low(CurMfgNo == kMfgHynix ? 2 : 0x42);
            return BitOnEverySocket(b, 0, false);
        },
        kNothing);
    Hv(t.a9Pin, false);
    Ctl(kCtlEnd);
    return r;
}

// The A9 unprotect procedures 5, 7 and 8: 12 V on A9, passes of one write
// pulse with OE# at 12 V at 42h (with A11 for procedure 5), each sector then
// verified at sector + 42h; they differ in the pulse, what follows it and
// how the sockets are enabled.
struct A9UnprotectForm {
    bool withA11;         // the pulse address 842h in all three latches, else 42h in register 0
    bool gateOpen;        // all sockets on for the whole phase
    bool gatePerRead;     // the sockets on only for each verify read
    std::uint32_t pulseUs;  // 0: 100 ms for manufacturer row 80, else 10 ms
    std::uint32_t holdMs;   // after the pulse, OE# still at 12 V
    std::uint32_t afterUnits;
    bool optionsOff;  // register 9 back to 0 at the end (device flag 2000h)
    bool resetAfter;  // a read-array cycle at the end
};
constexpr A9UnprotectForm kUnprotect5{true, true, false, 0, 0, 0, true, false};
constexpr A9UnprotectForm kUnprotect7{false, false, true, 10000, 0, 0, false, false};
constexpr A9UnprotectForm kUnprotect8{false, false, false, 1, 50, 10, false, true};

int A9Unprotect(JedecBus& b, const ProtectTarget& t, const A9UnprotectForm& f) {
    Hv(t.a9Pin, true);
    if (f.gateOpen) Gate(latch::kGateAllOn);
    const int r = Passes(
        t, 100,
        [&](std::uint32_t) {
            if (f.withA11)
                Bus72().SetAddress(0x842);
            else
                Low(0x42);
            Ctl(kCtlIdle);
            Hv(t.oePin, true);
            Ctl(kCtlWePulse);
            if (f.pulseUs == 0)
                Ms(CurMfgNo == kMfgEon ? 100 : 10);
            else if (f.pulseUs >= 1000)
                Ms(f.pulseUs / 1000);
            else
                Units(f.pulseUs);
            Ctl(kCtlPulseRead);
            if (f.holdMs) Ms(f.holdMs);
            Hv(t.oePin, false);
            if (f.afterUnits) Units(f.afterUnits);
        },
        [&](std::uint32_t G) {
            SectorAddress(b, G, 0);
            Low(0x42);
            if (f.gatePerRead) Gate(latch::kGateAllOn);
            const int v = BitOnEverySocket(b, 0, false);
            if (f.gatePerRead) Gate(latch::kGateAllOff);
            return v;
        },
        kNothing);
    Ctl(kCtlEnd);
    if (f.optionsOff) ResetOptions(0);
    Hv(t.a9Pin, false);
    if (f.resetAfter) {
        Units(100);
        b.Write(0, 0xF0, JedecForm::Addr32Byte);
        Units(100);
    }
    return r;
}

int UnprotA9(JedecBus& b, const ProtectTarget& t) {
    const int r = A9Unprotect(b, t, kUnprotect5);
    // These parts take the whole unprotect a second time; its result is not used.
    if (CurMfgNo == kMfgAlliance) A9Unprotect(b, t, kUnprotect5);
    return r;
}
int UnprotA9Read(JedecBus& b, const ProtectTarget& t) { return A9Unprotect(b, t, kUnprotect7); }
int UnprotA9Short(JedecBus& b, const ProtectTarget& t) { return A9Unprotect(b, t, kUnprotect8); }

// Procedure 0 powers the socket up and down inside each phase.
int InOwnPower(const std::function<int()>& phase) {
    latch::PowerScope power(Bus72());
    power.Open(Plan(kKindProgram));
    Gate(kGateAllOn);
    Ctl(kCtlCommand);
    return phase();
}
int ProtCmdPowered(JedecBus& b, const ProtectTarget& t, bool sel) {
    return InOwnPower([&] { return ProtCmd(b, t, sel); });
}
int UnprotCmdPowered(JedecBus& b, const ProtectTarget& t) {
    return InOwnPower([&] { return UnprotCmd(b, t); });
}

// The nine procedures by SubAlgo1.
constexpr ProtectMethod kMethods72[] = {
    {"command", ProtCmdPowered, UnprotCmdPowered},
    {"OE# high voltage", ProtOe, UnprotOe},
    {"A9, gate pulse unprotect", ProtA9, UnprotGate},
    {"A9, CE# unprotect", ProtA9, UnprotCe},
    {"RESET#", ProtReset, UnprotReset},
    {"A9", ProtA9, UnprotA9},
    {"A9, flag address unprotect", ProtA9, UnprotFlag},
    {"A9, slow pulses", ProtA9Slow, UnprotA9Read},
    {"A9, short pulses", ProtA9Short, UnprotA9Short},
};

ProtectTarget TargetOf(const Pins72& p, std::span<std::uint8_t> marks, int count,
                       std::span<const std::uint32_t> sectors) {
    ProtectTarget t;
    const auto n = std::min<std::size_t>({static_cast<std::size_t>(std::max(count, 0)), sectors.size(), marks.size()});
    for (std::size_t i = 0; i < n; ++i) t.groups.push_back(sectors[i] << 12);
    t.marks = marks.first(n);
    t.resetPin = p.reset;
    t.a9Pin = p.a9;
    t.oePin = p.oe;
    t.cePin = p.ce;
    t.wePin = p.we;
    return t;
}

}  // namespace

int RdSectorProt_72(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    const auto pins = DevicePins();
    if (!pins) return kFailure;
    const ProtectTarget t = TargetOf(*pins, flags, count, sectors);
    latch::PowerScope power(Bus72());
    power.Open(Plan(kKindStatus));
    latch::LatchProtectBus b(Bus72(), kCtlCommand, kCtlRead);
    ResetOptions(3);
    Gate(latch::GateOnly(0));
    Ctl(kCtlCommand);
    const bool a9 = Flag(kFlagA9Id);
    if (a9)
        Hv(t.a9Pin, true);
    else
        Autoselect();
    Low(2);
    for (std::size_t i = 0; i < t.groups.size(); ++i) {
        SectorAddress(b, t.groups[i], 0);
        // Only exactly 1 counts as protected.
        t.marks[i] = Cmd(b) == 1 ? 1 : 0;
    }
    if (a9)
        Hv(t.a9Pin, false);
    else
        b.Write(0, 0xF0, JedecForm::Addr32Byte);
    ResetOptions(0);
    return kSuccess;
}

int PgmSectorProt_72(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    // An unknown procedure is refused before the chip is touched.
    if (SubAlgo1 >= std::size(kMethods72)) {
        LogPrintf("-%s: no protection procedure %d", CurDevName.c_str(), static_cast<int>(SubAlgo1));
        return 0;
    }
    const ProtectMethod& m = kMethods72[SubAlgo1];
    const auto p = DevicePins();
    if (!p) return kFailure;
    const ProtectTarget t = TargetOf(*p, flags, count, sectors);
    latch::LatchProtectBus b(Bus72(), kCtlCommand, kCtlRead);
    if (SubAlgo1 == 0) return RunProtectSequence(b, t, m);
    latch::PowerScope power(Bus72());
    power.Open(Plan(kKindProgram));
    Gate(kGateAllOn);
    Ctl(kCtlCommand);
    return RunProtectSequence(b, t, m);
}

latch::SectorProtRoutines JedecLatchByteFlashProtRoutines() {
    return {{"RdSectorProt_72", RdSectorProt_72}, {"PgmSectorProt_72", PgmSectorProt_72}};
}

void RegisterJedecLatchByteFlash() {
    AlgoRecord r;
    r.Group = 9;
    r.ReadId = IdFlash8_72;
    r.Read = RdFlash8_72;
    r.Program = PgmFlash8_72;
    r.Erase = EraFlash8_72;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
