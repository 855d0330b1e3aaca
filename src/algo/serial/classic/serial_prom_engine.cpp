// The engine drives the part's control lines from its control register
// (bit 0 nCE, bit 1 RESET/OE), owns the clock once its mode register says
// so, shifts the bytes of its data register in bit 0 first, and samples the
// data line into its data register (bit 0 first) and its signature register
// (most significant bit first). Its status shows the part's CEO line, where
// the user bits appear.
#include "algo/serial/classic/serial_prom_engine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/serial/classic/clock_engine.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kRegControl = 0, kRegMode = 3, kRegDirection = 4, kRegData = 6, kRegSignature = 7;
// Control: bit 0 nCE high, bit 1 RESET/OE high.
constexpr int kCtlOff = 0, kCtlCounter = 1, kCtlData = 2, kCtlIdle = 3;
// Mode: 0 clock low, 2 clock high, 14 the engine's clock.
constexpr int kModeLow = 0, kModeHigh = 2, kModeEngine = 14;
constexpr int kShiftIn = 1, kShiftOut = 3, kOff = 2;
constexpr int kCeoBit = 0x04;

constexpr int kProgramOp = 1, kReadOp = 2, kVerifyOp = 3;
constexpr std::uint16_t kFlagExtraBits = 0x100;
constexpr std::uint32_t kExpressAt = 0x200A0, kBusyAt = 0x200C0;
constexpr std::uint32_t kOptionPulseUs = 5000;
constexpr int kVerifies = 3;
constexpr int kMsgWrongId = 208;

// Algorithm 30 by SubAlgo: clocks to the signature and to the reset-polarity
// bit.
struct Member {
    std::uint32_t signatureAt, polarityAt;
};
constexpr Member kMembers[] = {{0x808, 0x800},   {0x11F8, 0x1008},   {0x4D4F, 0x4000}, {0x10060, 0x10000},
                               {0x6690, 0x6680}, {0x20060, 0x20000}, {0x6690, 0x4000}};

struct Run {
    bool words = false;  // algorithm 34
    int vppPin = 27;
    int idle = 0;  // 0.1 V on the programming channels between pulses
    Member m{};
    bool extra = false;
    bool polarity = false, express = false, busy = false;  // the user bits as last read
};
Run run;

// ---- The engine ----

bool engineFault = false;

int Clocks(std::uint64_t n) {
    if (!engineFault && EngineClocks(n) != kSuccess) engineFault = true;
    return engineFault ? kFailure : kSuccess;
}

void Control(int v) { HwFunc.WrReg(kRegControl, v); }

// The counter to a location from where it stands.
int StepTo(std::uint64_t clocks) {
    Control(kCtlCounter);
    const int r = Clocks(clocks);
    Control(kCtlIdle);
    return r;
}

int ShiftIn(std::span<const std::uint8_t> bytes) {
    HwFunc.WrReg(kRegDirection, kShiftIn);
    for (std::uint8_t b : bytes) {
        HwFunc.WrReg(kRegData, b);
        if (Clocks(8) != kSuccess) return kFailure;
    }
    return kSuccess;
}

std::optional<std::uint8_t> ByteOut(int reg) {
    if (Clocks(8) != kSuccess) return std::nullopt;
    return static_cast<std::uint8_t>(HwFunc.RdReg(reg) & 0xFF);
}

// ---- Supplies ----

int ProgramLevel() { return pg.Vpp / 10; }

void Channels(int level) {
    HwFunc.SetLevel(1, level);
    if (!run.words) HwFunc.SetLevel(2, level);
}

void Pulse(std::uint32_t us) {
    Channels(ProgramLevel());
    HwFunc.DelayUs(us);
    Channels(run.idle);
}

void PowerDown() {
    if (run.words) {
        Control(kCtlOff);
        HwFunc.WrReg(kRegMode, kModeLow);
        HwFunc.DelayMs(1);
        HwFunc.VppPin(run.vppPin, 0);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.SetLevels(0, 0, 0, 0);
    } else {
        Control(kCtlIdle);
        HwFunc.WrReg(kRegMode, kModeLow);
        HwFunc.DelayMs(1);
        HwFunc.VppPin(run.vppPin, 0);
        HwFunc.Delay(100);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.WrReg(kRegDirection, kOff);
        Control(kCtlOff);
    }
    PowerDownSocket();
}

