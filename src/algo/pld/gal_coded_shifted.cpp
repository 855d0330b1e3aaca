// The signature-coded GAL parts with a shifted row address. Every operation
// powers the part up, reads its signature row (address 58), refuses a part
// whose maker, generation or device code the record does not serve, brings
// the programming supply to the coded level and only then works. A row is
// the row data followed by its six address bits in the one serial register;
// the architecture row is reached with its select pin high and has no
// address. A strobe with P/V low loads the addressed row, with P/V high it
// writes it.
//
// 223: the 5 V part with 150-bit rows, which compares each row while the
// next one is shifted in. 365: the 3.3 V part with 122-bit rows, which
// sends the address before and after each row's data and, for one
// generation, raises VCC to 5 V to program.
#include "algo/pld/gal_coded_shifted.h"

#include <array>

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
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."
constexpr int kLow = 0, kHigh = 1;
constexpr int kTypeVerify = 3;

// Pins of both records (socket pins; the 28-pin part sits at the bottom).
constexpr int kVppPin = 12, kVppChannel = 2;
constexpr int kPV = 13, kSclk = 22, kSdin = 23, kStb = 24, kSdout = 25, kArchSelect = 20;
constexpr int kGroupLow = 0, kGroupOutputs = 1;
constexpr std::array<int, 4> kLowPins = {11, 15, 18, 38};
constexpr std::array<int, 11> kOutputPins = {26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 37};
constexpr std::array<int, 9> kLowBeforeVcc = {21, 13, 14, 16, 19, 20, 22, 23, 24};
constexpr std::array<int, 5> kErasePins = {21, 20, 14, 19, 16};

constexpr int kArrayRows = 52, kUesRow = 52, kColumnRow = 53, kSecurityRow = 61;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kVcc33 = 33;
constexpr int kVppStart = 20, kVppEdit_223 = 120, kVppEdit_365 = 100, kVppIdle = 50;
constexpr int kVccChannel = 3;

constexpr std::uint32_t kEdge = 5;  // queued delay units around the edges
constexpr int kQueueFlushBytes = 32568;
constexpr std::uint32_t kSignatureStrobeUs_223 = 100, kLoadStrobeUs_223 = 10;

// The signature both records accept: Lattice, and the generations below.
constexpr int kGeneration_223 = 5, kRaiseVcc_365 = 0x15, kLowVcc_365 = 0x25;

enum class Op { Read, Program, Erase, Security };

struct ShiftedCodedMember {
    int algo;
    int rowBits;
    std::uint32_t uesFuse;
    int archBits;
    int columnDeviceCode;  // the device code whose part keeps the row of used columns
    std::array<int, 2> generations, deviceCodes;
};

constexpr ShiftedCodedMember kMember_223{223, 150, 7848, 48, 0x5D, {kGeneration_223, kGeneration_223}, {0x5C, 0x5D}};
constexpr ShiftedCodedMember kMember_365{365, 122, 6368, 24, 0x59, {kRaiseVcc_365, kLowVcc_365}, {0x58, 0x59}};

const ShiftedCodedMember* MemberOf(int algo) {
    if (algo == kMember_223.algo) return &kMember_223;
    if (algo == kMember_365.algo) return &kMember_365;
    return nullptr;
}

// The architecture rows in shift order. 223: for each of the twelve output
// cells its four fuses, the last group first; 365: the pairs swapped.
int ArchRowFuses_223(int k) { return 7800 + (3 - k % 4) * 12 + k / 4; }
int ArchRowFuses_365(int k) { return 6344 + (k ^ 1); }

int RowBits(const ShiftedCodedMember& m, int row) { return row == kArrayRows + 1 ? m.archBits : m.rowBits; }

int RowFuse(const ShiftedCodedMember& m, int row, int bit) {
    if (row < kArrayRows) return row + kArrayRows * bit;
    if (row == kUesRow) return static_cast<int>(m.uesFuse) + bit;
    return m.algo == 223 ? ArchRowFuses_223(bit) : ArchRowFuses_365(bit);
}

// The row of used columns: bit j is 1 when any fuse of column j is.
int ColumnBit(int j) {
    for (int r = 0; r < kArrayRows; ++r)
        if (GetBufBit(static_cast<std::uint32_t>(j * kArrayRows + r))) return 1;
    return 0;
}

