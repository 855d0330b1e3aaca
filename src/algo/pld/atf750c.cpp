// ATF750C type simple PLDs. In edit mode each row's 171 bits are shifted
// into the register through data in and clock, then the seven-bit row
// address behind them (bits 0 .. 5 clocked, bit 6 left standing on data in);
// a strobe with program/verify low loads the addressed row, with it high
// writes the register into the row. Seven short architecture rows answer
// with the architecture select high, and the two single fuses of row 125 are
// told apart by the fuse-14500 select. The four mode pins at 15 make a
// program pulse the bulk erase. The bit order of the upper half of each
// array row differs from the JEDEC column order; the buffer is addressed by
// JEDEC fuse number.
//
// Every power-up reads the part's twelve-character name from row 127, takes
// the pulse widths from its last four characters and, except for an erase,
// refuses a secured part.
#include "algo/pld/atf750c.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algo/pld/text_signature.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/program_state.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/supply_sequences.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kMsgSecured = 193;      // "Device is secured."
constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."

constexpr int kLow = 0, kHigh = 1;
constexpr int kModeGroup = 0;
constexpr int kArrayRows = 84, kUesRow = 84;
constexpr int kArchRowBase = 96, kArchRows = 7, kArchBits = 10;
constexpr int kSingleFusesRow = 125, kSecurityRow = 124, kSignatureRow = 127, kStatusRow = 111;
constexpr int kRowBits = 171;
constexpr int kUesFirstBit = 107;  // bits 0 .. 106 of row 84 carry no fuse
constexpr std::uint32_t kUesFuse = 14435, kFuse14499 = 14499, kFuse14500 = 14500;
constexpr std::uint32_t kNoFuseProgress = 20000;  // what the progress shows for a bit without a fuse
constexpr int kModeErase = 15;
constexpr int kSignatureChars = 12;
constexpr int kStatusLeadOnes = 180 + 171;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kRestVpp = 50, kEditVpp = 110, kWriteVpp = 125, kCh4Level = 52;
constexpr int kRaiseModel = 4;        // the USB model whose raised level is on channel 5
constexpr std::uint32_t kPreProgramMs = 1;

enum class Mode { Program = 1, Read = 2, Erase = 5 };

struct Atf750Pins {
    int edit, progVerify, fuseSelect, archSelect, clock, dataIn, strobe, dataOut;
    std::array<int, 4> mode;  // group 0, bit 0 first
};
constexpr Atf750Pins kPins24{14, 15, 17, 20, 22, 23, 25, 26, {16, 18, 19, 21}};
constexpr Atf750Pins kPins28{13, 14, 16, 20, 22, 23, 26, 27, {15, 17, 19, 21}};
constexpr KeyedPinMap<Atf750Pins> kPinMaps[] = {{24, kPins24}, {28, kPins28}};

// The variant texts (bytes 8 .. 11) and the widths they give (ms).
struct Atf750Variant {
    std::string_view text;
    std::uint32_t programMs, eraseMs;
};
constexpr std::string_view kFamilyText = "001FV750";
constexpr Atf750Variant kVariants[] = {
    {"C000", 10, 50},  {"CL00", 10, 50},  {"LVC0", 10, 50},  {"LVZ0", 10, 50},
    {"C003", 20, 100}, {"CL03", 20, 100}, {"LVC3", 20, 100}, {"LVZ3", 20, 100},
};

struct OpContext {
    Atf750Pins pins{};
    std::uint32_t PgmWidth = 10, EraWidth = 50;
};

// ---- Fuse map ----

// The JEDEC column of bit m of an array row: the first 85 in order, the
// rest in runs that count down.
int Column(int m) {
    struct Run {
        int lo, hi;  // bits lo .. hi take columns hi down to lo
    };
    constexpr Run kRuns[] = {{85, 105}, {106, 124}, {125, 141}, {142, 156}, {157, 169}, {170, 170}};
    for (const Run& r : kRuns)
        if (m >= r.lo && m <= r.hi) return r.lo + r.hi - m;
    return m;
}

// ---- Pin routines ----

