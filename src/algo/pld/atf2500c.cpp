// ATF2500C type simple PLDs. In edit mode an eight-bit row address is
// shifted in through data in and clock (least significant bit first); a
// strobe pulse with the pulse enable low loads the addressed row into the
// shift register, which is clocked out of data out; a row's data shifted in
// behind its address, the address once more and a strobe pulse with the
// pulse enable high write the row. The architecture select reaches the
// eight architecture rows; the four erase pins high make the pulse the bulk
// erase. The bit order inside a row differs from the JEDEC column order by
// a fixed rule; the buffer is addressed by JEDEC fuse number.
//
// Every power-up reads the part's twelve-character name from row 255 and
// takes the pulse widths from it. Neither a blank check after the erase nor
// a check after security follows.
#include "algo/pld/atf2500c.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algo/pld/text_signature.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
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

namespace fennick {
namespace {

constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."

constexpr int kLow = 0, kHigh = 1;
constexpr int kArrayRows = 172, kUesRow = 172, kRowBits = 416;
constexpr int kArchFirst = 184, kArchLast = 191, kArchBits = 24;
constexpr int kOneBitRow = 253, kSecurityRow = 252, kSignatureRow = 255;
constexpr int kUesFirstBit = 352;  // bits 0 .. 351 of row 172 carry no fuse
constexpr std::uint32_t kFuse71745 = 71745;
constexpr int kSignatureChars = 12;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kRestVpp = 50, kEditVpp = 125, kWriteVcc = 47;
constexpr int kFastShift = 1, kFastPulse = 2, kShift = 3, kPulse = 10;  // delay units
constexpr std::string_view kFastDevice = "ATF2500C(27k)";

enum class Mode { Program = 1, Read = 2 };

struct Atf2500Pins {
    int edit, pulseEnable, clock, dataIn, dataOut, strobe, archSelect;
    std::array<int, 4> erase;
    std::array<int, 14> low;  // driven low at power-up
};
constexpr Atf2500Pins kPins40{21, 7, 25, 24, 28, 44, 41, {5, 22, 26, 27},
                              {5, 6, 7, 21, 22, 23, 24, 25, 26, 27, 41, 42, 43, 44}};
constexpr Atf2500Pins kPins44{21, 5, 25, 24, 29, 46, 43, {3, 22, 26, 27},
                              {3, 4, 5, 21, 22, 23, 24, 25, 26, 27, 43, 44, 45, 46}};
constexpr KeyedPinMap<Atf2500Pins> kPinMaps[] = {{40, kPins40}, {44, kPins44}};

struct Atf2500Signature {
    std::string_view text;
    std::uint32_t programUs, eraseUs;
};
constexpr Atf2500Signature kSignatures[] = {
    {"001F2500C000", 10000, 50000},
    {"001F2500CL00", 5000, 15000},
    {"001F2500C100", 35000, 150000},
    {"001F2500C200", 5000, 5000},
};

struct OpContext {
    Atf2500Pins pins{};
    int w1 = kShift, w2 = kPulse;
    std::uint32_t PgmWidth = 0, EraWidth = 0;
};

// The column of bit k of a 104-bit quarter.
int QuarterColumn(int k) {
    if (k == 0) return 34;
    if (k == 1) return 103;
    if (k <= 18) return k - 2;
    if (k <= 35) return 33 - (k - 19);
    if (k <= 52) return k - 1;
    if (k <= 69) return 68 - (k - 53);
    if (k <= 86) return k - 1;
    return 102 - (k - 87);
}

// ---- Pin routines ----

void ShiftBit(const OpContext& s, int bit) {
    HwFunc.SetPin(s.pins.dataIn, bit);
    HwFunc.Delay(static_cast<std::uint32_t>(s.w1));
    PinPulseUs(s.pins.clock, kPulseHighLow, 1);
    HwFunc.Delay(static_cast<std::uint32_t>(s.w1));
}
void Address(const OpContext& s, int a) {
    for (int i = 0; i < 8; ++i) ShiftBit(s, (a >> i) & 1);
}
void RowStrobe(const OpContext& s) {
    HwFunc.SetPin(s.pins.dataIn, kLow);
    PinPulseUs(s.pins.strobe, kPulseLowHigh, 1);
}
void ProgramPulse(const OpContext& s, std::uint32_t us) {
    HwFunc.SetPin(s.pins.pulseEnable, kHigh);
    HwFunc.Delay(static_cast<std::uint32_t>(s.w2));
    PinPulseUs(s.pins.strobe, kPulseLowHigh, us);
    HwFunc.Delay(static_cast<std::uint32_t>(s.w2));
    HwFunc.SetPin(s.pins.pulseEnable, kLow);
}

// ---- Power ----

void PowerDown(const OpContext& s) {
    VppPinSwitch(s.pins.edit, 0, kRestVpp);
    HwFunc.Delay(50);
    HwFunc.VccOnOff(0, OpState.VCCP);
}

void ClearBySubAlgo() {
    std::uint32_t first = 0;
    if (SubAlgo == 1)
        first = 71648;
    else if (SubAlgo == 2)
        first = kFuse71745;
    else
        return;
    for (std::uint32_t f = first; f <= 71809; ++f) SetBufBit(f, 0);
}

int PowerUpAtf2500C_412(OpContext& s, Mode mode) {
    OpState.BlankChkAfterEra = 0;
    OpState.ChkAfterSec = 0;
    ClearBySubAlgo();
    const Atf2500Pins& p = s.pins;
    HwFunc.SetPull(0, kVcc5);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : p.low) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, kVcc5);
    HwFunc.Delay(100);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.Delay(10);
    VppPinSwitch(p.edit, 1, kEditVpp);
    HwFunc.Delay(10);

