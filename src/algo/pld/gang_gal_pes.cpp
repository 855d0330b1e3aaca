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
#include "hw/pin_groups.h"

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
constexpr int kCh4LevelOffset = -11;  // channel 4 reaches the VCC pins through about a volt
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

void PowerDownGangPesAll(const Session& s) {
    if (Is232(s)) {
        for (int pin : {kHeldLow, kRowBit0Pin, kEnable}) HwFunc.SetPin(pin, kFloat);
        HwFunc.FloatGroup(kOutputGroup, 0, 4);
        RowBits1To5Low();
        HwFunc.RampDown(kVppChannel, s.readLevel, kFirstVpp, 10, 1);
        HwFunc.Delay(10);
        HwFunc.RampDown(kVppChannel, kFirstVpp, kLowVpp, 10, 1);
        HwFunc.VppPin(kVppPin, 0);
        HwFunc.VccOnOff(0, OpState.VCCP);
        HwFunc.SetPin(kLoad, kLow);
        HwFunc.GndOnOff(1);
        return;
    }
    HwFunc.FloatGroup(kOutputGroup, 0, 4);
    HwFunc.SetPin(kRowBit0Pin, kFloat);
    HwFunc.SetPin(kEnable, kFloat);
    HwFunc.SetPin(kClock, kLow);
    HwFunc.SetPin(kData, kLow);
    HwFunc.SetPin(kLoad, kHigh);
    RowBits1To5Low();
    HwFunc.SetLevel(kVppChannel, kRestVpp);
    HwFunc.VppPin(kVppPin, 0);
    HwFunc.SetPin(kLoad, kLow);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(1);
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
    s.sig = DecodeGalSignature(kSigFuseBase);
    TraceGalSignature(s.sig, GalTraceStyle::Spaced);
    const bool accepted = (s.sig.algorithmOverlay == kRaiseVccCode || s.sig.algorithmOverlay == kLowVccCode) &&
                          Contains(kCodes232, s.sig.deviceCode) && s.sig.mfgId == kGalMfgLattice &&
                          WidthsCoded(s.sig, op);
    if (!accepted) {
        LogPrintf(" Electronic ID Error");
        return kFailure;
    }
    s.order = GalArchOrder::B16;
    s.programLevel = GalCodedVoltage(s.sig.viepVoltageCode);
    s.readLevel = GalCodedVoltage(s.sig.vievVoltageCode);
    s.pulseUs = GalProgramPulseUs(s.sig.programIdCode).value_or(0);
    s.eraseUs = GalErasePulseUs(s.sig.bulkEraseCode).value_or(0);
    s.readDelay = GalReadStrobeUs(s.sig.verifyIdCode);
    if (op != Op::Read) {
        if (s.sig.algorithmOverlay == kRaiseVccCode) {
            // Programming needs the full 5 V on VCC.
            OpState.VCCP = kVcc5;
            HwFunc.RampUp(4, kCh4LevelOffset + kVcc33, kCh4LevelOffset + kVcc5, 1, 10);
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

std::optional<Session> Begin(int algo) {
    Session s;
    s.algo = algo;
    s.ops = algo == 232 ? &kOps232 : &kOps219;
    // The bare sockets take these parts in 20 pins.
    if (PackagePinCount() != 20) {
        LogPrintf(" No pin assignment for this package.");
        return std::nullopt;
    }
    SetPinGroup(kRowGroup, {32, 17, 18, 19, 20, 21});
    SetPinGroup(kOutputGroup, {27, 28, 29, 30, 31});
    SetPinGroup(kOwnLines, {1, 2, 3, 4, 5, 6, 7, 8});
    s.readPin = kFirstReadPin - OpState.SocketNo;
    OpState.ErrFlag = 0;
    return s;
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

}  // namespace

int RdGangPes_232(int type) { return ReadEntry(232, type); }
int PgmGangPes_232() { return ProgramEntry(232); }
int EraGangPes_232() { return CommandEntry(232, Op::Erase); }
int SecGangPes_232() { return CommandEntry(232, Op::Security); }
int RdGangPes_219(int type) { return ReadEntry(219, type); }
int PgmGangPes_219() { return ProgramEntry(219); }
int EraGangPes_219() { return CommandEntry(219, Op::Erase); }
int SecGangPes_219() { return CommandEntry(219, Op::Security); }

void RegisterGangGalPes() {
    struct Entry {
        int algo;
        int (*read)(int);
        int (*program)();
        int (*erase)();
        int (*security)();
    };
    constexpr Entry kEntries[] = {
        {232, RdGangPes_232, PgmGangPes_232, EraGangPes_232, SecGangPes_232},
        {219, RdGangPes_219, PgmGangPes_219, EraGangPes_219, SecGangPes_219},
    };
    for (const Entry& e : kEntries) {
        AlgoRecord r;
        r.Group = 99;
        r.Read = e.read;
        r.Program = e.program;
        r.Erase = e.erase;
        r.Security = e.security;
        AddAlgoRecord(AlgoTableId::M3, e.algo, r);
    }
}

}  // namespace fennick
