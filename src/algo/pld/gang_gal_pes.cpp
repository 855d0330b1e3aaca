// The GAL-type 16V8 parts with an electronic signature on the eight-socket
// programmer. The pins other than 1-8 and 41-48 are common to the eight
// sockets, so a program, erase or security pass writes every part at once;
// the part of socket SocketNo answers on its own line, pin 48 - SocketNo,
// and each bit is judged as it is read. Row address bit 4 goes to the
// sockets' own lines 1-8 as well. Every power-up reads signature row 58:
// record 232 takes the voltages and widths from the signature's coded
// fields, record 219 looks them up by its algorithm and maker codes. A part
// whose signature is refused is not touched. Both work on the
// physical-order copy of the fuse map.
#include "algo/pld/gang_gal_pes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

#include "algo/pld/gal_map_entries.h"
#include "algo/pld/gal_rows.h"
#include "algo/pld/gal_signature.h"
#include "algo/pld/pld_fuse_steps.h"
#include "algo/pld/serial_row.h"
#include "buffer/device_buffer.h"
#include "buffer/gal_fuse_map.h"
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
#include "hw/supply_sequences.h"
#include "hw/pin_groups.h"
#include "algo/pld/fuse_map_records.h"

namespace fennick {
namespace {

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kRowGroup = 0, kOutputGroup = 1, kOwnLines = 2;  // group 2: pins 1-8, one line a socket
constexpr std::uint64_t kAllLines = 0xFF;
constexpr int kFirstReadPin = 48;  // socket s: pin 48 - s

constexpr int kData = 23, kClock = 22, kLoad = 25, kEnable = 33, kRowBit0Pin = 32, kHeldLow = 15;
constexpr int kVppPin = 16, kVppChannel = 2;
constexpr int kSecurityRow = 61, kEraseRow = 63;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kVcc33 = 33;
constexpr int kLowVpp = 20, kFirstVpp = 100;  // record 232's ramps
constexpr int kTableReadVpp = 120, kRestVpp = 50;
constexpr int kVccRaiseReg = 25;
constexpr int kRaiseVccCode = 21, kLowVccCode = 37;

constexpr std::uint32_t kTableEraseUs = 130000;

// Record 219: programming level (0.1 V) and pulse (us) by algorithm code.
struct PesTable {
    std::array<int, 6> level;
    std::array<std::uint32_t, 6> pulseUs;
};
constexpr PesTable kNational219{{157, 157, 165, 155, 150, 150}, {90000, 90000, 15000, 15000, 50000, 50000}};
constexpr PesTable kOthers219{{157, 157, 162, 145, 140, 125}, {80000, 80000, 10000, 40000, 40000, 5000}};
constexpr int kMaxTableCode = 5;

constexpr int kCodes232[] = {26, 27, 30, 31};
constexpr int kTerms232[] = {27, 31};

enum class Op { Read, Program, Erase, Security };

struct PesOps;
// What one entry took from the part; nothing of it outlives the entry.
struct Session {
    int algo = 0;
    const PesOps* ops = nullptr;
    int readPin = kFirstReadPin;
    GalSignature sig;
    GalArchOrder order = GalArchOrder::B16;
    int readLevel = 0, programLevel = 0;
    std::uint32_t pulseUs = 0, eraseUs = 0, readDelay = 0;
};

// The internal operations of each record under its own names (below); the
// records share their bodies.
struct PesOps {
    int (*setup)(Session&, Op);
    void (*powerDown)(const Session&);
    void (*shiftBit)(const Session&, int);
    void (*rowAddr)(const Session&, int);
    void (*pulse)(const Session&, std::uint32_t);
};
void Bit(const Session& s, int bit) { s.ops->shiftBit(s, bit); }
void Row(const Session& s, int row) { s.ops->rowAddr(s, row); }
void Pulse(const Session& s, std::uint32_t us) { s.ops->pulse(s, us); }
void Down(const Session& s) { s.ops->powerDown(s); }
int Setup(Session& s, Op op) { return s.ops->setup(s, op); }

bool Is232(const Session& s) { return s.algo == 232; }
bool Contains(std::span<const int> list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

SerialRowBus Bus() {
    SerialRowPins p;
    p.clock = kClock;
    p.dataIn = kData;
    p.strobe = kLoad;
    p.progVerify = kEnable;
    p.rowGroup = kRowGroup;
    return SerialRowBus(p, RowEdges::Plain);
}

void ShiftBitGangPesAll(const Session&, int bit) { Bus().ShiftBit(bit); }

// The address on the pin group, bit 4 on lines 1-8 too; record 219 then
// loads the row.
void RowAddrGangPesAll(const Session& s, int row) {
    Bus().RowAddress(row);
    HwFunc.SetGroup(kOwnLines, 0, 7, (row >> 4) & 1 ? kAllLines : 0);
    if (!Is232(s)) PinPulse(kLoad, kPulseLowHigh);
}

// Pin 33 high around the load pin low for the pulse (232 in microseconds,
// 219 in milliseconds).
void PulseGangPesAll(const Session& s, std::uint32_t us) {
    if (Is232(s)) {
        Bus().ProgramPulse(us);
        return;
    }
    HwFunc.SetPin(kEnable, kHigh);
    HwFunc.SetPin(kLoad, kLow);
    HwFunc.DelayMs(us / 1000);
    HwFunc.SetPin(kLoad, kHigh);
    HwFunc.SetPin(kEnable, kLow);
}

void RowBits1To5Low() { HwFunc.SetGroup(kRowGroup, 1, 5, 0); }

// The coded-signature records (232, 234): the supply ramped down from the
// read level in two steps, then VPP off the pin, VCC off, the load pin low.
void CodedSuppliesDown(const Session& s, int vppPin) {
    HwFunc.RampDown(kVppChannel, s.readLevel, kFirstVpp, 10, 1);
    HwFunc.Delay(10);
    HwFunc.RampDown(kVppChannel, kFirstVpp, kLowVpp, 10, 1);
    HwFunc.VppPin(vppPin, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.SetPin(kLoad, kLow);
    HwFunc.GndOnOff(1);
}

// The table records (219, 224): the supply back to its rest level and off
// the pin (224 drives the pin low as well), the load pin low, VCC off.
void TableSuppliesDown(int vppPin, bool vppPinLow) {
    HwFunc.SetLevel(kVppChannel, kRestVpp);
    HwFunc.VppPin(vppPin, 0);
    if (vppPinLow) HwFunc.SetPin(vppPin, kLow);
    HwFunc.SetPin(kLoad, kLow);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(1);
}

void PowerDownGangPesAll(const Session& s) {
    if (Is232(s)) {
        for (int pin : {kHeldLow, kRowBit0Pin, kEnable}) HwFunc.SetPin(pin, kFloat);
        HwFunc.FloatGroup(kOutputGroup, 0, 4);
        RowBits1To5Low();
        CodedSuppliesDown(s, kVppPin);
        return;
    }
    HwFunc.FloatGroup(kOutputGroup, 0, 4);
    HwFunc.SetPin(kRowBit0Pin, kFloat);
    HwFunc.SetPin(kEnable, kFloat);
    HwFunc.SetPin(kClock, kLow);
    HwFunc.SetPin(kData, kLow);
    HwFunc.SetPin(kLoad, kHigh);
    RowBits1To5Low();
    TableSuppliesDown(kVppPin, false);
}

// The 64 signature bits from the socket's line into the scratch area.
void ReadSignature(const Session& s) {
    Bus().RowAddress(kGalSignatureRow);
    HwFunc.SetGroup(kOwnLines, 0, 7, (kGalSignatureRow >> 4) & 1 ? kAllLines : 0);
    PinPulse(kLoad, kPulseLowHigh);
    for (int i = 0; i < kGalSignatureBits; ++i) {
        SetBufBit(kSigFuseBase + static_cast<std::uint32_t>(i), HwFunc.RdPin(s.readPin) & 1);
        Bit(s, 0);
    }
}

// The widths the operation needs must be coded; a code without a width
// (programming 14, 15; erase 7) would give no pulse at all.
bool WidthsCoded(const GalSignature& sig, Op op) {
    if ((op == Op::Program || op == Op::Security) && !GalProgramPulseUs(sig.programIdCode)) return false;
    if (op == Op::Erase && !GalErasePulseUs(sig.bulkEraseCode)) return false;
    return true;
}

int TakeCodedSignature(Session& s, Op op, std::span<const int> deviceCodes);

int Setup232(Session& s, Op op) {
    OpState.VCCP = kVcc33;
    HwFunc.SetPull(0, kVcc33);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kOwnLines, 0, 7, 0);
    HwFunc.SetPin(kLoad, kLow);
    HwFunc.SetPin(kClock, kLow);
    RowBits1To5Low();
    HwFunc.VccOnOff(1, kVcc33);
    HwFunc.SetPin(kLoad, kHigh);
    HwFunc.VppPin(kVppPin, 1);
    HwFunc.RampUp(kVppChannel, kLowVpp, kFirstVpp, 5, 10);
    s.readLevel = kFirstVpp;  // where the power-down ramps from until the signature names a level
    HwFunc.Delay(100);
    for (int pin : {kHeldLow, kRowBit0Pin, kEnable}) HwFunc.SetPin(pin, kLow);
    HwFunc.SetGroup(kOutputGroup, 0, 4, 0);

    ReadSignature(s);
    s.order = GalArchOrder::B16;
    return TakeCodedSignature(s, op, kCodes232);
}

// Records 232 and 234: the signature read into the scratch area decoded and
// checked against the device codes, then the widths and levels it codes;
// programming raises VCC to 5 V first for algorithm code 21. The supply
// goes from 10.0 V to the program or read level. 1, or -1 after " Electronic
// ID Error".
int TakeCodedSignature(Session& s, Op op, std::span<const int> deviceCodes) {
    s.sig = DecodeGalSignature(kSigFuseBase);
    TraceGalSignature(s.sig, GalTraceStyle::Spaced);
    const bool accepted = (s.sig.algorithmOverlay == kRaiseVccCode || s.sig.algorithmOverlay == kLowVccCode) &&
                          Contains(deviceCodes, s.sig.deviceCode) && s.sig.mfgId == kGalMfgLattice &&
                          WidthsCoded(s.sig, op);
    if (!accepted) {
        LogPrintf(" Electronic ID Error");
        return kFailure;
    }
    s.programLevel = GalCodedVoltage(s.sig.viepVoltageCode);
    s.readLevel = GalCodedVoltage(s.sig.vievVoltageCode);
    s.pulseUs = GalProgramPulseUs(s.sig.programIdCode).value_or(0);
    s.eraseUs = GalErasePulseUs(s.sig.bulkEraseCode).value_or(0);
    s.readDelay = GalReadStrobeUs(s.sig.verifyIdCode);
    if (op != Op::Read) {
        if (s.sig.algorithmOverlay == kRaiseVccCode) {
            // Programming needs the full 5 V on VCC.
            OpState.VCCP = kVcc5;
            HwFunc.RampUp(4, Ch4LevelOffset() + kVcc33, Ch4LevelOffset() + kVcc5, 1, 10);
            for (int v : {0, 1, 2}) HwFunc.WrReg(kVccRaiseReg, v);
        }
        HwFunc.RampUp(kVppChannel, kFirstVpp, s.programLevel, 1, 1000);
    } else {
        HwFunc.RampUp(kVppChannel, kFirstVpp, s.readLevel, 1, 1000);
    }
    return kSuccess;
}

int Setup219(Session& s, Op op) {
    const bool program = op != Op::Read;
    if (program) pg.Vccp = kVcc5 * 10;
    OpState.VCCP = program ? kVcc5 : OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, kVcc5, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kOwnLines, 0, 7, 0);
    HwFunc.SetPin(kHeldLow, kLow);
    RowBits1To5Low();
    for (int pin : {kClock, kData, kLoad}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.SetPin(kLoad, kHigh);
    HwFunc.VppPin(kVppPin, 1);
    HwFunc.SetLevel(kVppChannel, kTableReadVpp);
    HwFunc.Delay(100);
    HwFunc.SetGroup(kOutputGroup, 0, 4, 0);
    HwFunc.SetPin(kEnable, kLow);
    HwFunc.SetPin(kRowBit0Pin, kLow);

    ReadSignature(s);
    // Bit i of the row is bit i % 8 of byte i / 8: byte 1 the algorithm
    // code, byte 2 the device, byte 3 the maker.
    const auto byte = [](int k) { return static_cast<int>(GetFuseBits(kSigFuseBase + 8u * static_cast<std::uint32_t>(k), 8)); };
    const int code = byte(1), device = byte(2), maker = byte(3);
    const bool valid = code <= kMaxTableCode &&
                       (maker == kGalMfgLattice || maker == kGalMfgNational || maker == kGalMfgSgs);
    if (valid) {
        s.order = device > 25 ? GalArchOrder::B16 : GalArchOrder::A16;
        const PesTable& t = maker == kGalMfgNational ? kNational219 : kOthers219;
        s.programLevel = t.level[static_cast<std::size_t>(code)];
        s.pulseUs = t.pulseUs[static_cast<std::size_t>(code)];
        s.eraseUs = kTableEraseUs;
        if (program) HwFunc.SetLevel(kVppChannel, s.programLevel);
    }
    GalLogSignature(code, device, maker);
    return valid ? kSuccess : kFailure;
}

// The internal operations under each record's names.
int SetupGangPes_232(Session& s, Op op) { return Setup232(s, op); }
void PowerDownGangPes_232(const Session& s) { PowerDownGangPesAll(s); }
void ShiftBitGangPes_232(const Session& s, int bit) { ShiftBitGangPesAll(s, bit); }
void RowAddrGangPes_232(const Session& s, int row) { RowAddrGangPesAll(s, row); }
void PulseGangPes_232(const Session& s, std::uint32_t us) { PulseGangPesAll(s, us); }
int SetupGangPes_219(Session& s, Op op) { return Setup219(s, op); }
void PowerDownGangPes_219(const Session& s) { PowerDownGangPesAll(s); }
void ShiftBitGangPes_219(const Session& s, int bit) { ShiftBitGangPesAll(s, bit); }
void RowAddrGangPes_219(const Session& s, int row) { RowAddrGangPesAll(s, row); }
void PulseGangPes_219(const Session& s, std::uint32_t us) { PulseGangPesAll(s, us); }

constexpr PesOps kOps232{SetupGangPes_232, PowerDownGangPes_232, ShiftBitGangPes_232, RowAddrGangPes_232,
                         PulseGangPes_232};
constexpr PesOps kOps219{SetupGangPes_219, PowerDownGangPes_219, ShiftBitGangPes_219, RowAddrGangPes_219,
                         PulseGangPes_219};

// A session on the record's operations, refused unless the package has the
// pins the bare sockets take the class in: the row address and output pin
// groups, and the sockets' own lines 1-8.
std::optional<Session> BeginOn(int algo, const PesOps& ops, int packagePins, std::initializer_list<int> rowPins,
                               std::initializer_list<int> outputPins) {
    Session s;
    s.algo = algo;
    s.ops = &ops;
    if (PackagePinCount() != packagePins) {
        LogPrintf(" No pin assignment for this package.");
        return std::nullopt;
    }
    SetPinGroup(kRowGroup, rowPins);
    SetPinGroup(kOutputGroup, outputPins);
    SetPinGroup(kOwnLines, {1, 2, 3, 4, 5, 6, 7, 8});
    s.readPin = kFirstReadPin - OpState.SocketNo;
    OpState.ErrFlag = 0;
    return s;
}

// The bare sockets take the 16V8 class in 20 pins.
std::optional<Session> Begin(int algo) {
    return BeginOn(algo, algo == 232 ? kOps232 : kOps219, 20, {32, 17, 18, 19, 20, 21}, {27, 28, 29, 30, 31});
}

PowerScope Hold(const Session& s) {
    return PowerScope([&s] {
        Down(s);
        PowerDownSocket();
    });
}

// Rows 0-32 and the architecture row (sent as 60), each bit judged as it
// comes. 1, -1 or 3.
int ReadWalk(const Session& s, int type) {
    const GalClass& c = kGal16V8Class;
    for (int row = 0; row < GalRowCount(c); ++row) {
        Row(s, GalRowSent(c, row));
        if (Is232(s)) {
            HwFunc.SetPin(kLoad, kLow);
            HwFunc.Delay(s.readDelay);
            HwFunc.SetPin(kLoad, kHigh);
        }
        const int bits = GalRowBits(c, row);
        for (int j = 0; j < bits; ++j) {
            OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(s.readPin) & 1);
            if (j + 1 < bits) Bit(s, 0);
            const std::uint32_t p = GalRowFuse(c, s.order, row, j);
            if (const int r = PldFuseBitPhys(kPhysFuseBase + p, 0, OpState.read_d, type); r != kSuccess) return r;
        }
    }
    return kSuccess;
}

// Each row's fuses from the physical copy, one pulse a row; record 232's
// parts with device code 27 or 31 then take the row of used product terms.
// An abort answered at a fuse stops before the row's pulse. 1 or 3.
int ProgramWalk(const Session& s) {
    const GalClass& c = kGal16V8Class;
    for (int row = 0; row < GalRowCount(c); ++row) {
        Row(s, GalRowSent(c, row));
        for (int j = 0; j < GalRowBits(c, row); ++j) {
            const std::uint32_t p = GalRowFuse(c, s.order, row, j);
            if (UpdateProgress(p) != kSuccess) return kUserBreak;
            OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(kPhysFuseBase + p));
            Bit(s, static_cast<int>(OpState.pgm_d));
        }
        Pulse(s, s.pulseUs);
    }
    if (Is232(s) && Contains(kTerms232, s.sig.deviceCode)) {
        Row(s, kGalTermRow);
        for (int t = 0; t < kGalRowBits; ++t) {
            if (UpdateProgress(static_cast<std::uint32_t>(t)) != kSuccess) return kUserBreak;
            Bit(s, GalTermUsed(kPhysFuseBase, c, t));
        }
        Pulse(s, s.pulseUs);
    }
    return kSuccess;
}

int ReadEntry(int algo, int type) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    return ReadGalMap(
        *s, type, Hold, [](Session& c) { return Setup(c, Op::Read); },
        [type](const Session& c) { return ReadWalk(c, type); });
}

