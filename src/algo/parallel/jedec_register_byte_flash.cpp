// 5 V byte-wide JEDEC flash on the bus-register frame (catalogue algorithms
// 6, 56 and 344). Commands are bus cycles through registers 0, 1 and 6 (the
// bank in register 2 kept); program and erase reach every gang socket at
// once, reads take one socket at a time. Record 6 protects and unprotects
// sectors with 12 V on the part's A9, OE# and, in some procedures, CE# or
// WE# pins, chosen by adapter.
#include "algo/parallel/jedec_register_byte_flash.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "algo/parallel/bus_register.h"
#include "algo/parallel/latch_walk.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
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

constexpr int kAlgoProtect = 6, kAlgoPolled = 56, kAlgoUpperHalf = 344;

// Control codes of register 4.
constexpr int kCtlPowerRest = 147, kCtlIdle6 = 211, kCtlCommand = 221, kCtlStatus = 223, kCtlArray = 219,
              kCtlDieId = 131, kCtlProtectPulse = 83, kCtlProtectVerify = 195, kCtlUnprotectEnd = 51;
constexpr int kLevel12V = 120;  // 0.1 V, supply channels 1 and 2
constexpr int kPull = 33;
constexpr int kDownNoPulled344 = 390;

constexpr int kBytePolls = 200, kTogglePolls = 10;
constexpr int kEraseSteps6 = 900, kEraseSteps56 = 50, kSectorEraseSteps = 20;
constexpr int kProtectPulses = 25, kUnprotectPulses = 1000;

// Record 344 works on the upper half of a 4 Mbit part whatever the range:
// sectors 4 to 7 of 64 KB.
constexpr AddrRange kUpperHalf{0x40000, 0x7FFFF};
constexpr int kFirstUpperSector = 4, kLastUpperSector = 7, kScanSectors = 64;
constexpr std::uint32_t kSectorBytes = 0x10000;
constexpr std::uint32_t kFlagBypass344 = 0x100;

// 12 V pins of record 6 by adapter: A9 for autoselect and protection, the
// pin pulsed during each protect pulse (OE#), and the third and fourth pins
// of some unprotect procedures (WE#, CE#). 0: not defined for the adapter.
struct Pins6 {
    std::uint32_t adapter;
    int id, pulse, third, fourth;
};
constexpr Pins6 kPins6[] = {{80, 43, 16, 0, 0}, {81, 11, 28, 0, 0}};
constexpr Pins6 kPins6Default{0, 34, 32, 39, 30};

Pins6 PinsOf6() {
    for (const Pins6& p : kPins6)
        if (p.adapter == CurDev.AdtNo) return p;
    return kPins6Default;
}

const JedecLatch& Bus() {
    static const JedecLatch bus(LatchSetup{false, true, false, 8});
    return bus;
}

// ---- device groups of record 6 ----

bool A11Group() { return SubAlgo == 18 || SubAlgo == 31 || SubAlgo == 32 || (SubAlgo == 14 && SubAlgo1 == 3); }
bool FourthPinGroup() { return (SubAlgo == 10 && SubAlgo1 == 2) || (SubAlgo == 11 && SubAlgo1 == 1); }
bool DieIdGroup() { return SubAlgo == 22 && SubAlgo1 <= 2; }

enum class Unprotect { Default, A, B, C, None };

int DieId6 = -1;  // the die id of the last set-up (-1: none)

Unprotect UnprotectOf6() {
    if (SubAlgo == 17) return Unprotect::A;
    if (DieIdGroup()) return DieId6 == 0 ? Unprotect::B : DieId6 == 1 ? Unprotect::C : Unprotect::None;
    return Unprotect::Default;
}

// ---- set-ups and power-downs ----

std::vector<Step> PowerDownJedec6() { return FrameDown(kCtlPowerRest, true); }
std::vector<Step> PowerDownJedec56() { return PowerDownJedec6(); }
std::vector<Step> PowerDownJedec344() { return PowerDownJedec6(); }

// The die id of a SubAlgo-22 part: set by SubAlgo1, or read with 12 V on
// the id pin under the die-id code at address 3.
int DieIdJedec6(PowerScope& power, const Pins6& pins) {
    if (SubAlgo1 == 0) return DieId6 = 1;
    if (SubAlgo1 == 2) return DieId6 = 0;
    const JedecLatch& bus = Bus();
    bus.AllSockets();
    power.PinHigh(pins.id);
    HwFunc.Delay(4);
    bus.Control(kCtlDieId);
    bus.Write(kRegAddr0, 3);
    HwFunc.Delay(10);
    DieId6 = bus.ReadData() & 0xFF;
    if (DieId6 != 0 && DieId6 != 1) {
        LogPrintf(" Incorrect die ID!");
        return kFailure;
    }
    power.PinOff(pins.id);
    HwFunc.DelayMs(2);
    bus.SetAddress(ChipStart);
    return kSuccess;
}

