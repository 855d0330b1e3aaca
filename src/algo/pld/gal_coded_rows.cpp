// The signature-coded GAL parts with a parallel row address. Every operation
// powers the part up, reads its 64-bit signature row, refuses a part whose
// maker, generation or device code is not the record's, brings the
// programming supply to the level the signature codes and only then works.
// Rows are shifted through the serial register (SCLK, SDIN, SDOUT); a strobe
// with P/V low loads the addressed row, with P/V high it writes it.
//
// Two records, one routine and a row of constants each: 357 for the 20-pin
// part on fixed pins, 358 for the 24-pin part and its 28-pin carrier, whose
// pins follow the package.
#include "algo/pld/gal_coded_rows.h"

#include <array>
#include <optional>
#include <span>

#include "algo/pld/fuse_map_records.h"
#include "algo/pld/gal_signature.h"
#include "algo/pld/pld_fuse_steps.h"
#include "algo/pld/serial_row.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kGroupRow = 0, kGroupOutputs = 1, kGroupLow = 2;
constexpr int kSecurityRow = 61, kBulkEraseRow = 63, kArchRowSent = 60;
constexpr int kArchBits = 90, kRowBits = 64;

// Levels in 0.1 V: the part runs at 5 V in every mode; the edit supply
// climbs from 2.0 V to 12.0 V and, once the signature is read, from 10.0 V
// to the coded level.
constexpr int kVcc = 50;
constexpr int kVppStart = 20, kVppEdit = 120, kVppBase = 100;

constexpr std::uint32_t kEdge = 5;      // queued delay units around the edges
constexpr std::uint32_t kSettle = 100;  // delay units once the edit supply stands
constexpr int kQueueFlushBytes = 32568;

// The signature the records accept: Lattice, generation 5, their device code.
constexpr int kGeneration = 5;

enum class Op { Read, Program, Erase, Security };

struct CodedPins {
    int vpp;
    int sclk, sdin, stb, sdout, pv;
    std::array<int, 6> row;       // pin group 0: RA0 .. RA5
    std::array<int, 5> outputs;   // pin group 1, held low
    std::array<int, 5> heldLow;   // pin group 2, held low (0: no group)
    std::array<int, 3> lowAfter;  // single pins driven low after the ramp (0: none)
};

// The 20-pin part's fixed pins.
constexpr CodedPins kPins_357{
    16, 22, 23, 24, 25, 33, {32, 34, 17, 18, 20, 21}, {26, 27, 28, 30, 31}, {0, 0, 0, 0, 0}, {15, 32, 33}};
constexpr KeyedPinMap<CodedPins> kPinMaps_357[] = {{20, kPins_357}};
// The 24-pin part and its 28-pin carrier.
constexpr KeyedPinMap<CodedPins> kPinMaps_358[] = {
    {24, {14, 22, 23, 24, 26, 34, {33, 35, 15, 16, 20, 21}, {27, 28, 29, 31, 32}, {13, 17, 19, 25, 36}, {0, 0, 0}}},
    {28, {13, 22, 23, 24, 27, 36, {35, 37, 14, 15, 20, 21}, {28, 29, 30, 33, 34}, {12, 16, 19, 26, 38}, {0, 0, 0}}},
};

// The architecture rows in shift order: eight fuses of the output cells,
// then the rest of the row as the 16V8 and 20V8 kinds shift it.
struct FuseRun {
    int first, last;  // first > last: counted down
};
constexpr FuseRun ArchRowFuses_357[] = {{2201, 2194}, {2048, 2051}, {2193, 2193}, {2120, 2123},
                                        {2128, 2191}, {2124, 2127}, {2192, 2192}, {2052, 2055}};
constexpr FuseRun ArchRowFuses_358[] = {{2713, 2706}, {2560, 2563}, {2705, 2705}, {2632, 2635},
                                        {2640, 2703}, {2636, 2639}, {2704, 2704}, {2564, 2567}};