// The decoded values of the last power-up, one set per record.
struct Decoded {
    int Viep = 0;                   // programming voltage, 0.1 V
    int Viev = 0;                   // verify voltage, 0.1 V
    std::uint32_t ProgramTime = 0;  // us
    std::uint32_t EraseTime = 0;    // us
    std::uint32_t VerifyTime = 0;   // us
};
Decoded Decoded_223, Decoded_365;
int VppLevel_365 = kVppEdit_365;  // the level channel 2 reached

const SerialRowBus& Bus() {
    static const SerialRowBus bus = [] {
        SerialRowPins p;
        p.clock = kSclk;
        p.dataIn = kSdin;
        p.dataOut = kSdout;
        p.strobe = kStb;
        p.progVerify = kPV;
        p.rowGroup = -1;
        return SerialRowBus(p, RowEdges::Framed);
    }();
    return bus;
}

// SDIN := bit, SCLK high and low with a queued wait after each edge.
void ClkBitGal_223(int bit) { Bus().ShiftBit(bit); }
void ClkBitGal_365(int bit) { Bus().ShiftBit(bit); }

// Six address bits, least significant first.
void ShiftRowGal_223(int row) { Bus().RowAddress(row); }
void ShiftRowGal_365(int row) { Bus().RowAddress(row); }

// P/V high around a strobe pulse; a nearly full queue is sent first.
void PgmPulse(std::uint32_t us) {
    if (!LptDirect && UsbQueueLen >= kQueueFlushBytes) UsbFlush();
    Bus().ProgramPulse(us);
    HwFunc.DelayQ(kEdge);
}
void PgmPulseGal_223(std::uint32_t us) { PgmPulse(us); }
void PgmPulseGal_365(std::uint32_t us) { PgmPulse(us); }

void DefineGroups() {
    SetPinGroup(kGroupLow, {kLowPins[0], kLowPins[1], kLowPins[2], kLowPins[3]});
    SetPinGroup(kGroupOutputs, {kOutputPins[0], kOutputPins[1], kOutputPins[2], kOutputPins[3], kOutputPins[4],
                                kOutputPins[5], kOutputPins[6], kOutputPins[7], kOutputPins[8], kOutputPins[9],
                                kOutputPins[10]});
}
constexpr int kLastLow = static_cast<int>(kLowPins.size()) - 1;
constexpr int kLastOutput = static_cast<int>(kOutputPins.size()) - 1;

void PowerDownGal_223() {
    HwFunc.FloatGroup(kGroupOutputs, 0, kLastOutput);
    HwFunc.SetPin(kSclk, kLow);
    HwFunc.SetPin(kSdin, kLow);
    HwFunc.SetPin(kStb, kHigh);
    HwFunc.SetLevel(kVppChannel, kVppIdle);
    HwFunc.VppPin(kVppPin, 0);
    HwFunc.DelayQ(kEdge);
    HwFunc.SetPin(kStb, kLow);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(1);
    UsbFlush();
}

