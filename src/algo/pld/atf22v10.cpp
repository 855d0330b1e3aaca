// ATF22V10 type simple PLDs. In edit mode the row address is shifted into
// the register through data in and clock, behind the row's 132 bits; a
// separate pin selects the 20-bit architecture row, and with it high the
// mode pins at 58 make a program pulse the bulk erase. A strobe with
// program/verify low loads the addressed row, a strobe with it high writes
// the register into the row. The buffer is addressed by JEDEC fuse number.
// Every power-up reads the part's name from signature row 58 and takes the
// pulse widths from it; a part whose text is not accepted is not touched.
//
// The B record shifts the address least significant bit first; the C
// record shifts bits 5 to 1 and leaves bit 0 standing on data in, and keeps
// one more fuse (5892) in a one-bit row 59.
#include "algo/pld/atf22v10.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algo/pld/atf_edit_pins.h"
#include "algo/pld/text_signature.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/messages.h"
#include "core/progress.h"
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
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "algo/pld/fuse_map_records.h"

namespace fennick {
namespace {

constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."

constexpr int kLow = 0, kHigh = 1;
constexpr int kModeGroup = 0;
constexpr int kArrayRows = 44, kUesRow = 44, kConfigRow = 59, kSecurityRow = 61;
constexpr int kRowBits = 132, kArchBits = 20;
constexpr int kUesFirstBit = 68;  // bits 0 .. 67 of row 44 carry no fuse
constexpr std::uint32_t kArchFuse = 5808, kUesFuse = 5828, kConfigFuse = 5892;
constexpr std::uint32_t kNoFuseProgress = 7000;  // what the progress shows for a bit without a fuse
constexpr int kModeErase = 58;
constexpr int kSignatureChars = 9;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kRestVpp = 50;
constexpr std::uint32_t kPreProgramUs = 1000;

enum class Op { Read, Program, Erase, Security };
enum class Style { B, C };

struct Atf22Pins {
    int edit, progVerify, archSelect, clock, dataIn, strobe, dataOut;
    std::array<int, 6> mode;  // group 0, bit 0 first
};
constexpr Atf22Pins kPins24{14, 15, 20, 22, 23, 25, 26, {13, 16, 17, 18, 19, 21}};
constexpr Atf22Pins kPins28{13, 14, 20, 22, 23, 26, 27, {12, 15, 16, 17, 19, 21}};
constexpr KeyedPinMap<Atf22Pins> kPinMaps[] = {{24, kPins24}, {28, kPins28}};

// Accepted signatures and the widths they give (us), tested in order.
struct Atf22Signature {
    std::string_view text;  // nine bytes
    std::uint32_t programUs, eraseUs;
};
using namespace std::string_view_literals;
constexpr Atf22Signature kSignaturesB[] = {
    {"1F22V10B0"sv, 10000, 50000},
    {"\x00\x00\x00\x00\x00\x00\x00\x00\x00"sv, 10000, 350000},
    {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, 10000, 350000},
    {"\x42\x0C\x8C\x6A\x4C\x4C\x62\x8C\x00"sv, 10000, 350000},
};
constexpr Atf22Signature kSignaturesC[] = {
    {"1F22V10C1"sv, 5000, 50000},   {"1F22V10C3"sv, 5000, 50000},   {"1F22V10Z1"sv, 5000, 50000},
    {"1F22L10C0"sv, 5000, 50000},   {"1F22L10Z0"sv, 5000, 50000},   {"1F22L10C3"sv, 20000, 200000},
    {"1F22L10Z3"sv, 20000, 200000}, {"1F22V10Z3"sv, 20000, 200000},
};

struct Atf22Member {
    int algo;
    Style style;
    int editVpp;  // 0.1 V
    std::span<const Atf22Signature> signatures;
};
constexpr Atf22Member kMembers[] = {
    {230, Style::B, 125, kSignaturesB},
    {247, Style::C, 120, kSignaturesC},
};

struct OpContext {
    const Atf22Member* member = nullptr;
    Atf22Pins pins{};
    int vccp = kVcc5;
    std::uint32_t PgmWidth = 0, EraWidth = 0;
};

bool IsC(const OpContext& s) { return s.member->style == Style::C; }

std::optional<std::uint32_t> RowFuse(int row, int l) { return Atf22V10RowFuse(row, l); }
std::uint32_t ArchFuse(int m) { return Atf22V10ArchFuse(m); }

// ---- Pin routines ----

void ShiftBit(const OpContext& s, int bit) { AtfShiftBit(s.pins.dataIn, s.pins.clock, bit); }
void Strobe(const OpContext& s) { AtfStrobe(s.pins.strobe, false); }
void ProgramPulse(const OpContext& s, std::uint32_t us) {
    AtfProgramPulse(s.pins.progVerify, s.pins.strobe, us, PulseUnit::Us);
}

void RowAddress(const OpContext& s, int row) {
    if (!IsC(s)) {
        for (int i = 0; i < 6; ++i) ShiftBit(s, (row >> i) & 1);
        return;
    }
    for (int i = 5; i >= 1; --i) ShiftBit(s, (row >> i) & 1);
    HwFunc.SetPin(s.pins.dataIn, row & 1);
}

// ---- Power ----

void PowerDown(const OpContext& s) {
    VppPinSwitch(s.pins.edit, 0, kRestVpp);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, s.vccp);
    UsbFlush();
}

// The C record's variants clear fuses of the buffer before anything else.
void ClearBySubAlgo() {
    if (SubAlgo == 0)
        for (std::uint32_t f = kUesFuse; f <= kConfigFuse; ++f) SetBufBit(f, 0);
    else if (SubAlgo == 1)
        SetBufBit(kConfigFuse, 0);
}

int ReadSignature(OpContext& s) {
    RowAddress(s, kTextSignatureRow);
    Strobe(s);
    PinSampler samples;
    for (int i = 0; i < kRowBits; ++i) {
        HwFunc.Delay(1);
        samples.Sample(s.pins.dataOut);
        if (i + 1 < kRowBits) ShiftBit(s, 0);
    }
    if (samples.Collect() != kSuccess) return kFailure;
    std::vector<std::uint8_t> bits(kRowBits);
    for (auto& b : bits) b = static_cast<std::uint8_t>(samples.Next());
    const std::string text = SignatureTextReversed(bits, kSignatureChars);
    TraceSignatureText(text, "%04x %c");
    for (const Atf22Signature& sig : s.member->signatures)
        if (sig.text == text) {
            s.PgmWidth = sig.programUs;
            s.EraWidth = sig.eraseUs;
            return kSuccess;
        }
    PowerDown(s);
    LogMsgNo(kMsgIncorrectId);
    return kFailure;
}

int PowerUp(OpContext& s, Op op) {
    const Atf22Pins& p = s.pins;
    SetPinGroup(kModeGroup, {p.mode[0], p.mode[1], p.mode[2], p.mode[3], p.mode[4], p.mode[5]});
    if (IsC(s)) ClearBySubAlgo();
    if (op != Op::Read) {
        pg.Vccp = kVcc5 * 10;
        OpState.VCCP = kVcc5;
    } else {
        OpState.VCCP = OpState.VCCV;
    }
    s.vccp = OpState.VCCP;
    HwFunc.SetPull(0, s.vccp);
    HwFunc.SetLevels(0, 0, 50, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kModeGroup, 0, 5, 0);
    for (int pin : {p.archSelect, p.clock, p.dataIn, p.progVerify, p.strobe}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, s.vccp);
    HwFunc.SetPin(p.strobe, kHigh);
    VppPinSwitch(p.edit, 1, s.member->editVpp);
    HwFunc.Delay(100);
    return ReadSignature(s);
}

std::optional<OpContext> Begin(int algo) {
    OpContext s;
    for (const Atf22Member& m : kMembers)
        if (m.algo == algo) s.member = &m;
    if (!s.member) return std::nullopt;
    const auto pins = PinMapFor(std::span<const KeyedPinMap<Atf22Pins>>(kPinMaps), PackagePinCount());
    if (!HavePinMap(pins, "ATF22V10 rows")) return std::nullopt;
    s.pins = *pins;
    return s;
}

PowerScope Hold(const OpContext& s) {
    return PowerScope([&s] {
        PowerDown(s);
        PowerDownSocket();
    });
}

// ---- Walks ----

int ArrayWalk(const OpContext& s, bool write, std::uint32_t widthUs) {
    for (int r = 0; r <= kUesRow; ++r) {
        for (int l = 0; l < kRowBits; ++l) {
            const auto fuse = RowFuse(r, l);
            if (write)
                if (const int a = UpdateProgress(fuse.value_or(kNoFuseProgress)); a != kSuccess) return a;
            const int bit = write && fuse ? GetBufBit(*fuse) : 0;
            OpState.pgm_d = static_cast<std::uint32_t>(bit);
            ShiftBit(s, bit);
        }
        RowAddress(s, r);
        ProgramPulse(s, widthUs);
    }
    HwFunc.SetPin(s.pins.archSelect, kHigh);
    for (int m = 0; m < kArchBits; ++m) {
        if (write)
            if (const int a = UpdateProgress(ArchFuse(m)); a != kSuccess) return a;
        const int bit = write ? GetBufBit(ArchFuse(m)) : 0;
        if (IsC(s) && write && m + 1 == kArchBits)
            HwFunc.SetPin(s.pins.dataIn, bit);  // the 20th bit stands on data in, unclocked
        else
            ShiftBit(s, bit);
    }
    ProgramPulse(s, widthUs);
    HwFunc.SetPin(s.pins.archSelect, kLow);
    if (IsC(s) && (!write || GetBufBit(kConfigFuse) == 0)) {
        RowAddress(s, kConfigRow);
        ProgramPulse(s, s.PgmWidth);
    }
    return kSuccess;
}

// The row-array walk of Program and of the erase's pre-program pass: with
// write the fuse map's bits, else zeros; each row written with a pulse of
// widthUs. 1, or the progress answer that stopped it.
int PgmArrayAtf22V10B_230(const OpContext& s, bool write, std::uint32_t widthUs) { return ArrayWalk(s, write, widthUs); }
int PgmArrayAtf22V10C_247(const OpContext& s, bool write, std::uint32_t widthUs) { return ArrayWalk(s, write, widthUs); }
int PgmArray(const OpContext& s, bool write, std::uint32_t widthUs) {
    return IsC(s) ? PgmArrayAtf22V10C_247(s, write, widthUs) : PgmArrayAtf22V10B_230(s, write, widthUs);
}

// Reads every bit into the store, then judges each by its fuse. 1, -1 or 3.
int ReadEntry(int algo, int type) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUp(*s, Op::Read) != kSuccess) return kFailure;
    const Atf22Pins& p = s->pins;
    PinSampler samples;
    auto readBit = [&](std::uint32_t progress) {
        if (const int a = UpdateProgress(progress); a != kSuccess) return a;
        HwFunc.Delay(1);
        samples.Sample(p.dataOut);
        return kSuccess;
    };
    if (!IsC(*s)) RowAddress(*s, 0);
    for (int r = 0; r <= kUesRow; ++r) {
        if (IsC(*s)) RowAddress(*s, r);
        Strobe(*s);
        if (IsC(*s)) HwFunc.SetPin(p.dataIn, r == 31 ? kHigh : kLow);
        for (int l = 0; l < kRowBits; ++l) {
            if (const int a = readBit(RowFuse(r, l).value_or(kNoFuseProgress)); a != kSuccess) return a;
            if (l + 1 < kRowBits) ShiftBit(*s, 0);
        }
        if (!IsC(*s)) RowAddress(*s, r + 1);
    }
    HwFunc.SetPin(p.archSelect, kHigh);
    Strobe(*s);
    for (int m = 0; m < kArchBits; ++m) {
        if (const int a = readBit(ArchFuse(m)); a != kSuccess) return a;
        if (IsC(*s) && m + 1 == kArchBits) break;
        ShiftBit(*s, 0);
    }
    HwFunc.SetPin(p.archSelect, kLow);
    if (IsC(*s)) {
        RowAddress(*s, kConfigRow);
        Strobe(*s);
        HwFunc.Delay(1);
        samples.Sample(p.dataOut);
    }
    if (samples.Collect() != kSuccess) return kFailure;
    auto step = [&](std::uint32_t fuse) {
        OpState.read_d = static_cast<std::uint32_t>(samples.Next());
        return PldFuseBit(fuse, 0, OpState.read_d, type);
    };
    for (int r = 0; r <= kUesRow; ++r)
        for (int l = 0; l < kRowBits; ++l) {
            const auto fuse = RowFuse(r, l);
            if (!fuse) {
                samples.Next();
                continue;
            }
            if (const int res = step(*fuse); res != kSuccess) return res;
        }
    for (int m = 0; m < kArchBits; ++m)
        if (const int res = step(ArchFuse(m)); res != kSuccess) return res;
    if (IsC(*s)) return step(kConfigFuse);
    return kSuccess;
}