struct CodedMember {
    int algo;
    int deviceCode;
    int arrayRows;  // rows of the AND array (fuses of one product term)
    std::uint32_t uesFuse;
    std::uint32_t fuses;
    std::span<const FuseRun> arch;
    std::span<const KeyedPinMap<CodedPins>> pins;
    bool fixedPins;      // the 20-pin record takes its pins whatever the package
    bool trace;          // the signature goes to the debug trace
    bool settleAfter;    // 10 delay units after the last ramp
    bool pulseFlushes;   // the program pulse sends a full queue first
    bool flushCommands;  // security and erase send the queue after the power-up
};

constexpr CodedMember kMembers[] = {
    {kAlgoGalCoded20, 0x1D, 32, 2056, 2202, ArchRowFuses_357, kPinMaps_357, true, false, false, false, true},
    {kAlgoGalCoded24, 0x3D, 40, 2568, 2714, ArchRowFuses_358, kPinMaps_358, false, true, true, true, false},
};

const CodedMember* MemberOf(int algo) {
    for (const CodedMember& m : kMembers)
        if (m.algo == algo) return &m;
    return nullptr;
}

int ArchFuse(std::span<const FuseRun> runs, int bit) {
    for (const FuseRun& r : runs) {
        const int n = r.first > r.last ? r.first - r.last + 1 : r.last - r.first + 1;
        if (bit < n) return r.first > r.last ? r.first - bit : r.first + bit;
        bit -= n;
    }
    return -1;
}

int RowBits(const CodedMember& m, int row) { return row == m.arrayRows + 1 ? kArchBits : kRowBits; }

int RowFuse(const CodedMember& m, int row, int bit) {
    if (row < m.arrayRows) return row + m.arrayRows * bit;
    if (row == m.arrayRows) return static_cast<int>(m.uesFuse) + bit;
    return ArchFuse(m.arch, bit);
}

// The decoded values of the last power-up, one set per record: the debug
// trace shows them beside the codes of the next signature.
struct Decoded {
    int Viep = 0;                   // programming voltage, 0.1 V
    int Viev = kVppEdit;            // verify voltage, 0.1 V
    std::uint32_t ProgramTime = 0;  // us
    std::uint32_t EraseTime = 0;    // us
    std::uint32_t VerifyTime = 0;   // us
};
Decoded Decoded_357, Decoded_358;

Decoded& DecodedOf(int algo) { return algo == kAlgoGalCoded20 ? Decoded_357 : Decoded_358; }

struct Session {
    const CodedMember* member = nullptr;
    CodedPins pins{};
    int channel = 2;
    Decoded* values = nullptr;
};

SerialRowBus BusOf(const Session& s) {
    SerialRowPins p;
    p.clock = s.pins.sclk;
    p.dataIn = s.pins.sdin;
    p.dataOut = s.pins.sdout;
    p.strobe = s.pins.stb;
    p.progVerify = s.pins.pv;
    p.rowGroup = kGroupRow;
    return SerialRowBus(p, RowEdges::Framed);
}

// SDIN := bit, SCLK high and low with a queued wait after each edge.
void ClkBitGal_358(const Session& s, int bit) { BusOf(s).ShiftBit(bit); }

// PgmPulseGal_357 and PgmPulseGal_358: P/V high around a strobe pulse of us
// microseconds; the 24-pin record sends a nearly full queue first.
void PgmPulseGal_358(const Session& s, std::uint32_t us) {
    if (s.member->pulseFlushes && !LptDirect && UsbQueueLen >= kQueueFlushBytes) UsbFlush();
    BusOf(s).ProgramPulse(us);
    HwFunc.DelayQ(kEdge);
}

// The architecture row (index rows + 1) goes out as address 60.
void SetRowGal_358(const Session& s, int index) {
    BusOf(s).RowAddress(index == s.member->arrayRows + 1 ? kArchRowSent : index);
}