int ProgramEntry(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    return ProgramGalMap(*s, Hold, [](Session& c) { return Setup(c, Op::Program); }, ProgramWalk);
}

// Security and erase: the data pin high, the row of the command, one pulse
// (219 erases with a fixed 130 ms).
int CommandEntry(int algo, Op op) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Setup(*s, op) != kSuccess) return kFailure;
    HwFunc.SetPin(kData, kHigh);
    const int row = op == Op::Erase ? kEraseRow : kSecurityRow;
    if (Is232(*s)) {
        Row(*s, row);
    } else {
        Bus().RowAddress(row);
        HwFunc.SetGroup(kOwnLines, 0, 7, (row >> 4) & 1 ? kAllLines : 0);
    }
    Pulse(*s, op == Op::Erase ? s->eraseUs : s->pulseUs);
    return kSuccess;
}

// ==== The 22V10 class (records 234 and 224) ====
//
// 132-bit rows whose six-bit address is shifted in behind the data, least
// significant bit first; the 20 architecture fuses sit in a register of
// their own that the part switches to while its architecture-mode pin is
// high. On the eight-socket board that pin is each socket's own line 1-8,
// which also selects the bulk erase. These records work on the JEDEC map.

constexpr int kEnable22 = 15;  // program/verify
constexpr int kVppPin22 = 14;
constexpr int kRows22 = 44, kBits22 = 132, kArchBits22 = 20;
constexpr int kArchWalkRow22 = 45;  // walk row of the architecture register (no address)
constexpr std::uint32_t kUesFuse22 = 5828, kArchFuse22 = 5808;
constexpr int kSignatureBits234 = 132, kSignatureBits224 = 32;
constexpr int kCodes22[] = {72, 73};
constexpr int kTermCode234 = 73;
// The 22V10 array as the row of used terms sees it: 132 terms of 44 fuses.
constexpr GalClass kGal22V10Terms{44, 44, 44, 5828, 0, 5892};
constexpr int kFirstVpp224 = 50;  // record 224's ramp to the read level
constexpr std::uint32_t kErase224Ms = 100;
// Record 224: programming level (0.1 V) and pulse (us) by algorithm code.
constexpr PesTable k224{{150, 154, 145, 140, 140, 150}, {10000, 80000, 40000, 80000, 80000, 50000}};

