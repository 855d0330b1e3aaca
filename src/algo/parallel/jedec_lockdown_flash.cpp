// Word-wide JEDEC NOR flash with its commands at 5555h and 2AAAh, sector
// lockdown by command and a protection override (12 V on RESET#) on the
// parallel-port programmers: one of three program-completion methods from
// the device row, chip erase (in two halves on the two-die parts), and the
// lockdown of the sectors the sector-protection dialog marks. A lockdown is
// one-time programmable on the parts of SubAlgo1 1; this record never lifts one.
#include "algo/parallel/jedec_lockdown_flash.h"

#include <algorithm>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace latch;

constexpr int kAlgo = 78;
constexpr int kGroup = 5;

// CurDev.DevFlags.
constexpr std::uint32_t kFlagPullMode1 = 0x100;
constexpr std::uint32_t kFlagOption1 = 0x200;  // register 9 := 1 at power-up
constexpr std::uint32_t kFlagTwoDies = 0x400;  // register 9 := 13 at power-up, 11 for the second die
constexpr int kCompletionShift = 12;           // bits 12-15: the completion method

enum Completion { kPollDq7 = 0, kToggle = 1, kFixedWait = 2 };

constexpr std::uint32_t kUnlock1 = 0x5555, kUnlock2 = 0x2AAA;
constexpr std::uint32_t kSecondDie = 0x100000;
constexpr int kOptFirstDie = 13, kOptSecondDie = 11;
constexpr int kOverridePin = 12;     // RESET#
constexpr int kOverrideLevel = 120;  // 12.0 V
constexpr int kOverrideRest = 50;    // the channel goes back to 5.0 V
constexpr int kFixedVcc = 33;        // the one part powered at 3.3 V whatever its row says
constexpr int kCheckReads = 10;
constexpr std::uint8_t kAutoselect = 0x90, kReset = 0xF0, kEraseSetup = 0x80, kChipErase = 0x10, kLockdown = 0x40,
                       kProgram = 0xA0;

bool Flag(std::uint32_t bit) { return (CurDev.DevFlags & bit) != 0; }
int CompletionMethod() { return static_cast<int>((CurDev.DevFlags >> kCompletionShift) & 0xF); }
bool ProgramModePart() { return SubAlgo1 == 1; }

const JedecLatch& Bus() {
    static const JedecLatch bus(LatchSetup{false, false, false, 16});
    return bus;
}

// Kind 1 for program, erase and lockdown, 2 for the others.
void PowerUp(PowerScope& power, int kind) {
    // The override acts only for the parts with the one-time lockout.
    if (!ProgramModePart()) ProtectOverride = 0;
    int vccp = kind == 1 ? pg.Vccp / 10 : OpState.VCCV ? OpState.VCCV : pg.VccN;
    if (pg.MfgId == 0xBF && pg.DevId == 0x272F) vccp = kFixedVcc;
    OpState.VCCP = vccp;
    PowerPlan plan;
    plan.vcc = vccp;
    plan.pull = vccp;
    plan.up = {PullMode(Flag(kFlagPullMode1) ? 1 : 0),
               LevelsOff(),
               GroundOn(),
               Wait(100),
               LoadStartAddress(),
               Sockets(kGateAllOff),
               Reg(kRegControl, kCtlPower),
               Reg(kRegReadMode, kReadSingle),
               Reg(kRegCycleMode, kCycleModeNormal),
               RegIf(Flag(kFlagOption1), kRegOptions, 1),
               VccOn(),
               Wait(1),
               Reg(kRegControl, kCtlIdle),
               RegIf(Flag(kFlagTwoDies), kRegOptions, kOptFirstDie),
               Wait(10)};
    plan.down = {Reg(kRegControl, kCtlPower), Sockets(kGateAllOff), VccOff(), GroundOff(), HwReset()};
    power.Open(std::move(plan));
}

void Override(PowerScope& power, bool on) {
    if (ProtectOverride != 1) return;
    if (on)
        power.PinSwitch(kOverridePin, kOverrideLevel);
    else
        power.PinSwitchOff(kOverridePin, kOverrideRest);
}

