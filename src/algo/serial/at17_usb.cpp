#include "algo/serial/at17_usb.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "algo/serial/config_prom_records.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/bus/clocked_shift.h"
#include "engine/bus/two_wire_master.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kProgramOp = 1, kReadOp = 2, kIdentifyOp = 20;
constexpr int kTimeBase = 25;  // the USB programmer's delay time base
constexpr int kAddressTries = 10, kPollTries = 100;
constexpr int kIdVpp = 115;  // 11.5 V on nCS while the old parts identify
constexpr std::uint8_t kDieLow = 0xA6, kDieHigh = 0xAE;
constexpr std::uint32_t kDieSize = 0x20000;
constexpr std::uint32_t kOldFuseAt = 0x3FFF;

struct Pins {
    std::uint8_t data, dclk, resetOe, ncs, nceo, serEn;
};
// Key: the package's pin count x 100 plus the device flag bit (8, 9 or 10)
// that picks a 20-pin variant.
constexpr KeyedPinMap<Pins> kPinRows[] = {
    {800, {21, 22, 23, 24, 26, 27}},  {2000, {16, 18, 20, 22, 28, 31}}, {2009, {15, 17, 22, 24, 1, 32}},
    {2008, {16, 18, 22, 23, 26, 32}}, {2010, {15, 17, 22, 24, 27, 32}}, {4400, {4, 7, 21, 23, 29, 43}},
};

// What the one-die and the two-die kinds do differently.
struct Kind {
    int algo;
    bool twoDies;                // 0xA6 below 128 KB, 0xAE above; options on both
    std::uint32_t wait;          // after every level change of the bus
    bool waitQueued;             // the wait as DelayQ units, else Delay units
    std::uint16_t variantFlags;  // device flags that pick a 20-pin variant
    bool identifyAtProgramLevel;
    std::uint8_t oscEnable, oscDisable;  // the oscillator fuse byte
};
constexpr Kind kOneDie{kAlgoAt17, false, 3, true, 0x700, false, 0xFF, 0x00};
constexpr Kind kTwoDies{kAlgoAt17Dual, true, 1, false, 0x100, true, 0x00, 0xFF};

struct Run {
    const Kind* kind = &kOneDie;
    Pins p{};
};
Run run;
TwoWireMaster bus;

std::uint32_t PolarityAt() { return SubAlgo == 2 ? 0x400000 : 0x20000; }
std::uint32_t OscillatorAt() { return SubAlgo == 2 ? 0xE00000 : 0x380000; }
std::uint32_t IdentifierAt() {
    if (run.kind->twoDies) return 0x40000;  // on the lower die
    return SubAlgo == 0 ? 0 : SubAlgo == 2 ? 0x100000 : 0x40000;
}
bool OldScheme() { return !run.kind->twoDies && SubAlgo == 0; }

// The pins, the kind and the member are decided before any supply: an
// unknown package or SubAlgo fails unpowered.
bool Prepare(const Kind& kind) {
    run.kind = &kind;
    int key = PackagePinCount() * 100;
    if (key == 2000)
        for (int bit : {9, 8, 10})
            if ((CurDev.DevFlags & kind.variantFlags & (1u << bit)) != 0) {
                key += bit;
                break;
            }
    const auto p = PinMapFor<Pins>(kPinRows, key);
    if (!p || SubAlgo > 2) {
        LogPrintf("Wrong setting!!!");
        return false;
    }
    run.p = *p;
    bus.UsePins({.sda = run.p.data, .scl = run.p.dclk, .wait = kind.wait, .waitQueued = kind.waitQueued,
                 .startEnd = kLvFloat, .stopEnd = kLvFloat});
    return true;
}

// A configuration-mode byte: eight bits sampled before their clocks, the
// first one into bit 0.
std::uint32_t DataByteLsb() { return DecodeShift({.dataIn = run.p.data, .msbFirst = false}, 8); }

void SetWaited(int pin, int level) {
    HwFunc.SetPin(pin, level);
    if (run.kind->waitQueued)
        HwFunc.DelayQ(run.kind->wait);
    else
        HwFunc.Delay(run.kind->wait);
}
void Clock() {
    SetWaited(run.p.dclk, kLvHigh);
    SetWaited(run.p.dclk, kLvLow);
}