void PowerDownGal_365() {
    HwFunc.FloatGroup(kGroupLow, 0, kLastLow);
    HwFunc.FloatGroup(kGroupOutputs, 0, kLastOutput);
    HwFunc.SetPin(kSclk, kLow);
    HwFunc.SetPin(kSdin, kLow);
    HwFunc.SetLevel(kVppChannel, kVppIdle);
    HwFunc.VppPin(kVppPin, 0);
    HwFunc.RampDown(kVppChannel, VppLevel_365, kVppEdit_365, 10, 1);
    HwFunc.Delay(10);
    HwFunc.RampDown(kVppChannel, kVppEdit_365, kVppStart, 10, 1);
    HwFunc.VppPin(kVppPin, 0);
    HwFunc.DelayQ(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.SetPin(kStb, kLow);
    HwFunc.GndOnOff(1);
    UsbFlush();
}

void PowerDown(const ShiftedCodedMember& m) { m.algo == 223 ? PowerDownGal_223() : PowerDownGal_365(); }

// The signature bits into the scratch area: 1, or -1 when the queue failed.
int ReadSignature(const ShiftedCodedMember& m) {
    PinSampler samples;
    for (int i = 0; i < m.rowBits; ++i) {
        samples.Sample(kSdout);
        if (m.algo == 223)
            PinPulse(kSclk, kPulseHighLow);
        else
            ClkBitGal_365(0);
    }
    if (samples.Collect() != 1) return kFailure;
    for (int i = 0; i < m.rowBits; ++i) SetBufBit(kSigFuseBase + static_cast<std::uint32_t>(i), samples.Next());
    return kSuccess;
}

// The widths an operation needs must be coded: programming codes 14 and 15
// and erase code 7 give none, and a pulse of none would leave the part
// unwritten while the operation reported success.
bool WidthsCoded(const GalSignature& sig, Op op) {
    if ((op == Op::Program || op == Op::Security) && !GalProgramPulseUs(sig.programIdCode)) return false;
    if (op == Op::Erase && !GalErasePulseUs(sig.bulkEraseCode)) return false;
    return true;
}

bool Accepted(const ShiftedCodedMember& m, const GalSignature& sig, Op op) {
    const bool generation = sig.algorithmOverlay == m.generations[0] || sig.algorithmOverlay == m.generations[1];
    const bool device = sig.deviceCode == m.deviceCodes[0] || sig.deviceCode == m.deviceCodes[1];
    return sig.mfgId == kGalMfgLattice && generation && device && WidthsCoded(sig, op);
}

void Decode(const GalSignature& sig, Decoded& v) {
    v.Viep = GalCodedVoltage(sig.viepVoltageCode);
    v.Viev = GalCodedVoltage(sig.vievVoltageCode);
    v.ProgramTime = GalProgramPulseUs(sig.programIdCode).value_or(0);
    v.EraseTime = GalErasePulseUs(sig.bulkEraseCode).value_or(0);
    v.VerifyTime = GalReadStrobeUs(sig.verifyIdCode);
}

// The codes beside the values of the power-up before.
void TraceWithPrevious(const GalSignature& sig, const Decoded& before) {
    DbgPrintf("AlgorithmOverlay = %02x", sig.algorithmOverlay);
    DbgPrintf("DeviceCode       = %02x", sig.deviceCode);
    DbgPrintf("MfgId            = %02x", sig.mfgId);
    DbgPrintf("VerifyIdCode     = %02x, %d", sig.verifyIdCode, static_cast<int>(before.VerifyTime));
    DbgPrintf("BulkEraseCode    = %02x, %lu", sig.bulkEraseCode, static_cast<unsigned long>(before.EraseTime));
    DbgPrintf("ProgramIdCode    = %02x, %lu", sig.programIdCode, static_cast<unsigned long>(before.ProgramTime));
    DbgPrintf("ViepVoltageCode  = %02x, %d", sig.viepVoltageCode, before.Viep);
    DbgPrintf("VievVoltageCode  = %02x, %d", sig.vievVoltageCode, before.Viev);
}

// The part's common start: supplies off, ground on, every pin released,
// then the pins that must be low before VCC.
void Prepare(int vcc) {
    OpState.ChkAfterSec = 0;
    DefineGroups();
    HwFunc.SetPull(0, vcc);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
}

// Mode 1 programs, mode 2 reads: 1, or -1 after the power-down and
// "Incorrect device ID.".
int PowerUpGal_223(int mode, Op op) {
    const ShiftedCodedMember& m = kMember_223;
    if (mode == 1) {
        pg.Vccp = kVcc5 * 10;
        OpState.VCCP = kVcc5;
    } else {
        OpState.VCCP = OpState.VCCV;
    }
    Prepare(OpState.VCCP);
    HwFunc.SetGroup(kGroupLow, 0, kLastLow, 0);
    for (int pin : kLowBeforeVcc) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.SetPin(kStb, kHigh);
    HwFunc.VppPin(kVppPin, 1);
    HwFunc.RampUp(kVppChannel, kVppStart, kVppEdit_223, 5, 10);
    HwFunc.Delay(100);
    HwFunc.SetGroup(kGroupOutputs, 0, kLastOutput, 0);

    ShiftRowGal_223(kGalSignatureRow);
    PinPulseUs(kStb, kPulseLowHigh, kSignatureStrobeUs_223);
    if (ReadSignature(m) != kSuccess) {
        PowerDownGal_223();
        return kFailure;
    }
    const GalSignature sig = DecodeGalSignature(kSigFuseBase);
    TraceWithPrevious(sig, Decoded_223);
    if (!Accepted(m, sig, op)) {
        PowerDownGal_223();
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    Decoded& v = Decoded_223;
    Decode(sig, v);
    if (mode == 1)
        HwFunc.RampUp(kVppChannel, kVppEdit_223, v.Viep, 1, 1000);
    else if (v.Viev > kVppEdit_223)
        HwFunc.RampUp(kVppChannel, kVppEdit_223, v.Viev, 1, 1000);
    HwFunc.Delay(10);
    return kSuccess;
}

// VCC from 3.3 V to 5 V for programming, on the supply channel that feeds
// the part's VCC pin (socket pin 17: the odd channel).
void RaiseVccTo5V() { HwFunc.RampUp(kVccChannel, kVcc33, kVcc5, 1, 10); }

int PowerUpGal_365(int mode, Op op) {
    const ShiftedCodedMember& m = kMember_365;
    OpState.VCCP = kVcc33;
    Prepare(OpState.VCCP);
    for (int pin : kLowBeforeVcc) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.SetPin(kStb, kHigh);
    HwFunc.VppPin(kVppPin, 1);
    HwFunc.RampUp(kVppChannel, kVppStart, kVppEdit_365, 5, 10);
    VppLevel_365 = kVppEdit_365;
    HwFunc.Delay(100);
    HwFunc.SetGroup(kGroupLow, 0, kLastLow, 0);
    HwFunc.SetGroup(kGroupOutputs, 0, kLastOutput, 0);

    ShiftRowGal_365(kGalSignatureRow);
    PinPulse(kStb, kPulseLowHigh);
    if (ReadSignature(m) != kSuccess) {
        PowerDownGal_365();
        return kFailure;
    }
    const GalSignature sig = DecodeGalSignature(kSigFuseBase);
    if (!Accepted(m, sig, op)) {
        PowerDownGal_365();
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    Decoded& v = Decoded_365;
    Decode(sig, v);
    if (mode == 1 && sig.algorithmOverlay == kRaiseVcc_365) {
        OpState.VCCP = kVcc5;
        RaiseVccTo5V();
    }
    VppLevel_365 = mode == 1 ? v.Viep : v.Viev;
    HwFunc.RampUp(kVppChannel, kVppEdit_365, VppLevel_365, 1, 1000);
    HwFunc.Delay(10);
    TraceGalSignature(sig, GalTraceStyle::Spaced);
    return kSuccess;
}

int PowerUp(const ShiftedCodedMember& m, Op op) {
    const int mode = op == Op::Read ? 2 : 1;
    return m.algo == 223 ? PowerUpGal_223(mode, op) : PowerUpGal_365(mode, op);
}

// Every exit of an operation leaves the socket idle; the record's own
// power-down comes first once the power-up has run.
struct Powered {
    explicit Powered(const ShiftedCodedMember& m) : member(m) {}
    ~Powered() {
        if (up) PowerDown(member);
        PowerDownSocket();
    }
    const ShiftedCodedMember& member;
    bool up = false;
};

// Both records read alike: the address (array and user-signature rows),
// a load strobe of the coded width, then the row's bits, clocked out
// between them; the architecture row with its select pin high.
int Read(const ShiftedCodedMember& m, int type) {
    Powered power(m);
    if (PowerUp(m, Op::Read) != kSuccess) return kFailure;
    power.up = true;
    const std::uint32_t strobe = (m.algo == 223 ? Decoded_223 : Decoded_365).VerifyTime;
    const int rows = kArrayRows + 2;
    PinSampler samples;
    int r = kSuccess;
    for (int row = 0; row < rows; ++row) {
        const bool arch = row == rows - 1;
        if (arch)
            HwFunc.SetPin(kArchSelect, kHigh);
        else
            Bus().RowAddress(row);
        PinPulseUs(kStb, kPulseLowHigh, strobe);
        const int bits = RowBits(m, row);
        for (int j = 0; j < bits; ++j) {
            samples.Sample(kSdout);
            if (j + 1 < bits) {
                if (m.algo == 223)
                    PinPulse(kSclk, kPulseHighLow);
                else
                    ClkBitGal_365(0);
            }
            if (!LptDirect) continue;
            OpState.read_d = static_cast<std::uint32_t>(samples.Next());
            r = PldFuseBit(static_cast<std::uint32_t>(RowFuse(m, row, j)), 0, OpState.read_d, type);
            if (r != kSuccess) return r;
        }
    }
    HwFunc.SetPin(kArchSelect, kLow);
    if (LptDirect) return r;
    if (samples.Collect() != 1) return kFailure;
    for (int row = 0; row < rows; ++row)
        for (int j = 0; j < RowBits(m, row); ++j) {
            OpState.read_d = static_cast<std::uint32_t>(samples.Next());
            r = PldFuseBit(static_cast<std::uint32_t>(RowFuse(m, row, j)), 0, OpState.read_d, type);
            if (r != kSuccess) return r;
        }
    return r;
}

// The row of used columns for the part that keeps one: data, then address 53.
void ProgramColumnRow(const ShiftedCodedMember& m, int deviceCode, std::uint32_t us) {
    if (deviceCode != m.columnDeviceCode) return;
    for (int j = 0; j < m.rowBits; ++j) Bus().ShiftBit(ColumnBit(j));
    Bus().RowAddress(kColumnRow);
    PgmPulse(us);
}

int DeviceCodeRead() { return DecodeGalSignature(kSigFuseBase).deviceCode; }

// 223: each row is written, loaded back and compared while the next row's
// bits go in behind it (on the parallel models; the USB models only count
// the fuses). Row 51 and the user signature are not compared here.
int Program_223() {
    const ShiftedCodedMember& m = kMember_223;
    Powered power(m);
    if (PowerUpGal_223(1, Op::Program) != kSuccess) return kFailure;
    power.up = true;
    const Decoded& v = Decoded_223;
    for (int j = 0; j < m.rowBits; ++j) ClkBitGal_223(GetBufBit(static_cast<std::uint32_t>(kArrayRows * j)));
    ShiftRowGal_223(0);
    int check = kSuccess;
    for (int i = 0; i <= kUesRow; ++i) {
        PgmPulseGal_223(v.ProgramTime);
        if (i == kUesRow) break;
        PinPulseUs(kStb, kPulseLowHigh, kLoadStrobeUs_223);
        for (int j = 0; j < m.rowBits; ++j) {
            if (LptDirect) OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(kSdout));
            if (i < kArrayRows - 1) {
                const auto fuse = static_cast<std::uint32_t>(i + kArrayRows * j);
                check = LptDirect ? PldFuseBit(fuse, 0, OpState.read_d, kTypeVerify) : UpdateProgress(fuse);
                if (check != kSuccess) return check;
            }
            const auto next = static_cast<std::uint32_t>(i == kArrayRows - 1 ? static_cast<int>(m.uesFuse) + j
                                                                             : i + 1 + kArrayRows * j);
            OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(next));
            ClkBitGal_223(static_cast<int>(OpState.pgm_d));
        }
        ShiftRowGal_223(i + 1);
    }

    // The architecture row: 48 bits in, one pulse, the first 24 read back.
    HwFunc.SetPin(kArchSelect, kHigh);
    for (int k = 0; k < m.archBits; ++k) ClkBitGal_223(GetBufBit(static_cast<std::uint32_t>(ArchRowFuses_223(k))));
    PgmPulseGal_223(v.ProgramTime);
    PinPulseUs(kStb, kPulseLowHigh, kLoadStrobeUs_223);
    for (int k = 0; k < m.archBits / 2; ++k) {
        if (LptDirect) {
            OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(kSdout));
            check = PldFuseBit(static_cast<std::uint32_t>(ArchRowFuses_223(k)), 0, OpState.read_d, kTypeVerify);
            if (check != kSuccess) return check;
        }
        if (k + 1 < m.archBits / 2) PinPulse(kSclk, kPulseHighLow);
    }
    HwFunc.SetPin(kArchSelect, kLow);
    ProgramColumnRow(m, DeviceCodeRead(), v.ProgramTime);
    return check;
}