void DefineGroups(const CodedPins& p) {
    SetPinGroup(kGroupRow, {p.row[0], p.row[1], p.row[2], p.row[3], p.row[4], p.row[5]});
    SetPinGroup(kGroupOutputs, {p.outputs[0], p.outputs[1], p.outputs[2], p.outputs[3], p.outputs[4]});
    if (p.heldLow[0]) SetPinGroup(kGroupLow, {p.heldLow[0], p.heldLow[1], p.heldLow[2], p.heldLow[3], p.heldLow[4]});
}

void PowerDownGal_358(const Session& s) {
    const CodedPins& p = s.pins;
    if (s.member->fixedPins) {
        for (int pin : p.lowAfter) HwFunc.SetPin(pin, kFloat);
    } else {
        HwFunc.SetPin(p.row[0], kFloat);
        HwFunc.SetPin(p.pv, kFloat);
        HwFunc.FloatGroup(kGroupLow, 0, 4);
    }
    HwFunc.FloatGroup(kGroupOutputs, 0, 4);
    HwFunc.SetGroup(kGroupRow, 1, 5, 0);
    HwFunc.RampDown(s.channel, s.values->Viev, kVppBase, 10, 1);
    HwFunc.Delay(10);
    HwFunc.RampDown(s.channel, kVppBase, kVppStart, 10, 1);
    HwFunc.VppPin(p.vpp, 0);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.SetPin(p.stb, kLow);
    HwFunc.GndOnOff(1);
    UsbFlush();
}

// The signature's widths an operation needs must be coded: programming
// codes 14 and 15 and erase code 7 give no width, and a pulse of none would
// leave the row unwritten while the operation reported success.
bool WidthsCoded(const GalSignature& sig, Op op) {
    if ((op == Op::Program || op == Op::Security) && !GalProgramPulseUs(sig.programIdCode)) return false;
    if (op == Op::Erase && !GalErasePulseUs(sig.bulkEraseCode)) return false;
    return true;
}

void TraceSignature(const GalSignature& sig, const Decoded& before) {
    DbgPrintf("UESstart = %d", static_cast<int>(CurDev.UesAddr));
    DbgPrintf("AlgorithmOverlay = %02x", sig.algorithmOverlay);
    DbgPrintf("DeviceCode       = %02x", sig.deviceCode);
    DbgPrintf("MfgId            = %02x", sig.mfgId);
    DbgPrintf("VerifyIdCode     = %02x, %d", sig.verifyIdCode, static_cast<int>(before.VerifyTime));
    DbgPrintf("BulkEraseCode    = %02x, %lu", sig.bulkEraseCode, static_cast<unsigned long>(before.EraseTime));
    DbgPrintf("ProgramIdCode    = %02x, %lu", sig.programIdCode, static_cast<unsigned long>(before.ProgramTime));
    DbgPrintf("ViepVoltageCode  = %02x, %d", sig.viepVoltageCode, before.Viep);
    DbgPrintf("VievVoltageCode  = %02x, %d", sig.vievVoltageCode, before.Viev);
}

