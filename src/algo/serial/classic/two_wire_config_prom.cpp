// The engine makes the bus conditions from levels written to its byte
// register while the clock control holds the clock high or low, shifts the
// bytes of its device register most significant bit first and those of its
// data register bit 0 first (the order in which the configuration EEPROMs
// move array data), and shows the level of the data line in its status
// register, which is how an acknowledge is seen.
#include "algo/serial/classic/two_wire_config_prom.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/serial/classic/clock_engine.h"
#include "algo/serial/config_prom_records.h"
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
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

// Engine registers.
constexpr int kRegControl = 0, kRegClock = 3, kRegDirection = 4, kRegData = 6, kRegByte = 7;
// Control: nCS, RESET/OE and SER_EN of the part (bits 0, 1, 2).
constexpr int kCtlPowerUp = 3, kCtlRun = 0, kCtlPowerDown = 1, kCtlFuseHigh = 1, kCtlFuseLow = 3;
constexpr int kCtlSenseStart = 6, kCtlSense = 4;
// Clock control: 8 idle, 10 clock held high, 12 held low, 4 data bytes.
constexpr int kClkIdle = 8, kClkHigh = 10, kClkLow = 12, kClkData = 4;
constexpr int kSend = 1, kReceive = 3, kOff = 2;
constexpr int kNoAck = 0x01, kSenseBit = 0x04;
// The programmer's pull register on model 0.
constexpr int kRegPull = 13, kPullDown = 12, kPullUp = 4;

constexpr int kProgramOp = 1, kReadOp = 2;
constexpr int kAddressTries = 10, kPollTries = 50, kByteTries = 10, kErasePolls = 200;
constexpr int kIdVpp = 115;  // 11.5 V on nCS while the old parts identify
constexpr std::uint8_t kDieLow = 0xA6, kDieHigh = 0xAE;
constexpr std::uint32_t kDieSize = 0x20000, kOldFuseAt = 0x3FFF;
constexpr std::uint8_t kCmdRead = 1, kCmdProgram = 2, kCmdErase = 3, kCmdIdentify = 5;

enum class Kind { OneDie, TwoDies, Flash };

// ---- The engine ----

// A failure of the engine itself (it stayed busy) ends the whole operation;
// a missing acknowledge is an answer of the part.
bool engineFault = false;

int Clocks(int n) {
    if (engineFault) return kFailure;
    if (EngineClocks(static_cast<std::uint64_t>(n)) != kSuccess) engineFault = true;
    return engineFault ? kFailure : kSuccess;
}

void Start() {
    for (auto [reg, v] : {std::pair{kRegByte, 0xFF}, {kRegClock, kClkHigh}, {kRegByte, 0}, {kRegClock, kClkLow}})
        HwFunc.WrReg(reg, v);
}

void Stop() {
    for (auto [reg, v] :
         {std::pair{kRegByte, 0}, {kRegClock, kClkHigh}, {kRegByte, 0xFF}, {kRegClock, kClkLow}, {kRegByte, 0}})
        HwFunc.WrReg(reg, v);
}

// One byte out through the register: 1 acknowledged, 0 not, -1 the engine failed.
int Send(int byte, int reg = kRegByte) {
    HwFunc.WrReg(kRegDirection, kSend);
    HwFunc.WrReg(reg, byte & 0xFF);
    if (Clocks(8) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegDirection, kReceive);
    const int status = HwFunc.RdReg(kEngStatus);
    if (Clocks(1) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegDirection, kSend);
    return (status & kNoAck) ? 0 : 1;
}

// One byte in, acknowledged by the master.
std::optional<std::uint8_t> Receive(int reg) {
    if (Clocks(8) != kSuccess) return std::nullopt;
    const auto v = static_cast<std::uint8_t>(HwFunc.RdReg(reg) & 0xFF);
    HwFunc.WrReg(kRegDirection, kSend);
    if (Clocks(1) != kSuccess) return std::nullopt;
    HwFunc.WrReg(kRegDirection, kReceive);
    return v;
}

// ---- The part ----

struct Run {
    Kind kind = Kind::OneDie;
    int vppPin = 0;  // nCS of the old parts, where the identifier needs 11.5 V
};
Run run;

