// The Atmel-type 16V8 and 22V10 parts on the eight-socket programmer. The
// pins other than 1-8 and 41-48 are common to the eight sockets, so a
// program, erase or security pass writes every part at once; the part of
// socket SocketNo answers on its own line, pin 48 - SocketNo, and each bit
// is judged as it is read. Every power-up reads the part's name from
// signature row 58 and takes the pulse widths from it; a part whose text is
// not accepted is not touched.
//
// The 16V8 types (228, 243) take the row address on six pins, address bit 4
// on the sockets' own lines 1-8 as well, and work on the physical-order copy
// of the fuse map. The 22V10 types (230, 247) shift the row address in
// behind the row's data, select the architecture row with lines 1-8, and
// address the buffer by JEDEC fuse number.
#include "algo/pld/gang_atf_spld.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algo/pld/atf22v10.h"
#include "algo/pld/gal_rows.h"
#include "algo/pld/pld_fuse_steps.h"
#include "algo/pld/serial_row.h"
#include "algo/pld/text_signature.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "algo/pld/fuse_map_records.h"

namespace fennick {
namespace {

using namespace std::string_view_literals;

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kRowGroup = 0, kOwnLines = 1;  // pins 1-8: one line a socket
constexpr std::uint64_t kAllLines = 0xFF;
constexpr int kFirstReadPin = 48;  // socket s: pin 48 - s

// Common pins.
constexpr int kData = 23, kClock = 22, kLoad = 25;
constexpr int kEnable16 = 33, kRowBit0Pin = 32, kLow16 = 15, kSupply16 = 16;
constexpr int kEnable22 = 15, kSupply22 = 14;
constexpr int kSupplyChannel = 2;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kRestLevel = 50, kEraseLevel228 = 125;

// Rows.
constexpr int kSecurityRow = 61, kEraseRow = 63, kConfigRow = 59;
constexpr int kRows22 = 45, kRowBits22 = 132, kArchBits22 = 20, kIdBits22 = 132;
constexpr std::uint32_t kConfigFuse = 5892, kUesFuse22 = 5828;
constexpr int kModeErase = 58;
constexpr std::uint32_t kNoFuseProgress = 7000;  // what the progress shows for a bit without a fuse

enum class Kind { V16, V22 };

// An accepted identification text and the widths it gives (us): program,
// erase, and the clearing pulse of the architecture row.
struct GangText {
    std::string_view text;
    std::uint32_t programUs, eraseUs, clearUs;
};

constexpr std::uint32_t kMs = 1000;

constexpr GangText kTexts228[] = {{"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, 10 * kMs, 50 * kMs, 1 * kMs}};
constexpr GangText kTexts243[] = {
    {"1F16V8C0"sv, 20 * kMs, 200 * kMs, 1 * kMs}, {"1F16V8C3"sv, 40 * kMs, 400 * kMs, 2 * kMs},
    {"1F16V8Z0"sv, 50 * kMs, 200 * kMs, 1 * kMs}, {"1F16V8Z3"sv, 200 * kMs, 400 * kMs, 2 * kMs},
    {"1F16V8Z5"sv, 50 * kMs, 200 * kMs, 1 * kMs}, {"1F16V8Z7"sv, 200 * kMs, 400 * kMs, 2 * kMs},
};
constexpr GangText kTexts230[] = {
    {"1F22V10B0"sv, 10000, 50000, 1},
    {"\x00\x00\x00\x00\x00\x00\x00\x00\x00"sv, 10000, 350000, 1},
    {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, 10000, 350000, 1},
    {"\x42\x0C\x8C\x6A\x4C\x4C\x62\x8C\x00"sv, 10000, 350000, 1},
};
constexpr GangText kTexts247[] = {
    {"1F22V10C1"sv, 5000, 50000, 1},   {"1F22V10Z1"sv, 5000, 50000, 1},   {"1F22L10C0"sv, 5000, 50000, 1},
    {"1F22L10Z0"sv, 5000, 50000, 1},   {"1F22V10C3"sv, 20000, 200000, 1}, {"1F22V10Z3"sv, 20000, 200000, 1},
};

struct GangMember {
    int algo;
    Kind kind;
    int supplyLevel;  // the edit supply, 0.1 V
    std::span<const GangText> texts;
};
constexpr GangMember kMembers[] = {
    {228, Kind::V16, 110, kTexts228},
    {243, Kind::V16, 110, kTexts243},
    {230, Kind::V22, 125, kTexts230},
    {247, Kind::V22, 120, kTexts247},
};

// What one entry took from the part; nothing of it outlives the entry.
struct GangOps;
struct Session {
    const GangMember* m = nullptr;
    const GangOps* ops = nullptr;
    int readPin = kFirstReadPin;
    GangText widths{};
};

// The internal operations of each record under its own names (below); the
// records share their bodies.
struct GangOps {
    int (*setup)(Session&, int);
    void (*powerDown)(const Session&);
    void (*shiftBit)(const Session&, int, bool);
    void (*rowAddr)(const Session&, int);
    void (*pulse)(const Session&, std::uint32_t);
    int (*chipId)(Session&);
};
const GangOps* OpsOf(int algo);
void Bit(const Session& s, int bit, bool last = false) { s.ops->shiftBit(s, bit, last); }
void Row(const Session& s, int row) { s.ops->rowAddr(s, row); }
void Pulse(const Session& s, std::uint32_t us) { s.ops->pulse(s, us); }
void Down(const Session& s) { s.ops->powerDown(s); }
int Id(Session& s) { return s.ops->chipId(s); }
int Setup(Session& s, int type) { return s.ops->setup(s, type); }

bool Is(const Session& s, int algo) { return s.m->algo == algo; }
bool Is16(const Session& s) { return s.m->kind == Kind::V16; }

SerialRowBus Bus() {
    SerialRowPins p;
    p.clock = kClock;
    p.dataIn = kData;
    p.strobe = kLoad;
    p.rowGroup = kRowGroup;
    return SerialRowBus(p, RowEdges::Plain);
}

void OwnLines(int level) { HwFunc.SetGroup(kOwnLines, 0, 7, level ? kAllLines : 0); }

// ---- Pin routines of each record ----

// One bit clock. Record 243 leaves the clock high after the last bit of a
// row, until the pulse.
void ShiftBitGangAll(const Session& s, int bit, bool last = false) {
    if (!Is(s, 243)) {
        Bus().ShiftBit(bit);
        return;
    }
    HwFunc.SetPin(kData, bit ? kHigh : kLow);
    HwFunc.SetPin(kClock, kHigh);
    if (last) return;
    HwFunc.SetPin(kClock, kLow);
    if (bit) HwFunc.SetPin(kData, kLow);
}

// The row address: 16V8 types on the pin group with bit 4 on lines 1-8 too;
// 230 shifted least significant bit first; 247 bits 5 to 1 shifted and bit
// 0 left on the data pin.
void RowAddrGangAll(const Session& s, int row) {
    if (Is16(s)) {
        Bus().RowAddress(row);
        OwnLines((row >> 4) & 1);
        return;
    }
    if (Is(s, 230)) {
        for (int i = 0; i < 6; ++i) Bit(s, (row >> i) & 1);
        return;
    }
    for (int i = 5; i >= 1; --i) Bit(s, (row >> i) & 1);
    HwFunc.SetPin(kData, row & 1);
}

// Loads the addressed row into the register (243: with the read gate low).
void LoadGang(const Session& s) {
    if (Is(s, 243)) HwFunc.SetPin(kEnable16, kLow);
    PinPulse(kLoad, kPulseLowHigh);
    if (Is(s, 243)) HwFunc.SetPin(kEnable16, kHigh);
}

// The write pulse of us microseconds.
void PulseGangAll(const Session& s, std::uint32_t us) {
    if (Is(s, 228)) {
        HwFunc.SetPin(kEnable16, kHigh);
        HwFunc.SetPin(kLoad, kLow);
        HwFunc.DelayMs(us / kMs);
        HwFunc.SetPin(kLoad, kHigh);
        HwFunc.SetPin(kEnable16, kLow);
    } else if (Is(s, 243)) {
        HwFunc.SetPin(kLoad, kLow);
        HwFunc.DelayMs(us / kMs);
        HwFunc.SetPin(kLoad, kHigh);
        HwFunc.SetPin(kClock, kLow);
        HwFunc.SetPin(kData, kLow);
    } else {
        HwFunc.SetPin(kEnable22, kHigh);
        PinPulseUs(kLoad, kPulseLowHigh, us);
        HwFunc.SetPin(kEnable22, kLow);
    }
}

// ---- Power ----

void PowerDownGangAll(const Session& s) {
    if (Is16(s)) {
        HwFunc.SetPin(kEnable16, kFloat);
        HwFunc.SetPin(kRowBit0Pin, kFloat);
        SupplyPinSwitch(kSupplyChannel, kSupply16, 0, kRestLevel);
    } else {
        SupplyPinSwitch(kSupplyChannel, kSupply22, 0, kRestLevel);
    }
    HwFunc.VccOnOff(0, OpState.VCCP);
}

PowerScope Hold(const Session& s) {
    return PowerScope([&s] {
        Down(s);
        PowerDownSocket();
    });
}

// The identification text of row 58 against the record's list: 1, or -1
// after " Invalid Chip ID." (the caller's scope powers down).
int ChipIdGangAll(Session& s) {
    Row(s, kTextSignatureRow);
    if (Is(s, 228)) {
        PinPulse(kLoad, kPulseLowHigh);
    } else if (Is(s, 243)) {
        PinPulse(kLoad, kPulseLowHigh);
        HwFunc.SetPin(kEnable16, kHigh);
    } else {
        PinPulse(kLoad, kPulseLowHigh);
    }
    const int reads = Is16(s) ? kGalRowBits : kIdBits22;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(reads));
    for (int i = 0; i < reads; ++i) {
        if (i > 0) Bit(s, 0);
        bits[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(HwFunc.RdPin(s.readPin) & 1);
    }
    const std::string text = SignatureTextReversed(bits, Is16(s) ? 8 : 9);
    TraceSignatureText(text, "%04x %c");
    for (const GangText& t : s.m->texts)
        if (t.text == text) {
            s.widths = t;
            return kSuccess;
        }
    LogPrintf(" Invalid Chip ID.");
    return kFailure;
}

// Power-up for the operation type (1 program, erase and security; others
// read) and the identification: 1 or -1.
int SetupGangAll(Session& s, int type) {
    if (Is16(s)) {
        SetPinGroup(kRowGroup, {32, 17, 18, 19, 20, 21});
    } else {
        SetPinGroup(kRowGroup, {13, 16, 17, 18, 19, 21});
        if (Is(s, 247)) {
            // The variant clears fuses of the buffer before anything else.
            if (SubAlgo == 0)
                for (std::uint32_t f = kUesFuse22; f <= kConfigFuse; ++f) SetBufBit(f, 0);
            else if (SubAlgo == 1)
                SetBufBit(kConfigFuse, 0);
        }
    }
    SetPinGroup(kOwnLines, {1, 2, 3, 4, 5, 6, 7, 8});
    s.readPin = kFirstReadPin - OpState.SocketNo;
    if (type == kFuseProgram) pg.Vccp = kVcc5 * 10;
    OpState.VCCP = type == kFuseProgram ? kVcc5 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    if (Is16(s))
        HwFunc.SetLevels(0, 0, 0, 0);
    else
        HwFunc.SetLevels(0, 0, 50, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    if (Is16(s)) {
        for (int pin : {kLow16, kClock, kData, kLoad}) HwFunc.SetPin(pin, kLow);
    } else {
        HwFunc.SetGroup(kRowGroup, 0, 5, 0);
        OwnLines(kLow);
        for (int pin : {kClock, kData, kEnable22, kLoad}) HwFunc.SetPin(pin, kLow);
    }
    // Record 228 powers the part at the read level for every operation.
    HwFunc.VccOnOff(1, Is(s, 228) ? OpState.VCCV : OpState.VCCP);
    HwFunc.SetPin(kLoad, kHigh);
    SupplyPinSwitch(kSupplyChannel, Is16(s) ? kSupply16 : kSupply22, 1, s.m->supplyLevel);
    HwFunc.Delay(Is16(s) ? 20 : 100);
    if (Is16(s)) {
        HwFunc.SetPin(kEnable16, kLow);
        HwFunc.SetPin(kRowBit0Pin, kLow);
    }
    return Id(s);
}

// The internal operations under each record's names.
int SetupGang_228(Session& s, int type) { return SetupGangAll(s, type); }
void PowerDownGang_228(const Session& s) { PowerDownGangAll(s); }
void ShiftBitGang_228(const Session& s, int bit, bool last) { ShiftBitGangAll(s, bit, last); }
void RowAddrGang_228(const Session& s, int row) { RowAddrGangAll(s, row); }
void PulseGang_228(const Session& s, std::uint32_t us) { PulseGangAll(s, us); }
int ChipIdGang_228(Session& s) { return ChipIdGangAll(s); }
int SetupGang_243(Session& s, int type) { return SetupGangAll(s, type); }
void PowerDownGang_243(const Session& s) { PowerDownGangAll(s); }
void ShiftBitGang_243(const Session& s, int bit, bool last) { ShiftBitGangAll(s, bit, last); }
void RowAddrGang_243(const Session& s, int row) { RowAddrGangAll(s, row); }
void PulseGang_243(const Session& s, std::uint32_t us) { PulseGangAll(s, us); }
int ChipIdGang_243(Session& s) { return ChipIdGangAll(s); }
int SetupGang_230(Session& s, int type) { return SetupGangAll(s, type); }
void PowerDownGang_230(const Session& s) { PowerDownGangAll(s); }
void ShiftBitGang_230(const Session& s, int bit, bool last) { ShiftBitGangAll(s, bit, last); }
void RowAddrGang_230(const Session& s, int row) { RowAddrGangAll(s, row); }
void PulseGang_230(const Session& s, std::uint32_t us) { PulseGangAll(s, us); }
int ChipIdGang_230(Session& s) { return ChipIdGangAll(s); }
int SetupGang_247(Session& s, int type) { return SetupGangAll(s, type); }
void PowerDownGang_247(const Session& s) { PowerDownGangAll(s); }
void ShiftBitGang_247(const Session& s, int bit, bool last) { ShiftBitGangAll(s, bit, last); }
void RowAddrGang_247(const Session& s, int row) { RowAddrGangAll(s, row); }
void PulseGang_247(const Session& s, std::uint32_t us) { PulseGangAll(s, us); }
int ChipIdGang_247(Session& s) { return ChipIdGangAll(s); }

struct AlgoOps {
    int algo;
    GangOps ops;
};
constexpr AlgoOps kOps[] = {
    {228, {SetupGang_228, PowerDownGang_228, ShiftBitGang_228, RowAddrGang_228, PulseGang_228, ChipIdGang_228}},
    {243, {SetupGang_243, PowerDownGang_243, ShiftBitGang_243, RowAddrGang_243, PulseGang_243, ChipIdGang_243}},
    {230, {SetupGang_230, PowerDownGang_230, ShiftBitGang_230, RowAddrGang_230, PulseGang_230, ChipIdGang_230}},
    {247, {SetupGang_247, PowerDownGang_247, ShiftBitGang_247, RowAddrGang_247, PulseGang_247, ChipIdGang_247}},
};
const GangOps* OpsOf(int algo) {
    for (const AlgoOps& o : kOps)
        if (o.algo == algo) return &o.ops;
    return nullptr;
}

std::optional<Session> Begin(int algo) {
    Session s;
    for (const GangMember& m : kMembers)
        if (m.algo == algo) s.m = &m;
    s.ops = OpsOf(algo);
    if (!s.m || !s.ops) return std::nullopt;
    // The bare sockets take the 16V8 types in 20 pins, the 22V10 types in 24.
    if (PackagePinCount() != (Is16(s) ? 20 : 24)) {
        LogPrintf(" No pin assignment for this package.");
        return std::nullopt;
    }
    OpState.ErrFlag = 0;
    return s;
}

// ---- 16V8 types ----

// Reads rows 0-32 and the architecture row, each bit judged as it comes.
// 1, -1 or 3.
int ReadWalk16(const Session& s, int type) {
    const GalClass& c = kGal16V8Class;
    for (int row = 0; row < GalRowCount(c); ++row) {
        Row(s, GalRowSent(c, row));
        LoadGang(s);
        const int bits = GalRowBits(c, row);
        for (int j = 0; j < bits; ++j) {
            OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(s.readPin) & 1);
            if (j + 1 < bits) Bit(s, 0);
            const std::uint32_t p = GalRowFuse(c, GalArchOrder::B16, row, j);
            if (const int r = PldFuseBitPhys(kPhysFuseBase + p, 0, OpState.read_d, type); r != kSuccess) return r;
        }
    }
    return kSuccess;
}

// The array and architecture rows with the physical copy (write) or zeros,
// each row written with a pulse: arrayUs for rows 0-32, archUs for the
// architecture row. An abort answered at a fuse stops before the row's
// pulse. 1 or 3.
int Walk16(const Session& s, bool write, std::uint32_t arrayUs, std::uint32_t archUs) {
    const GalClass& c = kGal16V8Class;
    for (int row = 0; row < GalRowCount(c); ++row) {
        Row(s, GalRowSent(c, row));
        const int bits = GalRowBits(c, row);
        for (int j = 0; j < bits; ++j) {
            const std::uint32_t p = GalRowFuse(c, GalArchOrder::B16, row, j);
            int bit = 0;
            if (write) {
                if (UpdateProgress(p) != kSuccess) return kUserBreak;
                bit = GetBufBit(kPhysFuseBase + p);
            }
            OpState.pgm_d = static_cast<std::uint32_t>(bit);
            Bit(s, bit, j + 1 == bits);
        }
        Pulse(s, row + 1 == GalRowCount(c) ? archUs : arrayUs);
    }
    return kSuccess;
}

int Read16(int algo, int type) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    // A read starts from the map as it is, so that only the fuses really
    // read change in it.
    if (type == kFuseVerify || type == kFuseCompare || type == kFuseStore) GalFuseMapConvert(1);
    int r = kFailure;
    {
        PowerScope power = Hold(*s);
        if (Setup(*s, kFuseStore) != kSuccess) return kFailure;  // the map stays as it was
        r = ReadWalk16(*s, type);
    }
    if (type == kFuseStore) GalFuseMapConvert(2);
    return r;
}

int Program16(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    GalFuseMapConvert(1);
    PowerScope power = Hold(*s);
    if (Setup(*s, kFuseProgram) != kSuccess) return kFailure;
    const std::uint32_t pulse = s->widths.programUs;
    if (const int r = Walk16(*s, true, pulse, pulse); r != kSuccess) return r;
    if (Is(*s, 243)) {
        // One more pulse on row 59 with the clock high.
        Row(*s, kConfigRow);
        HwFunc.SetPin(kData, kLow);
        HwFunc.SetPin(kClock, kHigh);
        Pulse(*s, pulse);
    }
    return kSuccess;
}

// Three erase pulses with a clearing pass of 1 ms pulses between them.
int Erase16(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Setup(*s, kFuseProgram) != kSuccess) return kFailure;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) Walk16(*s, false, 1 * kMs, s->widths.clearUs);
        if (Is(*s, 228)) {
            // The erase level stays on channel 2 until the power-down.
            HwFunc.SetLevel(kSupplyChannel, kEraseLevel228);
            HwFunc.Delay(100);
        }
        Row(*s, kEraseRow);
        Pulse(*s, s->widths.eraseUs);
        if (Is(*s, 228)) {
            HwFunc.SetLevel(kSupplyChannel, kEraseLevel228);
            HwFunc.Delay(100);
        }
    }
    return kSuccess;
}

