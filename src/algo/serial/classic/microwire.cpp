// Microwire EEPROMs: chip select active high, an instruction of a start bit,
// the opcode and the address, then data in or out on SK. A write ends when
// the part's ready signal (DO, or the separate ready pin P of some parts) goes
// high; parts without one get the fixed write time.
#include "algo/serial/classic/microwire.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "algo/serial/classic/eeprom_settings.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/progress.h"
#include "core/services.h"
#include "engine/algo_registry.h"
#include "engine/bounded_wait.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/link_state.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr std::uint8_t kChangeAlgoGroup = 5;
constexpr int kPollTries = 1000;
constexpr std::uint32_t kPollDelay = 100;
constexpr std::uint32_t kQueuedWaitUs = 20000;
constexpr std::uint32_t kQueuedPieceUs = 5000;

struct MwPins {
    std::uint8_t cs, sk, di, dout, org, p;
};
constexpr MwPins kDefaultPins{21, 22, 23, 24, 26, 27};
constexpr MwPins kPackage187Pins{24, 23, 26, 25, 28, 21};
constexpr MwPins kAdapter304Pins{23, 24, 25, 26, 28, 27};
constexpr int kPackage187 = 187;
constexpr int kAdapter304 = 304;

enum class Busy { Do, PinP, None };
struct Format10 {
    int opBits;
    int addrBits;
    Busy busy;
};
// Algorithm 10 by SubAlgo.
constexpr std::array<Format10, 11> kFormats10 = {{
    {2, 6, Busy::Do},   {2, 7, Busy::Do},   {2, 8, Busy::Do},   {2, 6, Busy::PinP}, {4, 7, Busy::PinP},
    {2, 8, Busy::PinP}, {4, 8, Busy::PinP}, {4, 6, Busy::PinP}, {4, 4, Busy::None}, {4, 4, Busy::Do},
    {2, 10, Busy::Do},
}};

// Instruction codes (4-bit form; the 2-bit opcodes are the top two bits).
constexpr int kRead = 8, kWrite = 4, kErase = 12, kWriteEnable = 3;

struct Family {
    MwPins pins = kDefaultPins;
    ShiftLines lines;
    Format10 fmt{2, 6, Busy::Do};
    int addrBits = 7;  // algorithm 18 and 394
};
Family fam;

int SignalPin() { return fam.fmt.busy == Busy::PinP ? fam.pins.p : fam.pins.dout; }

void Bit(int b) { ShiftBit(fam.lines, b); }

void Select(int level) { HwFunc.SetPin(fam.pins.cs, level); }

// ---- Algorithm 10 ----

void Command10(int op) {
    ShiftOut(fam.lines, 0b001, 3);
    if (fam.fmt.opBits == 2)
        ShiftOut(fam.lines, static_cast<std::uint32_t>(op >> 2), 2);
    else
        ShiftOut(fam.lines, static_cast<std::uint32_t>(op), 4);
}

void Address10(std::uint32_t a) { ShiftOut(fam.lines, a, fam.fmt.addrBits); }

int Wait10() {
    if (fam.fmt.busy == Busy::None) {
        HwFunc.DelayUs(static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)));
        return 1;
    }
    return ThreeWireReadyWait(fam.lines, fam.pins.cs, 1, SignalPin(), kPollDelay, kQueuedWaitUs);
}

void WriteEnable10() {
    Select(1);
    Command10(kWriteEnable);
    Address10(fam.fmt.opBits == 2 ? (4095u & ((1u << fam.fmt.addrBits) - 1)) : 0);
    Select(0);
    HwFunc.Delay(1);
    Bit(0);
}

int Read10() {
    Select(1);
    Command10(kRead);
    Address10(OpState.CurAddr);
    Bit(0);
    ShiftIn(fam.lines, 16);
    Select(0);
    HwFunc.Delay(1);
    return 1;
}