// The die of a two-die part for an address, when it changes or at the first one.
void DieAt(std::uint32_t a, bool first) {
    if (!Flag(kFlagTwoDies)) return;
    if (a == kSecondDie || (first && a > kSecondDie)) Bus().Write(kRegOptions, kOptSecondDie);
}

int IdFlash16_78() {
    PowerScope power(Bus());
    PowerUp(power, 2);
    const JedecLatch& bus = Bus();
    bus.SocketOnly(0);
    bus.Control(kCtlWrite);
    bus.Command(kUnlock1, kUnlock2, kAutoselect);
    bus.SetAddress(0);
    IdRd = bus.ReadUnder(kCtlRead, kCtlWrite);
    bus.SetAddress(1);
    IdRd2 = bus.ReadUnder(kCtlRead, kCtlWrite);
    bus.Command(kUnlock1, kUnlock2, kReset);
    bus.NoSockets();
    bus.Control(kCtlIdle);
    return kSuccess;
}

// The completion check of one word on socket 0.
bool Completed(std::uint16_t value) {
    const JedecLatch& bus = Bus();
    switch (CompletionMethod()) {
        case kPollDq7:
            for (int n = 0; n < kCheckReads; ++n)
                if (((bus.ReadUnder(kCtlRead, kCtlWrite) ^ value) & 0x80) == 0) return true;
            return false;
        case kToggle: {
            std::uint16_t last = bus.ReadUnder(kCtlRead, kCtlWrite);
            for (int n = 1; n < kCheckReads; ++n) {
                const std::uint16_t v = bus.ReadUnder(kCtlRead, kCtlWrite);
                if (((v ^ last) & 0x40) == 0) return true;
                last = v;
            }
            return false;
        }
        default:
            bus.Control(kCtlRead);
            HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
            bus.Control(kCtlWrite);
            return true;
    }
}

