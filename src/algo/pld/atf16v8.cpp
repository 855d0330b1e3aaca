// ATF16V8 and ATF20V8 type simple PLDs. In edit mode (11.0 V on the edit
// pin) six pins address a row, a shift register reached through data in,
// clock and data out holds it, a strobe with program/verify low loads the
// addressed row into the register and a strobe with program/verify high
// writes the register into the row. Every power-up reads the part's name
// from signature row 58 and refuses a part whose text the record does not
// accept; the ATF16V8C record also takes its pulse widths from it. The
// records work on the physical-order copy of the fuse map.
//
// Rows: the AND array (one row per input column, 32 or 40), the user
// signature, the 82-bit architecture row (60), the ATF16V8C's one-bit row 59
// (always written 0, never read), security (61) and bulk erase (63), both
// addressed and pulsed without data.
#include "algo/pld/atf16v8.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algo/pld/atf_edit_pins.h"
#include "algo/pld/gal_map_entries.h"
#include "algo/pld/gal_rows.h"
#include "algo/pld/pld_fuse_steps.h"
#include "algo/pld/text_signature.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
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

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kConfigRow = 59, kArchRow = 60, kSecurityRow = 61, kBulkEraseRow = 63;
constexpr int kSignatureChars = 8;

// Levels in 0.1 V.
constexpr int kVcc5 = 50;
constexpr int kEditVpp = 110;   // edit mode
constexpr int kEraseVpp = 125;  // the B parts' bulk erase
constexpr int kRestVpp = 50;

enum class Op { Read, Program, Erase, Security };

// The three records differ in their pin routines: the B records frame every
// edge with delay units and raise program/verify around each pulse; the C
// record shifts without delays and keeps program/verify high from its
// signature read on.
enum class Style { B16, C16, B20 };

struct AtfPins {
    int edit, progVerify, clock, dataIn, strobe, dataOut;
    std::array<int, 6> row;      // row address, bit 0 first
    std::array<int, 5> heldLow;  // held low while powered (0: none)
};

constexpr AtfPins kPins20{16, 33, 22, 23, 25, 26, {32, 17, 18, 19, 20, 21}, {15, 0, 0, 0, 0}};
constexpr AtfPins kPins24{14, 34, 22, 23, 25, 27, {33, 15, 16, 17, 20, 21}, {13, 18, 19, 26, 35}};
constexpr AtfPins kPins28{13, 36, 22, 23, 26, 28, {35, 14, 15, 16, 20, 21}, {12, 17, 19, 27, 37}};

constexpr KeyedPinMap<AtfPins> kPins16Class[] = {{20, kPins20}};
constexpr KeyedPinMap<AtfPins> kPins20Class[] = {{24, kPins24}, {28, kPins28}};

// Pulse widths in the record's own unit: milliseconds for 228 and 243,
// microseconds for 229.
struct Widths {
    std::uint32_t program, erase, preProgram, archPreProgram;
};

// The ATF16V8C variants by signature text, tested in this order.
struct CVariant {
    std::string_view text;
    Widths widths;
};
constexpr CVariant kCVariants[] = {
    {"1F16V8C0", {20, 200, 1, 1}}, {"1F16L8C0", {20, 200, 1, 1}}, {"1F16V8C3", {40, 400, 1, 2}},
    {"1F16V8Z0", {50, 200, 1, 1}}, {"1F16V8Z3", {200, 400, 1, 2}}, {"1F16V8Z5", {50, 200, 1, 1}},
    {"1F16V8Z7", {200, 400, 1, 2}},
};

constexpr std::string_view kTexts228[] = {"1F16V8B0", "1F16V8B1"};
constexpr std::string_view kTexts229[] = {"1F20V8B0"};

struct AtfMember {
    int algo;
    Style style;
    const GalClass* cls;
    GalArchOrder order;
    std::span<const KeyedPinMap<AtfPins>> maps;
    int rowGroup, lowGroup;  // pin groups (-1: none)
    Widths widths;           // fixed widths (243: from the variant)
};

constexpr AtfMember kMembers[] = {
    {228, Style::B16, &kGal16V8Class, GalArchOrder::B16, kPins16Class, 0, -1, {10, 50, 1, 1}},
    {243, Style::C16, &kGal16V8Class, GalArchOrder::B16, kPins16Class, 0, -1, {}},
    {229, Style::B20, &kGal20V8Class, GalArchOrder::B20, kPins20Class, 1, 0, {10000, 50000, 1000, 1000}},
};