void ShiftBit(const OpContext& s, int bit) {
    HwFunc.SetPin(s.pins.dataIn, bit);
    HwFunc.SetPin(s.pins.clock, kHigh);
    HwFunc.Delay(2);
    HwFunc.SetPin(s.pins.clock, kLow);
    HwFunc.Delay(2);
}
void Strobe(const OpContext& s) {
    HwFunc.Delay(2);
    HwFunc.SetPin(s.pins.strobe, kLow);
    HwFunc.Delay(2);
    HwFunc.SetPin(s.pins.strobe, kHigh);
}
// Bits 0 .. 5 clocked, least significant first; bit 6 on data in; with
// clock the clock is then raised and left high.
void RowAddress(const OpContext& s, int a, bool clock = false) {
    for (int i = 0; i < 6; ++i) ShiftBit(s, (a >> i) & 1);
    HwFunc.SetPin(s.pins.dataIn, (a >> 6) & 1);
    if (clock) HwFunc.SetPin(s.pins.clock, kHigh);
}
void ProgramPulse(const OpContext& s, std::uint32_t ms, bool hold = false) {
    HwFunc.SetPin(s.pins.progVerify, kHigh);
    HwFunc.Delay(2);
    HwFunc.SetPin(s.pins.strobe, kLow);
    HwFunc.DelayMs(ms);
    HwFunc.SetPin(s.pins.strobe, kHigh);
    HwFunc.Delay(2);
    if (hold) return;
    HwFunc.SetPin(s.pins.progVerify, kLow);
    HwFunc.Delay(2);
}

// ---- Power ----

void PowerDown(const OpContext& s) {
    VppPinSwitch(s.pins.edit, 0, kRestVpp);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, kVcc5);
    UsbFlush();
}

// The device entry's variant clears fuses of the buffer before anything else.
void ClearBySubAlgo() {
    std::uint32_t first = 0;
    switch (SubAlgo) {
        case 0:
        case 4:
            first = 14395;
            break;
        case 1:
        case 5:
            first = kUesFuse;
            break;
        case 2:
        case 6:
            SetBufBit(kFuse14499, 0);
            return;
        default:
            return;
    }
    for (std::uint32_t f = first; f <= kFuse14500; ++f) SetBufBit(f, 0);
}

// n bits of the loaded row: each sampled, a shifted 0 after each but the last.
void SampleRow(const OpContext& s, PinSampler& samples, int n) {
    for (int i = 0; i < n; ++i) {
        samples.Sample(s.pins.dataOut);
        if (i + 1 < n) ShiftBit(s, 0);
    }
}

// The status bit of row 111: 0 on a secured part; -1 when the transfer failed.
int RdSecStatusAtf750C_248(const OpContext& s) {
    for (int i = 0; i < kStatusLeadOnes; ++i) ShiftBit(s, 1);
    RowAddress(s, kStatusRow);
    Strobe(s);
    PinSampler samples;
    SampleRow(s, samples, kRowBits);
    if (samples.Collect() != kSuccess) return kFailure;
    int last = 0;
    for (int i = 0; i < kRowBits; ++i) last = samples.Next();
    return last;
}

// The variant named by the text, none when the text is refused.
const Atf750Variant* Accept(const std::string& text) {
    if (std::string_view(text).substr(0, 8) != kFamilyText) return nullptr;
    const std::string_view variant = std::string_view(text).substr(8, 4);
    if (SubAlgo == 2 && variant.substr(0, 2) == "CL") return nullptr;
    for (const Atf750Variant& v : kVariants)
        if (v.text == variant) return &v;
    return nullptr;
}