int ProgramEntry(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUp(*s, Op::Program) != kSuccess) return kFailure;
    return PgmArray(*s, true, s->PgmWidth);
}

void ErasePulse(const OpContext& s) {
    HwFunc.SetPin(s.pins.archSelect, kHigh);
    HwFunc.SetGroup(kModeGroup, 0, 5, kModeErase);
    ProgramPulse(s, s.EraWidth);
    HwFunc.SetGroup(kModeGroup, 0, 5, 0);
    // The architecture select stays high until the pre-program's architecture row.
}

int EraseEntry(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUp(*s, Op::Erase) != kSuccess) return kFailure;
    for (int pass = 0; pass < 2; ++pass) {
        ErasePulse(*s);
        PgmArray(*s, false, kPreProgramUs);
    }
    ErasePulse(*s);
    return kSuccess;
}

int SecurityEntry(int algo) {
    OpState.ChkAfterSec = 0;  // the pulse is not checked afterwards
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUp(*s, Op::Security) != kSuccess) return kFailure;
    RowAddress(*s, kSecurityRow);
    ProgramPulse(*s, s->PgmWidth);
    return kSuccess;
}

}  // namespace

std::optional<std::uint32_t> Atf22V10RowFuse(int row, int l) {
    if (row < kArrayRows) return static_cast<std::uint32_t>(row + kArrayRows * l);
    if (l < kUesFirstBit) return std::nullopt;
    return kUesFuse + static_cast<std::uint32_t>(l - kUesFirstBit);
}
std::uint32_t Atf22V10ArchFuse(int m) { return kArchFuse + static_cast<std::uint32_t>(m ^ 1); }

int RdAtf22V10B_230(int type) { return ReadEntry(230, type); }
int RdAtf22V10C_247(int type) { return ReadEntry(247, type); }
int PgmAtf22V10B_230() { return ProgramEntry(230); }
int PgmAtf22V10C_247() { return ProgramEntry(247); }
int EraAtf22V10B_230() { return EraseEntry(230); }
int EraAtf22V10C_247() { return EraseEntry(247); }
int SecAtf22V10B_230() { return SecurityEntry(230); }
int SecAtf22V10C_247() { return SecurityEntry(247); }

void RegisterAtf22V10() {
    static constexpr FuseMapRecord kEntries[] = {
        {230, RdAtf22V10B_230, PgmAtf22V10B_230, EraAtf22V10B_230, SecAtf22V10B_230},
        {247, RdAtf22V10C_247, PgmAtf22V10C_247, EraAtf22V10C_247, SecAtf22V10C_247},
    };
    AddFuseMapRecords(kEntries);
}

}  // namespace fennick