// What one entry took from the device and the chip; nothing outlives it.
struct OpContext {
    const AtfMember* member = nullptr;
    AtfPins pins{};
    int vppChannel = 2;
    int vccp = kVcc5;
    Widths widths{};
};

bool IsC(const OpContext& s) { return s.member->style == Style::C16; }
bool IsB16(const OpContext& s) { return s.member->style == Style::B16; }

// ---- Pin routines ----

void RowAddress(const OpContext& s, int row) {
    HwFunc.SetGroup(s.member->rowGroup, 0, 5, static_cast<std::uint64_t>(row));
}

// One bit into the register. The C record leaves the clock high after the
// last bit of a row it programs: its pulse brings clock and data low.
void ShiftBit(const OpContext& s, int bit, bool holdClock = false) {
    const AtfPins& p = s.pins;
    if (IsC(s)) {
        HwFunc.SetPin(p.dataIn, bit);
        HwFunc.SetPin(p.clock, kHigh);
        if (holdClock) return;
        HwFunc.SetPin(p.clock, kLow);
        HwFunc.SetPin(p.dataIn, kLow);
        return;
    }
    AtfShiftBit(p.dataIn, p.clock, bit);
}

void Strobe(const OpContext& s) { AtfStrobe(s.pins.strobe, IsB16(s)); }

// The C record loads a row with program/verify low; it is high otherwise.
void LoadRow(const OpContext& s) {
    if (!IsC(s)) {
        Strobe(s);
        return;
    }
    HwFunc.SetPin(s.pins.progVerify, kLow);
    Strobe(s);
    HwFunc.SetPin(s.pins.progVerify, kHigh);
}

void ProgramPulse(const OpContext& s, std::uint32_t width) {
    const AtfPins& p = s.pins;
    if (IsC(s)) {
        HwFunc.SetPin(p.strobe, kLow);
        HwFunc.DelayQ(5);
        HwFunc.DelayMs(width);
        HwFunc.SetPin(p.strobe, kHigh);
        HwFunc.DelayQ(5);
        HwFunc.SetPin(p.clock, kLow);
        HwFunc.DelayQ(3);
        HwFunc.SetPin(p.dataIn, kLow);
        HwFunc.DelayQ(3);
        return;
    }
    AtfProgramPulse(p.progVerify, p.strobe, width, IsB16(s) ? PulseUnit::Ms : PulseUnit::Us);
}

// ---- Signature ----

// The 64 bits of row 58 in the order they came out; none when the transfer failed.
std::optional<std::vector<std::uint8_t>> ReadSignatureBits(const OpContext& s) {
    RowAddress(s, kTextSignatureRow);
    Strobe(s);
    if (IsC(s)) HwFunc.SetPin(s.pins.progVerify, kHigh);
    PinSampler samples;
    constexpr int kBits = kSignatureChars * 8;
    for (int i = 0; i < kBits; ++i) {
        if (!IsB16(s)) HwFunc.Delay(1);
        samples.Sample(s.pins.dataOut);
        if (i + 1 < kBits) ShiftBit(s, 0);
    }
    if (samples.Collect() != kSuccess) return std::nullopt;
    std::vector<std::uint8_t> bits(kBits);
    for (auto& b : bits) b = static_cast<std::uint8_t>(samples.Next());
    return bits;
}

// Whether the chip's text is one the record accepts; the C record takes its widths from it.
bool CheckSignature(OpContext& s, std::span<const std::uint8_t> bits) {
    const std::string reversed = SignatureTextReversed(bits, kSignatureChars);
    switch (s.member->style) {
        case Style::B16:
            TraceSignatureText(reversed, "%04x %c");
            return SignatureTextIsAll(reversed, 0xFF) || MatchSignatureText(reversed, kTexts228).has_value();
        case Style::C16: {
            TraceSignatureText(reversed, "%02x %c");
            for (const CVariant& v : kCVariants)
                if (v.text == reversed) {
                    s.widths = v.widths;
                    return true;
                }
            return false;
        }
        case Style::B20: {
            // Older parts give the text first character first.
            const std::string forward = SignatureTextForward(bits, kSignatureChars);
            for (int i = 0; i < kSignatureChars; ++i) {
                const auto f = static_cast<unsigned char>(forward[static_cast<std::size_t>(i)]);
                const auto r = static_cast<unsigned char>(reversed[static_cast<std::size_t>(i)]);
                DbgPrintf("%02x %c | %02x %c", static_cast<unsigned>(f), f >= 0x20 && f < 0x7F ? f : '.',
                          static_cast<unsigned>(r), r >= 0x20 && r < 0x7F ? r : '.');
            }
            return MatchSignatureText(forward, kTexts229) || MatchSignatureText(reversed, kTexts229);
        }
    }
    return false;
}