int Security16(int algo) {
    OpState.ChkAfterSec = 0;
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Setup(*s, kFuseProgram) != kSuccess) return kFailure;
    Row(*s, kSecurityRow);
    if (Is(*s, 243)) HwFunc.SetPin(kClock, kHigh);
    Pulse(*s, s->widths.programUs);
    return kSuccess;
}

// ---- 22V10 types ----

std::uint32_t ArchFuse22(int k) { return Atf22V10ArchFuse(k); }

// Reads rows 0-44, the architecture row and (247) the one-bit row 59. 1, -1 or 3.
int ReadWalk22(const Session& s, int type) {
    auto readBit = [&] { OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(s.readPin) & 1); };
    if (Is(s, 230)) Row(s, 0);
    for (int r = 0; r < kRows22; ++r) {
        if (Is(s, 247)) {
            Row(s, r);
            PinPulse(kLoad, kPulseLowHigh);
            HwFunc.SetPin(kData, r == 31 ? kHigh : kLow);
        } else {
            PinPulse(kLoad, kPulseLowHigh);
        }
        for (int j = 0; j < kRowBits22; ++j) {
            const auto fuse = Atf22V10RowFuse(r, j);
            if (UpdateProgress(fuse.value_or(kNoFuseProgress)) != kSuccess) return kUserBreak;
            readBit();
            if (j + 1 < kRowBits22) Bit(s, 0);
            if (!fuse) continue;  // read, not judged
            if (const int res = PldFuseBit(*fuse, 0, OpState.read_d, type); res != kSuccess) return res;
        }
        if (Is(s, 230) && r + 1 < kRows22) Row(s, r + 1);
    }
    OwnLines(kHigh);
    PinPulse(kLoad, kPulseLowHigh);
    for (int k = 0; k < kArchBits22; ++k) {
        readBit();
        if (k + 1 < kArchBits22) Bit(s, 0);
        if (const int res = PldFuseBit(ArchFuse22(k), 0, OpState.read_d, type); res != kSuccess) return res;
    }
    OwnLines(kLow);
    if (Is(s, 247)) {
        Row(s, kConfigRow);
        PinPulse(kLoad, kPulseLowHigh);
        readBit();
        if (const int res = PldFuseBit(kConfigFuse, 0, OpState.read_d, type); res != kSuccess) return res;
    }
    return kSuccess;
}

