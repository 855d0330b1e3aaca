// GAL 16V8 and 20V8 classes with a parallel row address: the programming
// supply on the device's second pin, six row-address pins, the fuses of a
// row moved through the shift register, a strobe that loads a row and, with
// program/verify high, writes it. Every operation first reads the electronic
// signature and takes the voltages and pulse widths from it; a part whose
// signature is refused is not touched. The records work on the physical-order
// copy of the fuse map.
//
// Two flows: the 5 V records (219 for the 16V8, 220 for the 20V8), which
// accept several makers' signatures and fall back to per-maker tables, and
// the 3.3 V records (232, 233), which accept only a full signature of their
// own device codes.
//
// The four records run one set of routines with their member row: the pin
// helpers RowAddrGal_219, ShiftBitGal_219 and PgmPulseGal_219, the walk
// RowWalkGal_219, the power-up and power-down of the 5 V flow
// (PowerUpGal_219, PowerDownGal_219) and of the 3.3 V flow (PowerUpGal_232,
// PowerDownGal_232). Each record has its own entries (RdGal_219 ...
// SecGal_233).
#include "algo/pld/gal_16v8.h"

#include <algorithm>
#include <array>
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
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/supply_sequences.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "algo/pld/fuse_map_records.h"

namespace fennick {
namespace {

constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."

constexpr int kLow = 0, kHigh = 1;
constexpr int kGroupRow = 0, kGroupOutputs = 1, kGroupLow = 2;
constexpr int kSecurityRow = 61, kBulkEraseRow = 63;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kVcc33 = 33;
constexpr int kReadVpp = 120;         // edit mode of the 5 V records
constexpr int kFirstVpp = 100;        // edit mode of the 3.3 V records
constexpr int kLowVpp = 20;           // where the 3.3 V records start and end the supply
constexpr int kRestVpp = 50;          // programming channel between operations
constexpr int kVccRaiseReg = 25;

// Waits in hardware delay units, pulses in microseconds.
constexpr std::uint32_t kSettle = 100;
constexpr std::uint32_t kBitDelay = 20;
constexpr std::uint32_t kSignatureStrobeUs = 100;
constexpr std::uint32_t kTableReadStrobeUs = 5;
constexpr std::uint32_t kTableEraseUs = 130000;
constexpr int kQueueFlushBytes = 32567;

enum class Op { Read, Program, Erase, Security };

// One pin map of a package: socket pins.
struct GalPins {
    int heldLow;                  // held low during the operation (0: none)
    std::array<int, 5> lowGroup;  // driven low where the 16V8 holds one pin (0: none)
    int vpp;
    std::array<int, 6> row;  // row-address bits 0 .. 5
    int clock, dataIn, strobe, dataOut;
    std::array<int, 5> outputs;  // driven low, floated at the end
    int progVerify;
};

constexpr GalPins kPins20{15, {0, 0, 0, 0, 0}, 16, {32, 17, 18, 19, 20, 21}, 22, 23, 25, 26, {27, 28, 29, 30, 31}, 33};
constexpr GalPins kPins24{0,  {13, 18, 19, 26, 35}, 14, {33, 15, 16, 17, 20, 21}, 22, 23, 25,
                          27, {28, 29, 30, 31, 32}, 34};
constexpr GalPins kPins28{0,  {12, 17, 19, 27, 37}, 13, {35, 14, 15, 16, 20, 21}, 22, 23, 26,
                          28, {29, 30, 31, 33, 34}, 36};

constexpr KeyedPinMap<GalPins> kPins16Class[] = {{20, kPins20}};
constexpr KeyedPinMap<GalPins> kPins20Class[] = {{24, kPins24}, {28, kPins28}};

// Programming voltage (0.1 V) and pulse (us) by algorithm code 0 .. 5, when
// the signature does not code them itself.
struct MakerTable {
    std::array<int, 6> vpp;
    std::array<std::uint32_t, 6> pulseUs;
};
struct MakerTables {
    MakerTable national;  // maker 143
    MakerTable others;    // makers 32 and 161
};
constexpr MakerTables kTables16{
    {{157, 157, 165, 155, 150, 150}, {90000, 90000, 15000, 15000, 50000, 50000}},
    {{157, 157, 162, 145, 140, 125}, {80000, 80000, 10000, 40000, 40000, 5000}},
};
constexpr MakerTables kTables20{
    {{157, 157, 165, 155, 150, 140}, {90000, 90000, 15000, 15000, 50000, 10000}},
    {{157, 157, 165, 145, 140, 140}, {80000, 80000, 10000, 40000, 80000, 10000}},
};

constexpr int kMaxTableCode = 5;
constexpr int kFullSignatureCode = 5;
constexpr int kRaiseVccCode = 21, kLowVccCode = 37;

enum class Flow { Tables, FullSignature };

struct GalMember {
    int algo;
    Flow flow;
    const GalClass* cls;
    std::span<const KeyedPinMap<GalPins>> maps;
    const MakerTables* tables;          // Tables flow
    std::span<const int> deviceCodes;   // FullSignature flow: the codes accepted
    std::span<const int> termRowCodes;  // FullSignature flow: codes that keep the term row
    bool wideRows;                      // 20V8 flow differences (strobe after every address, no bit delay)
    bool strobeInDelayUnits;            // the read strobe counted in hardware delay units
    bool rampDownFromRead;              // the power-down ramp starts at the read level
    int adapter24;                      // not 0: the 24-pin map on this adapter, else the 28-pin map
};

constexpr int kCodes232[] = {26, 27, 30, 31};
constexpr int kTerms232[] = {27, 31};
constexpr int kCodes233[] = {58, 59, 62, 63};
constexpr int kTerms233[] = {59, 63};

constexpr GalMember kMembers[] = {
    {219, Flow::Tables, &kGal16V8Class, kPins16Class, &kTables16, {}, {}, false, false, false, 0},
    {220, Flow::Tables, &kGal20V8Class, kPins20Class, &kTables20, {}, {}, true, false, false, 0},
    {232, Flow::FullSignature, &kGal16V8Class, kPins16Class, nullptr, kCodes232, kTerms232, false, false, false, 0},
    {233, Flow::FullSignature, &kGal20V8Class, kPins20Class, nullptr, kCodes233, kTerms233, true, true, true, 264},
};

// What a power-up took from the chip in the socket; nothing of it outlives
// the operation.
struct Session {
    const GalMember* member = nullptr;
    GalPins pins{};
    int vppChannel = 2;
    int vccp = kVcc5;
    int vppLevel = 0;   // programming voltage, 0.1 V
    int readLevel = 0;  // read voltage, 0.1 V
    int levelReached = 0;
    std::uint32_t pulseUs = 0, eraseUs = 0, readStrobeUs = kSignatureStrobeUs;
    GalSignature sig;
    GalArchOrder order = GalArchOrder::A16;
};

bool Contains(std::span<const int> list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

bool FullFlow(const Session& s) { return s.member->flow == Flow::FullSignature; }

SerialRowBus BusOf(const Session& s) {
    SerialRowPins p;
    p.clock = s.pins.clock;
    p.dataIn = s.pins.dataIn;
    p.dataOut = s.pins.dataOut;
    p.strobe = s.pins.strobe;
    p.progVerify = s.pins.progVerify;
    p.rowGroup = kGroupRow;
    return SerialRowBus(p, FullFlow(s) ? RowEdges::Framed : RowEdges::Plain);
}

// One bit into the shift register: data in, a clock pulse, data in low.
void ShiftBitGal_219(const SerialRowBus& bus, int bit) { bus.ShiftBit(bit); }

// The row address on the pins; row 33 of the 16V8 walk (the architecture
// row) is sent as its own address by the caller.
void RowAddrGal_219(const Session& s, int row) {
    BusOf(s).RowAddress(row);
    // The 20V8 records load the addressed row after every address.
    if (s.member->wideRows && !FullFlow(s)) BusOf(s).LoadStrobe(s.readStrobeUs);
}

void ReadStrobe(const Session& s) {
    if (s.member->strobeInDelayUnits) {
        HwFunc.SetPin(s.pins.strobe, kLow);
        HwFunc.Delay(s.readStrobeUs);
        HwFunc.SetPin(s.pins.strobe, kHigh);
        return;
    }
    BusOf(s).LoadStrobe(s.readStrobeUs);
}

void PgmPulseGal_219(const Session& s, std::uint32_t us) {
    if (s.member->wideRows && !LptDirect && UsbQueueLen > kQueueFlushBytes) UsbFlush();
    BusOf(s).ProgramPulse(us);
}

void DefineGroups(const GalPins& p) {
    SetPinGroup(kGroupRow, {p.row[0], p.row[1], p.row[2], p.row[3], p.row[4], p.row[5]});
    SetPinGroup(kGroupOutputs, {p.outputs[0], p.outputs[1], p.outputs[2], p.outputs[3], p.outputs[4]});
    if (p.lowGroup[0] != 0)
        SetPinGroup(kGroupLow, {p.lowGroup[0], p.lowGroup[1], p.lowGroup[2], p.lowGroup[3], p.lowGroup[4]});
}

void RowBits1To5Low(const GalPins& p) {
    for (int i = 1; i < 6; ++i) HwFunc.SetPin(p.row[static_cast<std::size_t>(i)], kLow);
}

void HeldPinsLow(const GalPins& p) {
    if (p.heldLow) HwFunc.SetPin(p.heldLow, kLow);
    if (p.lowGroup[0] != 0) HwFunc.SetGroup(kGroupLow, 0, 4, 0);
}

// The 64 signature bits into the scratch area; 1, or -1 when the transfer failed.
int ReadSignature(const Session& s) {
    const SerialRowBus bus = BusOf(s);
    bus.RowAddress(kGalSignatureRow);
    if (FullFlow(s)) {
        bus.LoadStrobe(0);
    } else {
        if (s.member->wideRows) bus.LoadStrobe(kSignatureStrobeUs);
        bus.LoadStrobe(kSignatureStrobeUs);
    }
    PinSampler samples;
    for (int i = 0; i < kGalSignatureBits; ++i) {
        if (!FullFlow(s) && !s.member->wideRows) HwFunc.Delay(kBitDelay);
        samples.Sample(s.pins.dataOut);
        ShiftBitGal_219(bus, 0);
    }
    if (samples.Collect() != 1) return kFailure;
    for (int i = 0; i < kGalSignatureBits; ++i) SetBufBit(kSigFuseBase + static_cast<std::uint32_t>(i), samples.Next());
    return kSuccess;
}

void RampVpp(const Session& s, int from, int to, int step, int us) { HwFunc.RampUp(s.vppChannel, from, to, step, us); }

// The widths an operation needs must be coded; a code without a width
// (programming 14, 15; erase 7) would give no pulse at all.
bool WidthsCoded(const GalSignature& sig, Op op) {
    if ((op == Op::Program || op == Op::Security) && !GalProgramPulseUs(sig.programIdCode)) return false;
    if (op == Op::Erase && !GalErasePulseUs(sig.bulkEraseCode)) return false;
    return true;
}

void TakeCodedValues(Session& s) {
    s.vppLevel = GalCodedVoltage(s.sig.viepVoltageCode);
    s.readLevel = GalCodedVoltage(s.sig.vievVoltageCode);
    s.pulseUs = GalProgramPulseUs(s.sig.programIdCode).value_or(0);
    s.eraseUs = GalErasePulseUs(s.sig.bulkEraseCode).value_or(0);
    s.readStrobeUs = GalReadStrobeUs(s.sig.verifyIdCode);
}

// Both power-ups: ground on, every pin released, then the held pins, the row
// bits, clock, data and strobe low before VCC comes.
void GroundAndRest(const GalPins& p) {
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HeldPinsLow(p);
    RowBits1To5Low(p);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.SetPin(p.dataIn, kLow);
    HwFunc.SetPin(p.strobe, kLow);
}

// Both power-ups, once VPP stands: the outputs driven low, verify and row 0 low
// for the signature read.
void OutputsToVerify(const GalPins& p) {
    HwFunc.Delay(kSettle);
    HwFunc.SetGroup(kGroupOutputs, 0, 4, 0);
    HwFunc.SetPin(p.progVerify, kLow);
    HwFunc.SetPin(p.row[0], kLow);
}

// The 5 V records: 1, or -1 for a refused signature (the caller powers down).
int PowerUpGal_219(Session& s, Op op) {
    const GalPins& p = s.pins;
    const bool program = op != Op::Read;
    if (program) pg.Vccp = kVcc5 * 10;
    s.vccp = program ? kVcc5 : OpState.VCCV;
    OpState.VCCP = s.vccp;
    HwFunc.SetPull(1, s.vccp);
    if (s.member->wideRows)
        HwFunc.SetLevels(0, 0, 0, 0);
    else
        HwFunc.SetLevels(0, kVcc5, 0, 0);
    GroundAndRest(p);
    HwFunc.VccOnOff(1, s.vccp);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.VppPin(p.vpp, 1);
    s.readLevel = kReadVpp;
    HwFunc.SetLevel(s.vppChannel, kReadVpp);
    s.levelReached = kReadVpp;
    OutputsToVerify(p);

    if (ReadSignature(s) != 1) return kFailure;
    s.sig = DecodeGalSignature(kSigFuseBase);
    if (s.member->wideRows) TraceGalSignature(s.sig, GalTraceStyle::Colon);
    GalLogSignature(s.sig.algorithmOverlay, s.sig.deviceCode, s.sig.mfgId);
    const int mfg = s.sig.mfgId;
    if (mfg != kGalMfgLattice && mfg != kGalMfgNational && mfg != kGalMfgSgs) {
        if (s.member->wideRows) LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    if (s.sig.algorithmOverlay > kMaxTableCode) return kFailure;
    if (s.member->wideRows)
        // Only the two 20V8 codes name an order; any other starts from A20,
        // whatever chip was in the socket before.
        s.order = s.sig.deviceCode == 58 ? GalArchOrder::B20 : GalArchOrder::A20;
    else
        s.order = s.sig.deviceCode >= 26 ? GalArchOrder::B16 : GalArchOrder::A16;

    if (mfg == kGalMfgLattice && s.sig.algorithmOverlay == kFullSignatureCode) {
        if (!WidthsCoded(s.sig, op)) {
            LogMsgNo(kMsgIncorrectId);
            return kFailure;
        }
        TakeCodedValues(s);
        const int target = program ? s.vppLevel : s.readLevel;
        if (program || s.readLevel > kReadVpp) {
            RampVpp(s, kReadVpp, target, 1, 1000);
            s.levelReached = target;
        }
    } else {
        const MakerTable& t = mfg == kGalMfgNational ? s.member->tables->national : s.member->tables->others;
        const auto code = static_cast<std::size_t>(s.sig.algorithmOverlay);
        s.readStrobeUs = kTableReadStrobeUs;
        s.eraseUs = kTableEraseUs;
        if (program) {
            s.vppLevel = t.vpp[code];
            s.pulseUs = t.pulseUs[code];
            RampVpp(s, kReadVpp, s.vppLevel, 1, 1000);
            s.levelReached = s.vppLevel;
        }
    }
    if (s.member->wideRows) HwFunc.Delay(10);
    return kSuccess;
}

void PowerDownGal_219(const Session& s) {
    const GalPins& p = s.pins;
    HwFunc.FloatGroup(kGroupOutputs, 0, 4);
    HwFunc.SetPin(p.row[0], 2);
    HwFunc.SetPin(p.progVerify, 2);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.SetPin(p.dataIn, kLow);
    HwFunc.SetPin(p.strobe, kHigh);
    RowBits1To5Low(p);
    HwFunc.SetLevel(s.vppChannel, kRestVpp);
    HwFunc.VppPin(p.vpp, 0);
    HwFunc.SetPin(p.strobe, kLow);
    HwFunc.VccOnOff(0, s.vccp);
    HwFunc.Delay(kSettle);
    HwFunc.GndOnOff(1);
    UsbFlush();
}

// The 3.3 V records: 1, or -1 for a refused signature after its message.
int PowerUpGal_232(Session& s, Op op) {
    const GalPins& p = s.pins;
    const bool program = op != Op::Read;
    s.vccp = kVcc33;
    OpState.VCCP = s.vccp;
    HwFunc.SetPull(0, kVcc33);
    HwFunc.SetLevels(0, 0, 0, 0);
    GroundAndRest(p);
    HwFunc.VccOnOff(1, s.vccp);
    HwFunc.DelayQ(5);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.DelayQ(5);
    HwFunc.VppPin(p.vpp, 1);
    RampVpp(s, kLowVpp, kFirstVpp, 5, 10);
    s.levelReached = kFirstVpp;
    OutputsToVerify(p);

    if (ReadSignature(s) != 1) return kFailure;
    s.sig = DecodeGalSignature(kSigFuseBase);
    TraceGalSignature(s.sig, GalTraceStyle::Spaced);
    const bool accepted = (s.sig.algorithmOverlay == kRaiseVccCode || s.sig.algorithmOverlay == kLowVccCode) &&
                          Contains(s.member->deviceCodes, s.sig.deviceCode) && s.sig.mfgId == kGalMfgLattice &&
                          WidthsCoded(s.sig, op);
    if (!accepted) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    s.order = s.member->wideRows ? GalArchOrder::B20 : GalArchOrder::B16;
    TakeCodedValues(s);
    if (program) {
        if (s.sig.algorithmOverlay == kRaiseVccCode) {
            // Programming needs the full 5 V on VCC.
            s.vccp = kVcc5;
            OpState.VCCP = s.vccp;
            // On the USB models register 25 is the time base of every queued
            // wait: writing it would shorten each later pulse, so both
            // records raise channel 5 there.
            if (!LptDirect) {
                HwFunc.RampUp(5, kVcc33, kVcc5, 1, 10);
            } else {
                HwFunc.RampUp(4, kVcc33 + Ch4LevelOffset(), kVcc5 + Ch4LevelOffset(), 1, 10);
                for (int v : {0, 1, 2}) HwFunc.WrReg(kVccRaiseReg, v);
            }
        }
        RampVpp(s, kFirstVpp, s.vppLevel, 1, 1000);
        s.levelReached = s.vppLevel;
    } else {
        RampVpp(s, kFirstVpp, s.readLevel, 1, 1000);
        s.levelReached = s.readLevel;
    }
    return kSuccess;
}

void PowerDownGal_232(const Session& s) {
    const GalPins& p = s.pins;
    if (p.heldLow) HwFunc.SetPin(p.heldLow, 2);
    HwFunc.SetPin(p.row[0], 2);
    HwFunc.SetPin(p.progVerify, 2);
    HwFunc.FloatGroup(kGroupOutputs, 0, 4);
    if (p.lowGroup[0] != 0) HwFunc.FloatGroup(kGroupLow, 0, 4);
    const int from = s.member->rampDownFromRead ? s.readLevel : s.levelReached;
    HwFunc.RampDown(s.vppChannel, from, kFirstVpp, 10, 1);
    HwFunc.Delay(10);
    HwFunc.RampDown(s.vppChannel, kFirstVpp, kLowVpp, 10, 1);
    HwFunc.VppPin(p.vpp, 0);
    HwFunc.VccOnOff(0, s.vccp);
    HwFunc.SetPin(p.strobe, kLow);
    HwFunc.GndOnOff(1);
    UsbFlush();
}

// The member of the current algorithm and its pins: nothing of another
// device carries over.
std::optional<Session> Begin(int algo) {
    Session s;
    for (const GalMember& m : kMembers)
        if (m.algo == algo) s.member = &m;
    if (!s.member) return std::nullopt;
    // The 3.3 V 20V8 record knows its 24-pin socket by the adapter.
    const int adapter = s.member->adapter24;
    const int key = adapter ? (static_cast<int>(CurDev.AdtNo) == adapter ? 24 : 28) : PackagePinCount();
    const auto pins = PinMapFor(s.member->maps, key);
    if (!pins) {
        RefusePinMap("GAL rows");
        return std::nullopt;
    }
    s.pins = *pins;
    s.vppChannel = s.pins.vpp % 2 ? 1 : 2;
    s.order = s.member->wideRows ? GalArchOrder::A20 : GalArchOrder::A16;
    return s;
}

// The power of one operation: the family's power-down and the programmer's
// idle state on every exit.
PowerScope Hold(const Session& s) {
    return PowerScope([&s] {
        if (FullFlow(s))
            PowerDownGal_232(s);
        else
            PowerDownGal_219(s);
        PowerDownSocket();
    });
}

int PowerUp(Session& s, Op op) {
    DefineGroups(s.pins);
    return FullFlow(s) ? PowerUpGal_232(s, op) : PowerUpGal_219(s, op);
}

// Reads every row, bit by bit, into the step: on the direct models each bit
// is judged as it comes, on the queued ones the whole walk is collected
// first. 1, -1 or 3.
int ReadWalk(const Session& s, int type) {
    const GalClass& c = *s.member->cls;
    const SerialRowBus bus = BusOf(s);
    PinSampler samples;
    auto step = [&](int row, int j, int bit) {
        const std::uint32_t p = GalRowFuse(c, s.order, row, j);
        return PldFuseBitPhys(kPhysFuseBase + p, 0, static_cast<std::uint32_t>(bit), type);
    };
    for (int row = 0; row < GalRowCount(c); ++row) {
        RowAddrGal_219(s, GalRowSent(c, row));
        ReadStrobe(s);
        const int bits = GalRowBits(c, row);
        for (int j = 0; j < bits; ++j) {
            if (!FullFlow(s) && !s.member->wideRows) HwFunc.Delay(kBitDelay);
            samples.Sample(s.pins.dataOut);
            if (j + 1 < bits) ShiftBitGal_219(bus, 0);
            if (LptDirect) {
                OpState.read_d = static_cast<std::uint32_t>(samples.Next());
                if (const int r = step(row, j, static_cast<int>(OpState.read_d)); r != kSuccess) return r;
            }
        }
    }
    if (LptDirect) return kSuccess;
    if (samples.Collect() != 1) return kFailure;
    for (int row = 0; row < GalRowCount(c); ++row)
        for (int j = 0; j < GalRowBits(c, row); ++j) {
            OpState.read_d = static_cast<std::uint32_t>(samples.Next());
            if (const int r = step(row, j, static_cast<int>(OpState.read_d)); r != kSuccess) return r;
        }
    return kSuccess;
}

// Shifts each row's fuses in from the physical copy and writes the row with
// one pulse; an abort answered at a fuse stops before the row's pulse. 1 or 3.
int ProgramWalk(const Session& s) {
    const GalClass& c = *s.member->cls;
    const SerialRowBus bus = BusOf(s);
    for (int row = 0; row < GalRowCount(c); ++row) {
        RowAddrGal_219(s, GalRowSent(c, row));
        for (int j = 0; j < GalRowBits(c, row); ++j) {
            const std::uint32_t p = GalRowFuse(c, s.order, row, j);
            if (UpdateProgress(p) != kSuccess) return kUserBreak;
            OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(kPhysFuseBase + p));
            ShiftBitGal_219(bus, static_cast<int>(OpState.pgm_d));
        }
        PgmPulseGal_219(s, s.pulseUs);
        UsbFlush();
    }
    if (FullFlow(s) && Contains(s.member->termRowCodes, s.sig.deviceCode)) {
        // Parts that keep the row of used product terms get it after the array.
        bus.RowAddress(kGalTermRow);
        for (int t = 0; t < kGalRowBits; ++t) {
            if (UpdateProgress(static_cast<std::uint32_t>(t)) != kSuccess) return kUserBreak;
            ShiftBitGal_219(bus, GalTermUsed(kPhysFuseBase, c, t));
        }
        PgmPulseGal_219(s, s.pulseUs);
        UsbFlush();
    }
    return kSuccess;
}

// The walk over every row: type 1 programs, any other reads into the step.
int RowWalkGal_219(const Session& s, int type) { return type == 1 ? ProgramWalk(s) : ReadWalk(s, type); }

int ReadEntry(int algo, int type) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    return ReadGalMap(
        *s, type, Hold, [](Session& c) { return PowerUp(c, Op::Read); },
        [type](const Session& c) { return RowWalkGal_219(c, type); });
}

int ProgramEntry(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    return ProgramGalMap(*s, Hold, [](Session& c) { return PowerUp(c, Op::Program); },
                         [](const Session& c) { return RowWalkGal_219(c, 1); });
}

// Security and erase: the data input high, the row of the command, one pulse.
int CommandEntry(int algo, Op op) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUp(*s, op) != kSuccess) return kFailure;
    if (FullFlow(*s)) UsbFlush();
    HwFunc.SetPin(s->pins.dataIn, kHigh);
    RowAddrGal_219(*s, op == Op::Erase ? kBulkEraseRow : kSecurityRow);
    PgmPulseGal_219(*s, op == Op::Erase ? s->eraseUs : s->pulseUs);
    return kSuccess;
}

}  // namespace

int RdGal(int algo, int type) { return ReadEntry(algo, type); }
int PgmGal(int algo) { return ProgramEntry(algo); }
int EraGal(int algo) { return CommandEntry(algo, Op::Erase); }
int SecGal(int algo) { return CommandEntry(algo, Op::Security); }

int RdGal_219(int type) { return RdGal(219, type); }
int PgmGal_219() { return PgmGal(219); }
int EraGal_219() { return EraGal(219); }
int SecGal_219() { return SecGal(219); }

void RegisterGal16V8() {
    static constexpr FuseMapRecord kEntries[] = {
        {219, RdGal_219, PgmGal_219, EraGal_219, SecGal_219},
        {220, RdGalOf<220>, PgmGalOf<220>, EraGalOf<220>, SecGalOf<220>},
        {232, RdGalOf<232>, PgmGalOf<232>, EraGalOf<232>, SecGalOf<232>},
        {233, RdGalOf<233>, PgmGalOf<233>, EraGalOf<233>, SecGalOf<233>},
    };
    AddFuseMapRecords(kEntries);
}

}  // namespace fennick