int SetupJedec6(PowerScope& power, int mode) {
    DieId6 = -1;
    PowerPlan p;
    p.vcc = FrameVcc(mode);
    p.pull = kPull;
    FrameUpSpec s;
    s.ch1 = s.ch2 = kLevel12V;
    s.idle = kCtlPowerRest;
    s.afterGround = {RegIf(SubAlgo == 18 || SubAlgo == 11, kRegOptions, 1)};
    s.beforeVcc = {Reg(kRegCycleMode, kCycleModeNormal)};
    s.vccWaitMs = 1;
    s.afterVcc = {Reg(kRegControl, kCtlIdle6)};
    p.up = FrameUp(s);
    p.down = PowerDownJedec6();
    power.Open(std::move(p));
    if (SubAlgo == 22 && SubAlgo1 <= 2) return DieIdJedec6(power, PinsOf6());
    return kSuccess;
}

int Options56() {
    switch (SubAlgo) {
        case 0:
            return 2;
        case 1:
            return 5;
        default:
            return 0;
    }
}

int SetupJedec56(PowerScope& power, int mode) {
    PowerPlan p;
    p.vcc = FrameVcc(mode);
    p.pull = p.vcc;
    FrameUpSpec s;
    s.idle = kCtlPowerRest;
    s.beforeVcc = {Reg(kRegCycleMode, kCycleModeNormal), Reg(kRegOptions, Options56())};
    s.vccWaitMs = 1;
    p.up = FrameUp(s);
    p.down = PowerDownJedec56();
    power.Open(std::move(p));
    return kSuccess;
}

int SetupJedec344(PowerScope& power, int mode) {
    PowerPlan p;
    p.vcc = FrameVcc(mode);
    p.pull = kPull;
    FrameUpSpec s;
    s.pull = CurDev.DownNo == kDownNoPulled344;
    s.idle = kCtlPowerRest;
    s.beforeVcc = {Reg(kRegCycleMode, kCycleModeNormal)};
    s.vccWaitMs = 1;
    s.afterVcc = {Reg(kRegControl, kCtlIdle6)};
    p.up = FrameUp(s);
    p.down = PowerDownJedec344();
    power.Open(std::move(p));
    return kSuccess;
}

// ---- the shared steps ----

int Status() { return Bus().ReadUnder(kCtlStatus, kCtlCommand) & 0xFF; }

// DQ7 polling: bit 7 shows the data's bit 7 once the byte is written.
int PollDq7(std::uint8_t value) {
    return PollTries(kBytePolls, [&] { return ((Status() ^ value) & 0x80) == 0; }) ? kSuccess : kFailure;
}

// Toggle polling: bit 6 stops toggling once the byte is written.
int PollToggle() {
    const JedecLatch& bus = Bus();
    bus.Control(kCtlStatus);
    int last = bus.ReadData();
    const bool done = PollTries(kTogglePolls, [&] {
        const int now = bus.ReadData();
        const bool same = ((now ^ last) & 0x40) == 0;
        last = now;
        return same;
    });
    bus.Control(kCtlCommand);
    return done ? kSuccess : kFailure;
}

// The byte program of the three records: AAh, 55h, A0h and the byte into
// register 6 at the byte's low address (in bypass mode A0h and the byte).
int PgmByteJedec(std::uint32_t address, bool bypass, bool toggle) {
    const auto value = static_cast<std::uint8_t>(OpState.pgm_d & 0xFF);
    if (value == 0xFF) return kSuccess;
    const JedecLatch& bus = Bus();
    bus.Write(kRegAddr0, static_cast<int>(address & 0xFF));
    bus.Control(kCtlCommand);
    ByteProgramCycles(bus, value, bypass);
    return toggle ? PollToggle() : PollDq7(value);
}

int PgmByteJedec6(std::uint32_t address) { return PgmByteJedec(address, false, false); }

void ChipEraseCycles() {
    const JedecLatch& bus = Bus();
    bus.Command(0x5555, 0x2AAA, 0x80);
    bus.Command(0x5555, 0x2AAA, 0x10);
}

