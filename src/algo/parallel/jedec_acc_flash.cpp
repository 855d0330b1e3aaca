// Word-wide (and byte-mode) JEDEC NOR flash on the parallel-port programmers:
// autoselect identifier, word programming with data polling and DQ5
// handling (optionally in unlock bypass or with the ACC pin raised), chip
// erase with the ACC pin at 9 V, and sector protection with 12 V on RESET#
// or on A9 and OE#, in seven procedures chosen by the device's SubAlgo1.
#include "algo/parallel/jedec_acc_flash.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/sector_layout.h"

namespace fennick {
namespace {

using namespace latch;

constexpr int kAlgo = 46;
constexpr int kGroup = 9;

// CurDev.DevFlags.
constexpr std::uint32_t kFlagBypass = 0x100;       // unlock bypass programming
constexpr std::uint32_t kFlagAltPins = 0x200;      // alternate pin map of adapters 80, 81, 216
constexpr std::uint32_t kFlagWiden = 0x400;        // widened command addresses, register 9 := 1
constexpr std::uint32_t kFlagReset3 = 0x800;       // RESET# on pin 3 of adapter 80
constexpr std::uint32_t kFlagSectorAuto = 0x1000;  // protection status: autoselect at the sector
constexpr std::uint32_t kFlagAccProgram = 0x2000;  // program with the ACC pin raised
constexpr std::uint32_t kFlagOption5V = 0x4000;    // register 9 := 1, erase without ACC
constexpr std::uint32_t kFlagNoAccErase = 0x8000;  // erase without ACC

constexpr std::uint32_t kUnlock1 = 0x555, kUnlock2 = 0x2AA;
constexpr int kAccLevel = 90;         // 9.0 V on the ACC pin
constexpr int kPin13Level = 120;      // 12.0 V on pin 13 of the two parts that take it there
constexpr int kRaisedRestLevel = 20;  // a raised pin goes off with its channel at 2.0 V
constexpr int kPin13 = 13;
constexpr int kLowVccp = 29;  // below 2.9 V the supply is raised
constexpr int kPullCap = 33;
constexpr int kMfgPullMode1 = 0x4A;
constexpr int kWordTries = 10;
constexpr int kPollReads = 200;
constexpr int kProtectTries = 25;
constexpr std::uint8_t kProtectSetup = 0x60, kProtectVerify = 0x40, kAutoselect = 0x90, kReset = 0xF0;

// Manufacturer rows (CurMfgNo) with a behaviour of their own.
constexpr int kMfgWholeWordPoll = 86;
constexpr int kMfgLongErase1 = 15, kMfgLongErase2 = 2;
constexpr int kMfgShortVerify = 46;
constexpr int kMfgPlainVerify1 = 59;
constexpr int kMfgOffsetVerify3a = 21, kMfgOffsetVerify3b = 49;
constexpr int kMfgOption6 = 46;
constexpr int kAdapterOption6 = 166;

// Socket pins of the high-voltage lines by adapter (0: the adapter has none).
struct HvPins {
    int a9, oe, ce, acc, reset;
};
struct AdapterPins {
    std::initializer_list<int> adapters;
    HvPins pins;
};
const AdapterPins kAdapterPins[] = {
    {{80}, {43, 16, 14, 0, 46}},          {{81, 99, 178, 182, 185, 216, 225, 239, 265}, {7, 28, 26, 14, 12}},
    {{92, 120, 140}, {7, 28, 0, 14, 11}}, {{150, 151, 198}, {7, 28, 0, 31, 11}},
    {{107}, {33, 0, 0, 18, 26}},          {{162, 197}, {35, 0, 0, 5, 2}},
};
const AdapterPins kAltAdapterPins[] = {
    {{80}, {43, 16, 0, 0, 46}},
    {{81, 216}, {9, 27, 0, 0, 1}},
};

std::optional<HvPins> PinsOf(int adapter, std::uint32_t flags) {
    auto find = [&](std::span<const AdapterPins> rows) -> std::optional<HvPins> {
        for (const auto& r : rows)
            if (std::find(r.adapters.begin(), r.adapters.end(), adapter) != r.adapters.end()) return r.pins;
        return std::nullopt;
    };
    std::optional<HvPins> p;
    if (flags & kFlagAltPins) p = find(kAltAdapterPins);
    if (!p) p = find(kAdapterPins);
    if (p && adapter == 80 && (flags & kFlagReset3) && !(flags & kFlagAltPins)) p->reset = 3;
    return p;
}

// The seven protection procedures by SubAlgo1: how sectors are protected
// and how the chip is unprotected.
enum class ProtectBy { Reset, A9, A9Long };
enum class UnprotectBy { Reset, A9, A9Ce, A9Gated, ResetEach, A9Long };
struct Procedure {
    ProtectBy protect;
    UnprotectBy unprotect;
};
constexpr std::array<Procedure, 7> kProcedures{{
    {ProtectBy::Reset, UnprotectBy::Reset},
    {ProtectBy::A9, UnprotectBy::A9},
    {ProtectBy::Reset, UnprotectBy::Reset},
    {ProtectBy::A9, UnprotectBy::A9Ce},
    {ProtectBy::A9, UnprotectBy::A9Gated},
    {ProtectBy::A9, UnprotectBy::ResetEach},
    {ProtectBy::A9Long, UnprotectBy::A9Long},
}};

bool Flag(std::uint32_t bit) { return (CurDev.DevFlags & bit) != 0; }
bool DeviceIs(int mfg, int dev) { return pg.MfgId == mfg && pg.DevId == dev; }
bool Pin13Part() { return DeviceIs(0x01, 0x22D7) || DeviceIs(0xC2, 0x22FC); }

// What one entry needs of the adapter's high-voltage lines.
enum Need : unsigned { kNeedNone = 0, kNeedA9 = 1, kNeedOe = 2, kNeedCe = 4, kNeedAcc = 8, kNeedReset = 16 };

// The ACC plan of a program or erase: the pin raised and its level (pin 0: none).
struct Raise {
    int pin = 0, level = 0;
    bool traceNotUsed = false;  // "Not Use Acc" goes to the trace instead
};

// One entry's session: the decoded device row, the bus and the power.
class Session {
public:
    Session() : bus_(LatchSetup{Flag(kFlagWiden), false, false, 16}), power_(bus_) {}

