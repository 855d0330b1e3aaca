// Word-wide JEDEC flash on the bus-register frame (catalogue algorithms 87,
// 345, 376 and 341): data in registers 6 (low byte) and 7 (high byte), words
// from the buffer in the byte order the option sets. Record 87 serves three
// dies of 512K words, each on its own chip select; record 345 up to four
// dies with unlock-bypass programming and 11 V on ACC; record 376 writes
// pages with 12 V on socket pin 35 during its commands; record 341 runs on
// a logic whose address registers are 8 and 9.
#include "algo/parallel/jedec_register_word_flash.h"

#include <algorithm>

#include <cstdint>
#include <functional>
#include <optional>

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
#include "engine/pin_ops.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

using namespace latch;

constexpr int kAlgoThreeDie = 87, kAlgoMultiDie = 345, kAlgoPage = 376, kAlgoReg89 = 341;

constexpr int kCtlPowerRest = 147, kCtlIdle = 211, kCtlCommand = 221, kCtlStatus = 223, kCtlEraseRead = 199,
              kCtlArray = 219, kCtlResetPulse = 157;
constexpr int kWordPolls87 = 10, kWordTries345 = 10, kWordPolls345 = 400;
constexpr int kDieSettle87 = 30, kEraseSteps345 = 1500;
constexpr std::uint32_t kDieWords87 = 0x80000;
constexpr int kMfgToshiba = 59;
constexpr int kPull345 = 29;
constexpr int kLevelAcc = 110, kLevelAccRest = 20;  // 0.1 V

JedecLatch MakeBus(bool keepsBank) { return JedecLatch(LatchSetup{false, keepsBank, false, 16}); }
const JedecLatch& Bus() {
    static const JedecLatch bus = MakeBus(false);
    return bus;
}

std::uint16_t Status16() { return Bus().ReadUnder(kCtlStatus, kCtlCommand); }

// ---- record 87 ----

std::vector<Step> PowerDownJedec87() { return FrameDown(kCtlPowerRest, true); }

void SetupJedec87(PowerScope& power, int mode) {
    PowerPlan p;
    p.vcc = FrameVcc(mode);
    p.pull = p.vcc;
    if (p.vcc < 30) OpState.VCCP = p.vcc += 2;
    FrameUpSpec s;
    s.idle = kCtlPowerRest;
    s.beforeVcc = {Reg(kRegCycleMode, kCycleModeNormal)};
    s.vccWaitMs = 1;
    s.afterVcc = {Reg(kRegControl, kCtlIdle), Wait(100)};
    p.up = FrameUp(s);
    p.down = PowerDownJedec87();
    power.Open(std::move(p));
}

int DieOf87(std::uint32_t address) { return static_cast<int>(address / kDieWords87); }

// The die's chip select at each 512K-word boundary (and the first word),
// register 2 at each 64K-word boundary.
void DieSelJedec87(std::uint32_t address, bool first) {
    if (first || address % kDieWords87 == 0) {
        Bus().Gate(GateOnly(DieOf87(address)));
        HwFunc.DelayMs(10);
    }
    if (first || (address & 0xFFFF) == 0) Bus().Write(kRegAddr2, static_cast<int>((address >> 16) & 0xFF));
}

int PgmWordJedec87(std::uint32_t address) {
    const auto word = static_cast<std::uint16_t>(OpState.pgm_d);
    if (word == static_cast<std::uint16_t>(OpState.blankcharxx)) return kSuccess;
    const JedecLatch& bus = Bus();
    bus.Write(kRegAddr0, static_cast<int>(address & 0xFF));
    bus.Control(kCtlCommand);
    bus.Write(kRegData, 0xAA);
    bus.Write(kRegData, 0x55);
    bus.Write(kRegData, address > 0xFFFFF ? 0xA5 : 0xA0);
    bus.Data(word);
    bus.Control(kCtlStatus);
    if (SubAlgo1 == 1)
        return PollTries(kWordPolls87, [&] { return ((bus.ReadData() ^ word) & 0x80) == 0; }) ? kSuccess : kFailure;
    int last = bus.ReadData();
    return PollTries(kWordPolls87,
                     [&] {
                         const int now = bus.ReadData();
                         const bool same = ((now ^ last) & 0x40) == 0;
                         last = now;
                         return same;
                     })
               ? kSuccess
               : kFailure;
}