// ---- Power ----

void PowerDown(const OpContext& s) {
    const AtfPins& p = s.pins;
    HwFunc.SetPin(p.progVerify, kFloat);
    HwFunc.SetPin(p.row[0], kFloat);
    VppPinSwitch(p.edit, 0, kRestVpp);
    if (s.member->style != Style::B20) HwFunc.Delay(100);
    HwFunc.VccOnOff(0, s.vccp);
    if (s.member->style != Style::B20) UsbFlush();
}

// 1, or -1 for a refused signature (after its message; the caller's scope powers down).
int PowerUp(OpContext& s, Op op) {
    const AtfPins& p = s.pins;
    const AtfMember& m = *s.member;
    SetPinGroup(m.rowGroup, {p.row[0], p.row[1], p.row[2], p.row[3], p.row[4], p.row[5]});
    if (m.lowGroup >= 0) SetPinGroup(m.lowGroup, {p.heldLow[0], p.heldLow[1], p.heldLow[2], p.heldLow[3], p.heldLow[4]});
    if (op != Op::Read) {
        pg.Vccp = kVcc5 * 10;
        OpState.VCCP = kVcc5;
    } else {
        OpState.VCCP = OpState.VCCV;
    }
    s.vccp = OpState.VCCP;
    HwFunc.SetPull(0, s.vccp);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    if (m.lowGroup >= 0)
        HwFunc.SetGroup(m.lowGroup, 0, 4, 0);
    else
        HwFunc.SetPin(p.heldLow[0], kLow);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.SetPin(p.dataIn, kLow);
    HwFunc.SetPin(p.strobe, kLow);
    if (IsB16(s)) {
        // The B record powers the part at the read level in both modes.
        HwFunc.VccOnOff(1, OpState.VCCV);
        HwFunc.Delay(100);
    } else {
        HwFunc.VccOnOff(1, s.vccp);
    }
    HwFunc.SetPin(p.strobe, kHigh);
    VppPinSwitch(p.edit, 1, kEditVpp);
    HwFunc.Delay(m.style == Style::B20 ? 100 : 20);
    HwFunc.SetPin(p.progVerify, kLow);
    HwFunc.SetPin(p.row[0], kLow);

    const auto bits = ReadSignatureBits(s);
    if (!bits) return kFailure;
    if (!CheckSignature(s, *bits)) {
        PowerDown(s);
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    return kSuccess;
}

std::optional<OpContext> Begin(int algo) {
    OpContext s;
    for (const AtfMember& m : kMembers)
        if (m.algo == algo) s.member = &m;
    if (!s.member) return std::nullopt;
    const auto pins = PinMapFor(s.member->maps, PackagePinCount());
    if (!HavePinMap(pins, "ATF rows")) return std::nullopt;
    s.pins = *pins;
    s.vppChannel = s.pins.edit % 2 ? 1 : 2;
    s.widths = s.member->widths;
    return s;
}

PowerScope Hold(const OpContext& s) {
    return PowerScope([&s] {
        PowerDown(s);
        PowerDownSocket();
    });
}

// ---- Rows ----

// Walk rows: the array, the user signature, the architecture row.
int RowCount(const OpContext& s) { return GalRowCount(*s.member->cls); }
int RowSent(const OpContext& s, int row) { return GalRowSent(*s.member->cls, row); }
int RowBits(const OpContext& s, int row) { return GalRowBits(*s.member->cls, row); }
std::uint32_t RowFuse(const OpContext& s, int row, int bit) {
    return GalRowFuse(*s.member->cls, s.member->order, row, bit);
}

// Every bit of every row, judged by the step once all are read. 1, -1 or 3.
int ReadWalk(const OpContext& s, int type) {
    PinSampler samples;
    for (int row = 0; row < RowCount(s); ++row) {
        RowAddress(s, RowSent(s, row));
        LoadRow(s);
        const int bits = RowBits(s, row);
        for (int j = 0; j < bits; ++j) {
            if (!IsB16(s)) HwFunc.Delay(1);
            samples.Sample(s.pins.dataOut);
            if (j + 1 < bits) ShiftBit(s, 0);
        }
    }
    if (samples.Collect() != kSuccess) return kFailure;
    for (int row = 0; row < RowCount(s); ++row)
        for (int j = 0; j < RowBits(s, row); ++j) {
            OpState.read_d = static_cast<std::uint32_t>(samples.Next());
            const int r = PldFuseBitPhys(kPhysFuseBase + RowFuse(s, row, j), 0, OpState.read_d, type);
            if (r != kSuccess) return r;
        }
    return kSuccess;
}

// Shifts every row in, from the physical copy (data) or as zeros, and writes
// each with one pulse. 1, or the progress answer that stopped it.
int WriteRows(const OpContext& s, bool data, std::uint32_t width, std::uint32_t archWidth) {
    for (int row = 0; row < RowCount(s); ++row) {
        RowAddress(s, RowSent(s, row));
        const int bits = RowBits(s, row);
        for (int j = 0; j < bits; ++j) {
            int bit = 0;
            if (data) {
                const std::uint32_t f = RowFuse(s, row, j);
                if (const int r = UpdateProgress(f); r != kSuccess) return r;
                bit = GetBufBit(kPhysFuseBase + f);
                OpState.pgm_d = static_cast<std::uint32_t>(bit);
            }
            ShiftBit(s, bit, j + 1 == bits);
        }
        ProgramPulse(s, RowSent(s, row) == kArchRow ? archWidth : width);
        if (s.member->style != Style::B20) UsbFlush();
    }
    return kSuccess;
}

// ---- Entries ----

int ReadEntry(int algo, int type) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    return ReadGalMap(
        *s, type, Hold, [](OpContext& c) { return PowerUp(c, Op::Read); },
        [type](const OpContext& c) { return ReadWalk(c, type); });
}