int Write10() {
    Select(1);
    Command10(kWrite);
    Address10(OpState.CurAddr);
    ShiftOut(fam.lines, OpState.pgm_d & 0xFFFF, 16);
    Select(0);
    HwFunc.Delay(1);
    return Wait10();
}

int Erase10(std::uint32_t a) {
    Select(1);
    Command10(kErase);
    Address10(a);
    Select(0);
    HwFunc.Delay(1);
    return Wait10();
}

std::optional<MwPins> Pins10() {
    if (CurDev.PinStyle == kPackage187) return kPackage187Pins;
    if (CurDev.AdtNo == kAdapter304) return kAdapter304Pins;
    return kDefaultPins;
}

PowerScope Prepare10(int op, int& result) {
    result = -1;
    if (SubAlgo >= kFormats10.size()) {
        DbgPrintf("Wrong setting SubAlgo:%d", static_cast<int>(SubAlgo));
        return PowerScope([] {});
    }
    fam.fmt = kFormats10[SubAlgo];
    fam.pins = *Pins10();
    fam.lines = ShiftLines{.clock = fam.pins.sk, .dataOut = fam.pins.di, .dataIn = fam.pins.dout, .pulse = 3,
                           .msbFirst = true, .sampleAfterPulse = false, .dataRest = -1, .edgeDelay = 1};
    USB_Func.ReadFunc = ShiftDecoder(fam.lines, 16);
    USB_Func.VfyPage = USB_Func.PgmPage = 256;
    OpState.AddrMod = 16;
    DbgPrintf("SubAlgo:%d SubAlgo1:%d", static_cast<int>(SubAlgo), static_cast<int>(SubAlgo1));
    const std::uint8_t p = fam.fmt.busy == Busy::PinP ? kLvFloat : SubAlgo == 10 ? kLvHigh : kLvLow;
    const std::array<PinLevel, 5> rest = {
        {{fam.pins.cs, kLvLow}, {fam.pins.di, kLvLow}, {fam.pins.sk, kLvLow}, {fam.pins.org, kLvHigh}, {fam.pins.p, p}}};
    PinPowerUp up;
    up.pull = 0;
    up.rest = rest;
    up.vccMs = 100;
    result = PinPowerOn(up, op);
    UsbFlush();
    return PowerScope([] {
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.Delay(100);
        HwFunc.GndOnOff(0);
        HwFunc.Delay(100);
        PowerDownSocket();
    });
}

// ---- Algorithm 18 ----

void Command18(int op2) {
    ShiftOut(fam.lines, 0b01, 2);
    ShiftOut(fam.lines, static_cast<std::uint32_t>(op2), 2);
}

int Wait18() { return ThreeWireReadyWait(fam.lines, fam.pins.cs, 1, fam.pins.dout, kPollDelay, kQueuedWaitUs); }

void WriteEnable18() {
    Select(1);
    Command18(0);
    // The write-enable field: two one bits, then zeros, at every address width.
    ShiftOut(fam.lines, 0b11u << (fam.addrBits - 2), fam.addrBits);
    Select(0);
}

int Read18() {
    Select(1);
    Command18(2);
    ShiftOut(fam.lines, OpState.CurAddr, fam.addrBits);
    ShiftIn(fam.lines, 8);
    Select(0);
    return 1;
}

int Write18() {
    Select(1);
    Command18(1);
    ShiftOut(fam.lines, OpState.CurAddr, fam.addrBits);
    ShiftOut(fam.lines, OpState.pgm_d & 0xFF, 8);
    Select(0);
    return Wait18();
}