// The pull and ground first: every power-down resets the programmer.
void PowerUp() {
    HwFunc.SetPull(0, run.words ? OpState.VCCP : 33);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegDirection, kShiftOut);
    HwFunc.WrReg(kRegMode, kModeLow);
    Control(kCtlIdle);
    HwFunc.VccOnOff(1, OpState.VCCP);
    if (!run.words) HwFunc.DelayMs(100);
    HwFunc.VppPin(run.vppPin, 1);
    Channels(run.idle);
    HwFunc.DelayMs(1);
}

// The part enters its programming mode on a clock under the programming
// voltage.
int ProgrammingMode() {
    PowerUp();
    const std::uint32_t settle = run.words ? 50 : 10;
    Channels(ProgramLevel());
    HwFunc.Delay(settle);
    for (int v : {kModeHigh, kModeLow, kModeEngine}) HwFunc.WrReg(kRegMode, v);
    Channels(run.idle);
    HwFunc.Delay(settle);
    return Clocks(1);
}

// ---- The part ----

// The pins and the member are decided before any supply: a package without
// a programming-voltage pin or an unknown SubAlgo fails unpowered.
bool Prepare(bool words) {
    run = {};
    run.words = words;
    engineFault = false;
    if (words) return true;
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    run.vppPin = pins == 8 ? 27 : pins == 20 ? (CurDev.AdtNo == 84 ? 31 : 32) : pins == 44 ? 43 : 0;
    if (run.vppPin == 0 || SubAlgo >= std::size(kMembers)) {
        LogPrintf("Wrong setting!!!");
        return false;
    }
    run.m = kMembers[SubAlgo];
    run.extra = (CurDev.DevFlags & kFlagExtraBits) != 0;
    return true;
}

bool SignatureMatches(std::uint8_t b0, std::uint8_t b1) {
    if (run.words) return b0 == (pg.MfgId & 0xFF) && b1 == (pg.DevId & 0xFF);
    const int dev = pg.DevId & 0xFF;
    return b0 == (pg.MfgId & 0xFF) && (dev > 15 ? b1 == dev : (b1 >> 4) == dev);
}

// Algorithm 34 also reads its reset-polarity bit here.
int CheckSignature() {
    std::array<std::uint8_t, 2> b{};
    {
        PowerScope power(PowerDown);
        if (ProgrammingMode() != kSuccess) return kFailure;
        const std::uint32_t at = run.words ? (SubAlgo == 2 ? 4104 : 2056) : run.m.signatureAt;
        Control(kCtlCounter);
        if (Clocks(at) != kSuccess) return kFailure;
        Control(kCtlIdle);
        Control(kCtlData);
        if (run.words) run.polarity = (HwFunc.RdReg(kEngStatus) & kCeoBit) != 0;
        for (auto& v : b) {
            const auto r = ByteOut(run.words ? kRegData : kRegSignature);
            if (!r) return kFailure;
            v = *r;
        }
    }
    DbgPrintf(run.words ? "%02x %02x %02x %02x" : "%04x %04x %04x %04x", b[0], b[1], pg.MfgId, pg.DevId);
    if (SignatureMatches(b[0], b[1])) return kSuccess;
    if (run.words) {
        LogMsgNo(kMsgWrongId);
        return kFailure;
    }
    if (OpState.SigMismatchOk) return kSuccess;
    LogPrintf(" Manufacturer or Device ID Error.");
    if (AskYesNo("Device Signature dose not match. Continue?") != 1) return kFailure;
    OpState.SigMismatchOk = true;
    return kSuccess;
}

std::optional<bool> ReadUserBit(std::uint32_t at) {
    PowerScope power(PowerDown);
    if (ProgrammingMode() != kSuccess) return std::nullopt;
    HwFunc.WrReg(kRegDirection, kShiftIn);
    HwFunc.WrReg(kRegData, 0xFF);
    Control(kCtlCounter);
    if (Clocks(at) != kSuccess) return std::nullopt;
    Control(kCtlIdle);
    Control(kCtlData);
    return (HwFunc.RdReg(kEngStatus) & kCeoBit) != 0;
}

int ReadUserBits() {
    const auto pol = ReadUserBit(run.m.polarityAt);
    if (!pol) return kFailure;
    run.polarity = *pol;
    if (!run.extra) return kSuccess;
    const auto ex = ReadUserBit(kExpressAt);
    const auto bu = ReadUserBit(kBusyAt);
    if (!ex || !bu) return kFailure;
    run.express = *ex;
    run.busy = *bu;
    return kSuccess;
}