// The socket pin that takes 11.5 V for the identifier of the old one-die
// parts, by adapter; 0 when the adapter is not known.
int IdVppPin() {
    const std::uint32_t flags = CurDev.DevFlags;
    switch (CurDev.AdtNo) {
        case 0:
        case 132:
            return 24;
        case 82:
        case 129:
            return 23;
        case 84:
            return (flags & 0x100) ? 23 : 22;
        case 168:
            return (flags & 0x200) ? 24 : 22;
        default:
            return 0;
    }
}

// The member is decided before any supply: an unknown SubAlgo fails
// unpowered.
bool Prepare(Kind kind) {
    run.kind = kind;
    engineFault = false;
    if (kind != Kind::Flash && SubAlgo > 2) {
        LogPrintf("Wrong setting!!!");
        return false;
    }
    run.vppPin = IdVppPin();
    return true;
}

bool OldScheme() { return run.kind == Kind::OneDie && SubAlgo == 0; }
std::uint32_t PolarityAt() { return run.kind == Kind::OneDie && SubAlgo == 2 ? 0x400000 : 0x20000; }
std::uint32_t OscillatorAt() { return run.kind == Kind::OneDie && SubAlgo == 2 ? 0xE00000 : 0x380000; }

void PowerDown() {
    HwFunc.WrReg(kRegControl, kCtlPowerDown);
    HwFunc.WrReg(kRegDirection, kOff);
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

// The supply, the engine's idle state and VCC (under a scope that holds
// PowerDown).
void PowerUp(int op) {
    OpState.VCCP = op == kProgramOp ? pg.Vccp / 10 : OpState.VCCV;
    OpState.Page = static_cast<std::uint32_t>(std::max(pg.Page, 1));
    USB_Func.PgmPage = std::max(pg.Page, 1);
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    if (run.kind == Kind::TwoDies) {
        HwFunc.WrReg(kRegDirection, kOff);
        HwFunc.WrReg(kRegClock, kClkIdle);
        HwFunc.WrReg(kRegControl, kCtlRun);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.WrReg(kRegDirection, kReceive);
        HwFunc.DelayMs(1);
        return;
    }
    HwFunc.WrReg(kRegControl, kCtlPowerUp);
    HwFunc.WrReg(kRegDirection, kOff);
    HwFunc.WrReg(kRegClock, kClkIdle);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.WrReg(kRegDirection, kReceive);
    HwFunc.WrReg(kRegControl, kCtlRun);
    if (run.kind == Kind::Flash) {
        HwFunc.DelayMs(10);
        HwFunc.WrReg(kRegDirection, kSend);
    } else {
        HwFunc.DelayMs(1);
    }
}

// Start, the device byte and the address, every byte acknowledged; up to
// ten tries.
int SetAddress(std::uint8_t device, std::uint32_t address) {
    for (int t = 0; t < kAddressTries; ++t) {
        Start();
        int a = Send(device);
        if (a == 1 && SubAlgo != 0) a = Send(static_cast<int>((address >> 16) & 0xFF));
        if (a == 1) a = Send(static_cast<int>((address >> 8) & 0xFF));
        if (a == 1) a = Send(static_cast<int>(address & 0xFF));
        if (a < 0) return kFailure;
        if (a == 1) return kSuccess;
    }
    DbgPrintf("address %06X: no acknowledge", address);
    return kFailure;
}

// The write cycle is over when the part acknowledges its read byte again.
int PollWrite(std::uint8_t device) {
    for (int t = 0; t < kPollTries; ++t) {
        Start();
        const int a = Send(device | 1);
        if (a < 0) return kFailure;
        if (a == 1) {
            Stop();
            return kSuccess;
        }
        HwFunc.DelayMs(1);
    }
    Stop();
    LogPrintf("-The part does not finish its write cycle.");
    return kFailure;
}

// The bytes of one write at the address, then the stop and the polling.
// The one-die parts fail at the first byte not acknowledged.
int WriteBytes(std::uint8_t device, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    HwFunc.WrReg(kRegDirection, kSend);
    if (SetAddress(device, address) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegClock, kClkData);
    for (std::uint8_t b : bytes) {
        const int a = Send(b, kRegData);
        if (a < 0 || (a == 0 && run.kind == Kind::OneDie)) {
            HwFunc.WrReg(kRegClock, kClkIdle);
            Stop();
            return kFailure;
        }
    }
    HwFunc.WrReg(kRegClock, kClkIdle);
    Stop();
    return PollWrite(device);
}

// The read device byte after an address, then n bytes.
std::optional<std::vector<std::uint8_t>> ReadAfterAddress(std::uint8_t device, int n, int reg = kRegData) {
    Start();
    if (Send(device | 1) != 1) return std::nullopt;
    HwFunc.WrReg(kRegDirection, kReceive);
    std::vector<std::uint8_t> v;
    for (int i = 0; i < n; ++i) {
        const auto b = Receive(reg);
        if (!b) return std::nullopt;
        v.push_back(*b);
    }
    Stop();
    return v;
}

std::uint8_t DieOf(std::uint32_t address) {
    if (run.kind != Kind::TwoDies) return kDieHigh;
    return address >= kDieSize ? kDieHigh : kDieLow;
}
std::uint32_t InDie(std::uint32_t address) { return run.kind == Kind::TwoDies ? address % kDieSize : address; }

// The cells of the current page step from the buffer.
std::vector<std::uint8_t> PageBytes() {
    std::vector<std::uint8_t> bytes;
    const int step = std::max(OpState.BuffInc, 1);
    for (int i = 0; i < CurPageCells(); ++i) {
        const long long at = OpState.Cur + static_cast<long long>(i) * step;
        if (at < 0 || at >= static_cast<long long>(kBufWindowSize)) break;
        bytes.push_back(Buffer8[at]);
    }
    return bytes;
}

// The old parts show the polarity through their configuration stream: with
// RESET/OE low an active-high part runs (and, clocked past its array, ends
// the stream), an active-low one is held.
std::optional<int> SenseOldPolarity() {
    int a = 0, b = 0, polarity = 0;
    if (HwModel == 0) {
        HwFunc.WrReg(kRegControl, kCtlSense);
        HwFunc.WrReg(kRegPull, kPullDown);
        a = HwFunc.RdReg(kEngStatus) & 1;
        HwFunc.WrReg(kRegPull, kPullUp);
        b = HwFunc.RdReg(kEngStatus) & 1;
        polarity = a == b ? 1 : 0;
    } else {
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.WrReg(kRegDirection, kReceive);
        HwFunc.WrReg(kRegControl, kCtlSenseStart);
        HwFunc.WrReg(kRegClock, kClkData);
        HwFunc.DelayMs(20);
        HwFunc.VccOnOff(1, OpState.VCCP);
        HwFunc.DelayMs(1);
        HwFunc.WrReg(kRegControl, kCtlSense);
        const int bytes = CurDev.Size == 0x8000 ? 0x8000 : 0x4000;
        for (int i = 0; i < bytes; ++i)
            if (Clocks(8) != kSuccess) return std::nullopt;
        a = HwFunc.RdReg(kEngStatus);
        polarity = (a & kSenseBit) ? 0 : 1;
    }
    DbgPrintf("a:%d b:%d Polarity:%02x", a, b, polarity);
    return polarity;
}

// The part's RESET/OE polarity: 1 active high, 0 active low.
std::optional<int> ReadPolarity() {
    PowerScope power(PowerDown);
    PowerUp(kReadOp);
    if (OldScheme()) return SenseOldPolarity();
    HwFunc.WrReg(kRegDirection, kSend);
    if (SetAddress(kDieHigh, PolarityAt()) != kSuccess) return std::nullopt;
    const auto b = ReadAfterAddress(kDieHigh, 4);
    if (!b) return std::nullopt;
    DbgPrintf("Polarity:%02x %02x %02x %02x", (*b)[0], (*b)[1], (*b)[2], (*b)[3]);
    return (*b)[3] != 0xFF ? 1 : 0;
}

int StorePolarity(bool log) {
    const auto polarity = ReadPolarity();
    if (!polarity) {
        LogPrintf("-The RESET/OE polarity could not be read.");
        return kFailure;
    }
    svAt17ResetPolarity.Set(static_cast<std::uint8_t>(*polarity));
    if (log) LogPrintf(*polarity ? "RESET Polarity is Active High!" : "RESET Polarity is Active Low!");
    return *polarity;
}

int ReadId() {
    if (HwModel == 1) return kSuccess;  // the Dunmere model reads no identifier
    const std::uint32_t at = run.kind == Kind::TwoDies ? (SubAlgo == 2 ? 0x100000 : 0x40000)
                             : SubAlgo == 0            ? 0
                             : SubAlgo == 2            ? 0x100000
                                                       : 0x40000;
    const bool vpp = OldScheme();
    if (vpp && run.vppPin == 0) {
        LogPrintf("Wrong setting!!!");
        return kFailure;
    }
    PowerScope power(PowerDown);
    PowerUp(kProgramOp);
    HwFunc.WrReg(kRegDirection, kSend);
    if (vpp) VppPinSwitch(run.vppPin, 1, kIdVpp);
    const std::uint8_t device = run.kind == Kind::TwoDies ? kDieLow : kDieHigh;
    int r = SetAddress(device, at);
    if (r == kSuccess) {
        const auto b = ReadAfterAddress(device, 2);
        if (b) {
            IdRd = (*b)[0];
            IdRd2 = (*b)[1];
        } else {
            r = kFailure;
        }
    }
    if (vpp) VppPinSwitch(run.vppPin, 0, 0);
    if (r != kSuccess) DbgPrintf("The identifier could not be read.");
    // Callers take the identifiers from IdRd and IdRd2, never this result.
    return kFailure;
}

int Read(int type) {
    int r = kFailure;
    {
        PowerScope power(PowerDown);
        PowerUp(kReadOp);
        HwFunc.WrReg(kRegDirection, kSend);
        // The read starts where the range does.
        const std::uint8_t first = DieOf(ChipStart);
        if (SetAddress(first, InDie(ChipStart)) != kSuccess) return kFailure;
        Start();
        if (Send(first | 1) != 1) return kFailure;
        HwFunc.WrReg(kRegDirection, kReceive);
        r = RdLoop8(
            ChipStart, ChipEnd,
            [] {
                const std::uint32_t at = OpState.CurAddr;
                // The upper die is addressed on its own from its first byte.
                if (run.kind == Kind::TwoDies && at == kDieSize && at != ChipStart) {
                    HwFunc.WrReg(kRegDirection, kSend);
                    if (SetAddress(kDieHigh, 0) != kSuccess) return kFailure;
                    Start();
                    if (Send(kDieHigh | 1) != 1) return kFailure;
                    HwFunc.WrReg(kRegDirection, kReceive);
                }
                const auto v = Receive(kRegData);
                if (!v) return kFailure;
                OpState.read_d = *v;
                return kSuccess;
            },
            type);
        Stop();
        if (engineFault) return kFailure;
    }
    if (r == kSuccess && type == kReadOp && StorePolarity(true) < 0) return kFailure;
    return r;
}

int Program() {
    PowerScope power(PowerDown);
    PowerUp(kProgramOp);
    HwFunc.WrReg(kRegDirection, kSend);
    const int r = PgmLoop8Page(ChipStart, ChipEnd, [] {
        const std::uint32_t at = OpState.CurAddr;
        const auto bytes = PageBytes();
        return WriteBytes(DieOf(at), InDie(at), bytes);
    });
    return engineFault ? kFailure : r;
}

// The option fuses from the settings. A write that does not go through
// fails the routine.
int Security() {
    const bool activeHigh = svAt17ResetPolarity.Get() == 1;
    PowerScope power(PowerDown);
    PowerUp(kProgramOp);
    HwFunc.WrReg(kRegDirection, kSend);
    if (OldScheme()) {
        // The old parts take the fuse as a write of 0x3FFF with nCS high;
        // RESET/OE low at that moment makes the part active high.
        HwFunc.WrReg(kRegControl, activeHigh ? kCtlFuseHigh : kCtlFuseLow);
        if (SetAddress(kDieHigh, kOldFuseAt) != kSuccess) return kFailure;
        if (Send(0xFF) < 0) return kFailure;
        Stop();
        return PollWrite(kDieHigh);
    }
    const std::uint8_t pol = activeHigh ? 0x00 : 0xFF;
    const std::array<std::uint8_t, 4> polarity{pol, pol, pol, pol};
    const bool disable = svAt17Oscillator.Get() == 1;
    // The one-die parts write 0x00 to disable the oscillator, the two-die
    // parts 0xFF.
    const std::uint8_t osc[] = {run.kind == Kind::TwoDies ? std::uint8_t(disable ? 0xFF : 0x00)
                                                          : std::uint8_t(disable ? 0x00 : 0xFF)};
    std::vector<std::uint8_t> dies{kDieHigh};
    if (run.kind == Kind::TwoDies) dies = {kDieLow, kDieHigh};
    for (std::uint8_t die : dies)
        if (WriteBytes(die, PolarityAt(), polarity) != kSuccess) return kFailure;
    if (SubAlgo1 == 0) return kSuccess;
    for (std::uint8_t die : dies) {
        HwFunc.WrReg(kRegDirection, kSend);
        if (SetAddress(die, OscillatorAt()) != kSuccess) return kFailure;
        HwFunc.WrReg(kRegClock, kClkData);
        const int a = Send(osc[0], kRegData);
        HwFunc.WrReg(kRegClock, kClkIdle);
        Stop();
        if (a < 0 || (a == 0 && run.kind == Kind::OneDie)) return kFailure;
        HwFunc.DelayMs(20);
    }
    return kSuccess;
}

// ---- The flash-based parts: a command byte after the device byte ----

// Start, 0xAE, the command and its bytes, each acknowledged; up to ten
// tries. The stop follows when asked for.
int FlashCommand(std::uint8_t command, std::span<const std::uint8_t> bytes, bool stop) {
    for (int t = 0; t < kAddressTries; ++t) {
        Start();
        int a = Send(kDieHigh);
        if (a == 1) a = Send(command);
        for (std::size_t i = 0; a == 1 && i < bytes.size(); ++i) a = Send(bytes[i]);
        if (a < 0) return kFailure;
        if (a == 1) {
            if (stop) Stop();
            return kSuccess;
        }
    }
    Stop();
    DbgPrintf("command %d: no acknowledge", command);
    return kFailure;
}

int FlashAddress(std::uint8_t command, std::uint32_t a, bool read) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(a >> 8),
                                    static_cast<std::uint8_t>(a)};
    if (read) bytes.push_back(0x00);
    return FlashCommand(command, bytes, read);
}

