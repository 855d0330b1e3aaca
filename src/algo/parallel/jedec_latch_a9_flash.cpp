// Byte-wide JEDEC flash protected with 12 V on A9, on the latch bus of the
// parallel-port models: the byte-programmed parts (catalogue algorithms 20
// and 27), the same parts in unlock-bypass mode (22), and the page-mode
// parts written with 41h and a page and erased with A7h/D0h (23 and 24).
// Algorithms 20, 22 and 23 are one family, 24 and 27 the family of the
// pin-mapped adapters; each family's pins, levels, commands and limits are a
// row of the table below, and each record's entries are thin ones into the
// shared flow.
#include "algo/parallel/jedec_latch_a9_flash.h"

#include <algorithm>
#include <optional>

#include "algo/parallel/jedec_latch_byte.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace latch;

constexpr int kKindProgram = 1, kKindStatus = 2;
constexpr int kCtlPulseRead = 195;
constexpr int kBytePolls = 200, kPagePolls = 150;
constexpr int kProtectTries = 25;
constexpr std::uint32_t kFlagBypass = 0x100;
constexpr std::uint32_t kDownNoAutoselect = 390;
constexpr int kPull33 = 33;

enum class Family { A9, Adapter };

struct A9Record {
    int algo;
    Family family;
    bool page;  // 41h and a page, erase A7h/D0h
};
constexpr A9Record kRecords[] = {
    {20, Family::A9, false}, {22, Family::A9, false}, {23, Family::A9, true},
    {24, Family::Adapter, true}, {27, Family::Adapter, false},
};

const A9Record& Record() {
    for (const A9Record& r : kRecords)
        if (static_cast<int>(CurDev.Algo) == r.algo) return r;
    return kRecords[0];
}

// The high-voltage lines of the socket.
struct A9Pins {
    int reset, a9, ce, oe, we;
};

int PinCount() { return PinInfo(CurDev.PinStyle).PinCount; }

A9Pins PinsOf() {
    if (Record().family == Family::A9) {
        switch (CurDev.AdtNo) {
            case 80:
                return {0, 43, 14, 16, 0};
            case 81:
                return {0, 7, 26, 28, 0};
            default:
                return {0, 36, 6, 24, 0};
        }
    }
    A9Pins p;
    switch (CurDev.AdtNo) {
        case 80:
            p = {4, 7, 45, 31, 32};
            break;
        case 81:
            p = PinCount() == 40 ? A9Pins{16, 19, 13, 41, 42} : A9Pins{14, 17, 0, 43, 44};
            break;
        case 234:
            p = {16, 19, 13, 41, 42};
            break;
        default:
            p = {1, 35, 6, 24, PinCount() == 40 ? 43 : 9};
            break;
    }
    // The autoselect configuration leads the lines to pins of its own.
    if (CurDev.DownNo == kDownNoAutoselect) p = {12, 7, p.ce, 28, 11};
    return p;
}

// Supply channels 1 and 2, the level of the pins raised with VppPin.
int HighLevel() {
    if (Record().family == Family::Adapter) return 120;
    return SubAlgo1 != 0 ? 105 : 115;
}

int PageCells() { return Record().page ? pg.Page : 1; }

const JedecLatch& Bus() {
    static const JedecLatch bus(LatchSetup{false, true, false, 8});
    return bus;
}

// kind 1 for program, erase and protection writes, 2 otherwise. The bypass
// program of algorithm 22 powers up without its pins and supplies, and
// leaves the address latches as they are.
PowerPlan Plan(int kind, bool bypassProgram = false) {
    PowerPlan p;
    p.vcc = kind == kKindProgram ? pg.Vccp / 10 : OpState.VCCV;
    OpState.VCCP = p.vcc;
    p.pull = CurDev.DownNo == kDownNoAutoselect && Record().family == Family::Adapter ? kPull33 : p.vcc;
    const int level = bypassProgram ? 0 : HighLevel();
    p.up = {PullMode(0),
            SupplyLevels(level, level),
            GroundOn(),
            Wait(100),
            bypassProgram ? latch::Step{} : LoadStartAddress(),
            Sockets(kGateAllOff),
            Reg(kRegControl, kCtlPower),
            Reg(kRegReadMode, kReadSingle),
            Reg(kRegCycleMode, kCycleModeNormal),
            VccOn(),
            Wait(1),
            Reg(kRegControl, kCtlIdle),
            Record().family == Family::A9 ? Wait(100) : latch::Step{}};
    p.down = {Reg(kRegControl, kCtlPower), Sockets(kGateAllOff), VccOff(), GroundOff(), HwReset()};
    return p;
}