int PowerUp(int op, int resetLevel) {
    USB_Func.ReadFunc = DataByteLsb;
    USB_Func.VfyPage = 1024;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    USB_Func.PgmPage = pg.Page;
    const bool programming = op == kProgramOp || op == kIdentifyOp;
    const bool programLevel = op == kProgramOp || (op == kIdentifyOp && run.kind->identifyAtProgramLevel);
    std::vector<PinLevel> rest{{run.p.ncs, kLvHigh},
                               {run.p.resetOe, kLvHigh},
                               {run.p.dclk, kLvLow},
                               {run.p.serEn, programming ? kLvLow : kLvHigh}};
    // Unused pins of some packages must not float while the one-die parts
    // are programmed.
    if (op == kProgramOp && !run.kind->twoDies && (CurDev.DevFlags & run.kind->variantFlags) == 0) {
        const int pins = PackagePinCount(), kind = PinInfo(CurDev.PinStyle).PkgKind;
        if (pins == 20 && kind == 1) rest.insert(rest.end(), {{19, kLvLow}, {21, kLvLow}});
        if (pins == 44 && kind == 1) rest.push_back({9, kLvLow});
        if (pins == 44 && (kind == 2 || kind == 12)) rest.push_back({15, kLvLow});
    }
    const PinLevel after[] = {{run.p.resetOe, static_cast<std::uint8_t>(run.kind->twoDies ? kLvLow : resetLevel)},
                              {run.p.ncs, kLvLow}};
    PinPowerUp up;
    up.pull = 1;
    up.groundMs = 100;
    up.rest = rest;
    up.vccMs = 1;
    up.after = after;
    const int r = PinPowerOn(up, programLevel ? kProgramOp : kReadOp);
    HwFunc.WrReg(kTimeBase, 20);
    return r;
}

// The set-up for the operation, its power-down on every exit, then the body.
template <typename Body>
int Operation(int op, int resetLevel, Body body) {
    PowerScope power([] {
        HwFunc.WrReg(kTimeBase, 47);
        const PinLevel first[] = {{run.p.ncs, kLvHigh}};
        PinPowerDown down;
        down.first = first;
        PinPowerOff(down);
        PowerDownSocket();
    });
    if (PowerUp(op, resetLevel) != 1) return kFailure;
    return body();
}

// Start, the device byte and the address, every byte acknowledged; up to
// ten tries.
int AddressPhase(std::uint8_t device, std::uint32_t address) {
    bus.ack = AckPolicy::Sample;
    bus.msbFirst = true;
    for (int t = 0; t < kAddressTries; ++t) {
        bus.Start();
        bus.WriteByte(device);
        if (SubAlgo != 0) bus.WriteByte(static_cast<int>((address >> 16) & 0xFF));
        bus.WriteByte(static_cast<int>((address >> 8) & 0xFF));
        bus.WriteByte(static_cast<int>(address & 0xFF));
        const int a = bus.Acked();
        if (a < 0) return kFailure;
        if (a == 1) return kSuccess;
    }
    DbgPrintf("AT17 address %06X: no acknowledge", address);
    return kFailure;
}

// The die and its address of an array address.
std::uint8_t DieOf(std::uint32_t address) {
    return run.kind->twoDies && address >= kDieSize ? kDieHigh : run.kind->twoDies ? kDieLow : kDieHigh;
}
std::uint32_t InDie(std::uint32_t address) { return run.kind->twoDies ? address % kDieSize : address; }

// Bytes written without looking at their acknowledge, first bit bit 0.
void SendBytes(std::span<const std::uint8_t> bytes) {
    bus.ack = AckPolicy::Release;
    bus.msbFirst = false;
    for (std::uint8_t b : bytes) bus.WriteByte(b);
}

