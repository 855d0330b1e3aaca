// The old die is driven pin by pin: 15-bit words with the programming
// voltage on its select pin C, bytes clocked bit 0 first, a programming
// pulse on pin D, the next byte by a pulse on pin E. The new die takes 3-bit
// commands and serial bits through the command engine of logic 65 or 383
// (47 on the USB models); its last byte holds four option bits.
#include "algo/serial/classic/config_device.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/bounded_wait.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kPulseLowHigh2 = 2;  // low, then high
constexpr int kProgramOp = 1, kBlankOp = 0, kReadOp = 2, kVerifyOp = 3;
constexpr int kMsgWrongId = 208;
constexpr char kIdText[] = "ALTERA9";
constexpr int kLogicNew8 = 65, kLogicNew24 = 383, kLogicNewUsb = 47;

// ---- Old die ----

struct OldPins {
    int data, clock, c, d, e, f;
};

std::optional<OldPins> OldPinsOf() {
    const PinInfoRow& row = PinInfo(CurDev.PinStyle);
    if (row.PinCount == 8 && row.PkgKind == 0) return OldPins{21, 22, 23, 24, 26, 27};
    if (row.PinCount == 20 && row.PkgKind == 1) return OldPins{16, 18, 22, 23, 26, 32};
    return std::nullopt;
}

OldPins old;

void Q3() { HwFunc.DelayQ(3); }
void Set(int pin, int level) { HwFunc.SetPin(pin, level); }
void ClockPulse() {
    Set(old.clock, kHigh);
    Set(old.clock, kLow);
}

void SendWord(std::uint32_t w) {
    Set(old.data, kFloat);
    HwFunc.VppPin(old.c, 1);
    Q3();
    for (int i = 0; i < 15; ++i) ClockPulse();
    for (int i = 14; i >= 0; --i) {
        Set(old.data, static_cast<int>((w >> i) & 1));
        ClockPulse();
        Set(old.data, kFloat);
    }
    HwFunc.VppPin(old.c, 0);
    HwFunc.Delay(10);
}

std::uint32_t DecodeByte() {
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint32_t>(HwFunc.GetPin(old.data) & 1) << i;
    return v;
}

// One byte out of the part; on the direct models its value is in read_d,
// on the queued ones the decoder takes it back.
void IssueByte() {
    HwFunc.VppPin(old.d, 1);
    Q3();
    Set(old.c, kLow);
    Q3();
    std::uint32_t v = 0;
    for (int i = 0; i < 8; ++i) {
        Set(old.clock, kHigh);
        v |= static_cast<std::uint32_t>(HwFunc.RdPin(old.data) & 1) << i;
        Set(old.clock, kLow);
    }
    Set(old.c, kHigh);
    Q3();
    HwFunc.VppPin(old.d, 0);
    Q3();
    if (LptDirect) OpState.read_d = v;
}

std::optional<std::uint8_t> ReadByteNow() {
    IssueByte();
    if (!LptDirect && UsbRdData(DecodeByte) < 0) return std::nullopt;
    return static_cast<std::uint8_t>(OpState.read_d);
}

void WriteByte(std::uint8_t v, std::uint32_t us) {
    Set(old.data, kFloat);
    for (int i = 0; i < 8; ++i) {
        Set(old.data, (v >> i) & 1);
        ClockPulse();
        Set(old.data, kFloat);
    }
    PinPulseUs(old.d, kPulseLowHigh2, us);
}

void NextByte() { PinPulse(old.e, kPulseLowHigh2); }

void OldPowerDown() {
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, 50);
    PowerDownSocket();
}

int OldSetup(int op) {
    USB_Func.ReadFunc = DecodeByte;
    USB_Func.VfyPage = USB_Func.PgmPage = 256;
    OpState.Page = 256;
    OpState.VCCP = op == kProgramOp ? pg.Vccp / 10 : OpState.VCCV;
    HwFunc.SetPull(1, 50);
    HwFunc.GndOnOff(1);
    if (op == kProgramOp)
        HwFunc.SetLevels(140, 140, 50, 50);
    else if (op == kBlankOp)
        HwFunc.SetLevels(140, 140, 50, 40);
    else
        HwFunc.SetLevels(120, 120, 50, OpState.VCCV);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : {old.e, old.d, old.c}) Set(p, kHigh);
    HwFunc.VccOnOff(1, 50);
    HwFunc.DelayMs(10);
    HwFunc.VppPin(old.f, 1);
    HwFunc.DelayMs(1);
    SendWord(0x6802);
    std::string id;
    for (int i = 0; i < 9; ++i) {
        const auto b = ReadByteNow();
        if (!b) return kFailure;
        NextByte();
        DbgPrintf("Init() %02x %c", *b, *b);
        id.push_back(static_cast<char>(*b));
    }
    if (id.compare(0, 7, kIdText) != 0) {
        LogMsgNo(kMsgWrongId);
        return kFailure;
    }
    SendWord(0);
    return kSuccess;
}