bool EraseDone() { return (Status() & 0x80) != 0; }

// ---- records 6 and 56 ----

int ReadRecord(int type, int (*setup)(PowerScope&, int)) {
    PowerScope power(Bus());
    if (setup(power, type) != kSuccess) return kFailure;
    FrameReadSpec r;
    r.readCode = kCtlArray;
    r.modeLast = true;
    return FrameRead(Bus(), r, type);
}

int ProgramRecord(int (*setup)(PowerScope&, int), const std::function<int(std::uint32_t)>& byte) {
    PowerScope power(Bus());
    if (setup(power, kModeProgram) != kSuccess) return kFailure;
    const JedecLatch& bus = Bus();
    bus.Write(kRegCycleMode, kCycleModeCommand);
    bus.AllSockets();
    bus.Control(kCtlCommand);
    return FrameProgram(bus, {}, byte);
}

int EraseRecord(int (*setup)(PowerScope&, int), int steps) {
    PowerScope power(Bus());
    if (setup(power, kModeProgram) != kSuccess) return kFailure;
    Bus().AllSockets();
    Bus().Control(kCtlCommand);
    ChipEraseCycles();
    return EraseWait(steps, EraseDone);
}

int RdJedec6(int type) { return ReadRecord(type, SetupJedec6); }
int PgmJedec6() { return ProgramRecord(SetupJedec6, PgmByteJedec6); }
int EraJedec6() { return EraseRecord(SetupJedec6, kEraseSteps6); }

int RdJedec56(int type) { return ReadRecord(type, SetupJedec56); }
int PgmJedec56() {
    const bool toggle = SubAlgo1 != 0;
    return ProgramRecord(SetupJedec56, [toggle](std::uint32_t a) { return PgmByteJedec(a, false, toggle); });
}
int EraJedec56() { return EraseRecord(SetupJedec56, kEraseSteps56); }

// ---- record 344 ----

bool Bypass344() { return (CurDev.DevFlags & kFlagBypass344) != 0; }

int EraSectorJedec344(int sector) {
    const JedecLatch& bus = Bus();
    bus.Command(0x5555, 0x2AAA, 0x80);
    bus.Cycle(0x5555, 0xAA);
    bus.Cycle(0x2AAA, 0x55);
    bus.Write(kRegAddr2, sector);
    bus.Cycle(0, 0x30);
    return EraseWait(kSectorEraseSteps, EraseDone);
}

// The upper half's buffer page: the walk starts there.
void UpperHalfBuffer() {
    SetBufPage(kUpperHalf.first);
    OpState.Cur = 0;
    OpState.BankNo = static_cast<int>(kUpperHalf.first >> 16);
}

int IdJedec344() {
    PowerScope power(Bus());
    SetupJedec344(power, 2);
    const JedecLatch& bus = Bus();
    bus.SocketOnly(0);
    bus.Control(kCtlCommand);
    bus.Cycle(0x555, 0xAA);
    bus.Cycle(0x2AA, 0x55);
    bus.Cycle(0x555, 0x90);
    bus.Write(kRegAddr0, 0);
    IdRd = bus.ReadData() & 0xFF;
    bus.Write(kRegAddr0, 1);
    IdRd2 = bus.ReadData() & 0xFF;
    bus.Cycle(0, 0xF0);
    return kSuccess;
}

int RdJedec344(int type) {
    PowerScope power(Bus());
    SetupJedec344(power, 2);
    UpperHalfBuffer();
    FrameReadSpec r;
    r.readCode = kCtlArray;
    r.modeLast = true;
    r.range = kUpperHalf;
    return FrameRead(Bus(), r, type);
}

int PgmJedec344() {
    PowerScope power(Bus());
    SetupJedec344(power, kModeProgram);
    const JedecLatch& bus = Bus();
    bus.AllSockets();
    bus.Control(kCtlCommand);
    for (int s = kFirstUpperSector; s <= kLastUpperSector; ++s)
        if (const int r = EraSectorJedec344(s); r != kSuccess) return r;
    const bool bypass = Bypass344();
    if (bypass) {
        bus.Cycle(0x555, 0xAA);
        bus.Cycle(0x2AAA, 0x55);
        bus.Cycle(0x555, 0x20);
    } else {
        bus.Write(kRegCycleMode, kCycleModeCommand);
    }
    UpperHalfBuffer();
    FrameProgramSpec w;
    w.range = kUpperHalf;
    return FrameProgram(bus, w, [bypass](std::uint32_t a) { return PgmByteJedec(a, bypass, false); });
}

