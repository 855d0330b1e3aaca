// The GAL6001/6002 kind. Each register access shifts positions 0 .. last
// into the 119-position register (position 0 first), where position 95 = 1
// and positions 96 .. 102 = the register address select the register; the
// array columns are selected instead by a one-cold column mark in positions
// 31 .. 94. A 10 us strobe pulse then loads the register for reading
// (program/verify low), a long one writes it (program/verify high). The
// read-out comes in the same order, position 0 first.
//
// The architecture register of the 6002 (SubAlgo 2) is 104 positions long,
// so it reaches the places of the command bit and the address; the
// positions there that carry architecture fuses keep their data (the
// register needs no address: its mode pin selects it).
#include "algo/pld/gal_6001.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "algo/pld/fuse_map_records.h"
#include "algo/pld/gal_6001_signature.h"
#include "buffer/device_buffer.h"
#include "buffer/gal_fuse_map.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/data_steps.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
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

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kGroupLow = 0, kGroupOutputs = 1;

constexpr int kPositions = 119, kLastPosition = kPositions - 1;
constexpr int kCommandPosition = 95, kAddressPosition = 96, kAddressBits = 7;
constexpr int kColumnMarkFirst = 31, kColumnMarkLast = 94;
constexpr int kSignatureFirst = 20;

// Register kinds and their addresses.
enum Kind { kRow = 0, kUser = 1, kColumn = 2, kArch = 3, kSignatureWrite = 4, kSecurityCell = 5 };
constexpr int kRows = 78, kColumns = 64;
constexpr int kArchAddress = 64, kSignatureAddress = 96, kUserAddress = 97, kSecurityAddress = 98;

// Per-fuse step types.
constexpr int kLoad = 1, kCompare = 3;

// Levels in 0.1 V.
constexpr int kVcc5 = 50, kEditVpp = 120, kRestVpp = 50;
constexpr std::uint32_t kEdgeQ = 5, kLoadStrobeUs = 10;
constexpr int kQueueFlushBytes = 32567;

// Fixed values of algorithm codes 1 and 2 (code 5 takes the coded ones).
struct FixedValues {
    int code;
    std::uint32_t eraseMs, programMs;
    int programVoltage, readVoltage;
};
constexpr FixedValues kFixed[] = {{1, 100, 80, 157, 120}, {2, 100, 10, 165, 120}};
constexpr int kCodedValues = 5;
constexpr std::array<int, 3> kDeviceCodes = {64, 65, 68};

struct Gal6001Pins {
    int vpp, progVerify, arch, clock, dataIn, strobe, dataOut;
    std::array<int, 5> control;  // low; high with arch and program/verify for the bulk erase
    std::array<int, 2> lowGroup;
    std::array<int, 8> outputs;  // low, floated at the end
};
constexpr Gal6001Pins kPinsDip{
    14, 35, 19, 22, 23, 25, 26, {16, 17, 18, 20, 21}, {13, 15}, {27, 28, 29, 30, 31, 32, 33, 34}};
constexpr Gal6001Pins kPinsPlcc{
    13, 37, 19, 22, 23, 26, 27, {15, 16, 17, 20, 21}, {12, 14}, {28, 29, 30, 31, 33, 34, 35, 36}};
constexpr KeyedPinMap<Gal6001Pins> kMaps[] = {{24, kPinsDip}, {28, kPinsPlcc}};
// Held low at power-down in either package.
constexpr std::array<int, 3> kPowerDownLow = {17, 18, 19};

// The architecture list shared by both register lengths (positions 22 .. 41).
constexpr std::array<int, 20> kArchPairs = {8216, 8217, 8212, 8213, 8208, 8209, 8204, 8205, 8200, 8201,
                                            8196, 8197, 8192, 8193, 8188, 8189, 8184, 8185, 8180, 8181};