int ReadCmd() { return Bus().ReadUnder(kCtlRead, kCtlWrite) & 0xFF; }

// ---- Identifier (algorithms 24 and 27) ----

}  // namespace

int IdFlash8_24() {
    const A9Pins pins = PinsOf();
    const JedecLatch& bus = Bus();
    latch::PowerScope power(bus);
    power.Open(Plan(kKindStatus));
    const bool command = CurDev.DownNo == kDownNoAutoselect;
    if (command) {
        bus.SocketOnly(0);
        bus.Control(kCtlWrite);
        bus.Command(0x555, 0x2AA, 0x90);
    } else {
        power.PinHigh(pins.a9);
        bus.SocketOnly(0);
    }
    bus.SetAddress(0);
    IdRd = ReadCmd();
    bus.Write(kRegAddr0, 1);
    IdRd2 = ReadCmd();
    if (command)
        bus.Cycle(0, 0xF0);
    else
        power.PinOff(pins.a9);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

namespace {

// ---- Read ----

int ReadEntry(int type) {
    const JedecLatch& bus = Bus();
    latch::PowerScope power(bus);
    power.Open(Plan(kKindStatus));
    bus.SocketOnly(OpState.SocketNo);
    bus.Control(kCtlReadLoop);
    bus.Write(kRegReadMode, kReadIncrement);
    return ReadBytes(bus, type);
}

// ---- Program ----

// DQ7 polling: up to 200 reads until bit 7 equals that of the byte.
bool PollBit7(std::uint8_t value) {
    for (int n = 0; n < kBytePolls; ++n)
        if (((Bus().ReadData() ^ value) & 0x80) == 0) return true;
    return false;
}

int ProgramByte(std::uint32_t addr, std::uint8_t value, bool unlock) {
    const JedecLatch& bus = Bus();
    bus.Write(kRegAddr0, static_cast<int>(addr & 0xFF));
    bus.Control(kCtlWrite);
    if (unlock) {
        bus.Write(kRegData, 0xAA);
        bus.Write(kRegData, 0x55);
    }
    bus.Write(kRegData, 0xA0);
    bus.Write(kRegData, value);
    bus.Control(kCtlRead);
    return PollBit7(value) ? kSuccess : kFailure;
}

// 41h, then the page's bytes at their offsets in the 256-byte block, then up
// to 150 reads 1 ms apart until the part is ready (bit 7; for algorithm 23
// also bit 4 clear).
int ProgramPage(std::uint32_t first, std::span<const std::uint32_t> bytes) {
    const JedecLatch& bus = Bus();
    bus.Control(kCtlWrite);
    bus.Write(kRegData, 0x41);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bus.Write(kRegAddr0, static_cast<int>((first + i) & 0xFF));
        bus.Write(kRegData, static_cast<int>(bytes[i] & 0xFF));
    }
    const bool errorBit = Record().family == Family::A9;
    for (int n = 0; n < kPagePolls; ++n) {
        HwFunc.DelayMs(1);
        const int v = ReadCmd();
        if ((v & 0x80) && !(errorBit && (v & 0x10))) return kSuccess;
    }
    return kFailure;
}

int ProgramEntry() {
    const JedecLatch& bus = Bus();
    const A9Record& rec = Record();
    if (rec.page && PageCells() <= 0) {
        LogPrintf("-%s: no page size", CurDevName.c_str());
        return kFailure;
    }
    latch::PowerScope power(bus);
    power.Open(Plan(kKindProgram));
    bool bypass = false;
    if (rec.family == Family::A9) {
        if (!rec.page) bus.Write(kRegCycleMode, kCycleModeCommand);
        bus.AllSockets();
        bus.Control(kCtlWrite);
    } else {
        bus.AllSockets();
        bus.Control(kCtlWrite);
        bypass = (CurDev.DevFlags & kFlagBypass) != 0;
        if (bypass) {
            // The second entry cycle goes to 2AAAh, the others to 555h.
            bus.Command(0x555, 0x2AAA, 0x20);
        } else if (!rec.page) {
            bus.Write(kRegCycleMode, kCycleModeCommand);
        }
    }
    if (rec.page) return ProgramPages(bus, PageCells(), ProgramPage);
    return ProgramBytes(bus, [&](std::uint32_t a, std::uint8_t v) { return ProgramByte(a, v, !bypass); });
}

}  // namespace