    Address(s, kSignatureRow);
    RowStrobe(s);
    PinSampler samples;
    for (int i = 0; i < kRowBits; ++i) {
        samples.Sample(p.dataOut);
        if (i + 1 < kRowBits) PinPulseUs(p.clock, kPulseHighLow, 1);
    }
    if (samples.Collect() != kSuccess) return kFailure;
    std::vector<std::uint8_t> bits(kRowBits);
    for (auto& b : bits) b = static_cast<std::uint8_t>(samples.Next());
    const std::string text = SignatureTextReversed(bits, kSignatureChars);
    TraceSignatureText(text, "%02x %c");
    DbgPrintf("%s", text);
    const Atf2500Signature* sig = nullptr;
    for (const Atf2500Signature& c : kSignatures)
        if (c.text == text) sig = &c;
    if (!sig) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    s.PgmWidth = sig->programUs;
    s.EraWidth = sig->eraseUs;
    if (mode == Mode::Program) {
        HwFunc.SetLevel(3, kWriteVcc);
        HwFunc.SetLevel(4, kWriteVcc);
        HwFunc.Delay(100);
    }
    return kSuccess;
}

std::optional<OpContext> Begin() {
    const auto pins = PinMapFor(std::span<const KeyedPinMap<Atf2500Pins>>(kPinMaps), PackagePinCount());
    if (!HavePinMap(pins, "ATF2500C rows")) return std::nullopt;
    OpContext s;
    s.pins = *pins;
    if (std::string_view(CurDevName).substr(0, kFastDevice.size()) == kFastDevice) {
        s.w1 = kFastShift;
        s.w2 = kFastPulse;
    }
    return s;
}

PowerScope Hold(const OpContext& s) {
    return PowerScope([&s] {
        PowerDown(s);
        PowerDownSocket();
    });
}

// Reads n bits of a row and judges each that carries a fuse. 1, -1 or 3.
int RdRowAtf2500C_412(const OpContext& s, int row, int n, int type) {
    Address(s, row);
    RowStrobe(s);
    PinSampler samples;
    auto judge = [&](int i) {
        OpState.read_d = static_cast<std::uint32_t>(samples.Next());
        const int fuse = FuseNoAtf2500C_412(row, i);
        return fuse < 0 ? kSuccess : PldFuseBit(static_cast<std::uint32_t>(fuse), 0, OpState.read_d, type);
    };
    // The direct models judge each bit as it is read, so the first failure
    // ends the row there; the queued ones judge the row once it has come back.
    for (int i = 0; i < n; ++i) {
        samples.Sample(s.pins.dataOut);
        if (LptDirect) {
            if (const int r = judge(i); r != kSuccess) return r;
        }
        if (i + 1 < n) ShiftBit(s, 0);
    }
    if (LptDirect) return kSuccess;
    if (samples.Collect() != kSuccess) return kFailure;
    for (int i = 0; i < n; ++i)
        if (const int r = judge(i); r != kSuccess) return r;
    return kSuccess;
}