bool Is234(const Session& s) { return s.algo == 234; }

SerialRowBus Bus22() {
    SerialRowPins p;
    p.clock = kClock;
    p.dataIn = kData;
    p.strobe = kLoad;
    p.progVerify = kEnable22;
    return SerialRowBus(p, RowEdges::Plain);  // row address shifted
}

void ShiftBitGangPes22(const Session&, int bit) { Bus22().ShiftBit(bit); }

// The six address bits only; a read loads the row with its own strobe.
void RowAddrGangPes22(const Session&, int row) { Bus22().RowAddress(row); }

// Program/verify high around the load pin low: 234 in microseconds, 224 in
// milliseconds.
void PulseGangPes22(const Session& s, std::uint32_t us) {
    if (Is234(s)) {
        Bus22().ProgramPulse(us);
        return;
    }
    HwFunc.SetPin(kEnable22, kHigh);
    HwFunc.SetPin(kLoad, kLow);
    HwFunc.DelayMs(us / 1000);
    HwFunc.SetPin(kLoad, kHigh);
    HwFunc.SetPin(kEnable22, kLow);
}

void PowerDownGangPes22(const Session& s) {
    if (Is234(s)) {
        HwFunc.FloatGroup(kRowGroup, 0, 1);
        HwFunc.FloatGroup(kOutputGroup, 0, 8);
        CodedSuppliesDown(s, kVppPin22);
        return;
    }
    HwFunc.FloatGroup(kOutputGroup, 0, 8);
    HwFunc.SetPin(kData, kLow);
    HwFunc.SetPin(kClock, kLow);
    HwFunc.SetPin(kLoad, kHigh);
    TableSuppliesDown(kVppPin22, true);
}