// The array rows and the architecture row with the fuse map (write) or
// zeros, each row written with a pulse of us. Lines 1-8 stay high through
// the array rows when the caller left them so (the erase), and go low after
// the architecture row. An abort answered at a fuse stops before the row's
// pulse. 1 or 3.
int Walk22(const Session& s, bool write, std::uint32_t us) {
    for (int r = 0; r < kRows22; ++r) {
        for (int j = 0; j < kRowBits22; ++j) {
            const auto fuse = Atf22V10RowFuse(r, j);
            int bit = 0;
            if (write) {
                if (UpdateProgress(fuse.value_or(kNoFuseProgress)) != kSuccess) return kUserBreak;
                bit = fuse ? GetBufBit(*fuse) : 0;
            }
            OpState.pgm_d = static_cast<std::uint32_t>(bit);
            Bit(s, bit);
        }
        Row(s, r);
        Pulse(s, us);
    }
    OwnLines(kHigh);
    for (int k = 0; k < kArchBits22; ++k) {
        int bit = 0;
        if (write) {
            if (UpdateProgress(ArchFuse22(k)) != kSuccess) return kUserBreak;
            bit = GetBufBit(ArchFuse22(k));
        }
        if (Is(s, 247) && k + 1 == kArchBits22)
            HwFunc.SetPin(kData, bit);  // the 20th bit stands on the data pin, unclocked
        else
            Bit(s, bit);
    }
    Pulse(s, us);
    OwnLines(kLow);
    if (Is(s, 247) && (!write || GetBufBit(kConfigFuse) == 0)) {
        Row(s, kConfigRow);
        Pulse(s, s.widths.programUs);
    }
    return kSuccess;
}