int Finish(std::uint8_t device) {
    bus.Stop();
    // Write-completion polling: the part answers again once the cycle is over.
    bus.ack = AckPolicy::Sample;
    bus.msbFirst = true;
    for (int t = 0; t < kPollTries; ++t) {
        bus.Start();
        bus.WriteByte(device | 1);
        const int a = bus.Acked();
        if (a < 0) break;
        if (a == 1) {
            bus.Stop();
            return UsbExecute() == 1 ? kSuccess : kFailure;
        }
    }
    bus.Stop();
    return kFailure;
}

// After an address phase: the read device byte, n bytes (each acknowledged
// by the master), the stop.
std::optional<std::vector<std::uint8_t>> ReadBytes(std::uint8_t device, int n) {
    bus.ack = AckPolicy::Sample;
    bus.msbFirst = true;
    bus.Start();
    bus.WriteByte(device | 1);
    bus.msbFirst = false;
    std::vector<std::uint8_t> v;
    for (int i = 0; i < n; ++i) {
        bus.ReadByte(true);
        if (LptDirect) v.push_back(static_cast<std::uint8_t>(OpState.read_d));
    }
    bus.Stop();
    if (!LptDirect) {
        if (UsbExecute() != 1) return std::nullopt;
        for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(bus.DecodeByte()));
    }
    return v;
}

// The part's RESET/OE polarity: 1 active high, 0 active low.
std::optional<int> ReadPolarity() {
    std::optional<int> polarity;
    if (OldScheme()) {
        // The old parts: with RESET/OE low an active-high part drives DATA,
        // an active-low one leaves it to the pull.
        Operation(kReadOp, kLvLow, [&] {
            PinSampler s;
            for (int mode : {0, 1}) {
                HwFunc.SetPullMode(mode);
                HwFunc.Delay(5);
                s.Sample(run.p.data);
            }
            if (s.Collect() != 1) return kFailure;
            const int a = s.Next(), b = s.Next();
            polarity = a == b ? 1 : 0;
            DbgPrintf("a:%d b:%d Polarity:%02x", a, b, *polarity);
            return kSuccess;
        });
        return polarity;
    }
    Operation(kIdentifyOp, kLvLow, [&] {
        if (AddressPhase(kDieHigh, PolarityAt()) != kSuccess) return kFailure;
        const auto b = ReadBytes(kDieHigh, 4);
        if (!b) return kFailure;
        DbgPrintf("Polarity:%02x %02x %02x %02x", (*b)[0], (*b)[1], (*b)[2], (*b)[3]);
        polarity = (*b)[3] != 0xFF ? 1 : 0;
        return kSuccess;
    });
    return polarity;
}

int ReadId() {
    return Operation(kIdentifyOp, kLvHigh, [] {
        HwFunc.WrReg(kTimeBase, 90);
        const bool vpp = OldScheme();
        if (vpp) VppPinSwitch(run.p.ncs, 1, kIdVpp);
        const std::uint8_t device = run.kind->twoDies ? kDieLow : kDieHigh;
        int r = AddressPhase(device, IdentifierAt());
        if (r == kSuccess) {
            const auto b = ReadBytes(device, 2);
            if (b) {
                IdRd = (*b)[0];
                IdRd2 = (*b)[1];
            } else {
                r = kFailure;
            }
        }
        if (vpp) VppPinSwitch(run.p.ncs, 0, 0);
        return r;
    });
}

int Read(int type) {
    // The polarity is sensed in this operation: it decides the level that
    // keeps the part out of reset.
    const auto polarity = ReadPolarity();
    if (!polarity) return kFailure;
    if (type == kReadOp) {
        svAt17ResetPolarity.Set(static_cast<std::uint8_t>(*polarity));
        LogPrintf(*polarity ? "RESET Polarity is Active High!" : "RESET Polarity is Active Low!");
    }
    return Operation(kReadOp, *polarity ? kLvLow : kLvHigh, [type, &polarity] {
        if (run.kind->twoDies) HwFunc.SetPin(run.p.resetOe, *polarity ? kLvLow : kLvHigh);
        // The configuration stream starts at the first byte: a range inside
        // the part clocks past the bytes before it.
        for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(ChipStart) * 8; ++i) Clock();
        return RdLoop8(ChipStart, ChipEnd, [] {
            ClockedInLsb(run.p.data, 8, Clock);
            return kSuccess;
        }, type);
    });
}