// Algorithm 22: its own power-up, then unlock bypass at AAAh/555h.
int PgmFlash8_22() {
    const JedecLatch& bus = Bus();
    latch::PowerScope power(bus);
    power.Open(Plan(kKindProgram, true));
    bus.AllSockets();
    bus.Control(kCtlWrite);
    bus.Command(0xAAA, 0x555, 0x20);
    return ProgramBytes(bus, [&](std::uint32_t a, std::uint8_t v) { return ProgramByte(a, v, false); });
}

namespace {

// ---- Erase ----

int EraseEntry() {
    const JedecLatch& bus = Bus();
    const A9Record& rec = Record();
    latch::PowerScope power(bus);
    power.Open(Plan(kKindProgram));
    bus.AllSockets();
    bus.Control(kCtlWrite);
    int steps = 0;
    if (rec.page) {
        bus.Write(kRegData, 0xA7);
        bus.Write(kRegData, 0xD0);
        steps = 100;
    } else if (rec.family == Family::A9) {
        bus.Command(0xAAAA, 0x5555, 0x80);
        bus.Command(0xAAAA, 0x5555, 0x10);
        steps = 1300;
    } else {
        bus.Command(0x5555, 0x2AAA, 0x80);
        bus.Command(0x5555, 0x2AAA, 0x10);
        steps = 900;
    }
    for (int step = 1; step <= steps; ++step) {
        if (ShowWaitTime(step) == kUserBreak) return kUserBreak;
        HwFunc.DelayMs(100);
        if (ReadCmd() & 0x80) return kSuccess;
    }
    return kFailure;
}

// ---- Sector protection ----

void Ctl(int v) { Bus().Control(v); }
void Low(int v) { Bus().Write(kRegAddr0, v); }
void Units(std::uint32_t n) { HwFunc.Delay(n); }

// A sector's bank and block: register 1 := (sector << 4) & FFh, register 2
// := sector >> 4 (sector in 4 KB units); the A9 family's protection
// addresses. The adapter family sets the 64 KB bank alone.
void SectorAddress(std::uint32_t sector) {
    Bus().Write(kRegAddr1, static_cast<int>((sector << 4) & 0xFF));
    Bus().Write(kRegAddr2, static_cast<int>(sector >> 4));
}
void SectorBank(std::uint32_t sector) { Bus().Write(kRegAddr2, static_cast<int>(sector >> 4)); }

int PulseRead() {
    Ctl(kCtlPulseRead);
    return Bus().ReadData() & 0xFF;
}

// One protect pulse with 12 V on OE# (A9 already at 12 V, the address set).
void ProtectPulse(latch::PowerScope& power, const A9Pins& pins) {
    Units(10);
    Ctl(kCtlIdle);
    Units(4);
    power.PinHigh(pins.oe);
    Ctl(kCtlWePulse);
    Units(200);
    Ctl(kCtlIdle);
    power.PinOff(pins.oe);
    Units(4);
}

// Protect every sector, or the flagged ones: up to 25 pulses a sector until
// it reads 1.
int Protect(latch::PowerScope& power, const A9Pins& pins, std::span<std::uint8_t> flags,
            std::span<const std::uint32_t> sectors, bool flaggedOnly) {
    const bool a9Family = Record().family == Family::A9;
    const JedecLatch& bus = Bus();
    if (!a9Family) Low(2);
    power.PinHigh(pins.a9);
    bus.AllSockets();
    if (a9Family) Low(4);
    int r = kSuccess;
    for (std::size_t i = 0; i < sectors.size() && r == kSuccess; ++i) {
        if (flaggedOnly && !flags[i]) continue;
        if (a9Family)
            SectorAddress(sectors[i]);
        else
            SectorBank(sectors[i]);
        r = kFailure;
        for (int t = 0; t < kProtectTries && r != kSuccess; ++t) {
            ProtectPulse(power, pins);
            if (PulseRead() == 1) r = kSuccess;
        }
    }
    if (a9Family) {
        Ctl(kCtlIdle);
        bus.Gate(1);
    }
    power.PinOff(pins.a9);
    return r;
}

// Unprotect passes: one pulse, then the sectors verified from the first
// unverified one up to the first that does not read 0.
template <typename Pulse, typename Verify>
int Passes(std::span<const std::uint32_t> sectors, int limit, std::uint32_t firstAt, Pulse pulse, Verify verify) {
    std::size_t g = 0;
    std::uint32_t at = firstAt;
    for (int pass = 0; pass < limit; ++pass) {
        pulse(at);
        while (g < sectors.size() && verify(sectors[g])) ++g;
        if (g == sectors.size()) return kSuccess;
        at = sectors[g] << 12;
    }
    return kFailure;
}

// Algorithms 20 (and 23): A9 and OE# at 12 V (and CE# for SubAlgo1 1), the
// pulse at 84h, each sector verified at sector + 84h.
int UnprotectA9(latch::PowerScope& power, const A9Pins& pins, std::span<const std::uint32_t> sectors) {
    const JedecLatch& bus = Bus();
    power.PinHigh(pins.a9);
    bus.AllSockets();
    Low(0x84);
    const bool ce = SubAlgo1 == 1;
    const int r = Passes(sectors, SubAlgo1 != 0 ? 100 : 1000, 0, [&](std::uint32_t) {
        if (ce) {
            bus.Write(kRegAddr1, 0x20);
            bus.Write(kRegAddr2, 1);
        }
        Ctl(kCtlIdle);
        Units(4);
        power.PinHigh(pins.oe);
        if (ce) power.PinHigh(pins.ce);
        Ctl(kCtlWePulse);
        HwFunc.DelayMs(10);
        Ctl(kCtlIdle);
        if (ce) power.PinOff(pins.ce);
        power.PinOff(pins.oe);
        Units(4);
    }, [&](std::uint32_t sector) {
        SectorAddress(sector);
        const int v = PulseRead();
        Ctl(kCtlIdle);
        return v == 0;
    });
    bus.Gate(1);
    power.PinOff(pins.a9);
    return r;
}

// Algorithm 27: the four unprotect procedures by SubAlgo1.
int Unprotect27(latch::PowerScope& power, const A9Pins& pins, std::span<const std::uint32_t> sectors) {
    const JedecLatch& bus = Bus();
    auto bankZero = [&](std::uint32_t sector) {
        SectorBank(sector);
        return (PulseRead() & 0xFF) == 0;
    };
    switch (SubAlgo1) {
        case 0:
            return Passes(sectors, 1000, 0, [&](std::uint32_t) {
                Low(0x60);
                power.PinHigh(pins.oe);
                power.PinHigh(pins.we);
                bus.AllSockets();
                HwFunc.DelayMs(5);
                bus.NoSockets();
                power.PinOff(pins.we);
                power.PinOff(pins.oe);
                Ctl(kCtlPulseRead);
                power.PinHigh(pins.a9);
                bus.AllSockets();
                Low(0x62);
            }, [&](std::uint32_t sector) {
                const bool zero = bankZero(sector);
                if (!zero || sector == sectors.back()) power.PinOff(pins.a9);
                return zero;
            });
        case 1: {
            power.PinHigh(pins.a9);
            bus.AllSockets();
            Low(2);
            const int r = Passes(sectors, 1000, 0, [&](std::uint32_t) {
                power.PinHigh(pins.ce);
                power.PinHigh(pins.oe);
                Ctl(kCtlWePulse);
                HwFunc.DelayMs(100);
                Ctl(kCtlIdle);
                power.PinOff(pins.oe);
                power.PinOff(pins.ce);
                Ctl(kCtlPulseRead);
            }, bankZero);
            power.PinOff(pins.a9);
            return r;
        }
        case 2: {
            bus.AllSockets();
            Ctl(kCtlWrite);
            power.PinHigh(pins.reset);
            bus.Write(kRegData, 0x60);
            const int r = Passes(sectors, 100, 0, [&](std::uint32_t at) {
                bus.Cycle(at + 0x42, 0x60);
                HwFunc.DelayMs(15);
            }, [&](std::uint32_t sector) {
                bus.Cycle((sector << 12) + 2, 0x40);
                return ReadCmd() == 0;
            });
            bus.Cycle(0, 0xF0);
            bus.NoSockets();
            power.PinOff(pins.reset);
            return r;
        }
        default: {
            power.PinHigh(pins.a9);
            Units(10);
            bus.AllSockets();
            const int r = Passes(sectors, 1000, 0, [&](std::uint32_t at) {
                bus.SetAddress(at + 0x42);
                power.PinHigh(pins.oe);
                Units(10);
                Ctl(kCtlWePulse);
                HwFunc.DelayMs(100);
                Ctl(kCtlIdle);
                Units(10);
                power.PinOff(pins.oe);
                Units(100);
                Ctl(kCtlPulseRead);
            }, [&](std::uint32_t sector) {
                bus.SetAddress((sector << 12) + 0x42);
                return (PulseRead() & 0xFF) == 0;
            });
            bus.NoSockets();
            power.PinOff(pins.a9);
            Units(100);
            return r;
        }
    }
}

int Status(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    const auto n = std::min<std::size_t>({static_cast<std::size_t>(std::max(count, 0)), flags.size(), sectors.size()});
    const A9Pins pins = PinsOf();
    const bool a9Family = Record().family == Family::A9;
    const JedecLatch& bus = Bus();
    latch::PowerScope power(bus);
    power.Open(Plan(kKindStatus));
    if (a9Family) {
        bus.SocketOnly(0);
        power.PinHigh(pins.a9);
        Low(4);
    } else {
        power.PinHigh(pins.a9);
        bus.SocketOnly(0);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a9Family) {
            SectorAddress(sectors[i]);
            // Only exactly 1 counts as protected.
            flags[i] = ReadCmd() == 1 ? 1 : 0;
        } else {
            Low(2);
            SectorBank(sectors[i]);
            flags[i] = static_cast<std::uint8_t>(ReadCmd() & 1);
        }
    }
    power.PinOff(pins.a9);
    return kSuccess;
}