// A sector is erased when any byte of it reads other than FFh; the scan
// reads the whole sector (with the counter stepping the low 16 bits) and
// stops at its first such byte. Sectors past the part's end alias lower
// ones and are not scanned.
bool SectorDirty(int sector) {
    const JedecLatch& bus = Bus();
    bus.Write(kRegAddr0, 0);
    bus.Write(kRegAddr1, 0);
    bus.Write(kRegAddr2, sector);
    bus.Write(kRegReadMode, kReadIncrement);
    bool dirty = false;
    for (std::uint32_t j = 0; j < kSectorBytes && !dirty; ++j) dirty = (bus.ReadData() & 0xFF) != 0xFF;
    bus.Write(kRegReadMode, kReadSingle);
    return dirty;
}

int EraJedec344() {
    PowerScope power(Bus());
    SetupJedec344(power, kModeProgram);
    const JedecLatch& bus = Bus();
    bus.AllSockets();
    bus.Control(kCtlArray);
    const int sectors = std::min<int>(kScanSectors, static_cast<int>((CurDev.Size + kSectorBytes - 1) / kSectorBytes));
    std::vector<int> marked;
    for (int s = 0; s < sectors; ++s) {
        if (const int e = CheckEvent(static_cast<std::uint32_t>(s) * kSectorBytes); e != kSuccess) return e;
        if (SectorDirty(s)) marked.push_back(s);
    }
    bus.Control(kCtlCommand);
    for (int s : marked)
        if (const int r = EraSectorJedec344(s); r != kSuccess) return r;
    return kSuccess;
}

// ---- record 6 sector protection ----

void SectorAddress(std::uint32_t start) {
    Bus().Write(kRegAddr1, static_cast<int>((start << 4) & 0xFF));
    Bus().Write(kRegAddr2, static_cast<int>((start >> 4) & 0xFF));
}

int ReadProtectBit() { return Bus().ReadData() & 0xFF; }

int ProtectJedec6(PowerScope& power, const Pins6& pins, bool selectedOnly, std::span<std::uint8_t> flags,
                  std::span<const std::uint32_t> starts) {
    const JedecLatch& bus = Bus();
    const bool a11 = A11Group();
    bus.AllSockets();
    power.PinHigh(pins.id);
    bus.Write(kRegAddr0, 2);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (selectedOnly && !flags[i]) continue;
        const std::uint32_t start = starts[i];
        SectorAddress(start);
        bool done = false;
        for (int pulse = 0; pulse < kProtectPulses && !done; ++pulse) {
            if (a11) bus.Write(kRegAddr1, static_cast<int>(((start << 4) | 8) & 0xFF));
            bus.Control(kCtlIdle6);
            power.PinHigh(pins.pulse);
            HwFunc.Delay(10);
            bus.Control(kCtlProtectPulse);
            HwFunc.Delay(200);
            bus.Control(kCtlIdle6);
            HwFunc.Delay(10);
            power.PinOff(pins.pulse);
            if (a11) bus.Write(kRegAddr1, static_cast<int>((start << 4) & 0xFF));
            bus.Control(kCtlProtectVerify);
            done = ReadProtectBit() == 1;
        }
        if (!done) {
            DbgPrintf("ProtectJedec6() sector %d did not protect", static_cast<int>(i));
            return kFailure;
        }
    }
    bus.Control(kCtlIdle6);
    power.PinOff(pins.id);
    return kSuccess;
}

// The verify after an unprotect pulse: from the first sector not yet found
// unprotected on, each sector that reads 0 is passed; true once all are.
bool VerifyUnprotected(std::span<const std::uint32_t> starts, std::size_t& next,
                       const std::function<void()>& beforeRead = {}) {
    while (next < starts.size()) {
        SectorAddress(starts[next]);
        if (beforeRead) beforeRead();
        if (ReadProtectBit() != 0) return false;
        ++next;
    }
    return true;
}

// The unprotect pulses of every procedure: `pulse` gives one pulse, then the
// verify; at most 1,000 pulses, the end code and the id pin off after them.
int UnprotectPulses(PowerScope& power, const Pins6& pins, std::span<const std::uint32_t> starts,
                    const std::function<void()>& pulse, const std::function<void()>& beforeRead = {}) {
    std::size_t next = 0;
    bool done = false;
    for (int p = 0; p < kUnprotectPulses && !done; ++p) {
        pulse();
        done = VerifyUnprotected(starts, next, beforeRead);
    }
    Bus().Control(kCtlUnprotectEnd);
    power.PinOff(pins.id);
    if (!done) DbgPrintf("UnprotectJedec6() sector %d stays protected", static_cast<int>(next));
    return done ? kSuccess : kFailure;
}