int Read22(int algo, int type) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Setup(*s, kFuseStore) != kSuccess) return kFailure;
    return ReadWalk22(*s, type);
}

int Program22(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Setup(*s, kFuseProgram) != kSuccess) return kFailure;
    return Walk22(*s, true, s->widths.programUs);
}

// The erase pulse: lines 1-8 high and the mode pins at 58 around a long
// pulse; lines 1-8 stay high into the clearing walk.
void ErasePulse22(const Session& s) {
    OwnLines(kHigh);
    HwFunc.SetGroup(kRowGroup, 0, 5, kModeErase);
    Pulse(s, s.widths.eraseUs);
    HwFunc.SetGroup(kRowGroup, 0, 5, 0);
}

int Erase22(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Setup(*s, kFuseProgram) != kSuccess) return kFailure;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) Walk22(*s, false, s->widths.clearUs);
        ErasePulse22(*s);
    }
    OwnLines(kLow);
    return kSuccess;
}

int Security22(int algo) {
    OpState.ChkAfterSec = 0;
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Setup(*s, kFuseProgram) != kSuccess) return kFailure;
    Row(*s, kSecurityRow);
    Pulse(*s, s->widths.programUs);
    return kSuccess;
}

}  // namespace

int RdGang_228(int type) { return Read16(228, type); }
int PgmGang_228() { return Program16(228); }
int EraGang_228() { return Erase16(228); }
int SecGang_228() { return Security16(228); }
int RdGang_243(int type) { return Read16(243, type); }
int PgmGang_243() { return Program16(243); }
int EraGang_243() { return Erase16(243); }
int SecGang_243() { return Security16(243); }
int RdGang_230(int type) { return Read22(230, type); }
int PgmGang_230() { return Program22(230); }
int EraGang_230() { return Erase22(230); }
int SecGang_230() { return Security22(230); }
int RdGang_247(int type) { return Read22(247, type); }
int PgmGang_247() { return Program22(247); }
int EraGang_247() { return Erase22(247); }
int SecGang_247() { return Security22(247); }

void RegisterGangAtfSpld() {
    static constexpr FuseMapRecord kEntries[] = {
        {228, RdGang_228, PgmGang_228, EraGang_228, SecGang_228},
        {243, RdGang_243, PgmGang_243, EraGang_243, SecGang_243},
        {230, RdGang_230, PgmGang_230, EraGang_230, SecGang_230},
        {247, RdGang_247, PgmGang_247, EraGang_247, SecGang_247},
    };
    AddFuseMapRecords(kEntries, AlgoTableId::M3);
}

}  // namespace fennick