// The part's bytes come one after the other from the first: a range inside
// the part steps over the bytes before it.
void SkipTo(std::uint32_t first) {
    for (std::uint32_t i = 0; i < first; ++i) NextByte();
}

int OldRead(int type) {
    PowerScope power(OldPowerDown);
    if (OldSetup(type) != kSuccess) return kFailure;
    SkipTo(ChipStart);
    return RdLoop8(
        ChipStart, ChipEnd,
        [] {
            IssueByte();
            NextByte();
            return kSuccess;
        },
        type);
}

int OldProgram() {
    PowerScope power(OldPowerDown);
    if (OldSetup(kProgramOp) != kSuccess) return kFailure;
    SkipTo(ChipStart);
    return PgmLoop8(ChipStart, ChipEnd, [] {
        const auto v = static_cast<std::uint8_t>(OpState.pgm_d);
        if (v != 0xFF) {
            int taken = 0;
            for (int i = 1; i <= 99 && !taken; ++i) {
                WriteByte(v, 100);
                const auto r = ReadByteNow();
                if (!r) return kFailure;
                if (*r == v) {
                    WriteByte(v, static_cast<std::uint32_t>(i) * 100);
                    taken = i;
                }
            }
            if (!taken) return kFailure;
        }
        NextByte();
        return kSuccess;
    });
}

// ---- New die ----

constexpr int kRegCtl = 0, kRegBit = 1, kRegDclk = 2, kRegMode = 3, kRegDir = 4, kRegStatus = 5, kRegByte = 6,
              kRegId = 7, kRegCount = 8;
constexpr int kCtlClock = 0x01, kCtlEnable = 0x02, kCtlWindow = 0x04;
constexpr int kOut = 1, kIn = 3, kOff = 2;
constexpr int kReady = 0x01, kBusy = 0x02;
constexpr int kBlockPolls = 200, kLastByteRounds = 200;
// A break is left to the loop round the byte: taken here it would read as
// an engine that does not answer.
constexpr WaitBudget kByteBudget{.tries = 1000, .delayUs = 10, .breakable = false};

int shadow = 0;
bool engineFault = false;

void Ctl(int bit, bool on) {
    shadow = on ? shadow | bit : shadow & ~bit;
    HwFunc.WrReg(kRegCtl, shadow);
}

void Command(int k, bool keepLow = false) {
    Ctl(kCtlClock, false);
    for (int i = 2; i >= 0; --i) {
        HwFunc.WrReg(kRegBit, (k >> i) & 1);
        Ctl(kCtlClock, true);
        Ctl(kCtlClock, false);
    }
    if (!keepLow) Ctl(kCtlClock, true);
}

void Bits(int n, int v) {
    HwFunc.WrReg(kRegBit, v);
    for (int i = 0; i < n; ++i) {
        HwFunc.WrReg(kRegDclk, 1);
        HwFunc.WrReg(kRegDclk, 0);
    }
}

void LoadAddress(std::uint32_t a, std::uint32_t b) {
    Command(1);
    for (int i = 0; i < 10; ++i) Bits(1, static_cast<int>((a >> i) & 1));
    for (int i = 0; i < SubAlgo + 4; ++i) Bits(1, static_cast<int>((b >> i) & 1));
    Ctl(kCtlClock, false);
}

bool EngineWait() {
    if (engineFault) return false;
    const auto r = WaitUntil(kByteBudget, [] { return (HwFunc.RdReg(kRegStatus) & kBusy) ? 0 : 1; });
    if (r != WaitOutcome::Ready) {
        LogPrintf("-The programmer's command engine does not answer.");
        engineFault = true;
    }
    return !engineFault;
}

std::optional<std::uint8_t> ByteIn(int reg = kRegByte) {
    HwFunc.WrReg(kRegCount, 8);
    if (!EngineWait()) return std::nullopt;
    return static_cast<std::uint8_t>(HwFunc.RdReg(reg) & 0xFF);
}