int UnprotectJedec6(PowerScope& power, const Pins6& pins, std::span<const std::uint32_t> starts) {
    const JedecLatch& bus = Bus();
    const bool a11 = A11Group(), fourth = FourthPinGroup();
    bus.AllSockets();
    bus.Write(kRegAddr0, 0x42);
    power.PinHigh(pins.id);
    return UnprotectPulses(power, pins, starts, [&] {
        if (fourth) bus.Write(kRegAddr1, 0x90);
        if (a11) bus.Write(kRegAddr1, 8);
        HwFunc.Delay(50);
        bus.Control(kCtlIdle6);
        power.PinHigh(pins.pulse);
        HwFunc.Delay(10);
        if (fourth) {
            bus.NoSockets();
            power.PinHigh(pins.fourth);
            HwFunc.Delay(4);
        }
        bus.Control(kCtlProtectPulse);
        HwFunc.DelayMs(10);
        bus.Control(kCtlIdle6);
        if (fourth) {
            power.PinOff(pins.fourth);
            bus.AllSockets();
        }
        power.PinOff(pins.pulse);
        if (a11) bus.Write(kRegAddr1, 0);
        bus.Control(kCtlProtectVerify);
    });
}

void PinsOffEach(PowerScope& power, std::initializer_list<int> pins) {
    for (int pin : pins) {
        power.PinOff(pin);
        HwFunc.Delay(4);
    }
}

int UnprotectJedec6A(PowerScope& power, const Pins6& pins, std::span<const std::uint32_t> starts) {
    const JedecLatch& bus = Bus();
    bus.AllSockets();
    return UnprotectPulses(
        power, pins, starts,
        [&] {
            bus.Write(kRegAddr0, 0x80);
            bus.Write(kRegAddr1, 0x12);
            HwFunc.Delay(50);
            bus.Control(kCtlIdle6);
            HwFunc.Delay(4);
            power.PinHigh(pins.pulse);
            power.PinHigh(pins.fourth);
            power.PinHigh(pins.id);
            bus.Control(kCtlProtectPulse);
            HwFunc.DelayMs(10);
            bus.Control(kCtlIdle6);
            PinsOffEach(power, {pins.pulse, pins.fourth, pins.id});
        },
        [&] {
            bus.Write(kRegData, 0xAA);
            bus.Write(kRegData, 0x55);
            bus.Write(kRegData, 0x90);
            bus.Write(kRegAddr0, 0x82);
        });
}

int UnprotectJedec6B(PowerScope& power, const Pins6& pins, std::span<const std::uint32_t> starts) {
    const JedecLatch& bus = Bus();
    bus.AllSockets();
    power.PinHigh(pins.id);
    return UnprotectPulses(power, pins, starts, [&] {
        if (SubAlgo1 == 2) bus.Write(kRegAddr0, 0x40);
        bus.Write(kRegAddr1, 0x10);
        bus.Write(kRegAddr2, 1);
        HwFunc.Delay(50);
        bus.Control(kCtlIdle6);
        HwFunc.Delay(4);
        power.PinHigh(pins.pulse);
        power.PinHigh(pins.fourth);
        bus.Control(kCtlProtectPulse);
        HwFunc.DelayMs(10);
        bus.Control(kCtlIdle6);
        PinsOffEach(power, {pins.pulse, pins.fourth});
        bus.Control(kCtlProtectVerify);
        bus.Write(kRegAddr0, 0x42);
    });
}

int UnprotectJedec6C(PowerScope& power, const Pins6& pins, std::span<const std::uint32_t> starts) {
    const JedecLatch& bus = Bus();
    bus.NoSockets();
    return UnprotectPulses(power, pins, starts, [&] {
        bus.Write(kRegAddr0, 0x62);
        bus.Write(kRegAddr1, 0);
        HwFunc.Delay(50);
        bus.Control(kCtlIdle6);
        power.PinHigh(pins.pulse);
        HwFunc.Delay(4);
        power.PinHigh(pins.third);
        HwFunc.Delay(4);
        bus.AllSockets();
        HwFunc.DelayMs(5);
        bus.NoSockets();
        HwFunc.Delay(10);
        bus.AllSockets();
        HwFunc.DelayMs(5);
        bus.NoSockets();
        PinsOffEach(power, {pins.pulse, pins.third});
        bus.Control(kCtlProtectVerify);
        power.PinHigh(pins.id);
        HwFunc.Delay(4);
        bus.AllSockets();
    });
}