PowerScope Prepare18(int op, int& result) {
    fam.pins = CurDev.AdtNo == kAdapter304 ? kAdapter304Pins : kDefaultPins;
    fam.addrBits = SubAlgo <= 3 ? 7 + SubAlgo : 11;
    // The clock's second edge is also the point where the part's next bit
    // is sampled: pulse, then sample.
    fam.lines = ShiftLines{.clock = fam.pins.sk, .dataOut = fam.pins.di, .dataIn = fam.pins.dout, .pulse = 3,
                           .msbFirst = true, .sampleAfterPulse = true, .dataRest = 0, .edgeDelay = 0};
    USB_Func.ReadFunc = ShiftDecoder(fam.lines, 8);
    USB_Func.VfyPage = USB_Func.PgmPage = 256;
    OpState.AddrMod = 16;
    const std::array<PinLevel, 4> rest = {
        {{fam.pins.sk, kLvLow}, {fam.pins.di, kLvLow}, {fam.pins.cs, kLvLow}, {fam.pins.org, kLvLow}}};
    PinPowerUp up;
    up.pull = 1;
    up.rest = rest;
    up.vccMs = 10;
    result = PinPowerOn(up, op);
    return PowerScope([] {
        HwFunc.VccOnOff(0, OpState.VCCP);
        PowerDownSocket();
    });
}

// ---- Algorithm 394 ----

constexpr int kCs394 = 21, kSk394 = 22, kDi394 = 23, kDo394 = 24, kPe394 = 26, kPre394 = 27;

// One instruction: CS high, start bit, opcode, address field, CS low; with
// pre the protect-register enable pin frames it.
void Instruction394(int opcode, std::uint32_t field, bool pre, const std::function<void()>& body = {}) {
    if (pre) HwFunc.SetPin(kPre394, 1);
    Select(1);
    Bit(1);
    ShiftOut(fam.lines, static_cast<std::uint32_t>(opcode), 2);
    ShiftOut(fam.lines, field, fam.addrBits);
    if (body) body();
    Select(0);
    if (pre) HwFunc.SetPin(kPre394, 0);
}

std::uint32_t AllOnes394() { return (1u << fam.addrBits) - 1; }
int Wait394() { return ThreeWireReadyWait(fam.lines, kCs394, 1, kDo394, kPollDelay, kQueuedWaitUs); }

void WriteEnable394() { Instruction394(0, AllOnes394(), false); }

// The register (bits 7..0) and the flag bit after it (bit 8); -1 when the
// transfer failed.
int ReadProtect394() {
    PinSampler s;
    Instruction394(2, 0, true, [&s] {
        Bit(0);
        for (int i = 0; i <= fam.addrBits; ++i) {
            s.Sample(kDo394);
            PinPulse(kSk394, 3);
        }
    });
    if (s.Collect() != 1) return -1;
    std::uint32_t v = 0;
    for (int i = 0; i < fam.addrBits; ++i) v = (v << 1) | static_cast<std::uint32_t>(s.Next());
    return static_cast<int>(v | (static_cast<std::uint32_t>(s.Next()) << 8));
}

int ProtectEnable394() {
    Instruction394(0, AllOnes394(), true);
    return 1;
}
int ProtectClear394() {
    Instruction394(3, AllOnes394(), true);
    return Wait394();
}
int ProtectWrite394(std::uint32_t value) {
    Instruction394(1, value & AllOnes394(), true);
    return Wait394();
}
int ProtectDisable394() {
    Instruction394(0, 0, true);
    return Wait394();
}

int Read394() {
    Instruction394(2, OpState.CurAddr, false, [] {
        Bit(0);
        ShiftIn(fam.lines, 16);
    });
    return 1;
}