int PowerUpAtf750C_248(OpContext& s, Mode t) {
    const Atf750Pins& p = s.pins;
    SetPinGroup(kModeGroup, {p.mode[0], p.mode[1], p.mode[2], p.mode[3]});
    ClearBySubAlgo();
    HwFunc.SetPull(0, kVcc5);
    HwFunc.SetLevels(0, 0, 50, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(13, 36);
    HwFunc.VccOnOff(1, kVcc5);
    HwFunc.SetGroup(kModeGroup, 0, 3, 0);
    for (int pin : {p.progVerify, p.fuseSelect, p.archSelect, p.clock, p.dataIn}) HwFunc.SetPin(pin, kLow);
    HwFunc.SetPin(p.strobe, kHigh);
    VppPinSwitch(p.edit, 1, kEditVpp);
    HwFunc.Delay(100);

    RowAddress(s, kSignatureRow);
    Strobe(s);
    PinSampler samples;
    SampleRow(s, samples, kRowBits);
    if (samples.Collect() != kSuccess) {
        PowerDown(s);
        return kFailure;
    }
    std::vector<std::uint8_t> bits(kRowBits);
    for (auto& b : bits) b = static_cast<std::uint8_t>(samples.Next());
    const std::string text = SignatureTextReversed(bits, kSignatureChars);
    TraceSignatureText(text, "%02x %c");
    bool accepted = true;
    if (const Atf750Variant* v = Accept(text)) {
        s.PgmWidth = v->programMs;
        s.EraWidth = v->eraseMs;
        if (t != Mode::Erase) {
            const int status = RdSecStatusAtf750C_248(s);
            if (status == 0) LogMsgNo(kMsgSecured);
            accepted = status == 1;
        }
    } else {
        LogMsgNo(kMsgIncorrectId);
        accepted = false;
    }
    if (!accepted) {
        PowerDown(s);
        return kFailure;
    }
    if (t != Mode::Read) {
        HwFunc.SetLevel(p.edit % 2 == 0 ? 2 : 1, kWriteVpp);  // the edit pin's channel
        if (LptDirect)
            HwFunc.SetLevel(4, kCh4Level + Ch4LevelOffset());
        else if (HwModel == kRaiseModel)
            HwFunc.SetLevel(5, kCh4Level);
        else
            HwFunc.SetLevel(4, kCh4Level);
    }
    HwFunc.Delay(100);
    return kSuccess;
}

std::optional<OpContext> Begin() {
    const auto pins = PinMapFor(std::span<const KeyedPinMap<Atf750Pins>>(kPinMaps), PackagePinCount());
    if (!HavePinMap(pins, "ATF750C rows")) return std::nullopt;
    OpContext s;
    s.pins = *pins;
    return s;
}

PowerScope Hold(const OpContext& s) {
    return PowerScope([&s] {
        PowerDown(s);
        PowerDownSocket();
    });
}

// Reads every bit into the store, then judges each by its fuse. 1, -1 or 3.
int ReadEntry(int type) {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpAtf750C_248(*s, Mode::Read) != kSuccess) return kFailure;
    const Atf750Pins& p = s->pins;
    PinSampler samples;
    for (int r = 0; r <= kUesRow; ++r) {
        RowAddress(*s, r);
        Strobe(*s);
        SampleRow(*s, samples, kRowBits);
    }
    RowAddress(*s, kSingleFusesRow);
    Strobe(*s);
    samples.Sample(p.dataOut);
    HwFunc.SetPin(p.fuseSelect, kHigh);
    samples.Sample(p.dataOut);
    HwFunc.SetPin(p.fuseSelect, kLow);
    HwFunc.SetPin(p.archSelect, kHigh);  // high until the power-down
    for (int i = 0; i < kArchRows; ++i) {
        RowAddress(*s, kArchRowBase + i);
        Strobe(*s);
        for (int v = 0; v < kArchBits; ++v) {
            samples.Sample(p.dataOut);
            ShiftBit(*s, 0);
        }
    }
    if (samples.Collect() != kSuccess) return kFailure;
    auto step = [&](std::uint32_t fuse) {
        OpState.read_d = static_cast<std::uint32_t>(samples.Next());
        return PldFuseBit(fuse, 0, OpState.read_d, type);
    };
    for (int r = 0; r <= kUesRow; ++r)
        for (int m = 0; m < kRowBits; ++m) {
            const auto fuse = Atf750CRowFuse(r, m);
            if (!fuse) {
                samples.Next();
                continue;
            }
            if (const int res = step(*fuse); res != kSuccess) return res;
        }
    for (std::uint32_t fuse : {kFuse14499, kFuse14500})
        if (const int res = step(fuse); res != kSuccess) return res;
    for (int i = 0; i < kArchRows; ++i)
        for (int v = 0; v < kArchBits; ++v)
            if (const int res = step(Atf750CArchFuse(i, v)); res != kSuccess) return res;
    return kSuccess;
}