int Write(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    const auto n = std::min<std::size_t>({static_cast<std::size_t>(std::max(count, 0)), flags.size(), sectors.size()});
    const auto marks = flags.first(n);
    const auto starts = sectors.first(n);
    const A9Pins pins = PinsOf();
    const bool a9Family = Record().family == Family::A9;
    // The adapter family has four unprotect procedures: another SubAlgo1
    // would protect every sector and never unprotect, so it is refused
    // before the chip is touched.
    if (!a9Family && SubAlgo1 > 3) {
        LogPrintf("-%s: no unprotect procedure %d", CurDevName.c_str(), static_cast<int>(SubAlgo1));
        return 0;
    }
    // Procedure 1 lifts CE# to 12 V: an adapter without that line (adapter 81
    // for packages other than 40 pins) is refused before any supply.
    if (!a9Family && SubAlgo1 == 1 && pins.ce == 0) {
        LogPrintf("-%s: adapter %d has no CE# line", CurDevName.c_str(), static_cast<int>(CurDev.AdtNo));
        return kFailure;
    }
    latch::PowerScope power(Bus());
    power.Open(Plan(kKindProgram));
    if (Protect(power, pins, marks, starts, false) != kSuccess) return kFailure;
    const int r = a9Family ? UnprotectA9(power, pins, starts) : Unprotect27(power, pins, starts);
    if (r != kSuccess) return kFailure;
    return Protect(power, pins, marks, starts, true);
}