bool ByteOut(std::uint8_t b) {
    HwFunc.WrReg(kRegByte, b);
    HwFunc.WrReg(kRegCount, 8);
    return EngineWait();
}

void WaitCommand(std::uint32_t t) {
    Command(6);
    HwFunc.Delay(t);
    Ctl(kCtlClock, false);
}

int Status() {
    Command(4, true);
    HwFunc.WrReg(kRegDir, kIn);
    Ctl(kCtlWindow, true);
    const bool ready = (HwFunc.RdReg(kRegStatus) & kReady) != 0;
    Ctl(kCtlWindow, false);
    HwFunc.WrReg(kRegDir, kOut);
    Ctl(kCtlClock, true);
    Ctl(kCtlClock, false);
    return ready ? kSuccess : kFailure;
}

// The supply of each operation type.
void SupplyFor(int type) {
    const int v = type == kBlankOp     ? 29
                  : type == kProgramOp ? 54
                  : type == kReadOp    ? 39
                  : type == kVerifyOp  ? OpState.VCCV - 11
                                       : 50;
    HwFunc.SetLevel(4, v);
    OpState.VCCP = v;
}

void NewPowerDown() {
    Ctl(kCtlWindow, false);
    Ctl(kCtlClock, false);
    HwFunc.VppOnOff(0, 50);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    PowerDownSocket();
}

int CheckIdentification() {
    if (SubAlgo == 0) return kSuccess;
    HwFunc.WrReg(kRegDir, kOut);
    LoadAddress(SubAlgo == 1 ? 1023 : 863, 0);
    Command(3);
    HwFunc.WrReg(kRegDir, kIn);
    Ctl(kCtlWindow, true);
    HwFunc.WrReg(kRegDclk, 2);
    std::string id;
    for (int i = 0; i < 10; ++i) {
        const auto b = ByteIn(kRegId);
        if (!b) return kFailure;
        DbgPrintf("%02x %c", *b, *b);
        id.push_back(static_cast<char>(*b));
    }
    HwFunc.WrReg(kRegDclk, 0);
    Ctl(kCtlWindow, false);
    Ctl(kCtlClock, false);
    DbgPrintf("%s", id.substr(0, 9));
    DbgPrintf("%02x", static_cast<std::uint8_t>(id[9]));
    if (id.compare(0, 7, kIdText) != 0) {
        LogPrintf(" Invalid device ID");
        return kFailure;
    }
    return kSuccess;
}

int NewSetup(int type) {
    engineFault = false;
    shadow = 0;
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.SetPull(0, 50);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegMode, 2);
    Ctl(kCtlEnable, true);
    HwFunc.WrReg(kRegBit, 0);
    HwFunc.WrReg(kRegDclk, 0);
    HwFunc.WrReg(kRegDir, kOff);
    OpState.VCCP = 50;
    HwFunc.VccOnOff(1, 50);
    HwFunc.DelayMs(100);
    HwFunc.WrReg(kRegDir, kIn);
    HwFunc.VppOnOff(1, pg.Vpp / 10);
    HwFunc.Delay(100);
    if (CheckIdentification() != kSuccess) return kFailure;
    SupplyFor(type);
    return kSuccess;
}

// The option bits of the part's last byte (0xF0 and four bits).
std::uint8_t ReadLastByte() {
    HwFunc.WrReg(kRegDir, kOut);
    Command(7);
    Bits(1, 1);
    Bits(33, 0);
    Bits(4, 1);
    Command(3);
    Command(7);
    HwFunc.WrReg(kRegDir, kIn);
    Ctl(kCtlWindow, true);
    std::uint8_t value = 0xF0;
    for (int i = 1; i <= 37; ++i) {
        HwFunc.WrReg(kRegDclk, 1);
        HwFunc.WrReg(kRegDclk, 0);
        if (i >= 34 && (HwFunc.RdReg(kRegStatus) & kReady)) value |= static_cast<std::uint8_t>(1u << (37 - i));
    }
    Ctl(kCtlWindow, false);
    HwFunc.WrReg(kRegDir, kOut);
    Bits(34, 0);
    Bits(4, 1);
    return value;
}

std::uint8_t ExpectedLastByte() {
    SetBufPage(BufStart + (ChipEnd - ChipStart));
    const std::uint8_t b = GetBufByte(BufStart + (ChipEnd - ChipStart));
    return SubAlgo != 0 ? static_cast<std::uint8_t>(b | 0xF0) : b;
}