int Program() {
    return Operation(kProgramOp, kLvHigh, [] {
        return PgmLoop8Page(ChipStart, ChipEnd, [] {
            const std::uint32_t at = OpState.CurAddr;
            const std::uint8_t device = DieOf(at);
            if (AddressPhase(device, InDie(at)) != kSuccess) return kFailure;
            std::vector<std::uint8_t> bytes;
            const int step = std::max(OpState.BuffInc, 1);
            for (int i = 0; i < CurPageCells(); ++i) {
                const long long b = OpState.Cur + static_cast<long long>(i) * step;
                if (b < 0 || b >= static_cast<long long>(kBufWindowSize)) break;
                bytes.push_back(Buffer8[b]);
            }
            SendBytes(bytes);
            return Finish(device);
        });
    });
}

// The option fuses from the settings. A failed write fails the routine.
int ProgramOptions() {
    const bool activeHigh = svAt17ResetPolarity.Get() == 1;
    if (OldScheme()) {
        return Operation(kProgramOp, activeHigh ? kLvLow : kLvHigh, [] {
            HwFunc.SetPin(run.p.ncs, kLvHigh);
            if (AddressPhase(kDieHigh, kOldFuseAt) != kSuccess) return kFailure;
            const std::uint8_t ff[] = {0xFF};
            SendBytes(ff);
            return Finish(kDieHigh);
        });
    }
    return Operation(kProgramOp, kLvHigh, [activeHigh] {
        const std::uint8_t pol = activeHigh ? 0x00 : 0xFF;
        const std::uint8_t polarity[] = {pol, pol, pol, pol};
        const std::uint8_t osc[] = {svAt17Oscillator.Get() == 1 ? run.kind->oscDisable : run.kind->oscEnable};
        std::vector<std::uint8_t> dies{kDieHigh};
        if (run.kind->twoDies) dies = {kDieLow, kDieHigh};
        for (std::uint8_t die : dies) {
            if (AddressPhase(die, PolarityAt()) != kSuccess) return kFailure;
            SendBytes(polarity);
            if (Finish(die) != kSuccess) return kFailure;
            if (SubAlgo1 == 0) continue;
            if (AddressPhase(die, OscillatorAt()) != kSuccess) return kFailure;
            SendBytes(osc);
            bus.Stop();
            HwFunc.DelayMs(20);
            if (UsbExecute() != 1) return kFailure;
        }
        return kSuccess;
    });
}

// The form's routines run outside an operation: at the nominal read level.
int ReadPolarityOption(const Kind& kind) {
    if (!Prepare(kind)) return kFailure;
    OpState.VCCV = pg.VccN;
    const auto polarity = ReadPolarity();
    if (!polarity) return kFailure;
    svAt17ResetPolarity.Set(static_cast<std::uint8_t>(*polarity));
    return *polarity;
}

int ProgramPolarityOption(const Kind& kind) {
    if (!Prepare(kind)) return kFailure;
    OpState.VCCV = pg.VccN;
    return ProgramOptions();
}

int IdOf(const Kind& k) { return Prepare(k) ? ReadId() : kFailure; }
int ReadOf(const Kind& k, int type) { return Prepare(k) ? Read(type) : kFailure; }
int ProgramOf(const Kind& k) { return Prepare(k) ? Program() : kFailure; }
int SecurityOf(const Kind& k) { return Prepare(k) ? ProgramOptions() : kFailure; }



// ---- Flash-based parts (algorithm 397): a command byte after the device
// byte (1 read, 2 program, 3 erase, 5 identifier), data most significant bit
// first, a bulk erase with status polling.

constexpr Kind kFlash{kAlgoAt17Flash, false, 3, true, 0, false, 0, 0};
constexpr int kCmdRead = 1, kCmdProgram = 2, kCmdErase = 3, kCmdIdentify = 5;
constexpr int kErasePolls = 200;