int ProgramEntry(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    return ProgramGalMap(*s, Hold, [](OpContext& c) { return PowerUp(c, Op::Program); }, [](const OpContext& c) {
        const int r = WriteRows(c, true, c.widths.program, c.widths.program);
        if (r != kSuccess) return r;
        if (IsC(c)) {
            // The C parts' configuration bit: always 0.
            RowAddress(c, kConfigRow);
            HwFunc.SetPin(c.pins.dataIn, kLow);
            HwFunc.SetPin(c.pins.clock, kHigh);
            ProgramPulse(c, c.widths.program);
        }
        return kSuccess;
    });
}

void ErasePulse(const OpContext& s) {
    if (IsC(s)) {
        RowAddress(s, kBulkEraseRow);
        ProgramPulse(s, s.widths.erase);
        return;
    }
    HwFunc.SetLevel(s.vppChannel, kEraseVpp);
    HwFunc.Delay(100);
    RowAddress(s, kBulkEraseRow);
    ProgramPulse(s, s.widths.erase);
    HwFunc.SetLevel(s.vppChannel, kEditVpp);
    HwFunc.Delay(100);
}

// Erase, pre-program every cell, erase again, twice over.
int EraseEntry(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUp(*s, Op::Erase) != kSuccess) return kFailure;
    for (int pass = 0; pass < 2; ++pass) {
        ErasePulse(*s);
        WriteRows(*s, false, s->widths.preProgram, s->widths.archPreProgram);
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
    if (IsC(*s)) HwFunc.SetPin(s->pins.clock, kHigh);
    ProgramPulse(*s, s->widths.program);
    return kSuccess;
}

}  // namespace

int RdAtf16V8B_228(int type) { return ReadEntry(228, type); }
int RdAtf16V8C_243(int type) { return ReadEntry(243, type); }
int RdAtf20V8B_229(int type) { return ReadEntry(229, type); }
int PgmAtf16V8B_228() { return ProgramEntry(228); }
int PgmAtf16V8C_243() { return ProgramEntry(243); }
int PgmAtf20V8B_229() { return ProgramEntry(229); }
int EraAtf16V8B_228() { return EraseEntry(228); }
int EraAtf16V8C_243() { return EraseEntry(243); }
int EraAtf20V8B_229() { return EraseEntry(229); }
int SecAtf16V8B_228() { return SecurityEntry(228); }
int SecAtf16V8C_243() { return SecurityEntry(243); }
int SecAtf20V8B_229() { return SecurityEntry(229); }

void RegisterAtf16V8() {
    static constexpr FuseMapRecord kEntries[] = {
        {228, RdAtf16V8B_228, PgmAtf16V8B_228, EraAtf16V8B_228, SecAtf16V8B_228},
        {243, RdAtf16V8C_243, PgmAtf16V8C_243, EraAtf16V8C_243, SecAtf16V8C_243},
        {229, RdAtf20V8B_229, PgmAtf20V8B_229, EraAtf20V8B_229, SecAtf20V8B_229},
    };
    AddFuseMapRecords(kEntries);
}

}  // namespace fennick