void OwnLines(int level) { HwFunc.SetGroup(kOwnLines, 0, 7, level ? kAllLines : 0); }

// Both records' pins up to the edit supply: everything low, VCC, the load
// pin high, the supply onto pin 14 and ramped from `from` to `to`.
void RaiseSupplies22(int vccp, int from, int to) {
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {kLoad, kClock, kEnable22, 16, 18, 19}) HwFunc.SetPin(pin, kLow);
    OwnLines(kLow);
    HwFunc.SetPin(21, kLow);
    HwFunc.VccOnOff(1, vccp);
    HwFunc.SetPin(kLoad, kHigh);
    HwFunc.VppPin(kVppPin22, 1);
    HwFunc.RampUp(kVppChannel, from, to, 5, 10);
    HwFunc.Delay(100);
    HwFunc.SetGroup(kRowGroup, 0, 1, 0);
    HwFunc.SetGroup(kOutputGroup, 0, 8, 0);
}

// The first `bits` bits of signature row 58 into the scratch area.
void ReadSignature22(const Session& s, int bits) {
    Row(s, kGalSignatureRow);
    PinPulse(kLoad, kPulseLowHigh);
    for (int i = 0; i < bits; ++i) {
        SetBufBit(kSigFuseBase + static_cast<std::uint32_t>(i), HwFunc.RdPin(s.readPin) & 1);
        Bit(s, 0);
    }
}