// The fuse of architecture position i, -1 for none.
int ArchFuseNumber(int i, bool sixOhTwo) {
    if (i >= 2 && i <= 11) return 4 * i + 8171;
    if (i >= 12 && i <= 21) return 8262 - 4 * i;
    if (i >= 22 && i <= 41) return kArchPairs[static_cast<std::size_t>(i - 22)];
    if (sixOhTwo) {
        if (i == 0) return 8257;
        if (i == 1) return 8256;
        if (i >= 42 && i <= 59) return 8297 - i;
        if (i >= 60 && i <= 77) return i + 8160;
        if (i >= 78 && i <= 85) return 3 * i + 7922;
        if (i >= 86 && i <= 93) return 3 * i + 7896;
        if (i >= 94 && i <= 101) return 8458 - 3 * i;
        if (i == 102) return 8218;
        if (i == 103) return 8219;
        return -1;
    }
    if (i == 0) return 8221;
    if (i == 1) return 8220;
    if (i >= 42 && i <= 49) return 3 * i + 8030;
    if (i >= 50 && i <= 57) return 3 * i + 8004;
    if (i >= 58 && i <= 65) return 8350 - 3 * i;
    if (i == 66) return 8218;
    if (i == 67) return 8219;
    return -1;
}

std::optional<std::uint32_t> ArchFuse(int i, bool sixOhTwo) {
    const int n = ArchFuseNumber(i, sixOhTwo);
    if (n < 0) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

}  // namespace

std::optional<std::uint32_t> Gal6001PositionFuse(int kind, int a, int i, bool sixOhTwo) {
    auto f = [](int v) { return std::optional<std::uint32_t>(static_cast<std::uint32_t>(v)); };
    switch (kind) {
        case kRow:
            if (i >= 20 && i <= 29) return f(7296 + 78 * (i - 20) + a);
            if (i == 30) return f(8076 + a);
            if (i >= 31 && i <= 94) return f(114 * (i - 31) + a);
            return std::nullopt;
        case kUser:
            if (i >= 20 && i <= 91) return f(i + (sixOhTwo ? 8238 : 8202));
            return std::nullopt;
        case kColumn:
            if (i >= 0 && i <= 19) return f(7260 - 114 * a + i);
            if (i >= 103 && i <= 118) return f(7177 - 114 * a + i);
            return std::nullopt;
        case kArch:
            return i <= Gal6001LastPosition(kArch, sixOhTwo) ? ArchFuse(i, sixOhTwo) : std::nullopt;
        default:
            return std::nullopt;
    }
}

int Gal6001LastPosition(int kind, bool sixOhTwo) {
    if (kind == kArch) return sixOhTwo ? 103 : 67;
    return kLastPosition;
}

namespace {

// What a power-up took from the chip; nothing of it outlives the operation.
struct Session {
    Gal6001Pins pins{};
    int vppChannel = 2;
    int vccp = kVcc5;
    bool sixOhTwo = false;  // SubAlgo 2
    Gal6001Signature sig;
    // The five coded values: verify, erase pulse, programming pulse,
    // programming voltage, read voltage.
    int verify = 0;
    std::uint32_t eraseMs = 0, programMs = 0;
    int programVoltage = 0, readVoltage = 0;
};

void SetPins(std::span<const int> pins, int level) {
    for (int p : pins) HwFunc.SetPin(p, level);
}

void DefineGroups(const Gal6001Pins& p) {
    const auto& l = p.lowGroup;
    const auto& o = p.outputs;
    SetPinGroup(kGroupLow, {l[0], l[1]});
    SetPinGroup(kGroupOutputs, {o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]});
}