PowerScope Prepare394(int op, int& result) {
    fam.addrBits = CurDev.Size == 64 ? 6 : 8;
    fam.pins = {kCs394, kSk394, kDi394, kDo394, kPe394, kPre394};
    fam.lines = ShiftLines{.clock = kSk394, .dataOut = kDi394, .dataIn = kDo394, .pulse = 3, .msbFirst = true,
                           .sampleAfterPulse = false, .dataRest = -1, .edgeDelay = 0};
    USB_Func.ReadFunc = ShiftDecoder(fam.lines, 16);
    USB_Func.VfyPage = USB_Func.PgmPage = 64;
    OpState.AddrMod = 16;
    static constexpr PinLevel rest[] = {{kCs394, kLvLow}, {kDi394, kLvLow}, {kSk394, kLvLow}, {kPre394, kLvLow},
                                        {kPe394, kLvLow}};
    static constexpr PinLevel after[] = {{kPe394, kLvHigh}};
    PinPowerUp up;
    up.pull = 0;
    up.rest = rest;
    up.vccMs = 10;
    up.after = after;
    result = PinPowerOn(up, op);
    return PowerScope([] {
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.GndOnOff(0);
        PowerDownSocket();
    });
}

int ShowOpt93Sxx() { return ShowDevOptionOf(kAlgoMwProtect); }

}  // namespace

int ThreeWireReadyWait(const ShiftLines& lines, int cs, int csActive, int signal, std::uint32_t pollDelay,
                       std::uint32_t waitUs) {
    ShiftBit(lines, 0);
    HwFunc.SetPin(cs, csActive);
    int r = 1;
    if (LptDirect) {
        // Each try clocks and waits before it looks: the part drives its
        // busy level only once it has seen the chip select. A break is left
        // to the loop round the write or erase: taken here it would end the
        // run as that cell's failure.
        const auto outcome = WaitUntil({.tries = kPollTries, .breakable = false}, [&] {
            ShiftBit(lines, 0);
            HwFunc.Delay(pollDelay);
            return HwFunc.RdPin(signal) & 1;
        });
        r = outcome == WaitOutcome::Ready ? 1 : -1;
    } else {
        ShiftBit(lines, 0);
        // The queued wait tells nothing of its outcome: the signal itself
        // does. The programmer answers a batch only within a few
        // milliseconds, so the wait is queued in short pieces, each followed
        // by a reading of the signal, until the whole time has passed.
        r = -1;
        for (std::uint32_t waited = 0; waited < waitUs; waited += kQueuedPieceUs) {
            UsbQueueWaitPin(signal, 1, std::min(kQueuedPieceUs, waitUs - waited));
            const int level = SamplePinNow(signal);
            if (level < 0) break;
            if (level == 1) {
                r = 1;
                break;
            }
        }
        // A wait that ran out leaves the programmer's error mark: it is this
        // wait's answer, not a fault of the steps that follow.
        if (r != 1) USB_PollingErrCheck();
    }
    HwFunc.SetPin(cs, 1 - csActive);
    HwFunc.Delay(1);
    return r;
}

int Rd93Cxx_10(int type) {
    int r = 0;
    PowerScope power = Prepare10(2, r);
    if (r != 1) return -1;
    return RdLoop16(ChipStart, ChipEnd, Read10, type);
}

int Pgm93Cxx_10() {
    int r = 0;
    PowerScope power = Prepare10(1, r);
    if (r != 1) return -1;
    WriteEnable10();
    if (SubAlgo1 == 1) {
        for (std::uint32_t a = ChipStart; a <= ChipEnd; ++a)
            if (Erase10(a) != 1) return -1;
    }
    return PgmLoop16(ChipStart, ChipEnd, Write10);
}

int Rd93Cxx_18(int type) {
    int r = 0;
    PowerScope power = Prepare18(2, r);
    if (r != 1) return -1;
    return RdLoop8(ChipStart, ChipEnd, Read18, type);
}

int Pgm93Cxx_18() {
    int r = 0;
    PowerScope power = Prepare18(1, r);
    if (r != 1) return -1;
    WriteEnable18();
    return PgmLoop8(ChipStart, ChipEnd, Write18);
}