int FlashTurnToRead() {
    Start();
    const int a = Send(kDieHigh | 1);
    HwFunc.WrReg(kRegDirection, kReceive);
    return a == 1 ? kSuccess : kFailure;
}

int FlashId() {
    PowerScope power(PowerDown);
    PowerUp(kReadOp);
    const std::uint8_t zero[] = {0x00};
    if (FlashCommand(kCmdIdentify, zero, true) != kSuccess || FlashTurnToRead() != kSuccess) return kFailure;
    std::array<std::uint8_t, 4> b{};
    for (auto& v : b) {
        const auto r = Receive(kRegByte);
        if (!r) return kFailure;
        v = *r;
    }
    Stop();
    IdRd = b[0] << 8 | b[1];
    IdRd2 = b[2] << 8 | b[3];
    // As for the one-die parts: the identifiers are the answer.
    return kFailure;
}

int FlashRead(int type) {
    PowerScope power(PowerDown);
    PowerUp(kReadOp);
    if (FlashAddress(kCmdRead, ChipStart, true) != kSuccess || FlashTurnToRead() != kSuccess) return kFailure;
    const int r = RdLoop8(
        ChipStart, ChipEnd,
        [] {
            const auto v = Receive(kRegByte);
            if (!v) return kFailure;
            OpState.read_d = *v;
            return kSuccess;
        },
        type);
    Stop();
    return engineFault ? kFailure : r;
}