// 365: each row as address, data, address and one pulse; no read-back.
int Program_365() {
    const ShiftedCodedMember& m = kMember_365;
    Powered power(m);
    if (PowerUpGal_365(1, Op::Program) != kSuccess) return kFailure;
    power.up = true;
    const Decoded& v = Decoded_365;
    for (int row = 0; row < kArrayRows + 2; ++row) {
        const bool arch = row == kArrayRows + 1;
        if (arch)
            HwFunc.SetPin(kArchSelect, kHigh);
        else
            ShiftRowGal_365(row);
        for (int j = 0; j < RowBits(m, row); ++j) {
            const auto fuse = static_cast<std::uint32_t>(RowFuse(m, row, j));
            if (const int r = UpdateProgress(fuse); r != kSuccess) return r;
            OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(fuse));
            ClkBitGal_365(static_cast<int>(OpState.pgm_d));
        }
        if (!arch) ShiftRowGal_365(row);
        PgmPulseGal_365(v.ProgramTime);
    }
    HwFunc.SetPin(kArchSelect, kLow);
    ProgramColumnRow(m, DeviceCodeRead(), v.ProgramTime);
    return kSuccess;
}

// The bulk erase: the erase pins high (365: P/V too) around a strobe of the
// coded erase width.
int Erase(const ShiftedCodedMember& m) {
    Powered power(m);
    if (PowerUp(m, Op::Erase) != kSuccess) return kFailure;
    power.up = true;
    if (m.algo == 365) UsbFlush();
    for (int pin : kErasePins) HwFunc.SetPin(pin, kHigh);
    if (m.algo == 223) {
        PgmPulseGal_223(Decoded_223.EraseTime);
    } else {
        HwFunc.SetPin(kPV, kHigh);
        PinPulseUs(kStb, kPulseLowHigh, Decoded_365.EraseTime);
        HwFunc.SetPin(kPV, kLow);
    }
    for (int pin : kErasePins) HwFunc.SetPin(pin, kLow);
    return kSuccess;
}