int Setup234(Session& s, Op op) {
    OpState.VCCP = kVcc33;
    HwFunc.SetPull(0, kVcc33);
    HwFunc.SetLevels(0, 0, 0, 0);
    RaiseSupplies22(kVcc33, kLowVpp, kFirstVpp);
    s.readLevel = kFirstVpp;  // where the power-down ramps from until the signature names a level

    ReadSignature22(s, kSignatureBits234);
    return TakeCodedSignature(s, op, kCodes22);
}

int Setup224(Session& s, Op op) {
    const bool program = op != Op::Read;
    OpState.ChkAfterSec = 0;
    if (program) pg.Vccp = kVcc5 * 10;
    OpState.VCCP = program ? kVcc5 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, kVcc5, 0, 0);
    RaiseSupplies22(OpState.VCCP, kFirstVpp224, kTableReadVpp);

    ReadSignature22(s, kSignatureBits224);
    // Bit i of the row is bit i % 8 of byte i / 8: byte 1 the algorithm
    // code, byte 2 the device, byte 3 the maker.
    const auto byte = [](int k) {
        return static_cast<int>(GetFuseBits(kSigFuseBase + 8u * static_cast<std::uint32_t>(k), 8));
    };
    const int code = byte(1), device = byte(2), maker = byte(3);
    GalLogSignature(code, device, maker);
    const bool valid = code <= kMaxTableCode && Contains(kCodes22, device) &&
                       (maker == kGalMfgLattice || maker == kGalMfgNational || maker == kGalMfgSgs);
    if (!valid) return kFailure;
    if (program) {
        s.programLevel = k224.level[static_cast<std::size_t>(code)];
        s.pulseUs = k224.pulseUs[static_cast<std::size_t>(code)];
        HwFunc.RampUp(kVppChannel, kTableReadVpp, s.programLevel, 5, 10);
    }
    return kSuccess;
}