int PgmFlash16_78() {
    // Methods 3 to 15 would write without any check: refused untouched.
    if (CompletionMethod() > kFixedWait) {
        LogPrintfRed("Completion method %d is not available.", CompletionMethod());
        return kNotAvailable;
    }
    PowerScope power(Bus());
    PowerUp(power, 1);
    const JedecLatch& bus = Bus();
    Override(power, true);
    bus.AllSockets();
    bus.Control(kCtlWrite);
    if (ProgramModePart()) {
        bus.Command(kUnlock1, kUnlock2, kEraseSetup);
        bus.Command(kUnlock1, kUnlock2, kProgram);
    } else {
        bus.Write(kRegCycleMode, kCycleModeCommand);
    }
    CellWriter w;
    w.width = 16;
    w.skipBlank = true;
    w.addrBlock = 0x100;
    w.SetAddress = [&](std::uint32_t a) {
        const bool first = a == ChipStart;
        bus.Write(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        if (first || (a & 0xFFFF) == 0) {
            bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
            DieAt(a, first);
        }
    };
    w.Cell = [&](std::uint32_t a) {
        const auto value = static_cast<std::uint16_t>(OpState.pgm_d);
        bus.Write(kRegAddr0, static_cast<int>(a & 0xFF));
        if (SubAlgo1 == 0) {
            bus.Write(kRegData, 0xAA);
            bus.Write(kRegData, 0x55);
            bus.Write(kRegData, kProgram);
        }
        bus.Data(value);
        if (GangIdx > 0) bus.SocketOnly(0);
        const bool ok = Completed(value);
        if (GangIdx > 0) bus.AllSockets();
        return ok ? kSuccess : kFailure;
    };
    const int result = WalkProgram(DeviceRange(), w);
    Override(power, false);
    return result;
}

int RdFlash16_78(int type) {
    PowerScope power(Bus());
    PowerUp(power, 2);
    const JedecLatch& bus = Bus();
    bus.SocketOnly(OpState.SocketNo);
    bus.Control(kCtlReadLoop);
    bus.Write(kRegReadMode, kReadIncrement);
    std::uint16_t value = 0;
    CellReader r;
    r.width = 16;
    r.addrBlock = 0x10000;
    r.SetAddress = [&](std::uint32_t a) {
        const bool first = a == ChipStart;
        if (!first) bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
        DieAt(a, first);
    };
    r.Issue = [&](std::uint32_t) {
        value = bus.ReadData();
        return kSuccess;
    };
    r.Value = [&] { return static_cast<std::uint32_t>(value); };
    return WalkRead(DeviceRange(), r, type);
}

int EraFlash16_78() {
    PowerScope power(Bus());
    PowerUp(power, 1);
    const JedecLatch& bus = Bus();
    Override(power, true);
    bus.AllSockets();
    bus.Control(kCtlWrite);
    const int steps = SubAlgo1 == 0 ? 30 : 100;
    const int passes = Flag(kFlagTwoDies) ? 2 : 1;
    int result = kSuccess;
    for (int pass = 0; pass < passes && result == kSuccess; ++pass) {
        if (pass > 0) {
            bus.Write(kRegOptions, kOptSecondDie);
            HwFunc.DelayMs(1);
        }
        bus.Command(kUnlock1, kUnlock2, kEraseSetup);
        bus.Command(kUnlock1, kUnlock2, kChipErase);
        // Every socket is checked in each pass.
        int socket = 0;
        result = kFailure;
        for (int step = 0; step < steps; ++step) {
            if (ShowWaitTime(step) == kUserBreak) {
                result = kUserBreak;
                break;
            }
            HwFunc.DelayMs(100);
            bus.SocketOnly(socket);
            if (bus.ReadUnder(kCtlRead, kCtlWrite) & 0x80) {
                if (socket >= GangIdx) {
                    result = kSuccess;
                    break;
                }
                ++socket;
            }
        }
        bus.AllSockets();
        bus.Command(kUnlock1, kUnlock2, kReset);
    }
    Override(power, false);
    return result;
}

std::uint32_t SectorAddress(std::uint32_t entry) { return entry << 12; }

int RdSectorProt_78(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    count = std::min({count, static_cast<int>(flags.size()), static_cast<int>(sectors.size())});
    PowerScope power(Bus());
    PowerUp(power, 2);
    const JedecLatch& bus = Bus();
    bus.SocketOnly(0);
    bus.Control(kCtlWrite);
    bus.Command(kUnlock1, kUnlock2, kAutoselect);
    bus.SetAddress(3);
    (void)bus.ReadUnder(kCtlRead, kCtlWrite);
    for (int i = 0; i < count; ++i) {
        bus.SetAddress(SectorAddress(sectors[static_cast<std::size_t>(i)]) + 2);
        flags[static_cast<std::size_t>(i)] = bus.ReadUnder(kCtlRead, kCtlWrite) & 1;
    }
    return kSuccess;
}

int PgmSectorProt_78(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    count = std::min({count, static_cast<int>(flags.size()), static_cast<int>(sectors.size())});
    PowerScope power(Bus());
    PowerUp(power, 1);
    const JedecLatch& bus = Bus();
    bus.AllSockets();
    bus.Control(kCtlWrite);
    for (int i = 0; i < count; ++i) {
        if (flags[static_cast<std::size_t>(i)] != 1) continue;
        bus.Command(kUnlock1, kUnlock2, kEraseSetup);
        bus.Cycle(kUnlock1, 0xAA);
        bus.Cycle(kUnlock2, 0x55);
        bus.Cycle(SectorAddress(sectors[static_cast<std::size_t>(i)]), kLockdown);
        HwFunc.Delay(200);
    }
    bus.Cycle(0, kReset);
    bus.Command(kUnlock1, kUnlock2, kAutoselect);
    for (int i = 0; i < count; ++i) {
        bus.SetAddress(SectorAddress(sectors[static_cast<std::size_t>(i)]) + 2);
        const int bit = bus.ReadUnder(kCtlRead, kCtlWrite) & 1;
        if (bit != (flags[static_cast<std::size_t>(i)] == 1 ? 1 : 0)) return kFailure;
    }
    return kSuccess;
}

int Option() { return ShowDevOptionOf(kAlgo); }

}  // namespace

latch::SectorProtRoutines JedecLockdownFlashProtRoutines() {
    return {{"RdSectorProt_78", RdSectorProt_78}, {"PgmSectorProt_78", PgmSectorProt_78}};
}

void RegisterJedecLockdownFlash() {
    AlgoRecord r;
    r.Group = kGroup;
    r.ReadId = IdFlash16_78;
    r.Read = RdFlash16_78;
    r.Program = PgmFlash16_78;
    r.Erase = EraFlash16_78;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