// Shifts a row's n bits from the buffer behind its address and writes it;
// a progress answer other than 1 ends the row before the pulse.
int PgmRowAtf2500C_412(const OpContext& s, int row, int n) {
    Address(s, row);
    for (int i = 0; i < n; ++i) {
        const int fuse = FuseNoAtf2500C_412(row, i);
        OpState.pgm_d = fuse < 0 ? 0 : static_cast<std::uint32_t>(GetBufBit(static_cast<std::uint32_t>(fuse)));
        ShiftBit(s, static_cast<int>(OpState.pgm_d));
        if (const int a = UpdateProgress(static_cast<std::uint32_t>(fuse)); a != kSuccess) return a;
    }
    Address(s, row);
    ProgramPulse(s, s.PgmWidth);
    return kSuccess;
}

int ReadEntry(int type) {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpAtf2500C_412(*s, Mode::Read) != kSuccess) return kFailure;
    int res = kSuccess;
    for (int r = 0; r < kArrayRows && res == kSuccess; ++r) res = RdRowAtf2500C_412(*s, r, kRowBits, type);
    if (res == kSuccess && type != 3) res = RdRowAtf2500C_412(*s, kUesRow, kRowBits, type);
    if (res == kSuccess) res = RdRowAtf2500C_412(*s, kOneBitRow, 1, type);
    if (res != kSuccess) return res;
    HwFunc.SetPin(s->pins.archSelect, kHigh);
    for (int r = kArchFirst; r <= kArchLast && res == kSuccess; ++r) res = RdRowAtf2500C_412(*s, r, kArchBits, type);
    HwFunc.SetPin(s->pins.archSelect, kLow);
    return res;
}

int ProgramEntry() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpAtf2500C_412(*s, Mode::Program) != kSuccess) return kFailure;
    int res = kSuccess;
    for (int r = 0; r < kArrayRows && res == kSuccess; ++r) res = PgmRowAtf2500C_412(*s, r, kRowBits);
    if (res != kSuccess) return res;
    Address(*s, kUesRow);
    if ((res = PgmRowAtf2500C_412(*s, kUesRow, kRowBits)) != kSuccess) return res;
    const bool pulse253 = SubAlgo == 1 || SubAlgo == 2 || (SubAlgo == 0 && GetBufBit(kFuse71745) == 0);
    if (pulse253) {
        Address(*s, kOneBitRow);
        ProgramPulse(*s, s->PgmWidth);
    }
    HwFunc.SetPin(s->pins.archSelect, kHigh);
    for (int r = kArchFirst; r <= kArchLast && res == kSuccess; ++r) res = PgmRowAtf2500C_412(*s, r, kArchBits);
    HwFunc.SetPin(s->pins.archSelect, kLow);
    return res;
}

int EraseEntry() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpAtf2500C_412(*s, Mode::Program) != kSuccess) return kFailure;
    const Atf2500Pins& p = s->pins;
    HwFunc.SetPin(p.pulseEnable, kHigh);
    HwFunc.Delay(10);
    for (int pin : p.erase) HwFunc.SetPin(pin, kHigh);
    HwFunc.Delay(10);
    PinPulseUs(p.strobe, kPulseLowHigh, s->EraWidth);
    HwFunc.Delay(10);
    for (int pin : p.erase) HwFunc.SetPin(pin, kLow);
    HwFunc.Delay(10);
    HwFunc.SetPin(p.pulseEnable, kLow);
    HwFunc.Delay(10);
    return kSuccess;
}

int SecurityEntry() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpAtf2500C_412(*s, Mode::Program) != kSuccess) return kFailure;
    Address(*s, kSecurityRow);
    ProgramPulse(*s, s->PgmWidth);
    return kSuccess;
}

}  // namespace

int FuseNoAtf2500C_412(int row, int i) {
    if (row < kArrayRows) return row + kArrayRows * (104 * (i / 104) + QuarterColumn(i % 104));
    if (row == kUesRow) return i < kUesFirstBit ? -1 : 71394 + i;
    if (row >= 184 && row <= 187) return row + 4 * i + 71368;
    if (row >= 188 && row <= 191) return row + 4 * i + 71461;
    if (row == kOneBitRow && i == 0) return static_cast<int>(kFuse71745);
    return -1;
}

int RdAtf2500C_412(int type) { return ReadEntry(type); }
int PgmAtf2500C_412() { return ProgramEntry(); }
int EraAtf2500C_412() { return EraseEntry(); }
int SecAtf2500C_412() { return SecurityEntry(); }

void RegisterAtf2500C() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = RdAtf2500C_412;
    r.Program = PgmAtf2500C_412;
    r.Erase = EraAtf2500C_412;
    r.Security = SecAtf2500C_412;
    AddAlgoRecord(AlgoTableId::Main, 412, r);
}

}  // namespace fennick