// ShiftBitGal_225.
void ShiftBitGal_225(const Session& s, int bit) {
    HwFunc.SetPin(s.pins.dataIn, bit & 1);
    HwFunc.SetPin(s.pins.clock, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(s.pins.clock, kLow);
    HwFunc.SetPin(s.pins.dataIn, kLow);
    HwFunc.DelayQ(kEdgeQ);
}

// PgmPulseGal_225.
void PgmPulseGal_225(const Session& s) {
    if (!LptDirect && UsbQueueLen > kQueueFlushBytes) UsbFlush();
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(s.pins.progVerify, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(s.pins.strobe, kLow);
    HwFunc.DelayMs(s.programMs);
    HwFunc.SetPin(s.pins.strobe, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(s.pins.progVerify, kLow);
    HwFunc.DelayQ(kEdgeQ);
}

// MapStepGal_225: the data bit of position i into pgm_d (type 1), or the
// bit read (read_d) through the per-fuse step. 1, -1 or the abort answer.
int MapStepGal_225(const Session& s, int a, int i, int kind, int type) {
    if (kind == kSignatureWrite) {
        if (i >= kSignatureFirst && i < kSignatureFirst + kGal6001SignatureBits)
            OpState.pgm_d = static_cast<std::uint32_t>(s.sig.Bit(i - kSignatureFirst));
        return kSuccess;
    }
    if (kind == kSecurityCell) {
        OpState.pgm_d = 0;
        return kSuccess;
    }
    const auto fuse = Gal6001PositionFuse(kind, a, i, s.sixOhTwo);
    if (!fuse) return kSuccess;
    if (type != kLoad)
        if (const int r = UpdateProgress(*fuse); r != kSuccess) return r;
    return PldFuseBitPack(*fuse, 0, OpState.read_d, type) == kSuccess ? kSuccess : kFailure;
}

// Whether the command bit and address reach position i of a kind's shift.
bool ControlAt(const Session& s, int kind, int i) {
    if (i < kCommandPosition || i >= kAddressPosition + kAddressBits) return false;
    return kind != kArch || !Gal6001PositionFuse(kind, 0, i, s.sixOhTwo);
}

// ShiftRegGal_225: positions 0 .. last, data (type 1) under the control
// content.
int ShiftRegGal_225(const Session& s, int a, int last, int kind, int type) {
    for (int i = 0; i <= last; ++i) {
        OpState.pgm_d = 0;
        if (type == kLoad)
            if (const int r = MapStepGal_225(s, a, i, kind, kLoad); r != kSuccess) return r;
        if (kind == kColumn) {
            if (i >= kColumnMarkFirst && i <= kColumnMarkLast) OpState.pgm_d = i == kColumnMarkLast - a ? 0 : 1;
        } else if (ControlAt(s, kind, i)) {
            OpState.pgm_d = i == kCommandPosition ? 1u : static_cast<std::uint32_t>((a >> (i - kAddressPosition)) & 1);
        }
        ShiftBitGal_225(s, static_cast<int>(OpState.pgm_d));
    }
    return kSuccess;
}

// The register's positions 0 .. last read out and each through the step:
// at once on the direct models, after the queue on the queued ones.
int ReadOut(const Session& s, int a, int last, int kind, int type) {
    PinSampler samples;
    auto judge = [&](int i) {
        OpState.read_d = static_cast<std::uint32_t>(samples.Next());
        return MapStepGal_225(s, a, i, kind, type);
    };
    for (int i = 0; i <= last; ++i) {
        samples.Sample(s.pins.dataOut);
        ShiftBitGal_225(s, 0);
        if (LptDirect)
            if (const int r = judge(i); r != kSuccess) return r;
    }
    if (LptDirect) return kSuccess;
    if (samples.Collect() != kSuccess) return kFailure;
    for (int i = 0; i <= last; ++i)
        if (const int r = judge(i); r != kSuccess) return r;
    return kSuccess;
}

// RdRegGal_225. 1, -1 or 3.
int RdRegGal_225(const Session& s, int a, int last, int kind, int type) {
    ShiftRegGal_225(s, a, last, kind, type);
    PinPulseUs(s.pins.strobe, kPulseLowHigh, kLoadStrobeUs);
    return ReadOut(s, a, last, kind, type);
}

// PgmRegGal_225: written, loaded back and compared. 1, -1 on a mismatch, 3
// for an abort answered during the read-back.
int PgmRegGal_225(const Session& s, int a, int last, int kind) {
    ShiftRegGal_225(s, a, last, kind, kLoad);
    PgmPulseGal_225(s);
    PinPulseUs(s.pins.strobe, kPulseLowHigh, kLoadStrobeUs);
    const int r = ReadOut(s, a, last, kind, kCompare);
    if (r == kUserBreak) return r;
    return r == kSuccess ? kSuccess : kFailure;
}

// The signature register: 119 positions read, 20 .. 94 kept. 1 or -1.
int ReadSignature(Session& s) {
    ShiftRegGal_225(s, kSignatureAddress, kLastPosition, kSignatureWrite, 0);
    PinPulseUs(s.pins.strobe, kPulseLowHigh, kLoadStrobeUs);
    PinSampler samples;
    for (int i = 0; i <= kLastPosition; ++i) {
        samples.Sample(s.pins.dataOut);
        ShiftBitGal_225(s, 0);
    }
    if (samples.Collect() != kSuccess) return kFailure;
    s.sig = {};
    for (int i = 0; i <= kLastPosition; ++i) {
        const int bit = samples.Next();
        if (i >= kSignatureFirst && i < kSignatureFirst + kGal6001SignatureBits) s.sig.SetBit(i - kSignatureFirst, bit);
    }
    return kSuccess;
}

// The values the algorithm code gives; false when the signature is refused
// (a voltage code past the list among them).
bool TakeValues(Session& s) {
    const Gal6001Signature& g = s.sig;
    s.verify = Gal6001Verify(g.verifyCode());
    for (const FixedValues& v : kFixed) {
        if (v.code != g.algorithmCode()) continue;
        s.eraseMs = v.eraseMs, s.programMs = v.programMs;
        s.programVoltage = v.programVoltage, s.readVoltage = v.readVoltage;
        return true;
    }
    if (g.algorithmCode() != kCodedValues) return false;
    const auto program = Gal6001Voltage(g.programVoltageCode());
    const auto read = Gal6001Voltage(g.readVoltageCode());
    if (!program || !read) return false;
    s.eraseMs = Gal6001EraseMs(g.eraseCode());
    s.programMs = Gal6001ProgramMs(g.programCode());
    s.programVoltage = *program, s.readVoltage = *read;
    return true;
}

// From the edit level to the programming voltage, 0.1 V a millisecond (down
// for a coded voltage below it).
void RampToProgramVoltage(const Session& s) {
    if (s.programVoltage >= kEditVpp)
        HwFunc.RampUp(s.vppChannel, kEditVpp, s.programVoltage, 1, 1000);
    else
        HwFunc.RampDown(s.vppChannel, kEditVpp, s.programVoltage, 1, 1000);
}

// PowerUpGal_225(mode): 1, or -1 for a refused signature after its message
// (the caller powers down).
int PowerUpGal_225(Session& s, bool program) {
    const Gal6001Pins& p = s.pins;
    DefineGroups(p);
    s.verify = 0, s.eraseMs = 0, s.programMs = 0, s.programVoltage = 0, s.readVoltage = 0;
    if (program) pg.Vccp = kVcc5 * 10;
    s.vccp = program ? kVcc5 : OpState.VCCV;
    OpState.VCCP = s.vccp;
    OpState.ChkAfterSec = 0;

    HwFunc.SetPull(1, s.vccp);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kGroupLow, 0, 1, 0);
    SetPins(p.control, kLow);
    for (int pin : {p.arch, p.clock, p.dataIn, p.strobe}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, s.vccp);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.VppPin(p.vpp, 1);
    HwFunc.SetLevel(s.vppChannel, kEditVpp);
    HwFunc.Delay(100);
    HwFunc.SetGroup(kGroupOutputs, 0, 7, 0);
    HwFunc.SetPin(p.progVerify, kLow);

    if (ReadSignature(s) != kSuccess) return kFailure;
    const Gal6001Signature& g = s.sig;
    GalLogSignature(g.algorithmCode(), g.deviceCode(), g.maker());
    const bool known = std::find(kDeviceCodes.begin(), kDeviceCodes.end(), g.deviceCode()) != kDeviceCodes.end();
    const bool accepted = known && TakeValues(s);
    DbgPrintf("data[0]:%02x", static_cast<int>(g.data[0]));
    DbgPrintf("data[1]:%02x", static_cast<int>(g.data[1]));
    DbgPrintf("data[2]:%02x", static_cast<int>(g.data[2]));
    DbgPrintf("data[3]:%02x", static_cast<int>(g.data[3]));
    DbgPrintf("VfyId  :%03d", s.verify);
    DbgPrintf("BlkEra :%03d", static_cast<int>(s.eraseMs));
    DbgPrintf("PgmId  :%03d", static_cast<int>(s.programMs));
    DbgPrintf("ViepVol:%03d", s.programVoltage);
    DbgPrintf("VievVol:%03d", s.readVoltage);
    if (!accepted) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    if (program)
        RampToProgramVoltage(s);
    else
        HwFunc.SetLevel(s.vppChannel, s.readVoltage);
    HwFunc.Delay(10);
    return kSuccess;
}

// PowerDownGal_225.
void PowerDownGal_225(const Session& s) {
    const Gal6001Pins& p = s.pins;
    HwFunc.FloatGroup(kGroupOutputs, 0, 7);
    HwFunc.SetPin(p.progVerify, kFloat);
    SetPins(kPowerDownLow, kLow);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.SetPin(p.dataIn, kLow);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.SetLevel(s.vppChannel, kRestVpp);
    HwFunc.VppPin(p.vpp, 0);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, s.vccp);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(1);
    UsbFlush();
}

std::optional<Session> Begin() {
    Session s;
    const auto pins = PinMapFor(std::span<const KeyedPinMap<Gal6001Pins>>(kMaps), PackagePinCount());
    if (!pins) {
        RefusePinMap("GAL register");
        return std::nullopt;
    }
    s.pins = *pins;
    s.vppChannel = s.pins.vpp % 2 ? 1 : 2;
    s.sixOhTwo = SubAlgo == 2;
    return s;
}

PowerScope Hold(const Session& s) {
    return PowerScope([&s] {
        PowerDownGal_225(s);
        PowerDownSocket();
    });
}

// Every register of the map in order: rows, the user register, columns,
// the architecture register. The first result other than 1 ends it.
template <typename Access>
int Walk(const Session& s, Access access) {
    for (int a = 0; a < kRows; ++a)
        if (const int r = access(a, kLastPosition, kRow); r != kSuccess) return r;
    if (const int r = access(kUserAddress, kLastPosition, kUser); r != kSuccess) return r;
    for (int a = 0; a < kColumns; ++a)
        if (const int r = access(a, kLastPosition, kColumn); r != kSuccess) return r;
    HwFunc.SetPin(s.pins.arch, kHigh);
    const int r = access(kArchAddress, Gal6001LastPosition(kArch, s.sixOhTwo), kArch);
    HwFunc.SetPin(s.pins.arch, kLow);
    return r;
}

int RdGal_225(int type) {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpGal_225(*s, false) != kSuccess) return kFailure;
    return Walk(*s, [&](int a, int last, int kind) { return RdRegGal_225(*s, a, last, kind, type); });
}