// The unprotect procedures that use the third or fourth pin need the pins
// of the default adapter: refused before any supply is on elsewhere. The
// die id that picks procedure B (fourth pin) or C (third pin) is known from
// SubAlgo1 unless it is read, and then either may follow.
bool PinsDefined(const Pins6& pins) {
    bool needThird = false, needFourth = FourthPinGroup() || SubAlgo == 17;
    if (SubAlgo != 17 && DieIdGroup()) {
        needThird = SubAlgo1 != 2;
        needFourth = SubAlgo1 != 0;
    }
    if ((needFourth && !pins.fourth) || (needThird && !pins.third)) {
        LogPrintf("-%s: the unprotect procedure has no pins on adapter %u", CurDevName.c_str(),
                  static_cast<unsigned>(CurDev.AdtNo));
        return false;
    }
    return true;
}

}  // namespace

int SecProtRd6(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> starts) {
    const auto sectors = ListedSectors(starts, count, flags);
    const Pins6 pins = PinsOf6();
    PowerScope power(Bus());
    if (SetupJedec6(power, 2) != kSuccess) return kFailure;
    const JedecLatch& bus = Bus();
    bus.SocketOnly(0);
    power.PinHigh(pins.id);
    bus.Write(kRegAddr0, 0);
    LogPrintf("Manufacturer Code : %02Xh", bus.ReadData() & 0xFF);
    bus.Write(kRegAddr0, 1);
    LogPrintf("Device Code       : %02Xh", bus.ReadData() & 0xFF);
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        bus.Write(kRegAddr0, 2);
        SectorAddress(sectors[i]);
        flags[i] = (bus.ReadData() & 0xFF) == 1 ? 1 : 0;
    }
    power.PinOff(pins.id);
    return kSuccess;
}

int SecProtWr6(std::span<std::uint8_t> flags, int count, std::span<const std::uint32_t> starts) {
    const auto sectors = ListedSectors(starts, count, flags);
    const Pins6 pins = PinsOf6();
    if (!PinsDefined(pins)) return kFailure;
    PowerScope power(Bus());
    if (SetupJedec6(power, kModeProgram) != kSuccess) return kFailure;
    const Unprotect u = UnprotectOf6();
    Bus().AllSockets();
    if (const int r = ProtectJedec6(power, pins, false, flags, sectors); r != kSuccess) return r;
    int r = kSuccess;
    switch (u) {
        case Unprotect::A:
            r = UnprotectJedec6A(power, pins, sectors);
            break;
        case Unprotect::B:
            r = UnprotectJedec6B(power, pins, sectors);
            break;
        case Unprotect::C:
            r = UnprotectJedec6C(power, pins, sectors);
            break;
        case Unprotect::Default:
            r = UnprotectJedec6(power, pins, sectors);
            break;
        case Unprotect::None:
            break;
    }
    if (r != kSuccess) return r;
    return ProtectJedec6(power, pins, true, flags, sectors);
}

latch::SectorProtRoutines JedecRegisterByteFlashProtRoutines() {
    return {{"RdSecProt_6", SecProtRd6}, {"PgmSecProt_6", SecProtWr6}};
}

void RegisterJedecRegisterByteFlash() {
    AlgoRecord r6;
    r6.Read = RdJedec6;
    r6.Program = PgmJedec6;
    r6.Erase = EraJedec6;
    r6.Option = DevOptionRoutine(kAlgoProtect);
    AddAlgoRecord(AlgoTableId::Main, kAlgoProtect, r6);

    AlgoRecord r56;
    r56.Read = RdJedec56;
    r56.Program = PgmJedec56;
    r56.Erase = EraJedec56;
    AddAlgoRecord(AlgoTableId::Main, kAlgoPolled, r56);

    AlgoRecord r344;
    r344.ReadId = IdJedec344;
    r344.Read = RdJedec344;
    r344.Program = PgmJedec344;
    r344.Erase = EraJedec344;
    AddAlgoRecord(AlgoTableId::Main, kAlgoUpperHalf, r344);
}

}  // namespace fennick