    // Kind 1 for program, erase and protection writes, 2 for the others.
    // -1 (logged) before any supply when the adapter lacks a line the entry needs.
    int Open(int kind, unsigned need) {
        const auto pins = PinsOf(static_cast<int>(CurDev.AdtNo), CurDev.DevFlags);
        pins_ = pins.value_or(HvPins{});
        const std::pair<unsigned, const char*> lines[] = {
            {kNeedA9, "A9"}, {kNeedOe, "OE#"}, {kNeedCe, "CE#"}, {kNeedAcc, "ACC"}, {kNeedReset, "RESET#"}};
        const int pinOf[] = {pins_.a9, pins_.oe, pins_.ce, pins_.acc, pins_.reset};
        for (std::size_t i = 0; i < std::size(lines); ++i) {
            if ((need & lines[i].first) && pinOf[i] == 0) {
                LogPrintfRed("Adapter %d has no %s line for this device.", static_cast<int>(CurDev.AdtNo),
                             lines[i].second);
                return kFailure;
            }
        }
        protectLevel_ = pg.Vpp ? pg.Vpp / 10 : pg.Vccp > 289 ? 120 : 100;
        // The dialog's routines run outside an operation: the read level is the device's own.
        int vccp = kind == 1 ? pg.Vccp / 10 : OpState.VCCV ? OpState.VCCV : pg.VccN;
        if (vccp < kLowVccp) vccp += kind == 1 ? 4 : 2;
        OpState.VCCP = vccp;
        const bool pullMode1 = pg.MfgId == kMfgPullMode1;
        PowerPlan plan;
        plan.vcc = vccp;
        plan.pull = pullMode1 ? vccp : std::min(vccp, kPullCap);
        plan.up = {PullMode(pullMode1 ? 1 : 0),
                   LevelsOff(),
                   GroundOn(),
                   Wait(100),
                   LoadStartAddress(),
                   Sockets(kGateAllOff),
                   Reg(kRegControl, kCtlPower),
                   Reg(kRegReadMode, kReadSingle),
                   Reg(kRegCycleMode, kCycleModeNormal),
                   RegIf(Flag(kFlagWiden) || Flag(kFlagOption5V), kRegOptions, 1),
                   RegIf(CurMfgNo == kMfgOption6 && CurDev.AdtNo == kAdapterOption6, kRegOptions, 6),
                   VccOn(),
                   Wait(10),
                   Reg(kRegControl, kCtlIdle),
                   Wait(100)};
        plan.down = {Reg(kRegControl, kCtlPower), Sockets(kGateAllOff), VccOff(), GroundOff(), HwReset()};
        power_.Open(std::move(plan));
        return kSuccess;
    }