int ProgramEntry() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpAtf750C_248(*s, Mode::Program) != kSuccess) return kFailure;
    const Atf750Pins& p = s->pins;
    int answer = kSuccess;
    for (int r = 0; r <= kUesRow; ++r) {
        for (int m = 0; m < kRowBits; ++m) {
            const auto fuse = Atf750CRowFuse(r, m);
            if ((answer = UpdateProgress(fuse.value_or(kNoFuseProgress))) != kSuccess) return answer;
            const int bit = fuse ? GetBufBit(*fuse) : 0;
            OpState.pgm_d = static_cast<std::uint32_t>(bit);
            ShiftBit(*s, bit);
        }
        RowAddress(*s, r);
        ProgramPulse(*s, s->PgmWidth);
    }
    RowAddress(*s, kSingleFusesRow);
    if (GetBufBit(kFuse14499) == 0) ProgramPulse(*s, s->PgmWidth);
    HwFunc.SetPin(p.fuseSelect, kHigh);
    if (GetBufBit(kFuse14500) == 0) ProgramPulse(*s, s->PgmWidth);
    HwFunc.SetPin(p.fuseSelect, kLow);
    HwFunc.SetPin(p.archSelect, kHigh);
    for (int i = 0; i < kArchRows; ++i) {
        for (int v = 0; v < kArchBits; ++v) {
            const std::uint32_t fuse = Atf750CArchFuse(i, v);
            if ((answer = UpdateProgress(fuse)) != kSuccess) return answer;
            ShiftBit(*s, GetBufBit(fuse));
        }
        RowAddress(*s, kArchRowBase + i);
        ProgramPulse(*s, s->PgmWidth);
    }
    HwFunc.SetPin(p.archSelect, kLow);
    return answer;
}

void ErasePulse(const OpContext& s) {
    HwFunc.SetGroup(kModeGroup, 0, 3, kModeErase);
    ProgramPulse(s, s.EraWidth);
    HwFunc.SetGroup(kModeGroup, 0, 3, 0);
}

// Zeros into every row, each written with a 1 ms pulse while the clock stands high.
void PreProgram(const OpContext& s) {
    auto row = [&s](int a, int bits) {
        for (int i = 0; i < bits; ++i) ShiftBit(s, 0);
        RowAddress(s, a, true);
        ProgramPulse(s, kPreProgramMs, true);
        HwFunc.SetPin(s.pins.clock, kLow);
    };
    for (int r = 0; r <= kUesRow; ++r) row(r, kRowBits);
    HwFunc.SetPin(s.pins.archSelect, kHigh);
    for (int i = 0; i < kArchRows; ++i) row(kArchRowBase + i, kArchBits);
    HwFunc.SetPin(s.pins.archSelect, kLow);
}

int EraseEntry() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpAtf750C_248(*s, Mode::Erase) != kSuccess) return kFailure;
    for (int pass = 0; pass < 2; ++pass) {
        ErasePulse(*s);
        PreProgram(*s);
    }
    ErasePulse(*s);
    return kSuccess;
}

int SecurityEntry() {
    OpState.ChkAfterSec = 0;  // the status read below is the check
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpAtf750C_248(*s, Mode::Program) != kSuccess) return kFailure;
    RowAddress(*s, kSecurityRow);
    ProgramPulse(*s, s->PgmWidth);
    VppPinSwitch(s->pins.edit, 0, kRestVpp);
    HwFunc.Delay(100);
    VppPinSwitch(s->pins.edit, 1, kEditVpp);
    HwFunc.Delay(100);
    const int status = RdSecStatusAtf750C_248(*s);
    OpState.read_d = static_cast<std::uint32_t>(status);
    return status == 0 ? kSuccess : kFailure;
}

}  // namespace

std::optional<std::uint32_t> Atf750CRowFuse(int row, int m) {
    if (row < kArrayRows) return static_cast<std::uint32_t>(kArrayRows * Column(m) + row);
    if (m < kUesFirstBit) return std::nullopt;
    return kUesFuse + static_cast<std::uint32_t>(m - kUesFirstBit);
}
std::uint32_t Atf750CArchFuse(int i, int v) {
    if (i < 3) return static_cast<std::uint32_t>(14364 + i + 3 * v);
    return static_cast<std::uint32_t>(14392 + i + 4 * v);
}

int RdAtf750C_248(int type) { return ReadEntry(type); }
int PgmAtf750C_248() { return ProgramEntry(); }
int EraAtf750C_248() { return EraseEntry(); }
int SecAtf750C_248() { return SecurityEntry(); }

void RegisterAtf750C() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = RdAtf750C_248;
    r.Program = PgmAtf750C_248;
    r.Erase = EraAtf750C_248;
    r.Security = SecAtf750C_248;
    AddAlgoRecord(AlgoTableId::Main, 248, r);
}

}  // namespace fennick