// The option bits take part only when the range reaches the last byte.
bool HasLastByte() { return CurDev.Size != 0 && ChipEnd == CurDev.Size - 1; }

int LastByte(int type) {
    const std::uint8_t value = ReadLastByte();
    const std::uint8_t expected = ExpectedLastByte();
    DbgPrintf("read_d=%02x", value);
    DbgPrintf("pgm_d=%02x", expected);
    switch (type) {
        case kBlankOp:
            return value == 0xFF ? kSuccess : kFailure;
        case 1:
            return value;
        case kReadOp:
            SetBufByte(BufStart + (ChipEnd - ChipStart), value);
            return kSuccess;
        case kVerifyOp:
            return value == expected ? kSuccess : kFailure;
        default:
            return kSuccess;
    }
}

int NewRead(int type) {
    PowerScope power(NewPowerDown);
    if (NewSetup(type) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegDir, kOut);
    LoadAddress(0, 0);
    Command(3);
    HwFunc.WrReg(kRegDir, kIn);
    Ctl(kCtlWindow, true);
    HwFunc.WrReg(kRegDclk, 2);
    // The stream starts at the first byte.
    for (std::uint32_t i = 0; i < ChipStart; ++i)
        if (!ByteIn()) return kFailure;
    const bool last = HasLastByte();
    int r = kSuccess;
    if (!last || ChipEnd > ChipStart) {
        r = RdLoop8(
            ChipStart, last ? ChipEnd - 1 : ChipEnd,
            [] {
                const auto b = ByteIn();
                if (!b) return kFailure;
                OpState.read_d = *b;
                return kSuccess;
            },
            type);
    }
    HwFunc.WrReg(kRegDclk, 0);
    Ctl(kCtlWindow, false);
    Ctl(kCtlClock, false);
    if (r != kSuccess || engineFault) return engineFault ? kFailure : r;
    return last ? LastByte(type) : kSuccess;
}

int ProgramBlock(std::span<const std::uint8_t, 4> bytes, bool first) {
    Command(4);
    HwFunc.WrReg(kRegBit, 2);
    HwFunc.WrReg(kRegDclk, 2);
    for (std::uint8_t b : bytes)
        if (!ByteOut(b)) return kFailure;
    HwFunc.WrReg(kRegDclk, 0);
    HwFunc.WrReg(kRegBit, 0);
    Ctl(kCtlClock, false);
    if (first) LoadAddress(0, 0);
    for (int i = 0; i < kBlockPolls; ++i) {
        if (Status() == kSuccess) return kSuccess;
        WaitCommand(100);
    }
    LogPrintf("-The part does not finish its block.");
    return kFailure;
}

int ProgramLastByte() {
    const std::uint8_t expected = ExpectedLastByte();
    for (int round = 0; round < kLastByteRounds; ++round) {
        SupplyFor(kVerifyOp);
        const std::uint8_t v = ReadLastByte() | 0xF0;
        SupplyFor(kProgramOp);
        // The part holds four bits: a buffer byte whose high half is not
        // 0xF (SubAlgo 0 takes it as it stands) never compares equal.
        if (v == expected) return kSuccess;
        Command(7);
        Bits(1, 1);
        Bits(33, 0);
        for (int i = 3; i >= 0; --i) Bits(1, (expected >> i) & 1);
        WaitCommand(100);
        Bits(34, 0);
        Bits(4, 1);
    }
    LogPrintf("-The option bits do not take.");
    return kFailure;
}

int NewProgram() {
    PowerScope power(NewPowerDown);
    if (NewSetup(kProgramOp) != kSuccess) return kFailure;
    HwFunc.WrReg(kRegDir, kOut);
    const bool last = HasLastByte();
    bool first = true;
    // Blocks go in from the part's first: those before the range are sent
    // blank, which changes no cell.
    const std::array<std::uint8_t, 4> blank{0xFF, 0xFF, 0xFF, 0xFF};
    for (std::uint32_t a = 0; a + 4 <= ChipStart - ChipStart % 4; a += 4) {
        if (ProgramBlock(blank, first) != kSuccess) return kFailure;
        first = false;
    }
    int r = kSuccess;
    if (!last || ChipEnd > ChipStart) {
        CellWriter w;
        w.pageCells = 4;
        w.Page = [&first](std::uint32_t addr, std::span<const std::uint32_t> values) {
            std::array<std::uint8_t, 4> bytes{0xFF, 0xFF, 0xFF, 0xFF};
            for (std::size_t i = 0; i < values.size() && addr % 4 + i < 4; ++i)
                bytes[addr % 4 + i] = static_cast<std::uint8_t>(values[i]);
            const int b = ProgramBlock(bytes, first);
            first = false;
            return b;
        };
        // The last byte goes into its block as well; its option bits
        // follow on their own.
        r = WalkProgram({ChipStart, ChipEnd}, w);
    }
    if (r != kSuccess || engineFault) return engineFault ? kFailure : r;
    return last ? ProgramLastByte() : kSuccess;
}