bool PrepareFlash() {
    run.kind = &kFlash;
    int key = PackagePinCount() * 100;
    if (key == 2000 && CurDev.DownNo == 407) key += 8;
    const auto p = PinMapFor<Pins>(kPinRows, key);
    if (!p) {
        LogPrintf("Wrong setting!!!");
        return false;
    }
    run.p = *p;
    bus.UsePins({.sda = run.p.data, .scl = run.p.dclk, .wait = kFlash.wait, .waitQueued = true,
                 .startEnd = kLvFloat, .stopEnd = kLvFloat});
    bus.msbFirst = true;
    return true;
}

// The unused pin that the flash parts want low.
std::uint8_t FlashExtraPin() {
    switch (PackagePinCount()) {
        case 8: return 1;
        case 20: return 30;
        case 44: return 3;
        default: return 0;
    }
}

template <typename Body>
int FlashOperation(int op, Body body) {
    PowerScope power([] {
        HwFunc.WrReg(kTimeBase, 47);
        const PinLevel first[] = {{run.p.ncs, kLvHigh}};
        PinPowerDown down;
        down.first = first;
        PinPowerOff(down);
        PowerDownSocket();
    });
    USB_Func.ReadFunc = bus.ReadBackDecoder();
    USB_Func.VfyPage = 4096;
    const PinLevel rest[] = {{run.p.ncs, kLvHigh},   {run.p.resetOe, kLvHigh}, {run.p.nceo, kLvHigh},
                             {run.p.serEn, kLvLow},  {run.p.dclk, kLvLow},     {FlashExtraPin(), kLvLow}};
    PinPowerUp up;
    up.pull = 1;
    up.groundMs = 100;
    up.rest = rest;
    up.vccMs = 0;
    if (PinPowerOn(up, op == kProgramOp ? kProgramOp : kReadOp) != 1) return kFailure;
    HwFunc.Delay(100);
    HwFunc.SetPin(run.p.ncs, kLvLow);
    HwFunc.SetPin(run.p.resetOe, kLvLow);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kTimeBase, 6);
    return body();
}

// Start, 0xAE, the command and the bytes after it, each acknowledged; up to
// ten tries. The stop follows when asked.
int FlashCommand(int command, std::span<const std::uint8_t> after, bool stop) {
    bus.ack = AckPolicy::Sample;
    for (int t = 0; t < kAddressTries; ++t) {
        bus.Start();
        bus.WriteByte(kDieHigh);
        bus.WriteByte(command);
        for (std::uint8_t b : after) bus.WriteByte(b);
        if (stop) bus.Stop();
        const int a = bus.Acked();
        if (a < 0) return kFailure;
        if (a == 1) return kSuccess;
        if (!stop) bus.Stop();
    }
    DbgPrintf("AT17F command %d: no acknowledge", command);
    return kFailure;
}

int FlashAddress(int command, std::uint32_t address, bool read) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
                                  static_cast<std::uint8_t>(address), 0x00};
    return FlashCommand(command, std::span<const std::uint8_t>(bytes, read ? 4 : 3), read);
}

// The repeated start and the read device byte, acknowledged.
int FlashTurnToRead() {
    bus.ack = AckPolicy::Sample;
    bus.Start();
    bus.WriteByte(kDieHigh | 1);
    return bus.Acked() == 1 ? kSuccess : kFailure;
}

std::optional<std::uint8_t> FlashReadByte() {
    bus.ReadByte(true);
    if (LptDirect) return static_cast<std::uint8_t>(OpState.read_d);
    if (UsbExecute() != 1) return std::nullopt;
    return static_cast<std::uint8_t>(bus.DecodeByte());
}

}  // namespace

int IdAT17Y2_31() { return IdOf(kOneDie); }
int RdAT17Y2_31(int type) { return ReadOf(kOneDie, type); }
int PgmAT17Y2_31() { return ProgramOf(kOneDie); }
int SecAT17Y2_31() { return SecurityOf(kOneDie); }
int IdAT17FY2_355() { return IdOf(kTwoDies); }
int RdAT17FY2_355(int type) { return ReadOf(kTwoDies, type); }
int PgmAT17FY2_355() { return ProgramOf(kTwoDies); }
int SecAT17FY2_355() { return SecurityOf(kTwoDies); }
int RdPolarityAT17Cxx() { return ReadPolarityOption(kOneDie); }
int PgmPolarityAT17Cxx() { return ProgramPolarityOption(kOneDie); }
int RdPolarityAT17Fxx() { return ReadPolarityOption(kTwoDies); }
int PgmPolarityAT17Fxx() { return ProgramPolarityOption(kTwoDies); }