// The security cell: address 61, one programming pulse.
int Security(const ShiftedCodedMember& m) {
    Powered power(m);
    if (PowerUp(m, Op::Security) != kSuccess) return kFailure;
    power.up = true;
    if (m.algo == 223) {
        ShiftRowGal_223(kSecurityRow);
        PgmPulseGal_223(Decoded_223.ProgramTime);
    } else {
        ShiftRowGal_365(kSecurityRow);
        PgmPulseGal_365(Decoded_365.ProgramTime);
    }
    return kSuccess;
}

}  // namespace

int RowCountGalShifted(int algo) { return MemberOf(algo) ? kArrayRows + 2 : 0; }
int RowBitsGalShifted(int algo, int row) {
    const ShiftedCodedMember* m = MemberOf(algo);
    return m && row >= 0 && row < kArrayRows + 2 ? RowBits(*m, row) : 0;
}
int RowFuseGalShifted(int algo, int row, int bit) {
    const ShiftedCodedMember* m = MemberOf(algo);
    if (!m || row < 0 || row >= kArrayRows + 2 || bit < 0 || bit >= RowBits(*m, row)) return -1;
    return RowFuse(*m, row, bit);
}
std::uint32_t FuseCountGalShifted(int algo) {
    const ShiftedCodedMember* m = MemberOf(algo);
    return m ? m->uesFuse + static_cast<std::uint32_t>(m->rowBits) : 0;
}

int RdGal_223(int type) { return Read(kMember_223, type); }
int PgmGal_223() { return Program_223(); }
int EraGal_223() { return Erase(kMember_223); }
int SecGal_223() { return Security(kMember_223); }
int RdGal_365(int type) { return Read(kMember_365, type); }
int PgmGal_365() { return Program_365(); }
int EraGal_365() { return Erase(kMember_365); }
int SecGal_365() { return Security(kMember_365); }

void RegisterGalCodedShifted() {
    constexpr FuseMapRecord kRecords[] = {{kAlgoGalCodedShifted5V, RdGal_223, PgmGal_223, EraGal_223, SecGal_223},
                                          {kAlgoGalCodedShifted3V, RdGal_365, PgmGal_365, EraGal_365, SecGal_365}};
    AddFuseMapRecords(kRecords);
}

}  // namespace fennick