// Supplies, the signature and the user bits, then the supplies of the
// operation.
int Prologue(int op) {
    const int read = OpState.VCCV;
    if (run.words) {
        run.idle = op == kProgramOp ? 60 : 50;
        OpState.VCCP = op == kProgramOp ? pg.Vccp / 10 : read;
        return CheckSignature();
    }
    run.idle = OpState.VCCP = pg.Vccp / 10;
    if (CheckSignature() != kSuccess || ReadUserBits() != kSuccess) return kFailure;
    const int v = SubAlgo1 == 0 ? read : SubAlgo1 == 1 ? 52 : SubAlgo1 == 2 ? 37 : run.idle;
    if (op == kProgramOp) {
        run.idle = v;
        OpState.VCCP = pg.Vccp / 10;
    } else if (op == kVerifyOp) {
        run.idle = v;
        OpState.VCCP = read;
    } else {
        run.idle = OpState.VCCP = read;
    }
    return kSuccess;
}

void LogUserBits(int type) {
    if (type != kReadOp) return;
    LogPrintf(run.polarity ? " Reset active low." : " Reset active high.(default)");
    (run.words ? svXc17ResetBit34 : svXc17ResetBit).Set(run.polarity ? 1 : 0);
    if (!run.extra) return;
    LogPrintf(run.express ? " Express mode activated.(eight outputs)"
                          : " Express mode not activated.(serial output, default)");
    LogPrintf(run.busy ? " Busy pull-down enabled." : " Busy pull-down disabled.(default)");
    svXc17ExpressMode.Set(run.express ? 1 : 0);
    svXc17BusyPullDown.Set(run.busy ? 1 : 0);
}

int Read(int type) {
    if (Prologue(type) != kSuccess) return kFailure;
    LogUserBits(type);
    PowerScope power(PowerDown);
    PowerUp();
    HwFunc.WrReg(kRegMode, kModeEngine);
    Control(run.polarity ? kCtlData : kCtlOff);
    const int data = run.polarity ? kCtlData : kCtlOff;
    // The stream starts at the array's first bit: a range inside the part
    // clocks past the bits before it.
    if (Clocks(std::uint64_t{ChipStart} * 8) != kSuccess) return kFailure;
    const int r = RdLoop8(
        ChipStart, ChipEnd,
        [data] {
            const auto v = ByteOut(kRegData);
            if (!v) return kFailure;
            OpState.read_d = *v;
            // The word-wide parts take a pulse on nCE after each word.
            if (run.words && OpState.CurAddr % 4 == 3) {
                Control(data | 1);
                Control(data);
            }
            return kSuccess;
        },
        type);
    return engineFault ? kFailure : r;
}

// Cells of a block outside the range go in as 0xFF: a one-time cell that
// is left at 1 is not changed.
std::vector<std::uint8_t> BlockBytes(std::uint32_t addr, std::uint32_t block, std::span<const std::uint32_t> values) {
    std::vector<std::uint8_t> bytes(block, 0xFF);
    for (std::size_t i = 0; i < values.size() && addr % block + i < block; ++i)
        bytes[addr % block + i] = static_cast<std::uint8_t>(values[i]);
    return bytes;
}

// Verifies the cells of the range in the block just pulsed.
int VerifyBlock(std::uint32_t addr, std::span<const std::uint8_t> bytes, std::size_t cells) {
    Control(kCtlData);
    int r = kSuccess;
    const std::size_t first = addr % bytes.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto v = ByteOut(kRegData);
        if (!v) return kFailure;
        if (i >= first && i < first + cells && *v != bytes[i]) {
            r = kFailure;
            break;
        }
    }
    Control(kCtlIdle);
    return r;
}

int ProgramBlock(std::uint32_t addr, std::span<const std::uint8_t> bytes, std::size_t cells) {
    if (!run.words) HwFunc.WrReg(kRegDirection, kShiftIn);
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; })) return kSuccess;
    if (ShiftIn(bytes) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegDirection, kShiftOut);
    Pulse(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
    if (run.words || pg.Topwp == 0) return engineFault ? kFailure : kSuccess;
    for (int i = 0; i < kVerifies; ++i) {
        if (VerifyBlock(addr, bytes, cells) == kSuccess) return kSuccess;
        if (engineFault || i == kVerifies - 1) break;
        Pulse(static_cast<std::uint32_t>(pg.Topwp));
    }
    return kFailure;
}