// ---- Algorithm 32's choice ----

bool Usb() { return LptDirect == 0; }

int NotAvailable() {
    LogPrintf("-The new-die routines of the USB models are not available.");
    return kFailure;
}

template <typename Old, typename New>
int ByDie(Old oldDie, New newDie) {
    const int die = CheckDie();
    if (die < 0) return kFailure;
    return die == 0 ? oldDie() : newDie();
}

}  // namespace

NewDieUsbRoutines& NewDieUsb() {
    static NewDieUsbRoutines r;
    return r;
}

int CheckDie() {
    const auto p = OldPinsOf();
    if (!p) {
        LogPrintf("Wrong setting!");
        return kFailure;
    }
    old = *p;
    int sample = 0;
    {
        PowerScope power([] {
            HwFunc.VppOnOff(0, 50);
            HwFunc.Delay(10);
            HwFunc.VccOnOff(0, 50);
            PowerDownSocket();
        });
        HwFunc.SetPull(0, 50);
        HwFunc.SetLevels(0, 0, 0, 0);
        HwFunc.GndOnOff(1);
        HwFunc.DelayMs(100);
        ReleasePins(1, 48);
        HwFunc.VccOnOff(1, 50);
        HwFunc.DelayMs(10);
        Set(old.c, kLow);
        Set(old.c, kHigh);
        Set(old.d, kHigh);
        Set(old.f, kHigh);
        Set(old.clock, kLow);
        HwFunc.VppOnOff(1, 100);
        HwFunc.DelayMs(10);
        Set(old.e, kLow);
        Set(old.data, kLow);
        Set(old.data, kFloat);
        HwFunc.DelayMs(200);
        auto take = [] {
            PinSampler s;
            s.Sample(old.data);
            if (s.Collect() != 1) return -1;
            return s.Next() & 1;
        };
        sample = take();
        if (sample == 0) {
            Set(old.e, kHigh);
            Set(old.data, kLow);
            Set(old.data, kFloat);
            Q3();
            sample = take();
        }
    }
    if (sample < 0) return kFailure;
    const int die = sample == 1 ? 1 : 0;
    if (die == 1) {
        const int image = Usb() ? kLogicNewUsb : PinInfo(CurDev.PinStyle).PinCount == 8 ? kLogicNew8 : kLogicNew24;
        if (static_cast<int>(CurDev.DownNo) != image && HwFunc.DownLogic(image) != 1) return kFailure;
    }
    DbgPrintf(die ? "CheckDie() NEW DIE %d" : "CheckDie() OLD DIE %d", die);
    return die;
}

int RdCfgDev_33(int type) { return NewRead(type); }
int PgmCfgDev_33() { return NewProgram(); }

int RdCfgDev_32(int type) {
    return ByDie([type] { return OldRead(type); },
                 [type] {
                     if (!Usb()) return RdCfgDev_33(type);
                     return NewDieUsb().read ? NewDieUsb().read(type) : NotAvailable();
                 });
}

int PgmCfgDev_32() {
    return ByDie([] { return OldProgram(); },
                 [] {
                     if (!Usb()) return PgmCfgDev_33();
                     return NewDieUsb().program ? NewDieUsb().program() : NotAvailable();
                 });
}

void RegisterConfigDevice() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = RdCfgDev_32;
    r.Program = PgmCfgDev_32;
    AddAlgoRecord(AlgoTableId::Main, kAlgoConfigDevice, r);
    r.Read = RdCfgDev_33;
    r.Program = PgmCfgDev_33;
    AddAlgoRecord(AlgoTableId::Main, kAlgoConfigDeviceNewDie, r);
}

}  // namespace fennick