int Option() { return ShowDevOptionOf(static_cast<int>(CurDev.Algo)); }

}  // namespace

// The records' entries.
int RdFlash8_20(int type) { return ReadEntry(type); }
int PgmFlash8_20() { return ProgramEntry(); }
int EraFlash8_20() { return EraseEntry(); }
int RdSectorProt_20(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    return Status(flags, count, sectors);
}
int PgmSectorProt_20(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    return Write(flags, count, sectors);
}
int RdFlash8_24(int type) { return ReadEntry(type); }
int PgmFlash8_24() { return ProgramEntry(); }
int EraFlash8_24() { return EraseEntry(); }
int RdSectorProt_27(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    return Status(flags, count, sectors);
}
int PgmSectorProt_27(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    return Write(flags, count, sectors);
}

latch::SectorProtRoutines JedecLatchA9FlashProtRoutines() {
    return {{"RdSectorProt_20", RdSectorProt_20},
            {"PgmSectorProt_20", PgmSectorProt_20},
            {"RdSectorProt_27", RdSectorProt_27},
            {"PgmSectorProt_27", PgmSectorProt_27}};
}

void RegisterJedecLatchA9Flash() {
    struct Entry {
        int algo, group;
        int (*readId)();
        int (*read)(int);
        int (*program)();
        int (*erase)();
        bool option;
    };
    const Entry entries[] = {
        {20, 9, nullptr, RdFlash8_20, PgmFlash8_20, EraFlash8_20, true},
        {22, 9, nullptr, RdFlash8_20, PgmFlash8_22, EraFlash8_20, true},
        {23, 1, nullptr, RdFlash8_20, PgmFlash8_20, EraFlash8_20, false},
        {24, 1, IdFlash8_24, RdFlash8_24, PgmFlash8_24, EraFlash8_24, true},
        {27, 9, IdFlash8_24, RdFlash8_24, PgmFlash8_24, EraFlash8_24, true},
    };
    for (const Entry& e : entries) {
        AlgoRecord r;
        r.Group = static_cast<std::uint8_t>(e.group);
        if (e.readId) r.ReadId = e.readId;
        r.Read = e.read;
        r.Program = e.program;
        r.Erase = e.erase;
        if (e.option) r.Option = Option;
        AddAlgoRecord(AlgoTableId::Main, e.algo, r);
    }
}

}  // namespace fennick