int IdAT17FlashY2_397() {
    if (!PrepareFlash()) return kFailure;
    return FlashOperation(kReadOp, [] {
        const std::uint8_t zero[] = {0x00};
        if (FlashCommand(kCmdIdentify, zero, true) != kSuccess || FlashTurnToRead() != kSuccess) return kFailure;
        std::uint8_t b[4];
        for (auto& v : b) {
            const auto r = FlashReadByte();
            if (!r) return kFailure;
            v = *r;
        }
        bus.Stop();
        IdRd = b[0] << 8 | b[1];
        IdRd2 = b[2] << 8 | b[3];
        return UsbExecute() == 1 ? kSuccess : kFailure;
    });
}

int RdAT17FlashY2_397(int type) {
    if (!PrepareFlash()) return kFailure;
    return FlashOperation(kReadOp, [type] {
        if (FlashAddress(kCmdRead, ChipStart, true) != kSuccess || FlashTurnToRead() != kSuccess) return kFailure;
        const int r = RdLoop8(ChipStart, ChipEnd, [] {
            bus.ReadByte(true);
            return kSuccess;
        }, type);
        bus.Stop();
        return r;
    });
}

int PgmAT17FlashY2_397() {
    if (!PrepareFlash()) return kFailure;
    return FlashOperation(kProgramOp, [] {
        if (FlashAddress(kCmdProgram, ChipStart, false) != kSuccess) return kFailure;
        bus.ack = AckPolicy::Release;
        int r = PgmLoop8(ChipStart, ChipEnd, [] {
            HwFunc.WrReg(kTimeBase, 6);
            bus.WriteByte(static_cast<int>(OpState.pgm_d & 0xFF));
            HwFunc.WrReg(kTimeBase, 47);
            HwFunc.Delay(30);
            return kSuccess;
        });
        // The closing byte completes the last cell; its answer is the result.
        HwFunc.Delay(100);
        bus.ack = AckPolicy::Sample;
        bus.WriteByte(0x00);
        const int a = bus.Acked();
        bus.Stop();
        if (r == kSuccess && a != 1) r = kFailure;
        return r;
    });
}

int EraAT17FxxY2() {
    if (!PrepareFlash()) return kFailure;
    return FlashOperation(kProgramOp, [] {
        const std::uint8_t zero[] = {0x00};
        int started = kFailure;
        for (int loop = 0; loop < kAddressTries && started != kSuccess; ++loop) {
            DbgPrintf("EraAT17FxxY2 loop:%d", loop);
            if (FlashCommand(kCmdErase, zero, true) == kSuccess) started = FlashTurnToRead();
        }
        if (started != kSuccess) return kFailure;
        for (int i = 0; i < kErasePolls; ++i) {
            if (ShowWaitTime(i) == kUserBreak) {
                bus.Stop();
                return kUserBreak;
            }
            ShowProgress(i / 2);
            const auto v = FlashReadByte();
            if (!v) return kFailure;
            DbgPrintf("EraAT17FxxY2 read_d:%02X", *v);
            if (*v == 0xFF) {
                bus.Stop();
                return UsbExecute() == 1 ? kSuccess : kFailure;
            }
            HwFunc.DelayMs(100);
        }
        bus.Stop();
        LogPrintf("Erase time out!");
        return kFailure;
    });
}

void RegisterAt17Usb() {
    AddConfigPromRecords(AlgoTableId::Usb, {kAlgoAt17, IdAT17Y2_31, RdAT17Y2_31, PgmAT17Y2_31, SecAT17Y2_31},
                         {kAlgoAt17Dual, IdAT17FY2_355, RdAT17FY2_355, PgmAT17FY2_355, SecAT17FY2_355},
                         {kAlgoAt17Flash, IdAT17FlashY2_397, RdAT17FlashY2_397, PgmAT17FlashY2_397, EraAT17FxxY2});
}

}  // namespace fennick