int PgmJedec87() {
    PowerScope power(Bus());
    SetupJedec87(power, kModeProgram);
    const JedecLatch& bus = Bus();
    bus.Control(kCtlCommand);
    bus.Write(kRegCycleMode, kCycleModeCommand);
    FrameProgramSpec w;
    w.width = 16;
    w.bank2 = false;
    w.block = 0x10000;
    bool first = true;
    w.atBlock = [&first](std::uint32_t a) {
        DieSelJedec87(a, first);
        first = false;
    };
    return FrameProgram(bus, w, PgmWordJedec87);
}

int RdJedec87(int type) {
    PowerScope power(Bus());
    SetupJedec87(power, 2);
    const JedecLatch& bus = Bus();
    bus.Control(kCtlEraseRead);
    bus.Write(kRegReadMode, kReadIncrement);
    // The die select is the read's socket select here.
    bool first = true;
    const auto atBlock = [&first](std::uint32_t a) {
        DieSelJedec87(a, first);
        first = false;
    };
    CellReader c;
    std::uint16_t value = 0;
    c.width = 16;
    c.addrBlock = 0x10000;
    c.SetAddress = atBlock;
    c.Issue = [&](std::uint32_t) {
        value = bus.ReadData();
        return kSuccess;
    };
    c.Value = [&] { return static_cast<std::uint32_t>(value); };
    return WalkRead(DeviceRange(), c, type);
}