int NextBlock() {
    Control(kCtlCounter);
    const int r = Clocks(1);
    Control(kCtlIdle);
    return r;
}

int ProgramArray() {
    PowerScope power(PowerDown);
    if (ProgrammingMode() != kSuccess) return kFailure;
    const std::uint32_t block = run.words ? 4 : static_cast<std::uint32_t>(std::max(pg.Page, 1));
    bool first = true;
    CellWriter w;
    w.pageCells = static_cast<int>(block);
    w.Page = [&first, block](std::uint32_t addr, std::span<const std::uint32_t> values) {
        // The counter starts at block 0: the blocks before the range are
        // stepped over.
        if (first && addr / block != 0 && StepTo(addr / block) != kSuccess) return kFailure;
        first = false;
        const auto bytes = BlockBytes(addr, block, values);
        if (run.words && !std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; })) {
            // A rising nCE starts the word.
            Control(kCtlData);
            Control(kCtlIdle);
        }
        if (ProgramBlock(addr, bytes, values.size()) != kSuccess) return kFailure;
        return NextBlock();
    };
    const int r = WalkProgram(DeviceRange(), w);
    return engineFault ? kFailure : r;
}

// One user bit: the location, a block of zeros, one pulse.
int ProgramUserBit(std::uint32_t at) {
    PowerScope power(PowerDown);
    if (ProgrammingMode() != kSuccess) return kFailure;
    HwFunc.WrReg(kRegDirection, kShiftIn);
    if (StepTo(at) != kSuccess) return kFailure;
    const std::size_t n = run.words ? 4 : static_cast<std::size_t>(std::max(pg.Page, 1));
    const std::vector<std::uint8_t> zeros(n, 0x00);
    if (ShiftIn(zeros) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegDirection, kShiftOut);
    const bool ownWidth = pg.DevId == 19 || pg.DevId == 108 || pg.DevId == 124;
    Pulse(run.words || ownWidth ? static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) : kOptionPulseUs);
    return engineFault ? kFailure : kSuccess;
}

int Program() {
    if (Prologue(kProgramOp) != kSuccess) return kFailure;
    if (const int r = ProgramArray(); r != kSuccess) return r;
    if (run.words) {
        // The polarity word follows the whole array, whatever the range.
        if (svXc17ResetBit34.Get() == 0) return kSuccess;
        return ProgramUserBit(CurDev.Size / 4);
    }
    struct Bit {
        bool wanted;
        std::uint32_t at;
        const bool* read;
    };
    std::vector<Bit> bits{{svXc17ResetBit.Get() != 0, run.m.polarityAt, &run.polarity}};
    if (run.extra) {
        bits.push_back({svXc17ExpressMode.Get() != 0, kExpressAt, &run.express});
        bits.push_back({svXc17BusyPullDown.Get() != 0, kBusyAt, &run.busy});
    }
    for (const Bit& b : bits)
        if (b.wanted && ProgramUserBit(b.at) != kSuccess) return kFailure;
    if (ReadUserBits() != kSuccess) return kFailure;
    for (const Bit& b : bits)
        if (b.wanted && !*b.read) {
            LogPrintf(" User bit not programmed.");
            return kFailure;
        }
    return kSuccess;
}

}  // namespace

int RdXc17xxx_30(int type) { return Prepare(false) ? Read(type) : kFailure; }
int PgmXc17xxx_30() { return Prepare(false) ? Program() : kFailure; }
int RdXc17xxx_34(int type) { return Prepare(true) ? Read(type) : kFailure; }
int PgmXc17xxx_34() { return Prepare(true) ? Program() : kFailure; }

void RegisterSerialPromEngine() {
    AlgoRecord r;
    r.Group = 6;
    r.Read = RdXc17xxx_30;
    r.Program = PgmXc17xxx_30;
    r.Option = DevOptionRoutine(kAlgoSerialPromBlocks);
    AddAlgoRecord(AlgoTableId::Main, kAlgoSerialPromBlocks, r);
    r.Read = RdXc17xxx_34;
    r.Program = PgmXc17xxx_34;
    r.Option = DevOptionRoutine(kAlgoSerialPromWords);
    AddAlgoRecord(AlgoTableId::Main, kAlgoSerialPromWords, r);
}

}  // namespace fennick