    const JedecLatch& Bus() const { return bus_; }
    PowerScope& Power() { return power_; }
    const HvPins& Pins() const { return pins_; }
    int ProtectLevel() const { return protectLevel_; }

    // The ACC plan of programming (with flag 0x2000) and of the chip erase.
    Raise ProgramRaise() const { return ProgramRaiseFor(pins_); }
    Raise EraseRaise() const { return EraseRaiseFor(pins_); }
    static Raise ProgramRaiseFor(const HvPins& p) {
        if (!Flag(kFlagAccProgram)) return {};
        return Pin13Part() ? Raise{kPin13, kPin13Level} : Raise{p.acc ? p.acc : -1, kAccLevel};
    }
    static Raise EraseRaiseFor(const HvPins& p) {
        if (Flag(kFlagOption5V) || Flag(kFlagNoAccErase)) return {};
        if (Pin13Part()) return {kPin13, kPin13Level};
        if (pg.MfgId == 0xC2 && (pg.DevId == 0x2249 || pg.DevId == 0x22C4) && HwModel == 0) return {0, 0, true};
        return {p.acc ? p.acc : -1, kAccLevel};
    }
    void RaiseOn(const Raise& r) {
        if (r.traceNotUsed) DbgPrintf("Not Use Acc");
        if (r.pin > 0) power_.PinSwitch(r.pin, r.level);
    }
    void RaiseOff(const Raise& r) {
        if (r.traceNotUsed) DbgPrintf("Not Use Acc");
        if (r.pin > 0) power_.PinSwitchOff(r.pin, kRaisedRestLevel);
    }

private:
    JedecLatch bus_;
    PowerScope power_;
    HvPins pins_{};
    int protectLevel_ = 120;
};

// A raise to an ACC pin that the adapter lacks (pin -1) refuses the entry.
unsigned NeedOf(const Raise& r) { return r.pin < 0 ? kNeedAcc : kNeedNone; }

// Which high-voltage lines the protection write needs.
unsigned ProtectionNeed(const Procedure& p) {
    unsigned n = 0;
    n |= p.protect == ProtectBy::Reset ? kNeedReset : kNeedA9 | kNeedOe;
    switch (p.unprotect) {
        case UnprotectBy::Reset:
        case UnprotectBy::ResetEach:
            n |= kNeedReset;
            break;
        case UnprotectBy::A9Ce:
            n |= kNeedA9 | kNeedOe | kNeedCe;
            break;
        default:
            n |= kNeedA9 | kNeedOe;
            break;
    }
    return n;
}

// ---- Identifier ----

int IdFlash16_46() {
    Session s;
    if (s.Open(2, kNeedNone) != kSuccess) return kFailure;
    const JedecLatch& bus = s.Bus();
    bus.SocketOnly(0);
    bus.Control(kCtlWrite);
    bus.Command(kUnlock1, kUnlock2, kAutoselect);
    bus.SetAddress(0);
    IdRd = bus.ReadUnder(kCtlRead, kCtlWrite);
    bus.SetAddress(1);
    IdRd2 = bus.ReadUnder(kCtlRead, kCtlWrite);
    bus.Cycle(0, kReset);
    return kSuccess;
}

// ---- Programming ----

// Data polling of the selected socket: bit 7 as programmed (the whole word
// for the makers that ask for it); with DQ5 set one more read decides.
bool PollWord(const JedecLatch& bus, std::uint16_t value) {
    for (int n = 0; n < kPollReads; ++n) {
        const std::uint16_t v = bus.ReadUnder(kCtlRead, kCtlWrite);
        const bool done = CurMfgNo == kMfgWholeWordPoll ? v == value : ((v ^ value) & 0x80) == 0;
        if (done) return true;
        if (v & 0x20) {
            if (bus.ReadUnder(kCtlRead, kCtlWrite) == value) return true;
        }
    }
    return false;
}

int ProgramWord(const JedecLatch& bus, std::uint32_t address, std::uint16_t value) {
    bus.Write(kRegAddr0, static_cast<int>(address & 0xFF));
    const bool bypass = Flag(kFlagBypass);
    for (int attempt = 0; attempt < kWordTries; ++attempt) {
        if (attempt > 0) {
            // A reset pulse between failed tries.
            bus.Control(kCtlResetPulse);
            HwFunc.Delay(100);
            bus.Control(kCtlEraseWrite);
            HwFunc.Delay(100);
        }
        bus.Control(kCtlWrite);
        if (!bypass) {
            bus.Write(kRegData, 0xAA);
            bus.Write(kRegData, 0x55);
        }
        bus.Write(kRegData, 0xA0);
        bus.Data(value);
        if (GangPoll(bus, [&](int) { return PollWord(bus, value); })) return kSuccess;
    }
    return kFailure;
}

int PgmFlash16_46() {
    Session s;
    const auto pins = PinsOf(static_cast<int>(CurDev.AdtNo), CurDev.DevFlags).value_or(HvPins{});
    if (s.Open(1, NeedOf(Session::ProgramRaiseFor(pins))) != kSuccess) return kFailure;
    const Raise r = s.ProgramRaise();
    s.RaiseOn(r);
    const JedecLatch& bus = s.Bus();
    bus.AllSockets();
    bus.Control(kCtlWrite);
    if (Flag(kFlagBypass))
        bus.Command(kUnlock1, kUnlock2, 0x20);
    else
        bus.Write(kRegCycleMode, kCycleModeCommand);
    CellWriter w;
    w.width = 16;
    w.skipBlank = true;
    w.addrBlock = 0x100;
    w.SetAddress = [&](std::uint32_t a) {
        bus.Write(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        if (a == ChipStart || (a & 0xFFFF) == 0) bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
    };
    w.Cell = [&](std::uint32_t a) { return ProgramWord(bus, a, static_cast<std::uint16_t>(OpState.pgm_d)); };
    const int result = WalkProgram(DeviceRange(), w);
    s.RaiseOff(r);
    return result;
}

// ---- Reading ----

int RdFlash16_46(int type) {
    Session s;
    if (s.Open(2, kNeedNone) != kSuccess) return kFailure;
    const JedecLatch& bus = s.Bus();
    bus.SocketOnly(OpState.SocketNo);
    bus.Control(kCtlReadLoop);
    bus.Write(kRegReadMode, kReadIncrement);
    // The counter starts at the range's first cell (the latches hold ChipStart).
    bus.Write(kRegAddr0, static_cast<int>(ChipStart & 0xFF));
    return ReadWalk16(bus, type);
}

// ---- Chip erase ----

int EraFlash16_46() {
    Session s;
    const auto pins = PinsOf(static_cast<int>(CurDev.AdtNo), CurDev.DevFlags).value_or(HvPins{});
    if (s.Open(1, NeedOf(Session::EraseRaiseFor(pins))) != kSuccess) return kFailure;
    const Raise r = s.EraseRaise();
    s.RaiseOn(r);
    const JedecLatch& bus = s.Bus();
    bus.AllSockets();
    bus.Control(kCtlEraseWrite);
    bus.Command(kUnlock1, kUnlock2, 0x80);
    bus.Command(kUnlock1, kUnlock2, 0x10);
    const int steps = OpState.VCCP <= 28                                           ? 2000
                      : (CurMfgNo == kMfgLongErase1 || CurMfgNo == kMfgLongErase2) ? 2000
                                                                                   : 1500;
    const int result = EraseWait(bus, steps, kCtlEraseRead, kCtlEraseWrite);
    s.RaiseOff(r);
    return result;
}

// ---- Sector protection ----

std::uint32_t SectorAddress(std::uint32_t entry) { return entry << 12; }

// Bit 0 where the latches stand, under the protection mode's read, on every socket.
bool ReadsBitHere(const JedecLatch& bus, int bit) {
    return GangPoll(bus, [&](int) { return (bus.ReadUnder(kCtlEraseRead, kCtlEraseWrite) & 1) == bit; });
}

// Bit 0 at the address (set as it stands, never widened).
bool ReadsBit(const JedecLatch& bus, std::uint32_t address, int bit) {
    bus.SetAddress(address);
    return ReadsBitHere(bus, bit);
}

int RdSectorProt_46(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    count = std::min({count, static_cast<int>(flags.size()), static_cast<int>(sectors.size())});
    Session s;
    if (s.Open(2, kNeedNone) != kSuccess) return kFailure;
    const JedecLatch& bus = s.Bus();
    bus.SocketOnly(0);
    bus.Control(kCtlEraseWrite);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t sector = SectorAddress(sectors[static_cast<std::size_t>(i)]);
        bus.Cycle(kUnlock1, 0xAA);
        bus.Cycle(kUnlock2, 0x55);
        bus.Cycle(Flag(kFlagSectorAuto) ? sector + kUnlock1 : kUnlock1, kAutoselect);
        bus.SetAddress(sector + 2);
        flags[static_cast<std::size_t>(i)] = bus.ReadUnder(kCtlEraseRead, kCtlEraseWrite) & 1;
        bus.Cycle(0, kReset);
    }
    return kSuccess;
}

// The sectors a protect phase passes: all, or the flagged ones.
struct Sectors {
    std::span<const std::uint8_t> flags;
    std::span<const std::uint32_t> starts;
    int count;
    bool Takes(int i, bool selectedOnly) const { return !selectedOnly || flags[static_cast<std::size_t>(i)] == 1; }
    std::uint32_t At(int i) const { return SectorAddress(starts[static_cast<std::size_t>(i)]); }
};

// 12 V on RESET#: 60h then 40h at the sector's address A1, verified protected.
int ProtectByReset(Session& s, const Sectors& sec, bool selectedOnly) {
    const JedecLatch& bus = s.Bus();
    bus.AllSockets();
    bus.Control(kCtlEraseWrite);
    s.Power().PinHigh(s.Pins().reset);
    bus.Write(kRegData, kProtectSetup);
    HwFunc.DelayMs(3);
    int result = kSuccess;
    for (int i = 0; i < sec.count && result == kSuccess; ++i) {
        if (!sec.Takes(i, selectedOnly)) continue;
        const std::uint32_t at = sec.At(i) + 2;
        bool ok = false;
        for (int attempt = 0; attempt < kProtectTries && !ok; ++attempt) {
            bus.Cycle(at, kProtectSetup);
            HwFunc.Delay(150);
            bus.Cycle(at, kProtectVerify);
            ok = ReadsBit(bus, at, 1);
        }
        if (!ok) result = kFailure;
    }
    bus.Write(kRegData, kReset);
    s.Power().PinOff(s.Pins().reset);
    HwFunc.Delay(100);
    bus.Write(kRegData, kReset);
    HwFunc.Delay(100);
    bus.NoSockets();
    return result;
}

// 12 V on A9 and OE# with a write-enable pulse at the sector's address A1.
int ProtectByA9(Session& s, const Sectors& sec, bool selectedOnly, bool longForm) {
    const JedecLatch& bus = s.Bus();
    const HvPins& p = s.Pins();
    if (longForm) {
        HwFunc.SetLevel(1, 100);
        HwFunc.SetLevel(2, 100);
        HwFunc.DelayMs(2);
    }
    s.Power().PinHigh(p.a9);
    bus.AllSockets();
    bus.Control(kCtlEraseWrite);
    auto settle = [&] {
        if (longForm)
            HwFunc.DelayMs(5);
        else
            HwFunc.Delay(10);
    };
    int result = kSuccess;
    for (int i = 0; i < sec.count; ++i) {
        if (!sec.Takes(i, selectedOnly)) continue;
        const std::uint32_t at = sec.At(i) + 2;
        bool ok = false;
        for (int attempt = 0; attempt < kProtectTries && !ok; ++attempt) {
            bus.SetAddress(at);
            settle();
            s.Power().PinHigh(p.oe);
            bus.Control(kCtlWePulse);
            HwFunc.Delay(longForm ? 110 : 100);
            bus.Control(kCtlIdle);
            s.Power().PinOff(p.oe);
            settle();
            ok = ReadsBit(bus, at, 1);
        }
        if (!ok) result = kFailure;
    }
    if (longForm) {
        bus.AllSockets();
        bus.Write(kRegData, kReset);
    }
    bus.NoSockets();
    s.Power().PinOff(p.a9);
    return result;
}

// The unprotect loop shared by the procedures: each try pulses once (at the
// address of the sector that failed the last verify, 0 at first) and then
// verifies the sectors from the first unverified one on.
int UnprotectTries(const Sectors& sec, int tries, const std::function<void(std::uint32_t pulseAt)>& pulse,
                   const std::function<bool(std::uint32_t sector)>& verify) {
    int next = 0;
    std::uint32_t pulseAt = 0;
    for (int attempt = 0; attempt < tries; ++attempt) {
        pulse(pulseAt);
        while (next < sec.count && verify(sec.At(next))) ++next;
        if (next >= sec.count) return kSuccess;
        pulseAt = sec.At(next);
    }
    return kFailure;
}

int UnprotectByReset(Session& s, const Sectors& sec) {
    const JedecLatch& bus = s.Bus();
    bus.AllSockets();
    bus.Control(kCtlEraseWrite);
    s.Power().PinHigh(s.Pins().reset);
    HwFunc.Delay(100);
    bus.Write(kRegData, kProtectSetup);
    const bool shortVerify = CurMfgNo == kMfgShortVerify;
    const int r = UnprotectTries(
        sec, 1000,
        [&](std::uint32_t at) {
            bus.Cycle(at + 0x42, kProtectSetup);
            HwFunc.DelayMs(15);
        },
        [&](std::uint32_t sector) {
            if (shortVerify) {
                bus.Cycle(sector + 2, kProtectVerify);
                bus.Write(kRegAddr0, 0x42);
            } else {
                bus.Cycle(sector + 0x42, kProtectVerify);
            }
            HwFunc.Delay(10);
            return ReadsBitHere(bus, 0);
        });
    bus.Write(kRegData, kReset);
    s.Power().PinOff(s.Pins().reset);
    HwFunc.Delay(100);
    bus.Write(kRegData, kReset);
    HwFunc.Delay(100);
    bus.NoSockets();
    return r;
}

// SubAlgo1 5: RESET# at 12 V, each sector pulsed until it verifies.
int UnprotectEachByReset(Session& s, const Sectors& sec) {
    const JedecLatch& bus = s.Bus();
    bus.AllSockets();
    bus.Control(kCtlEraseWrite);
    s.Power().PinHigh(s.Pins().reset);
    HwFunc.Delay(1);
    bus.Write(kRegData, kProtectSetup);
    int result = kSuccess;
    for (int i = 0; i < sec.count && result == kSuccess; ++i) {
        const std::uint32_t sector = sec.At(i);
        bool ok = false;
        for (int attempt = 0; attempt < 1000 && !ok; ++attempt) {
            bus.Cycle(sector + 0x42, kProtectSetup);
            HwFunc.DelayMs(50);
            // The status is read where the 90h cycle left the latches.
            bus.Cycle(sector + 2, kAutoselect);
            ok = ReadsBitHere(bus, 0);
        }
        if (!ok) result = kFailure;
    }
    bus.Write(kRegData, kReset);
    bus.NoSockets();
    s.Power().PinOff(s.Pins().reset);
    return result;
}

// The A9 unprotect forms (SubAlgo1 1, 3, 4 and 6).
struct A9Unprotect {
    std::uint32_t pulseOffset;
    int tries;
    bool ceHigh;            // CE# at 12 V with OE# during the pulse
    bool socketsOn;         // the sockets enabled for the pulses
    bool socketsPerVerify;  // each sector's verify enables all sockets and ends with none
    bool longForm;
};

std::uint32_t VerifyAddress(UnprotectBy by, std::uint32_t sector) {
    switch (by) {
        case UnprotectBy::A9:
            if (CurMfgNo == kMfgPlainVerify1 && (pg.DevId == 0xCF || pg.DevId == 0xCD || pg.DevId == 0x4F))
                return sector;
            return sector + 0x42;
        case UnprotectBy::A9Ce:
            return CurMfgNo == kMfgOffsetVerify3a || CurMfgNo == kMfgOffsetVerify3b ? sector + 0x42 : sector;
        default:
            return sector + 0x42;
    }
}

int UnprotectByA9(Session& s, const Sectors& sec, UnprotectBy by) {
    const JedecLatch& bus = s.Bus();
    const HvPins& p = s.Pins();
    A9Unprotect f{0x42, 100, false, true, false, false};
    if (by == UnprotectBy::A9Ce) f = {0x9000, 500, true, true, false, false};
    if (by == UnprotectBy::A9Gated) f = {0x42, 100, false, false, true, false};
    if (by == UnprotectBy::A9Long) f = {0x42, 100, false, false, true, true};
    if (f.longForm) {
        HwFunc.SetLevel(1, 100);
        HwFunc.SetLevel(2, 100);
        HwFunc.DelayMs(2);
    }
    s.Power().PinHigh(p.a9);
    if (f.socketsOn) bus.AllSockets();
    bus.Control(kCtlEraseWrite);
    const int r = UnprotectTries(
        sec, f.tries,
        [&](std::uint32_t at) {
            bus.SetAddress(at + f.pulseOffset);
            if (f.longForm) {
                s.Power().PinHigh(p.oe);
                HwFunc.DelayMs(5);
                bus.Control(kCtlWePulse);
                HwFunc.DelayMs(500);
                bus.Control(kCtlIdle);
                s.Power().PinOff(p.oe);
                HwFunc.DelayMs(5);
                return;
            }
            HwFunc.Delay(10);
            s.Power().PinHigh(p.oe);
            if (f.ceHigh) s.Power().PinHigh(p.ce);
            bus.Control(kCtlWePulse);
            HwFunc.DelayMs(10);
            bus.Control(kCtlIdle);
            if (f.ceHigh) s.Power().PinOff(p.ce);
            s.Power().PinOff(p.oe);
            HwFunc.Delay(10);
        },
        [&](std::uint32_t sector) {
            if (f.socketsPerVerify) bus.AllSockets();
            const bool ok = ReadsBit(bus, VerifyAddress(by, sector), 0);
            if (f.socketsPerVerify) bus.NoSockets();
            return ok;
        });
    if (f.longForm) {
        s.Power().PinOff(p.a9);
        bus.AllSockets();
        bus.Write(kRegData, kReset);
        bus.NoSockets();
    } else {
        bus.NoSockets();
        s.Power().PinOff(p.a9);
    }
    return r;
}

int Protect(Session& s, const Procedure& proc, const Sectors& sec, bool selectedOnly) {
    if (proc.protect == ProtectBy::Reset) return ProtectByReset(s, sec, selectedOnly);
    return ProtectByA9(s, sec, selectedOnly, proc.protect == ProtectBy::A9Long);
}

int Unprotect(Session& s, const Procedure& proc, const Sectors& sec) {
    switch (proc.unprotect) {
        case UnprotectBy::Reset:
            return UnprotectByReset(s, sec);
        case UnprotectBy::ResetEach:
            return UnprotectEachByReset(s, sec);
        default:
            return UnprotectByA9(s, sec, proc.unprotect);
    }
}

int PgmSectorProt_46(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> sectors) {
    // A procedure the table does not list is refused before the chip is touched.
    if (SubAlgo1 >= kProcedures.size()) {
        LogPrintfRed("Protection procedure %d is not available.", static_cast<int>(SubAlgo1));
        return kNotAvailable;
    }
    const Procedure& proc = kProcedures[SubAlgo1];
    const Sectors sec{flags, sectors,
                      std::min({count, static_cast<int>(flags.size()), static_cast<int>(sectors.size())})};
    Session s;
    if (s.Open(1, ProtectionNeed(proc)) != kSuccess) return kFailure;
    ProtectionLevel level(s.ProtectLevel());
    if (Protect(s, proc, sec, false) != kSuccess) return kFailure;
    if (Unprotect(s, proc, sec) != kSuccess) return kFailure;
    return Protect(s, proc, sec, true);
}

int SecFlash16_46() {
    if (BuildSectorTables() != 1) return kFailure;
    const std::vector<std::uint32_t> table = SectorProtTbl(SubAlgo);
    if (table.size() < 2) {
        LogPrintfRed("Sub-algorithm %d has no sector layout.", static_cast<int>(SubAlgo));
        return kFailure;
    }
    auto marks = SectorProtByte.Get();
    const int count = std::min(static_cast<int>(table.size()) - 1, static_cast<int>(marks.size()));
    return PgmSectorProt_46(marks, count, table);
}

int Option() { return ShowDevOptionOf(kAlgo); }

}  // namespace

latch::SectorProtRoutines JedecAccFlashProtRoutines() {
    return {{"RdSectorProt_46", RdSectorProt_46}, {"PgmSectorProt_46", PgmSectorProt_46}};
}

void RegisterJedecAccFlash() {
    AlgoRecord r;
    r.Group = kGroup;
    r.ReadId = IdFlash16_46;
    r.Read = RdFlash16_46;
    r.Program = PgmFlash16_46;
    r.Erase = EraFlash16_46;
    r.Security = SecFlash16_46;
    r.Option = Option;
    AddAlgoRecord(AlgoTableId::Main, kAlgo, r);
}

}  // namespace fennick