// A die's erase has settled when bit 6 reads the same twice.
int EraJedec87() {
    PowerScope power(Bus());
    SetupJedec87(power, kModeProgram);
    const JedecLatch& bus = Bus();
    bus.Control(kCtlCommand);
    for (int die = 0; die < 3; ++die) {
        bus.Gate(GateOnly(die));
        HwFunc.DelayMs(100);
        bus.Command(0x5555, 0x2AAA, 0x80);
        bus.Command(0x5555, 0x2AAA, 0x10);
        const int r = EraseWait(kDieSettle87, [&] {
            const int a = Status16(), b = Status16();
            return ((a ^ b) & 0x40) == 0;
        });
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

// ---- record 345 ----

struct DieValues {
    int count;
    std::array<int, 4> gate;
    int thirdDieOption;  // register 9 with the third die (0: none)
};

// The die register values by SubAlgo, maker and device id.
std::optional<DieValues> Dies345() {
    switch (SubAlgo) {
        case 1:
            return DieValues{1, {2, 0, 0, 0}, 0};
        case 2:
            return DieValues{4, {0, 1, 2, 3}, 0};
        case 3:
            return DieValues{3, {2, 1, 3, 0}, 3};
        case 0:
            if (CurMfgNo != kMfgToshiba) return DieValues{2, {2, 1, 0, 0}, 0};
            if ((pg.DevId & 0xFF) != 0x84) return DieValues{2, {1, 2, 0, 0}, 0};
            if (SubAlgo1 == 1) return DieValues{3, {2, 1, 3, 0}, 5};
            return DieValues{2, {3, 6, 0, 0}, 0};
        default:
            return std::nullopt;
    }
}

// A SubAlgo past the table has no die layout: refused before power-up.
std::optional<DieValues> DevDies345() {
    auto d = Dies345();
    if (!d) LogPrintf("-%s: no die layout for SubAlgo %d", CurDevName.c_str(), static_cast<int>(SubAlgo));
    return d;
}

bool NoAcc345() { return CurDev.AdtNo == 244 || CurDev.AdtNo == 246; }
int AccPin345() { return CurDev.AdtNo == 184 || CurDev.AdtNo == 233 ? 31 : 14; }

std::vector<Step> PowerDownJedec345() {
    return {Reg(kRegControl, kCtlPowerRest), Sockets(3), VccOff(), GroundOff(), HwReset()};
}

void SetupJedec345(PowerScope& power, int mode) {
    OpState.CurAddr = 0;
    PowerPlan p;
    p.vcc = FrameVcc(mode);
    p.pull = kPull345;
    const int option9 = SubAlgo == 3 ? 7 : NoAcc345() ? 0 : 6;
    p.up = {PullMode(0),
            LevelsOff(),
            GroundOn(),
            Wait(100),
            Reg(kRegAddr0, 0),
            Reg(kRegAddr1, 0),
            Reg(kRegAddr2, 0),
            Sockets(7),
            Reg(kRegControl, kCtlPowerRest),
            Reg(kRegReadMode, kReadSingle),
            Reg(kRegCycleMode, kCycleModeNormal),
            Reg(kRegOptions, option9),
            VccOn(),
            Wait(10),
            Reg(kRegControl, kCtlIdle),
            Wait(100),
            CurMfgNo == kMfgToshiba ? Wait(500) : Step{}};
    p.down = PowerDownJedec345();
    power.Open(std::move(p));
}

int DieIndex345(const DieValues& d, std::uint32_t address) {
    const std::uint32_t share = std::max<std::uint32_t>(CurDev.Size / static_cast<std::uint32_t>(d.count), 1);
    return std::min(static_cast<int>(address / share), d.count - 1);
}

// Selects the die of CurAddr; true when it differs from the one selected.
bool DieSelJedec345(const DieValues& d, int& current) {
    const int die = DieIndex345(d, OpState.CurAddr);
    Bus().Gate(d.gate[static_cast<std::size_t>(die)]);
    if (die == 2 && d.thirdDieOption) Bus().Write(kRegOptions, d.thirdDieOption);
    const bool changed = die != current;
    current = die;
    return changed;
}

void EnterBypass() {
    Bus().Cycle(0x555, 0xAA);
    Bus().Cycle(0x2AA, 0x55);
    Bus().Cycle(0x555, 0x20);
}

int PgmWordJedec345() {
    const auto word = static_cast<std::uint16_t>(OpState.pgm_d);
    if (word == static_cast<std::uint16_t>(OpState.blankcharxx)) return kSuccess;
    const JedecLatch& bus = Bus();
    bus.Write(kRegAddr0, static_cast<int>(OpState.CurAddr & 0xFF));
    for (int t = 0; t < kWordTries345; ++t) {
        bus.Control(kCtlCommand);
        bus.Write(kRegData, 0xA0);
        bus.Data(word);
        bus.Control(kCtlStatus);
        for (int n = 0; n < kWordPolls345; ++n) {
            const std::uint16_t s = bus.ReadData();
            if (((s ^ word) & 0x80) == 0) return kSuccess;
            if (s & 0x20) {
                if (bus.ReadData() == word) return kSuccess;
                break;
            }
        }
        bus.Control(kCtlResetPulse);
        HwFunc.Delay(100);
        bus.Control(kCtlCommand);
        HwFunc.Delay(100);
    }
    return kFailure;
}

int PgmJedec345() {
    const auto dies = DevDies345();
    if (!dies) return kFailure;
    PowerScope power(Bus());
    SetupJedec345(power, kModeProgram);
    const JedecLatch& bus = Bus();
    const int acc = AccPin345();
    if (!NoAcc345()) power.PinSwitch(acc, kLevelAcc);
    bus.Control(kCtlCommand);
    int die = -1;
    // Unlock bypass on each die as it is selected, so that every die takes
    // its program cycles.
    FrameProgramSpec w;
    w.width = 16;
    w.bank2 = false;
    w.block = 0x10000;
    w.atBlock = [&](std::uint32_t a) {
        OpState.CurAddr = a;
        if (DieSelJedec345(*dies, die)) {
            EnterBypass();
            bus.Write(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        }
        bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
    };
    const int r = FrameProgram(bus, w, [](std::uint32_t) { return PgmWordJedec345(); });
    if (!NoAcc345()) power.PinSwitchOff(acc, kLevelAccRest);
    return r;
}

int RdJedec345(int type) {
    const auto dies = DevDies345();
    if (!dies) return kFailure;
    PowerScope power(Bus());
    SetupJedec345(power, 2);
    const JedecLatch& bus = Bus();
    bus.Control(kCtlArray);
    bus.Write(kRegReadMode, kReadIncrement);
    int die = -1;
    std::uint16_t value = 0;
    CellReader c;
    c.width = 16;
    c.addrBlock = 0x10000;
    c.SetAddress = [&](std::uint32_t a) {
        OpState.CurAddr = a;
        DieSelJedec345(*dies, die);
        bus.Write(kRegAddr0, static_cast<int>(a & 0xFF));
        bus.Write(kRegAddr1, static_cast<int>((a >> 8) & 0xFF));
        bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
    };
    c.Issue = [&](std::uint32_t) {
        value = bus.ReadData();
        return kSuccess;
    };
    c.Value = [&] { return static_cast<std::uint32_t>(value); };
    return WalkRead(DeviceRange(), c, type);
}

int EraJedec345() {
    const auto dies = DevDies345();
    if (!dies) return kFailure;
    PowerScope power(Bus());
    SetupJedec345(power, kModeProgram);
    const JedecLatch& bus = Bus();
    const bool acc = SubAlgo != 3 && !NoAcc345();
    if (acc) power.PinSwitch(AccPin345(), kLevelAcc);
    for (int d = 0; d < dies->count; ++d) {
        if (d != 2 && SubAlgo1 != 1) bus.Control(kCtlCommand);
        bus.Gate(dies->gate[static_cast<std::size_t>(d)]);
        if (d == 2 && dies->thirdDieOption) bus.Write(kRegOptions, dies->thirdDieOption);
        bus.Command(0x555, 0x2AA, 0x80);
        bus.Command(0x555, 0x2AA, 0x10);
        if (const int r = EraseWait(kEraseSteps345, [] { return (Status16() & 0x80) != 0; }); r != kSuccess) return r;
    }
    if (acc) power.PinSwitchOff(AccPin345(), kLevelAccRest);
    return kSuccess;
}

int IdJedec345() {
    PowerScope power(Bus());
    SetupJedec345(power, 2);
    const JedecLatch& bus = Bus();
    bus.Gate(2);
    bus.Control(kCtlCommand);
    bus.Command(0x555, 0x2AA, 0x90);
    bus.SetAddress(0);
    IdRd = bus.ReadData();
    bus.SetAddress(1);
    IdRd2 = bus.ReadData();
    bus.Cycle(0, 0xF0);
    DbgPrintf("MfgIdRd:0x%04X DevIdRd:0x%04X", IdRd, IdRd2);
    return kSuccess;
}

// ---- record 376 ----

constexpr int kPin376 = 35;
constexpr int kLevel376 = 120;
constexpr int kCtlOn376 = 1, kCtlOff376 = 0;
constexpr int kPageTries376 = 10, kPagePolls376 = 1000;

int Page376 = 0;

std::vector<Step> PowerDownPage376() { return {VccOff(), Reg(kRegControl, kCtlOff376), GroundOff()}; }

void SetupPage376(PowerScope& power, int mode) {
    Page376 = pg.Page;
    PowerPlan p;
    p.vcc = FrameVcc(mode);
    p.pull = 33;
    p.up = {PullMode(0),        SupplyLevels(kLevel376, kLevel376), GroundOn(), Wait(100),
            LoadStartAddress(), Reg(kRegControl, kCtlOn376),        VccOn(),    Wait(10)};
    p.down = PowerDownPage376();
    power.Open(std::move(p));
}

// Its command cycles write registers 0 and 1 only: register 2 keeps the
// page's bank.
const JedecLatch& Bus376() {
    static const JedecLatch bus = MakeBus(true);
    return bus;
}

void Reset376() {
    Bus376().Command(0x5555, 0x2AAA, 0xF0);
    HwFunc.Delay(10);
}

void WrPage376(PowerScope& power, std::span<const std::uint32_t> words) {
    const JedecLatch& bus = Bus376();
    power.PinHigh(kPin376);
    bus.Command(0x5555, 0x2AAA, 0xA0);
    bus.Write(kRegAddr1, static_cast<int>((OpState.CurAddr >> 8) & 0xFF));
    for (std::size_t i = 0; i < words.size(); ++i) {
        bus.Write(kRegAddr0, static_cast<int>((OpState.CurAddr + i) & 0xFF));
        bus.Data(static_cast<std::uint16_t>(words[i]));
    }
    power.PinOff(kPin376);
    HwFunc.Delay(100);
}

// DATA polling: bit 7 reads the complement of the last word's bit 7 until
// the part is done (the erase waits for bit 7 set, its data being FFFFh).
// The first word of the last page verify that differed.
std::uint32_t Mismatch376 = 0;

int PollPage376(int count, bool showTime, std::uint16_t last = 0xFFFF) {
    for (int t = 0; t < count; ++t) {
        if (showTime) {
            if (ShowWaitTime(t) == kUserBreak) return kUserBreak;
            HwFunc.DelayMs(100);
        }
        if (((Bus376().ReadData() ^ last) & 0x80) == 0) return kSuccess;
    }
    return kFailure;
}

int VfyPage376(PowerScope& power, std::span<const std::uint32_t> words) {
    const JedecLatch& bus = Bus376();
    power.PinHigh(kPin376);
    Reset376();
    power.PinOff(kPin376);
    bus.Write(kRegAddr1, static_cast<int>((OpState.CurAddr >> 8) & 0xFF));
    bool same = true;
    for (std::size_t i = 0; i < words.size(); ++i) {
        bus.Write(kRegAddr0, static_cast<int>((OpState.CurAddr + i) & 0xFF));
        const std::uint16_t read = bus.ReadData();
        if (read != static_cast<std::uint16_t>(words[i]) && same) {
            same = false;
            Mismatch376 = static_cast<std::uint32_t>(i);
            OpState.read_d = read;
            OpState.pgm_d = words[i];
        }
    }
    return same ? kSuccess : kFailure;
}

bool AllBlank(std::span<const std::uint32_t> words) {
    for (std::uint32_t w : words)
        if ((w & 0xFFFF) != 0xFFFF) return false;
    return true;
}

// One page write of the words from CurAddr, all within one page of the part.
int PgmOnePage376(PowerScope& power, std::span<const std::uint32_t> words) {
    for (int t = 0; t < kPageTries376; ++t) {
        WrPage376(power, words);
        const auto last = static_cast<std::uint16_t>(words.back());
        if (const int r = PollPage376(kPagePolls376, false, last); r != kSuccess) return r;
        if (VfyPage376(power, words) == kSuccess) return kSuccess;
    }
    return kFailure;
}

int PgmPage376() {
    if (pg.Page <= 0) {
        LogPrintf("-%s: no page size", CurDevName.c_str());
        return kFailure;
    }
    PowerScope power(Bus376());
    SetupPage376(power, kModeProgram);
    int bank = -1;
    auto setBank = [&bank](std::uint32_t a) {
        if (static_cast<int>(a >> 16) == bank) return;
        bank = static_cast<int>(a >> 16);
        Bus376().Write(kRegAddr2, bank & 0xFF);
    };
    CellWriter w;
    w.width = 16;
    w.pageCells = Page376;
    w.addrBlock = 0x10000;
    w.SetAddress = setBank;
    // A range that starts inside a page of the part: each walk page is
    // written as the pieces that lie in one page of the part each.
    w.Page = [&power, &setBank](std::uint32_t a, std::span<const std::uint32_t> words) {
        if (AllBlank(words)) return kSuccess;
        const auto page = static_cast<std::uint32_t>(Page376);
        for (std::size_t i = 0; i < words.size();) {
            const std::uint32_t at = a + static_cast<std::uint32_t>(i);
            const std::size_t n = std::min<std::size_t>(words.size() - i, page - at % page);
            const auto piece = words.subspan(i, n);
            i += n;
            if (AllBlank(piece)) continue;
            setBank(at);
            OpState.CurAddr = at;
            Mismatch376 = 0;
            if (const int r = PgmOnePage376(power, piece); r != kSuccess) {
                // The word that failed, in the chip and in the buffer.
                const std::uint32_t off = at - a + (r == kFailure ? Mismatch376 : 0);
                OpState.CurAddr = a + off;
                OpState.Cur += static_cast<int>(off) * OpState.BuffInc;
                return r;
            }
        }
        return kSuccess;
    };
    return WalkProgram(DeviceRange(), w);
}

int RdPage376(int type) {
    PowerScope power(Bus376());
    SetupPage376(power, type);
    Bus376().Write(kRegReadMode, kReadIncrement);
    return ReadWalk16(Bus376(), type);
}

int EraPage376() {
    PowerScope power(Bus376());
    SetupPage376(power, kModeProgram);
    power.PinHigh(kPin376);
    Bus376().Command(0x5555, 0x2AAA, 0x80);
    Bus376().Command(0x5555, 0x2AAA, 0x10);
    power.PinOff(kPin376);
    HwFunc.Delay(100);
    return PollPage376(kPagePolls376, true);
}

int IdPage376() {
    PowerScope power(Bus376());
    SetupPage376(power, 2);
    power.PinHigh(kPin376);
    Bus376().Command(0x5555, 0x2AAA, 0x90);
    power.PinOff(kPin376);
    Bus376().SetAddress(0);
    IdRd = Bus376().ReadData();
    Bus376().SetAddress(1);
    IdRd2 = Bus376().ReadData();
    Reset376();
    return kSuccess;
}

// ---- record 341 ----

// Its logic takes the address in registers 8 (bits 0-7), 9 (8-15) and 2
// (16-23); registers 0, 1, 3 and 4 are control lines.
constexpr int kRegAddrLow341 = 8, kRegAddrMid341 = 9;
constexpr int kPin341 = 35, kLevel341 = 90;

void Address341(std::uint32_t a) {
    Bus().Write(kRegAddrLow341, static_cast<int>(a & 0xFF));
    Bus().Write(kRegAddrMid341, static_cast<int>((a >> 8) & 0xFF));
}
void Cycle341(std::uint32_t a, int data) {
    Address341(a);
    Bus().Write(kRegData, data);
}

std::vector<Step> PowerDownJedec341() {
    return {Reg(kRegGate, 1), Reg(kRegControl, 49), VccOff(), Wait(100), GroundOff()};
}

void SetupJedec341(PowerScope& power, int mode) {
    PowerPlan p;
    p.vcc = FrameVcc(mode);
    p.pull = p.vcc;
    p.up = {
        PullMode(0),       LevelsOff(),      GroundOn(),           Wait(100), Reg(kRegAddr0, 0), Reg(kRegAddr1, 2),
        Reg(kRegAddr2, 0), Reg(kRegGate, 1), Reg(kRegControl, 48), VccOn(),   Wait(10),          Reg(kRegControl, 49),
        Wait(1),           Reg(kRegGate, 0)};
    p.down = PowerDownJedec341();
    power.Open(std::move(p));
}

int PgmWordJedec341() {
    const auto word = static_cast<std::uint16_t>(OpState.pgm_d);
    if (word == static_cast<std::uint16_t>(OpState.blankcharxx)) return kSuccess;
    const JedecLatch& bus = Bus();
    for (int t = 0; t < 10; ++t) {
        Cycle341(0x555, 0xA0);
        Address341(OpState.CurAddr);
        bus.Data(word);
        Address341(OpState.CurAddr);
        if (PollTries(10, [&] { return ((bus.ReadData() ^ word) & 0x80) == 0; })) return kSuccess;
        bus.Control(17);
        HwFunc.Delay(100);
        bus.Control(49);
        HwFunc.Delay(100);
    }
    return kFailure;
}

int PgmJedec341() {
    PowerScope power(Bus());
    SetupJedec341(power, kModeProgram);
    power.PinSwitch(kPin341, kLevel341);
    Bus().Write(kRegAddr1, 1);
    FrameProgramSpec w;
    w.width = 16;
    w.bank1 = false;
    const int r = FrameProgram(Bus(), w, [](std::uint32_t) { return PgmWordJedec341(); });
    power.PinSwitchOff(kPin341, 0);
    return r;
}

int RdJedec341(int type) {
    PowerScope power(Bus());
    SetupJedec341(power, 2);
    const JedecLatch& bus = Bus();
    bus.Write(kRegAddr2, static_cast<int>((ChipStart >> 16) & 0xFF));
    Address341(ChipStart);
    bus.Write(kRegAddr1, 0);
    bus.Write(kRegAddr0, 2);
    bus.Write(kRegAddr1, 2);
    bus.Write(kRegAddr0, 0);
    for (int n = 0; n < 6; ++n) {
        bus.Write(kRegAddr0, 2);
        bus.Write(kRegAddr0, 0);
    }
    bus.Write(kRegAddr0, 1);
    CellReader c;
    std::uint16_t value = 0;
    c.width = 16;
    c.addrBlock = 0x10000;
    c.SetAddress = [&](std::uint32_t a) {
        if (a != ChipStart) bus.Write(kRegAddr2, static_cast<int>((a >> 16) & 0xFF));
    };
    c.Issue = [&](std::uint32_t) {
        value = bus.ReadData();
        return kSuccess;
    };
    c.Value = [&] { return static_cast<std::uint32_t>(value); };
    return WalkRead(DeviceRange(), c, type);
}

int EraJedec341() {
    PowerScope power(Bus());
    SetupJedec341(power, kModeProgram);
    power.PinSwitch(kPin341, kLevel341);
    Bus().Write(kRegAddr1, 1);
    Bus().Write(kRegAddr2, 0);
    Cycle341(0, 0x80);
    Cycle341(0, 0x10);
    const int r = EraseWait(kEraseSteps345, [] { return (Bus().ReadData() & 0x80) != 0; });
    power.PinSwitchOff(kPin341, 0);
    return r;
}

int IdJedec341() {
    PowerScope power(Bus());
    SetupJedec341(power, 2);
    Bus().Write(kRegAddr1, 1);
    Cycle341(0x555, 0xAA);
    Cycle341(0x2AA, 0x55);
    Cycle341(0x555, 0x90);
    Address341(0);
    IdRd = Bus().ReadData();
    Address341(1);
    IdRd2 = Bus().ReadData();
    Cycle341(0x555, 0xF0);
    return kSuccess;
}

}  // namespace

void RegisterJedecRegisterWordFlash() {
    AlgoRecord r87;
    r87.Read = RdJedec87;
    r87.Program = PgmJedec87;
    r87.Erase = EraJedec87;
    AddAlgoRecord(AlgoTableId::Main, kAlgoThreeDie, r87);

    AlgoRecord r345;
    r345.ReadId = IdJedec345;
    r345.Read = RdJedec345;
    r345.Program = PgmJedec345;
    r345.Erase = EraJedec345;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMultiDie, r345);

    AlgoRecord r376;
    r376.ReadId = IdPage376;
    r376.Read = RdPage376;
    r376.Program = PgmPage376;
    r376.Erase = EraPage376;
    r376.Option = DevOptionRoutine(kAlgoPage);
    AddAlgoRecord(AlgoTableId::Main, kAlgoPage, r376);

    AlgoRecord r341;
    r341.ReadId = IdJedec341;
    r341.Read = RdJedec341;
    r341.Program = PgmJedec341;
    r341.Erase = EraJedec341;
    AddAlgoRecord(AlgoTableId::Main, kAlgoReg89, r341);
}

}  // namespace fennick