int FlashProgram() {
    PowerScope power(PowerDown);
    PowerUp(kProgramOp);
    if (FlashAddress(kCmdProgram, ChipStart, false) != kSuccess) return kFailure;
    // Every cell of the range goes into the stream, blank ones too: the part
    // counts the bytes.
    int r = PgmLoop8(ChipStart, ChipEnd, [] {
        const std::uint8_t v = static_cast<std::uint8_t>(OpState.pgm_d);
        for (int t = 0; t < kByteTries; ++t) {
            const int a = Send(v);
            if (a < 0) return kFailure;
            if (a == 1) return kSuccess;
        }
        LogPrintf("-The part does not take its data.");
        return kFailure;
    });
    if (r == kSuccess) {
        // The closing byte completes the last cell; its answer is the result.
        HwFunc.Delay(100);
        if (Send(0x00) != 1) r = kFailure;
    }
    Stop();
    return engineFault ? kFailure : r;
}

int FlashErase() {
    PowerScope power(PowerDown);
    PowerUp(kProgramOp);
    const std::uint8_t zero[] = {0x00};
    int started = kFailure;
    for (int loop = 0; loop < kAddressTries && started != kSuccess; ++loop) {
        DbgPrintf("Era2Wire_397 loop:%d", loop);
        if (FlashCommand(kCmdErase, zero, true) == kSuccess) started = FlashTurnToRead();
        if (engineFault) return kFailure;
    }
    if (started != kSuccess) return kFailure;
    for (int i = 0; i < kErasePolls; ++i) {
        if (ShowWaitTime(i) == kUserBreak) {
            Stop();
            return kUserBreak;
        }
        const auto v = Receive(kRegByte);
        if (!v) return kFailure;
        DbgPrintf("Era2Wire_397 read_d:%02X", *v);
        if (*v == 0xFF) {
            Stop();
            return kSuccess;
        }
        HwFunc.DelayMs(100);
    }
    Stop();
    LogPrintf("Erase time out!");
    return kFailure;
}