// Powers up, reads and checks the signature and sets the supply: 1, or -1
// after the power-down and "Incorrect device ID.".
int PowerUpGal_358(Session& s, Op op) {
    const CodedPins& p = s.pins;
    const CodedMember& m = *s.member;
    OpState.ChkAfterSec = 0;
    DefineGroups(p);
    OpState.VCCP = kVcc;
    HwFunc.SetPull(0, kVcc);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);

    HwFunc.SetPin(p.stb, kLow);
    HwFunc.SetPin(p.sclk, kLow);
    HwFunc.SetGroup(kGroupRow, 1, 5, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayQ(kEdge);
    HwFunc.SetPin(p.stb, kHigh);
    HwFunc.VppPin(p.vpp, 1);
    s.values->Viev = kVppEdit;
    HwFunc.RampUp(s.channel, kVppStart, kVppEdit, 5, 10);
    HwFunc.Delay(kSettle);

    HwFunc.SetPin(p.pv, kLow);
    HwFunc.SetGroup(kGroupRow, 0, 5, 0);
    HwFunc.SetGroup(kGroupOutputs, 0, 4, 0);
    if (p.heldLow[0]) HwFunc.SetGroup(kGroupLow, 0, 4, 0);
    for (int pin : p.lowAfter)
        if (pin) HwFunc.SetPin(pin, kLow);

    // The signature row: loaded by one strobe, 64 bits clocked out.
    SetRowGal_358(s, kGalSignatureRow);
    BusOf(s).LoadStrobe(0);
    PinSampler samples;
    for (int i = 0; i < kGalSignatureBits; ++i) {
        samples.Sample(p.sdout);
        ClkBitGal_358(s, 0);
    }
    if (samples.Collect() != 1) {
        PowerDownGal_358(s);
        return kFailure;
    }
    for (int i = 0; i < kGalSignatureBits; ++i) SetBufBit(kSigFuseBase + static_cast<std::uint32_t>(i), samples.Next());

    const GalSignature sig = DecodeGalSignature(kSigFuseBase);
    if (m.trace) TraceSignature(sig, *s.values);
    const bool accepted = sig.mfgId == kGalMfgLattice && sig.algorithmOverlay == kGeneration &&
                          sig.deviceCode == m.deviceCode && WidthsCoded(sig, op);
    if (!accepted) {
        PowerDownGal_358(s);
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    Decoded& v = *s.values;
    v.Viep = GalCodedVoltage(sig.viepVoltageCode);
    v.Viev = GalCodedVoltage(sig.vievVoltageCode);
    v.ProgramTime = GalProgramPulseUs(sig.programIdCode).value_or(0);
    v.EraseTime = GalErasePulseUs(sig.bulkEraseCode).value_or(0);
    v.VerifyTime = GalReadStrobeUs(sig.verifyIdCode);
    HwFunc.RampUp(s.channel, kVppBase, op == Op::Read ? v.Viev : v.Viep, 1, 1000);
    if (m.settleAfter) HwFunc.Delay(10);
    return kSuccess;
}

// The record's pins for the current package: none when the package has no
// map (nothing is powered then).
std::optional<Session> Begin(int algo) {
    Session s;
    s.member = MemberOf(algo);
    if (!s.member) return std::nullopt;
    const auto pins = s.member->fixedPins ? std::optional<CodedPins>(s.member->pins[0].map)
                                          : PinMapFor(s.member->pins, PackagePinCount());
    if (!HavePinMap(pins, "signature-coded GAL")) return std::nullopt;
    s.pins = *pins;
    s.channel = s.pins.vpp % 2 ? 1 : 2;
    s.values = &DecodedOf(algo);
    return s;
}

// Every exit of an operation leaves the socket idle; the record's own
// power-down comes first once the power-up has run.
// Record 357 runs the same routines (PowerUpGal_358 and the pin helpers)
// with its own row of constants.
struct Powered {
    explicit Powered(Session& s) : session(s) {}
    ~Powered() {
        if (up) PowerDownGal_358(session);
        PowerDownSocket();
    }
    Session& session;
    bool up = false;
};

int Read(int algo, int type) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    Powered power(*s);
    if (PowerUpGal_358(*s, Op::Read) != kSuccess) return kFailure;
    power.up = true;
    const CodedMember& m = *s->member;
    const SerialRowBus bus = BusOf(*s);
    PinSampler samples;
    int r = kSuccess;
    for (int row = 0; row < m.arrayRows + 2; ++row) {
        SetRowGal_358(*s, row);
        bus.LoadStrobe(s->values->VerifyTime);
        const int bits = RowBits(m, row);
        for (int j = 0; j < bits; ++j) {
            samples.Sample(s->pins.sdout);
            if (j + 1 < bits) ClkBitGal_358(*s, 0);
            if (!LptDirect) continue;
            OpState.read_d = static_cast<std::uint32_t>(samples.Next());
            r = PldFuseBit(static_cast<std::uint32_t>(RowFuse(m, row, j)), 0, OpState.read_d, type);
            if (r != kSuccess) return r;
        }
    }
    if (LptDirect) return r;
    if (samples.Collect() != 1) return kFailure;
    for (int row = 0; row < m.arrayRows + 2; ++row)
        for (int j = 0; j < RowBits(m, row); ++j) {
            OpState.read_d = static_cast<std::uint32_t>(samples.Next());
            r = PldFuseBit(static_cast<std::uint32_t>(RowFuse(m, row, j)), 0, OpState.read_d, type);
            if (r != kSuccess) return r;
        }
    return r;
}