int PgmGal_225() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpGal_225(*s, true) != kSuccess) return kFailure;
    return Walk(*s, [&](int a, int last, int kind) { return PgmRegGal_225(*s, a, last, kind); });
}

int EraGal_225() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpGal_225(*s, true) != kSuccess) return kFailure;
    const Gal6001Pins& p = s->pins;
    UsbFlush();
    SetPins(p.control, kHigh);
    HwFunc.SetPin(p.arch, kHigh);
    HwFunc.SetPin(p.progVerify, kHigh);
    HwFunc.SetPin(p.strobe, kLow);
    HwFunc.DelayMs(s->eraseMs);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.SetPin(p.progVerify, kLow);
    SetPins(p.control, kLow);
    HwFunc.SetPin(p.arch, kLow);
    if (SubAlgo != 0 || s->sig.algorithmCode() == kCodedValues) return kSuccess;

    // The erase counter, counted up in the device's signature.
    PowerDownGal_225(*s);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(10);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kGroupLow, 0, 1, 0);
    HwFunc.SetGroup(kGroupOutputs, 0, 7, 0);
    // The architecture-mode pin, clock and data in are driven low as at
    // power-up: left open they float high, and the signature would go into
    // the architecture register.
    SetPins(p.control, kLow);
    for (int pin : {p.arch, p.clock, p.dataIn}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCV);
    s->vccp = OpState.VCCV;
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.VppPin(p.vpp, 1);
    HwFunc.SetLevel(s->vppChannel, kEditVpp);
    HwFunc.Delay(10);
    RampToProgramVoltage(*s);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetGroup(kGroupOutputs, 0, 7, 0);
    HwFunc.SetPin(p.progVerify, kLow);
    if (s->sig.eraseCounter() < 127) ++s->sig.data[0];
    PgmRegGal_225(*s, kSignatureAddress, kLastPosition, kSignatureWrite);
    return kSuccess;
}

int SecGal_225() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUpGal_225(*s, true) != kSuccess) return kFailure;
    ShiftRegGal_225(*s, kSecurityAddress, kLastPosition, kSecurityCell, kLoad);
    PgmPulseGal_225(*s);
    return kSuccess;
}

}  // namespace

void RegisterGal6001() {
    constexpr FuseMapRecord kRecord[] = {{225, RdGal_225, PgmGal_225, EraGal_225, SecGal_225}};
    AddFuseMapRecords(kRecord);
}

}  // namespace fennick