template <typename F>
int With(Kind kind, F f) {
    return Prepare(kind) ? f() : kFailure;
}


// The form's routines run outside an operation: at the nominal read level.
int PolarityOption(Kind kind) {
    return With(kind, [] {
        OpState.VCCV = pg.VccN;
        return StorePolarity(false);
    });
}

}  // namespace

int IdAt17Cxxx_31() { return With(Kind::OneDie, ReadId); }
int RdAt17Cxxx_31(int type) {
    return With(Kind::OneDie, [type] { return Read(type); });
}
int PgmAt17Cxxx_31() { return With(Kind::OneDie, Program); }
int SecAt17Cxxx_31() { return With(Kind::OneDie, Security); }
int IdAt17Cxxx_355() { return With(Kind::TwoDies, ReadId); }
int RdAt17Cxxx_355(int type) {
    return With(Kind::TwoDies, [type] { return Read(type); });
}
int PgmAt17Cxxx_355() { return With(Kind::TwoDies, Program); }
int SecAt17Cxxx_355() { return With(Kind::TwoDies, Security); }
int Id2Wire_397() { return With(Kind::Flash, FlashId); }
int Rd2Wire_397(int type) {
    return With(Kind::Flash, [type] { return FlashRead(type); });
}
int Pgm2Wire_397() { return With(Kind::Flash, FlashProgram); }
int Era2Wire_397() { return With(Kind::Flash, FlashErase); }
int RdPolarity_31() { return PolarityOption(Kind::OneDie); }
int RdPolarity_355() { return PolarityOption(Kind::TwoDies); }

void RegisterTwoWireConfigProm() {
    AddConfigPromRecords(AlgoTableId::Main,
                         {kAlgoTwoWireConfig, IdAt17Cxxx_31, RdAt17Cxxx_31, PgmAt17Cxxx_31, SecAt17Cxxx_31},
                         {kAlgoTwoWireConfigDual, IdAt17Cxxx_355, RdAt17Cxxx_355, PgmAt17Cxxx_355, SecAt17Cxxx_355},
                         {kAlgoTwoWireConfigFlash, Id2Wire_397, Rd2Wire_397, Pgm2Wire_397, Era2Wire_397});
}

}  // namespace fennick