int SetupGangPes_234(Session& s, Op op) { return Setup234(s, op); }
void PowerDownGangPes_234(const Session& s) { PowerDownGangPes22(s); }
void ShiftBitGangPes_234(const Session& s, int bit) { ShiftBitGangPes22(s, bit); }
void RowAddrGangPes_234(const Session& s, int row) { RowAddrGangPes22(s, row); }
void PulseGangPes_234(const Session& s, std::uint32_t us) { PulseGangPes22(s, us); }
int SetupGangPes_224(Session& s, Op op) { return Setup224(s, op); }
void PowerDownGangPes_224(const Session& s) { PowerDownGangPes22(s); }
void ShiftBitGangPes_224(const Session& s, int bit) { ShiftBitGangPes22(s, bit); }
void RowAddrGangPes_224(const Session& s, int row) { RowAddrGangPes22(s, row); }
void PulseGangPes_224(const Session& s, std::uint32_t us) { PulseGangPes22(s, us); }

constexpr PesOps kOps234{SetupGangPes_234, PowerDownGangPes_234, ShiftBitGangPes_234, RowAddrGangPes_234,
                         PulseGangPes_234};
constexpr PesOps kOps224{SetupGangPes_224, PowerDownGangPes_224, ShiftBitGangPes_224, RowAddrGangPes_224,
                         PulseGangPes_224};