int Rd93Sxx_394(int type) {
    int r = 0;
    PowerScope power = Prepare394(2, r);
    if (r != 1) return -1;
    r = RdLoop16(ChipStart, ChipEnd, Read394, type);
    if (r != 1) return r;
    WriteEnable394();
    const int value = ReadProtect394();
    if (value < 0) return -1;
    const bool active = (value & 0x100) == 0;
    // Whether the register can still be written: the one-time disable makes
    // the write fail.
    int writable = 1;
    if (active) {
        ProtectEnable394();
        writable = ProtectWrite394(static_cast<std::uint32_t>(value & 0xFF));
    }
    if (type == 2) {
        svMw394Protect.Set(active ? 1 : 0);
        svMw394Register.Set(static_cast<std::uint8_t>(value & 0xFF));
        svMw394Otp.Set(writable != 1 ? 1 : 0);
        LogPrintf("    Write Protection Flag:%04x", value >> 8);
        LogPrintf("Wirte Protection Register:%04x", value & 0xFF);
        LogPrintf(writable == 1 ? "OTP. bit not set" : "OTP. bit set");
    } else if (type == 3) {
        const bool flagDiffers = active != (svMw394Protect.Get() != 0);
        const bool regDiffers = svMw394Protect.Get() != 0 &&
                                (svMw394Register.Get() & (CurDev.Size - 1)) != static_cast<std::uint32_t>(value & 0xFF);
        const bool otpDiffers = (svMw394Otp.Get() != 0) == (writable == 1);
        if (flagDiffers || regDiffers || otpDiffers) {
            LogPrintf("Fail on protection register!");
            r = -1;
        }
    }
    return r;
}

int Pgm93Sxx_394() {
    int r = 0;
    PowerScope power = Prepare394(1, r);
    if (r != 1) return -1;
    WriteEnable394();
    const int value = ReadProtect394();
    if (value < 0) return -1;
    const std::uint32_t reg = static_cast<std::uint32_t>(value & 0xFF);
    const bool protectedWords = (value & 0x100) == 0;
    ProtectEnable394();
    const int cleared = ProtectClear394();
    // A register that cannot be cleared keeps the words from its address
    // upward: the ones below are written; the others must already hold the
    // buffer's values, which the verify then shows.
    const bool kept = cleared != 1 && protectedWords;
    CellWriter w;
    w.width = 16;
    bool stopped = false;
    w.Cell = [&](std::uint32_t addr) {
        if (kept && (addr & 0xFF) >= reg) {
            stopped = true;
            return 1;
        }
        Instruction394(1, addr, false, [] { ShiftOut(fam.lines, OpState.pgm_d & 0xFFFF, 16); });
        return Wait394();
    };
    r = WalkProgram(DeviceRange(), w);
    if (r != 1) return r;
    if (stopped) {
        LogPrintf("-Protected words from %Xh are kept.", reg);
        // The kept words: compared with the buffer in the same operation.
        const AddrRange kept{std::max<std::uint32_t>(ChipStart, reg), ChipEnd};
        CellReader rd;
        rd.width = 16;
        rd.Issue = [](std::uint32_t) { return Read394(); };
        return WalkRead(kept, rd, 3);
    }
    if (svMw394Protect.Get()) {
        ProtectEnable394();
        if (ProtectWrite394(svMw394Register.Get()) != 1) return -1;
    }
    if (svMw394Otp.Get()) {
        ProtectEnable394();
        if (ProtectDisable394() != 1) return -1;
    }
    return 1;
}

void RegisterMicrowire() {
    AlgoRecord r10;
    r10.Group = kChangeAlgoGroup;
    r10.Read = Rd93Cxx_10;
    r10.Program = Pgm93Cxx_10;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMw16, r10);
    AlgoRecord r18 = r10;
    r18.Read = Rd93Cxx_18;
    r18.Program = Pgm93Cxx_18;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMw8, r18);
    AlgoRecord r394 = r10;
    r394.Read = Rd93Sxx_394;
    r394.Program = Pgm93Sxx_394;
    r394.Option = ShowOpt93Sxx;
    AddAlgoRecord(AlgoTableId::Main, kAlgoMwProtect, r394);
}

}  // namespace fennick