// Each row's fuses shifted in from the fuse map, one pulse a row; the
// sequencer's verify reads them back.
int Program(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    Powered power(*s);
    if (PowerUpGal_358(*s, Op::Program) != kSuccess) return kFailure;
    power.up = true;
    const CodedMember& m = *s->member;
    for (int row = 0; row < m.arrayRows + 2; ++row) {
        SetRowGal_358(*s, row);
        for (int j = 0; j < RowBits(m, row); ++j) {
            const auto fuse = static_cast<std::uint32_t>(RowFuse(m, row, j));
            if (const int r = UpdateProgress(fuse); r != kSuccess) return r;
            OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(fuse));
            ClkBitGal_358(*s, static_cast<int>(OpState.pgm_d));
        }
        PgmPulseGal_358(*s, s->values->ProgramTime);
    }
    return kSuccess;
}

// Security and bulk erase: SDIN high, the command's row, one pulse.
int Command(int algo, Op op) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    Powered power(*s);
    if (PowerUpGal_358(*s, op) != kSuccess) return kFailure;
    power.up = true;
    if (s->member->flushCommands) UsbFlush();
    HwFunc.SetPin(s->pins.sdin, kHigh);
    SetRowGal_358(*s, op == Op::Erase ? kBulkEraseRow : kSecurityRow);
    PgmPulseGal_358(*s, op == Op::Erase ? s->values->EraseTime : s->values->ProgramTime);
    return kSuccess;
}

}  // namespace

int RowCountGal(int algo) {
    const CodedMember* m = MemberOf(algo);
    return m ? m->arrayRows + 2 : 0;
}
int RowBitsGal(int algo, int row) {
    const CodedMember* m = MemberOf(algo);
    return m ? RowBits(*m, row) : 0;
}
int RowFuseGal(int algo, int row, int bit) {
    const CodedMember* m = MemberOf(algo);
    if (!m || row < 0 || row >= m->arrayRows + 2 || bit < 0 || bit >= RowBits(*m, row)) return -1;
    return RowFuse(*m, row, bit);
}
std::uint32_t FuseCountGal(int algo) {
    const CodedMember* m = MemberOf(algo);
    return m ? m->fuses : 0;
}

int RdGal_357(int type) { return Read(kAlgoGalCoded20, type); }
int PgmGal_357() { return Program(kAlgoGalCoded20); }
int EraGal_357() { return Command(kAlgoGalCoded20, Op::Erase); }
int SecGal_357() { return Command(kAlgoGalCoded20, Op::Security); }
int RdGal_358(int type) { return Read(kAlgoGalCoded24, type); }
int PgmGal_358() { return Program(kAlgoGalCoded24); }
int EraGal_358() { return Command(kAlgoGalCoded24, Op::Erase); }
int SecGal_358() { return Command(kAlgoGalCoded24, Op::Security); }

void RegisterGalCodedRows() {
    constexpr FuseMapRecord kRecords[] = {{kAlgoGalCoded20, RdGal_357, PgmGal_357, EraGal_357, SecGal_357},
                                          {kAlgoGalCoded24, RdGal_358, PgmGal_358, EraGal_358, SecGal_358}};
    AddFuseMapRecords(kRecords);
}

}  // namespace fennick