// The bare sockets take the 22V10 class in 24 pins.
std::optional<Session> Begin22(int algo) {
    return BeginOn(algo, algo == 234 ? kOps234 : kOps224, 24, {13, 17}, {27, 28, 29, 30, 31, 32, 33, 34, 35});
}

// The fuse of bit j of array row r (row 44: the user signature); -1 for a
// position past the device's map, which is shifted as 1 (left intact) and
// not judged.
std::int64_t RowFuse22(int row, int j) {
    const std::uint32_t f = GangPesRowFuse22(row, j);
    return f < CurDev.Size ? static_cast<std::int64_t>(f) : -1;
}
std::uint32_t ArchFuse22(int k) { return GangPesArchFuse22(k); }

int BufBit22(std::int64_t fuse) { return fuse < 0 ? 1 : GetBufBit(static_cast<std::uint32_t>(fuse)); }

// Reads the socket's line, clocks unless it is the last bit, judges the fuse.
int ReadBit22(const Session& s, std::int64_t fuse, bool last, int type) {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(s.readPin) & 1);
    if (!last) Bit(s, 0);
    if (fuse < 0) return kSuccess;
    return PldFuseBit(static_cast<std::uint32_t>(fuse), 0, OpState.read_d, type);
}

// Record 234's read strobe (the signature's read delay) or record 224's load pulse.
void LoadRow22(const Session& s) {
    if (!Is234(s)) {
        PinPulse(kLoad, kPulseLowHigh);
        return;
    }
    HwFunc.SetPin(kLoad, kLow);
    HwFunc.DelayUs(s.readDelay);
    HwFunc.SetPin(kLoad, kHigh);
}

// Rows 0-44 by address, then the architecture register. 1, -1 or 3.
int ReadWalk22(const Session& s, int type) {
    for (int row = 0; row <= kRows22; ++row) {
        Row(s, row);
        LoadRow22(s);
        for (int j = 0; j < kBits22; ++j)
            if (const int r = ReadBit22(s, RowFuse22(row, j), j + 1 == kBits22, type); r != kSuccess) return r;
    }
    // Record 224 clocks after every architecture bit, record 234 not after the last.
    OwnLines(kHigh);
    LoadRow22(s);
    for (int k = 0; k < kArchBits22; ++k)
        if (const int r = ReadBit22(s, ArchFuse22(k), Is234(s) && k + 1 == kArchBits22, type); r != kSuccess) return r;
    OwnLines(kLow);
    return kSuccess;
}

// Record 234: each row between two copies of its address, one pulse a row,
// the architecture register last; the parts with device code 73 then take
// the row of used product terms. An abort answered at a fuse stops before
// the row's pulse. 1 or 3.
int ProgramWalk234(const Session& s) {
    for (int row = 0; row <= kArchWalkRow22; ++row) {
        const bool arch = row == kArchWalkRow22;
        if (arch) OwnLines(kHigh);
        if (!arch) Row(s, row);
        const int bits = arch ? kArchBits22 : kBits22;
        for (int j = 0; j < bits; ++j) {
            const std::int64_t fuse = arch ? static_cast<std::int64_t>(ArchFuse22(j)) : RowFuse22(row, j);
            if (fuse >= 0 && UpdateProgress(static_cast<std::uint32_t>(fuse)) != kSuccess) return kUserBreak;
            OpState.pgm_d = static_cast<std::uint32_t>(BufBit22(fuse));
            Bit(s, static_cast<int>(OpState.pgm_d));
        }
        if (!arch) Row(s, row);
        Pulse(s, s.pulseUs);
    }
    OwnLines(kLow);
    if (s.sig.deviceCode == kTermCode234) {
        for (int t = 0; t < kBits22; ++t) Bit(s, GalTermUsed(0, kGal22V10Terms, t));
        Row(s, kGalTermRow);
        Pulse(s, s.pulseUs);
    }
    return kSuccess;
}

// Record 224: row r is written while row r - 1 is read back and compared
// (rows 0-42; rows 43 and 44 are left to the verify), then the architecture
// register, written and read back. 1, -1 or 3.
int ProgramWalk224(const Session& s) {
    for (int j = 0; j < kBits22; ++j) Bit(s, BufBit22(RowFuse22(0, j)));
    Row(s, 0);
    for (int r = 1; r <= kArchWalkRow22; ++r) {
        Pulse(s, s.pulseUs);
        if (r == kArchWalkRow22) break;
        PinPulse(kLoad, kPulseLowHigh);
        for (int j = 0; j < kBits22; ++j) {
            OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(s.readPin) & 1);
            if (r <= kRows22 - 1) {
                const std::int64_t fuse = RowFuse22(r - 1, j);
                if (const int res = PldFuseBit(static_cast<std::uint32_t>(fuse), 0, OpState.read_d, kFuseVerify);
                    res != kSuccess)
                    return res;
            }
            OpState.pgm_d = static_cast<std::uint32_t>(BufBit22(RowFuse22(r, j)));
            Bit(s, static_cast<int>(OpState.pgm_d));
        }
        Row(s, r);
    }
    OwnLines(kHigh);
    for (int k = 0; k < kArchBits22; ++k) Bit(s, GetBufBit(ArchFuse22(k)));
    Pulse(s, s.pulseUs);
    PinPulse(kLoad, kPulseLowHigh);
    int result = kSuccess;
    for (int k = 0; k < kArchBits22 && result == kSuccess; ++k)
        result = ReadBit22(s, ArchFuse22(k), k + 1 == kArchBits22, kFuseVerify);
    OwnLines(kLow);
    return result;
}

int ReadEntry22(int algo, int type) {
    auto s = Begin22(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Setup(*s, Op::Read) != kSuccess) return kFailure;
    return ReadWalk22(*s, type);
}

int ProgramEntry22(int algo) {
    auto s = Begin22(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Setup(*s, Op::Program) != kSuccess) return kFailure;
    return Is234(*s) ? ProgramWalk234(*s) : ProgramWalk224(*s);
}

// The bulk erase: the architecture-mode lines high around one long pulse
// (234 the signature's erase width, 224 a fixed 100 ms).
int EraseEntry22(int algo) {
    auto s = Begin22(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Setup(*s, Op::Erase) != kSuccess) return kFailure;
    OwnLines(kHigh);
    Pulse(*s, Is234(*s) ? s->eraseUs : kErase224Ms * 1000);
    OwnLines(kLow);
    return kSuccess;
}

// Security: the row address 61, one programming pulse.
int SecurityEntry22(int algo) {
    auto s = Begin22(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (Setup(*s, Op::Security) != kSuccess) return kFailure;
    Row(*s, kSecurityRow);
    Pulse(*s, s->pulseUs);
    return kSuccess;
}

}  // namespace

std::uint32_t GangPesRowFuse22(int row, int bit) {
    return row < kRows22 ? static_cast<std::uint32_t>(row + kRows22 * bit)
                         : kUesFuse22 + static_cast<std::uint32_t>(bit);
}

// Architecture bit k is fuse 5808 + k with its lowest bit inverted.
std::uint32_t GangPesArchFuse22(int bit) { return kArchFuse22 + static_cast<std::uint32_t>(bit ^ 1); }

int RdGangPes_232(int type) { return ReadEntry(232, type); }
int PgmGangPes_232() { return ProgramEntry(232); }
int EraGangPes_232() { return CommandEntry(232, Op::Erase); }
int SecGangPes_232() { return CommandEntry(232, Op::Security); }
int RdGangPes_219(int type) { return ReadEntry(219, type); }
int PgmGangPes_219() { return ProgramEntry(219); }
int EraGangPes_219() { return CommandEntry(219, Op::Erase); }
int SecGangPes_219() { return CommandEntry(219, Op::Security); }
int RdGangPes_234(int type) { return ReadEntry22(234, type); }
int PgmGangPes_234() { return ProgramEntry22(234); }
int EraGangPes_234() { return EraseEntry22(234); }
int SecGangPes_234() { return SecurityEntry22(234); }
int RdGangPes_224(int type) { return ReadEntry22(224, type); }
int PgmGangPes_224() { return ProgramEntry22(224); }
int EraGangPes_224() { return EraseEntry22(224); }
int SecGangPes_224() { return SecurityEntry22(224); }

void RegisterGangGalPes() {
    static constexpr FuseMapRecord kEntries[] = {
        {232, RdGangPes_232, PgmGangPes_232, EraGangPes_232, SecGangPes_232},
        {219, RdGangPes_219, PgmGangPes_219, EraGangPes_219, SecGangPes_219},
        {234, RdGangPes_234, PgmGangPes_234, EraGangPes_234, SecGangPes_234},
        {224, RdGangPes_224, PgmGangPes_224, EraGangPes_224, SecGangPes_224},
    };
    AddFuseMapRecords(kEntries, AlgoTableId::M3);
}

}  // namespace fennick
