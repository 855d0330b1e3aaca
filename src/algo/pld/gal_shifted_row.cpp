// GAL-type parts with a shifted row address. The register that carries a
// row's data also takes the six address bits, least significant first,
// shifted in behind the data; a strobe pulse then loads the addressed row
// into the register (program/verify low) or writes the register into it
// (program/verify high). Records and their differences are rows of
// kMembers; the records address the buffer by JEDEC fuse number.
//
// The 20XV10 reads one row behind the address: a load strobe brings in the
// row of the address the strobe before it took, so its Read sends each
// row's successor before it shifts the row out (the last row is followed by
// the signature row's address, where the part starts).
//
// Program writes row i while it reads row i - 1 back: one strobe pulse loads
// the row just written, and each bit read out makes room for one bit of the
// next row. The last array row and the user-signature row are left to the
// verify operation.
//
// The user-signature row is moved with the full width of the register; its
// positions beyond the device's fuse map are shifted as 1 (left intact) and
// not looked at when read.
#include "algo/pld/gal_shifted_row.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "algo/pld/gal_rows.h"
#include "algo/pld/gal_signature.h"
#include "algo/pld/pld_fuse_steps.h"
#include "buffer/device_buffer.h"
#include "buffer/gal_fuse_map.h"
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
#include "hw/supply_sequences.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "algo/pld/fuse_map_records.h"

namespace fennick {
namespace {

constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kGroupLow = 0, kGroupOutputs = 1;
constexpr int kAddressBits = 6;
constexpr int kSignatureRow = 58, kSecurityRow = 61;

// Levels in 0.1 V.
constexpr int kVcc5 = 50;
constexpr int kEditVpp = 120;  // the edit supply the signature is read at
constexpr int kRestVpp = 50;   // programming channel between operations

// Waits: queued delay units, hardware delay units, microseconds, milliseconds.
constexpr std::uint32_t kEdgeQ = 5;
constexpr std::uint32_t kSettle = 100;
constexpr std::uint32_t kEraseMs = 100;
constexpr int kQueueFlushBytes = 32567;

enum class Op { Read, Program, Erase, Security };

// How a record differs from the 22V10 flow.
enum class Style {
    V22,   // 22V10: ramps to the edit supply and on to the programming level
    V18,   // 18V10: 20-pin, VCC at the read level, its own edges
    RA20,  // 20RA10: levels set directly, plain load strobe
    CV26,  // 26CV12: levels set directly, 28-pin only
    LV22,  // 3.3 V 22V10: a full signature codes every value
    XV20,  // 20XV10: ramps as the 22V10, then sets the programming level; reads one row behind
};

// Socket pins of one package; lists end at the first 0.
struct ShiftedPins {
    int vpp, progVerify, arch, clock, dataIn, strobe, dataOut;
    std::array<int, 6> erase;     // high during the bulk erase (with arch and program/verify)
    std::array<int, 4> heldLow;   // low while powered
    std::array<int, 6> lowGroup;  // pin group 0: driven low
    std::array<int, 12> outputs;  // pin group 1: driven low, floated at the end
};

constexpr ShiftedPins kPins22V10Dip{
    14, 15, 20, 22, 23, 25, 26, {16, 18, 19, 21}, {16, 18, 19, 21}, {13, 17}, {27, 28, 29, 30, 31, 32, 33, 34, 35}};
constexpr ShiftedPins kPins22V10Plcc{
    13, 14, 20, 22, 23, 26, 27, {15, 17, 19, 21}, {15, 17, 19, 21}, {12, 16}, {28, 29, 30, 31, 33, 34, 35, 36, 37}};
constexpr ShiftedPins kPins20RA10Dip{
    14, 15, 20, 22, 23, 25, 26, {15, 16, 19, 18}, {16, 18, 19}, {13, 17, 21}, {27, 28, 29, 30, 31, 32, 33, 34, 35}};
// The 28-pin package raises program/verify and its own three held-low pins
// for the erase, as the 24-pin one does.
constexpr ShiftedPins kPins20RA10Plcc{
    13, 14, 20, 22, 23, 26, 27, {14, 15, 19, 17}, {15, 17, 19}, {12, 16, 21}, {28, 29, 30, 31, 33, 34, 35, 36, 37}};
constexpr ShiftedPins kPins18V10{
    16, 33, 18, 20, 21, 22, 23, {33, 19, 18, 32, 17, 30}, {17, 19, 30, 32}, {25, 26, 27, 28, 29, 31}, {}};
constexpr ShiftedPins kPins26CV12{12,
                                  13,
                                  20,
                                  22,
                                  23,
                                  24,
                                  25,
                                  {13, 21, 20, 14, 19, 16},
                                  {14, 16, 19, 21},
                                  {11, 15, 18, 38},
                                  {26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 37}};

constexpr KeyedPinMap<ShiftedPins> kMaps22V10[] = {{24, kPins22V10Dip}, {28, kPins22V10Plcc}};
constexpr KeyedPinMap<ShiftedPins> kMaps20RA10[] = {{24, kPins20RA10Dip}, {28, kPins20RA10Plcc}};
constexpr KeyedPinMap<ShiftedPins> kMaps18V10[] = {{20, kPins18V10}};
constexpr KeyedPinMap<ShiftedPins> kMaps26CV12[] = {{28, kPins26CV12}};
constexpr KeyedPinMap<ShiftedPins> kMaps22LV10[] = {{28, kPins22V10Plcc}};

// The architecture register's fuses, bit j first.
constexpr int kMaxArchBits = 32;
struct ArchFuses {
    int count;
    std::array<std::uint16_t, kMaxArchBits> fuse;
};
// Pairs swapped: base + 1, base, base + 3, base + 2, ...
constexpr ArchFuses PairsSwapped(int base, int count) {
    ArchFuses a{count, {}};
    for (int j = 0; j < count; ++j) a.fuse[static_cast<std::size_t>(j)] = static_cast<std::uint16_t>(base + (j ^ 1));
    return a;
}
// Counting down from top.
constexpr ArchFuses Downward(int top, int count) {
    ArchFuses a{count, {}};
    for (int j = 0; j < count; ++j) a.fuse[static_cast<std::size_t>(j)] = static_cast<std::uint16_t>(top - j);
    return a;
}

// The bits of base + offset, in the register's order.
template <std::size_t N>
constexpr ArchFuses Offsets(int base, const std::array<int, N>& offsets) {
    ArchFuses a{static_cast<int>(N), {}};
    for (std::size_t j = 0; j < N; ++j) a.fuse[j] = static_cast<std::uint16_t>(base + offsets[j]);
    return a;
}
constexpr std::array<int, 31> kArch20XV10{30, 20, 21, 22, 23, 24, 10, 11, 12, 13, 14, 0, 1, 2, 3, 4,
                                          29, 28, 27, 26, 25, 19, 18, 17, 16, 15, 9,  8, 7, 6, 5};

constexpr int kNever = -1;  // an algorithm code the record does not accept

struct ShiftedMember {
    int algo;
    Style style;
    int rows, bits;         // array rows, bits a row; fuse of bit j of row r is r + rows x j
    int uesRowSent;         // address the user-signature row is sent as
    std::uint32_t uesFuse;  // its first fuse
    bool uesOnlySubAlgo0;   // the user-signature row exists only when SubAlgo is 0
    ArchFuses arch;
    int signatureBits;
    std::array<int, 6> vpp;      // programming voltage (0.1 V) by algorithm code; kNever not accepted
    std::array<int, 6> pulseMs;  // programming pulse by algorithm code
    std::array<int, 2> deviceCodes;
    std::array<int, 3> makers;
    std::uint32_t loadStrobeUs;  // 0: a plain pulse
    std::span<const KeyedPinMap<ShiftedPins>> maps;
};

// clang-format off
// A row a record: style, array, user-signature row and architecture fuses,
// then signature bits, levels and pulses by code, codes, makers, load strobe
// and pin maps.
constexpr ShiftedMember kMembers[] = {
    {224, Style::V22, 44, 132, 44, 5828, false, PairsSwapped(5808, 20),
     32, {150, 154, 145, 140, 140, 150}, {10, 80, 40, 80, 80, 50}, {72, 73}, {kGalMfgLattice, 143, 32}, 10, kMaps22V10},
    {221, Style::V18, 36, 96, 44, 3476, false, PairsSwapped(3456, 20),
     80, {155, 157, 145, 140, kNever, 165}, {10, 80, 40, 80, 0, 10}, {80, 80}, {kGalMfgLattice, 0, 0}, 5, kMaps18V10},
    {222, Style::RA20, 40, 80, 40, 3210, true, Downward(3209, 10),
     80, {165, 157, 145, 140, kNever, kNever}, {10, 80, 40, 80, 0, 0}, {96, 97}, {kGalMfgLattice, 0, 0}, 0, kMaps20RA10},
    {227, Style::CV26, 52, 122, 52, 6368, false, PairsSwapped(6344, 24),
     122, {165, 157, 145, 140, kNever, kNever}, {10, 80, 40, 80, 0, 0}, {88, 88}, {kGalMfgLattice, 0, 0}, 10, kMaps26CV12},
    {226, Style::XV20, 40, 40, 44, 1631, false, Offsets(1600, kArch20XV10),
     40, {165, 157, 145, 140, kNever, kNever}, {10, 80, 40, 80, 0, 0}, {101, 101}, {kGalMfgLattice, 0, 0}, 10, kMaps22V10},
    // The values come from the signature; the read strobe too.
    {234, Style::LV22, 44, 132, 44, 5828, false, PairsSwapped(5808, 20),
     132, {kNever, kNever, kNever, kNever, kNever, kNever}, {}, {72, 73}, {kGalMfgLattice, 0, 0}, 0, kMaps22LV10},
};
// clang-format on

// The 3.3 V record's levels (0.1 V) and its codes.
constexpr int kVcc33 = 33, kLowVpp = 20, kFirstVpp = 100;
constexpr int kRaiseVccCode = 21, kLowVccCode = 37;
constexpr int kTermRowCode = 73;
// The 22V10 array as the row of used terms sees it: 132 terms of 44 fuses.
constexpr GalClass kGal22V10Terms{44, 44, 44, 5828, 0, 5892};
constexpr int kVccRaiseReg = 25;

// What a power-up took from the chip; nothing of it outlives the operation.
struct Session {
    const ShiftedMember* member = nullptr;
    ShiftedPins pins{};
    int vppChannel = 2;
    int vccp = kVcc5;
    std::uint32_t pulseMs = 0;
    bool ues = true;  // the user-signature row is walked
    // The full-signature record: values in microseconds and 0.1 V.
    std::uint32_t loadStrobeUs = 0, pulseUs = 0, eraseUs = 0;
    int levelReached = 0;
    GalSignature sig;
};

bool Listed(std::span<const int> list, int v) { return v != 0 && std::find(list.begin(), list.end(), v) != list.end(); }

void SetPins(std::span<const int> pins, int level) {
    for (int p : pins) {
        if (p == 0) break;
        HwFunc.SetPin(p, level);
    }
}

// ShiftBitGal_224, ShiftBitGal_221, ShiftBitGal_222, ShiftBitGal_226, ShiftBitGal_227, ShiftBitGal_234:
// data in = bit and one clock. The 18V10 sets the data a wait ahead of the clock.
void ShiftBit(const Session& s, int bit) {
    const ShiftedPins& p = s.pins;
    HwFunc.SetPin(p.dataIn, bit & 1);
    if (s.member->style == Style::V18) {
        HwFunc.DelayQ(kEdgeQ);
        HwFunc.SetPin(p.clock, kHigh);
        HwFunc.DelayQ(kEdgeQ);
        HwFunc.SetPin(p.clock, kLow);
        HwFunc.DelayQ(kEdgeQ);
        return;
    }
    HwFunc.SetPin(p.clock, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.SetPin(p.dataIn, kLow);
    HwFunc.DelayQ(kEdgeQ);
}

void LoadStrobe(const Session& s) {
    if (s.loadStrobeUs == 0)
        PinPulse(s.pins.strobe, kPulseLowHigh);
    else
        PinPulseUs(s.pins.strobe, kPulseLowHigh, s.loadStrobeUs);
}

// RowAddrGal_224, RowAddrGal_221, RowAddrGal_222, RowAddrGal_226, RowAddrGal_227, RowAddrGal_234
// (load, row): the six address bits behind the data, least significant
// first; load loads the row for reading.
void RowAddress(const Session& s, bool load, int row) {
    for (int i = 0; i < kAddressBits; ++i) ShiftBit(s, (row >> i) & 1);
    if (load) LoadStrobe(s);
}

// PgmPulseGal_224, PgmPulseGal_221, PgmPulseGal_222, PgmPulseGal_226, PgmPulseGal_227, PgmPulseGal_234:
// writes the register into the addressed row,
// program/verify high around the strobe held low for the programming pulse.
void ProgramPulse(const Session& s, std::uint32_t ms) {
    const ShiftedPins& p = s.pins;
    if (s.member->style == Style::V18) {
        HwFunc.SetPin(p.progVerify, kHigh);
        HwFunc.DelayQ(kEdgeQ);
        HwFunc.SetPin(p.strobe, kLow);
        HwFunc.DelayMs(ms);
        HwFunc.SetPin(p.strobe, kHigh);
        HwFunc.DelayQ(kEdgeQ);
        HwFunc.SetPin(p.progVerify, kLow);
        return;
    }
    if (!LptDirect && UsbQueueLen > kQueueFlushBytes) UsbFlush();
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(p.progVerify, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(p.strobe, kLow);
    HwFunc.DelayMs(ms);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(p.progVerify, kLow);
    HwFunc.DelayQ(kEdgeQ);
}

// The full-signature record's pulse, timed in microseconds.
void ProgramPulseUs(const Session& s, std::uint32_t us) {
    if (!LptDirect && UsbQueueLen > kQueueFlushBytes) UsbFlush();
    HwFunc.SetPin(s.pins.progVerify, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    PinPulseUs(s.pins.strobe, kPulseLowHigh, us);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(s.pins.progVerify, kLow);
    HwFunc.DelayQ(kEdgeQ);
}

void DefineGroups(const ShiftedPins& p) {
    const auto& l = p.lowGroup;
    const auto& o = p.outputs;
    SetPinGroup(kGroupLow, {l[0], l[1], l[2], l[3], l[4], l[5]});
    SetPinGroup(kGroupOutputs, {o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9], o[10], o[11]});
}

int GroupLast(std::span<const int> list) {
    int n = 0;
    for (int p : list)
        if (p != 0) ++n;
    return n - 1;
}

// The signature row into the scratch area; 1, or -1 when the transfer failed.
int ReadSignature(const Session& s) {
    RowAddress(s, true, kSignatureRow);
    PinSampler samples;
    for (int i = 0; i < s.member->signatureBits; ++i) {
        samples.Sample(s.pins.dataOut);
        ShiftBit(s, 0);
    }
    if (samples.Collect() != 1) return kFailure;
    for (int i = 0; i < s.member->signatureBits; ++i)
        SetBufBit(kSigFuseBase + static_cast<std::uint32_t>(i), samples.Next());
    return kSuccess;
}

// The widths an operation needs must be coded; a code without a width
// (programming 14, 15; erase 7) would give no pulse at all.
bool WidthsCoded(const GalSignature& sig, Op op) {
    if ((op == Op::Program || op == Op::Security) && !GalProgramPulseUs(sig.programIdCode)) return false;
    if (op == Op::Erase && !GalErasePulseUs(sig.bulkEraseCode)) return false;
    return true;
}

// The 3.3 V record: 1, or -1 for a refused signature after its message.
int PowerUpFull(Session& s, Op op) {
    const ShiftedMember& m = *s.member;
    const ShiftedPins& p = s.pins;
    const bool program = op != Op::Read;
    DefineGroups(p);
    s.vccp = kVcc33;
    OpState.VCCP = s.vccp;
    HwFunc.SetPull(0, kVcc33);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {p.strobe, p.clock, p.dataIn, p.progVerify, p.arch}) HwFunc.SetPin(pin, kLow);
    SetPins(p.heldLow, kLow);
    HwFunc.VccOnOff(1, s.vccp);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.VppPin(p.vpp, 1);
    HwFunc.RampUp(s.vppChannel, kLowVpp, kFirstVpp, 5, 10);
    s.levelReached = kFirstVpp;
    HwFunc.Delay(kSettle);
    HwFunc.SetGroup(kGroupLow, 0, GroupLast(p.lowGroup), 0);
    HwFunc.SetGroup(kGroupOutputs, 0, GroupLast(p.outputs), 0);

    if (ReadSignature(s) != kSuccess) return kFailure;
    s.sig = DecodeGalSignature(kSigFuseBase);
    TraceGalSignature(s.sig, GalTraceStyle::Spaced);
    const bool accepted = (s.sig.algorithmOverlay == kRaiseVccCode || s.sig.algorithmOverlay == kLowVccCode) &&
                          Listed(m.deviceCodes, s.sig.deviceCode) && s.sig.mfgId == kGalMfgLattice &&
                          WidthsCoded(s.sig, op);
    if (!accepted) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    s.pulseUs = GalProgramPulseUs(s.sig.programIdCode).value_or(0);
    s.eraseUs = GalErasePulseUs(s.sig.bulkEraseCode).value_or(0);
    s.loadStrobeUs = GalReadStrobeUs(s.sig.verifyIdCode);
    const int target = GalCodedVoltage(program ? s.sig.viepVoltageCode : s.sig.vievVoltageCode);
    if (program && s.sig.algorithmOverlay == kRaiseVccCode) {
        // Programming needs the full 5 V on VCC. On the USB models register
        // 25 is the time base of every queued wait, so channel 5 is raised
        // there instead.
        s.vccp = kVcc5;
        OpState.VCCP = s.vccp;
        if (!LptDirect) {
            HwFunc.RampUp(5, kVcc33, kVcc5, 1, 10);
        } else {
            HwFunc.RampUp(4, kVcc33 + Ch4LevelOffset(), kVcc5 + Ch4LevelOffset(), 1, 10);
            for (int v : {0, 1, 2}) HwFunc.WrReg(kVccRaiseReg, v);
        }
    }
    HwFunc.RampUp(s.vppChannel, kFirstVpp, target, 1, 1000);
    s.levelReached = target;
    return kSuccess;
}

void PowerDownFull(const Session& s) {
    const ShiftedPins& p = s.pins;
    HwFunc.FloatGroup(kGroupOutputs, 0, GroupLast(p.outputs));
    HwFunc.FloatGroup(kGroupLow, 0, GroupLast(p.lowGroup));
    HwFunc.SetPin(p.dataIn, kLow);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.RampDown(s.vppChannel, s.levelReached, kFirstVpp, 10, 1);
    HwFunc.Delay(10);
    HwFunc.RampDown(s.vppChannel, kFirstVpp, kLowVpp, 10, 1);
    HwFunc.VppPin(p.vpp, 0);
    HwFunc.VccOnOff(0, s.vccp);
    HwFunc.SetPin(p.strobe, kLow);
    HwFunc.GndOnOff(1);
    UsbFlush();
}

// PowerUpGal_224, PowerUpGal_221, PowerUpGal_222, PowerUpGal_226, PowerUpGal_227, PowerUpGal_234:
// 1, or -1 for a refused signature after its message (the caller powers
// down).
int PowerUp(Session& s, Op op) {
    const ShiftedMember& m = *s.member;
    if (m.style == Style::LV22) return PowerUpFull(s, op);
    const ShiftedPins& p = s.pins;
    const bool program = op != Op::Read;
    const bool v18 = m.style == Style::V18;
    DefineGroups(p);
    if (!v18) OpState.ChkAfterSec = 0;
    if (program) pg.Vccp = kVcc5 * 10;
    s.vccp = program ? kVcc5 : OpState.VCCV;
    OpState.VCCP = s.vccp;

    HwFunc.SetPull(m.style == Style::RA20 || m.style == Style::CV26 ? 1 : 0, s.vccp);
    HwFunc.SetLevels(0, v18 ? 0 : kVcc5, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int pin : {p.strobe, p.clock, p.progVerify, p.arch}) HwFunc.SetPin(pin, kLow);
    SetPins(p.heldLow, kLow);
    // The 18V10 takes its read level on VCC in both modes.
    HwFunc.VccOnOff(1, v18 ? OpState.VCCV : s.vccp);
    if (v18) HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(p.strobe, kHigh);
    if (v18) HwFunc.DelayQ(10);

    HwFunc.VppPin(p.vpp, 1);
    if (m.style == Style::V22 || m.style == Style::XV20)
        HwFunc.RampUp(s.vppChannel, kRestVpp, kEditVpp, 5, 10);
    else
        HwFunc.SetLevel(s.vppChannel, kEditVpp);
    HwFunc.Delay(kSettle);
    HwFunc.SetGroup(kGroupLow, 0, GroupLast(p.lowGroup), 0);
    if (p.outputs[0] != 0) HwFunc.SetGroup(kGroupOutputs, 0, GroupLast(p.outputs), 0);

    if (ReadSignature(s) != kSuccess) return kFailure;
    const int code = static_cast<int>(GetFuseBits(kSigFuseBase + 8, 8));
    const int device = static_cast<int>(GetFuseBits(kSigFuseBase + 16, 8));
    const int maker = static_cast<int>(GetFuseBits(kSigFuseBase + 24, 8));
    GalLogSignature(code, device, maker);
    const bool accepted = code >= 0 && code < static_cast<int>(m.vpp.size()) &&
                          m.vpp[static_cast<std::size_t>(code)] != kNever && Listed(m.deviceCodes, device) &&
                          Listed(m.makers, maker);
    if (!accepted) {
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    if (program) {
        const int level = m.vpp[static_cast<std::size_t>(code)];
        s.pulseMs = static_cast<std::uint32_t>(m.pulseMs[static_cast<std::size_t>(code)]);
        if (m.style == Style::V22) {
            HwFunc.RampUp(s.vppChannel, kEditVpp, level, 5, 10);
        } else {
            HwFunc.SetLevel(s.vppChannel, level);
            if (v18) HwFunc.DelayQ(10);
            if (m.style == Style::CV26 || m.style == Style::XV20) HwFunc.Delay(10);
        }
    }
    return kSuccess;
}

// PowerDownGal_224, PowerDownGal_221, PowerDownGal_222, PowerDownGal_226, PowerDownGal_227, PowerDownGal_234.
void PowerDown(const Session& s) {
    if (s.member->style == Style::LV22) return PowerDownFull(s);
    const ShiftedPins& p = s.pins;
    if (p.outputs[0] != 0) HwFunc.FloatGroup(kGroupOutputs, 0, GroupLast(p.outputs));
    if (s.member->style == Style::V18) HwFunc.FloatGroup(kGroupLow, 0, GroupLast(p.lowGroup));
    HwFunc.SetPin(p.dataIn, kLow);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.SetLevel(s.vppChannel, kRestVpp);
    HwFunc.VppPin(p.vpp, 0);
    HwFunc.SetPin(p.vpp, kLow);
    if (s.member->style == Style::V18) HwFunc.Delay(10);
    HwFunc.SetPin(p.strobe, kLow);
    HwFunc.VccOnOff(0, s.vccp);
    HwFunc.Delay(kSettle);
    HwFunc.GndOnOff(1);
    UsbFlush();
}

const ShiftedMember* FindMember(int algo) {
    for (const ShiftedMember& m : kMembers)
        if (m.algo == algo) return &m;
    return nullptr;
}

std::optional<Session> Begin(int algo) {
    Session s;
    s.member = FindMember(algo);
    if (!s.member) return std::nullopt;
    const auto pins = PinMapFor(s.member->maps, PackagePinCount());
    if (!pins) {
        RefusePinMap("GAL rows");
        return std::nullopt;
    }
    s.pins = *pins;
    s.vppChannel = s.pins.vpp % 2 ? 1 : 2;
    s.ues = !s.member->uesOnlySubAlgo0 || SubAlgo == 0;
    s.loadStrobeUs = s.member->loadStrobeUs;
    return s;
}

PowerScope Hold(const Session& s) {
    return PowerScope([&s] {
        PowerDown(s);
        PowerDownSocket();
    });
}

// The fuse of bit j of walk row r: array rows, then the user-signature row;
// -1 for a position outside the device's map.
std::uint32_t MemberRowFuse(const ShiftedMember& m, int row, int j) {
    return row < m.rows ? static_cast<std::uint32_t>(row + m.rows * j) : m.uesFuse + static_cast<std::uint32_t>(j);
}
std::int64_t RowFuse(const Session& s, int row, int j) {
    const std::uint32_t f = MemberRowFuse(*s.member, row, j);
    return f < CurDev.Size ? static_cast<std::int64_t>(f) : -1;
}


int WalkRows(const Session& s) { return s.member->rows + (s.ues ? 1 : 0); }
int RowSent(const Session& s, int row) { return row < s.member->rows ? row : s.member->uesRowSent; }

int Step(std::int64_t fuse, int bit, int type) {
    if (fuse < 0) return kSuccess;
    return PldFuseBit(static_cast<std::uint32_t>(fuse), 0, static_cast<std::uint32_t>(bit), type);
}

// Every row, then the architecture register, into the step: at once on the
// direct models, after the whole walk on the queued ones. 1, -1 or 3.
int ReadWalk(const Session& s, int type) {
    const ShiftedMember& m = *s.member;
    PinSampler samples;
    auto judge = [&](std::int64_t fuse) {
        OpState.read_d = static_cast<std::uint32_t>(samples.Next());
        return Step(fuse, static_cast<int>(OpState.read_d), type);
    };
    const bool behind = m.style == Style::XV20;
    if (behind) RowAddress(s, true, RowSent(s, 0));
    for (int row = 0; row < WalkRows(s); ++row) {
        if (!behind)
            RowAddress(s, true, RowSent(s, row));
        else
            RowAddress(s, true, row + 1 < WalkRows(s) ? RowSent(s, row + 1) : kSignatureRow);
        for (int j = 0; j < m.bits; ++j) {
            samples.Sample(s.pins.dataOut);
            ShiftBit(s, 0);
            if (LptDirect)
                if (const int r = judge(RowFuse(s, row, j)); r != kSuccess) return r;
        }
    }
    HwFunc.SetPin(s.pins.arch, kHigh);
    LoadStrobe(s);
    for (int j = 0; j < m.arch.count; ++j) {
        samples.Sample(s.pins.dataOut);
        ShiftBit(s, 0);
        if (LptDirect)
            if (const int r = judge(m.arch.fuse[static_cast<std::size_t>(j)]); r != kSuccess) return r;
    }
    HwFunc.SetPin(s.pins.arch, kLow);
    if (LptDirect) return kSuccess;
    if (samples.Collect() != kSuccess) return kFailure;
    for (int row = 0; row < WalkRows(s); ++row)
        for (int j = 0; j < m.bits; ++j)
            if (const int r = judge(RowFuse(s, row, j)); r != kSuccess) return r;
    for (int j = 0; j < m.arch.count; ++j)
        if (const int r = judge(m.arch.fuse[static_cast<std::size_t>(j)]); r != kSuccess) return r;
    return kSuccess;
}

int BufBit(std::int64_t fuse) { return fuse < 0 ? 1 : GetBufBit(static_cast<std::uint32_t>(fuse)); }

// Rows written while the previous one is read back (parallel models) or
// counted (queued models). 1, -1 or 3.
int ProgramWalk(const Session& s) {
    const ShiftedMember& m = *s.member;
    const int rows = WalkRows(s);
    for (int j = 0; j < m.bits; ++j) ShiftBit(s, BufBit(RowFuse(s, 0, j)));
    RowAddress(s, false, RowSent(s, 0));
    for (int i = 1; i <= rows; ++i) {
        ProgramPulse(s, s.pulseMs);
        if (!LptDirect) UsbFlush();
        if (i == rows) break;
        PinPulse(s.pins.strobe, kPulseLowHigh);
        for (int j = 0; j < m.bits; ++j) {
            if (i < m.rows) {
                const std::int64_t fuse = RowFuse(s, i - 1, j);
                if (LptDirect) {
                    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(s.pins.dataOut));
                    if (const int r = Step(fuse, static_cast<int>(OpState.read_d), kFuseVerify); r != kSuccess)
                        return r;
                } else if (m.style != Style::V18 && UpdateProgress(static_cast<std::uint32_t>(fuse)) != kSuccess) {
                    return kUserBreak;
                }
            }
            OpState.pgm_d = static_cast<std::uint32_t>(BufBit(RowFuse(s, i, j)));
            ShiftBit(s, static_cast<int>(OpState.pgm_d));
        }
        RowAddress(s, false, RowSent(s, i));
    }
    // The architecture register: no address, its own pulse; read back where
    // the record checks it.
    HwFunc.SetPin(s.pins.arch, kHigh);
    for (int j = 0; j < m.arch.count; ++j) ShiftBit(s, GetBufBit(m.arch.fuse[static_cast<std::size_t>(j)]));
    ProgramPulse(s, s.pulseMs);
    int result = kSuccess;
    if (m.style != Style::V18) {
        // Read back on the direct models only: a queued reading nobody
        // collects would be taken by the next operation.
        PinPulse(s.pins.strobe, kPulseLowHigh);
        for (int j = 0; j < m.arch.count; ++j) {
            if (LptDirect && result == kSuccess) {
                OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(s.pins.dataOut));
                result = Step(m.arch.fuse[static_cast<std::size_t>(j)], static_cast<int>(OpState.read_d), kFuseVerify);
            }
            ShiftBit(s, 0);
        }
    }
    HwFunc.SetPin(s.pins.arch, kLow);
    return result;
}

// The 3.3 V record: each row between two copies of its address, one pulse;
// no read-back, progress per fuse; the row of used product terms last for
// the parts that keep one. 1 or 3.
int ProgramWalkFull(const Session& s) {
    const ShiftedMember& m = *s.member;
    for (int row = 0; row < WalkRows(s); ++row) {
        RowAddress(s, false, RowSent(s, row));
        for (int j = 0; j < m.bits; ++j) {
            const std::int64_t fuse = RowFuse(s, row, j);
            if (fuse >= 0 && UpdateProgress(static_cast<std::uint32_t>(fuse)) != kSuccess) return kUserBreak;
            OpState.pgm_d = static_cast<std::uint32_t>(BufBit(fuse));
            ShiftBit(s, static_cast<int>(OpState.pgm_d));
        }
        RowAddress(s, false, RowSent(s, row));
        ProgramPulseUs(s, s.pulseUs);
    }
    HwFunc.SetPin(s.pins.arch, kHigh);
    for (int j = 0; j < m.arch.count; ++j) {
        const std::uint32_t fuse = m.arch.fuse[static_cast<std::size_t>(j)];
        if (UpdateProgress(fuse) != kSuccess) return kUserBreak;
        ShiftBit(s, GetBufBit(fuse));
    }
    ProgramPulseUs(s, s.pulseUs);
    HwFunc.SetPin(s.pins.arch, kLow);
    if (s.sig.deviceCode == kTermRowCode) {
        // Bit t is 1 when any fuse of product term t is 1.
        RowAddress(s, false, kGalTermRow);
        for (int t = 0; t < m.bits; ++t) ShiftBit(s, GalTermUsed(0, kGal22V10Terms, t));
        RowAddress(s, false, kGalTermRow);
        ProgramPulseUs(s, s.pulseUs);
    }
    return kSuccess;
}

int ReadEntry(int algo, int type) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUp(*s, Op::Read) != kSuccess) return kFailure;
    return ReadWalk(*s, type);
}

int ProgramEntry(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUp(*s, Op::Program) != kSuccess) return kFailure;
    return s->member->style == Style::LV22 ? ProgramWalkFull(*s) : ProgramWalk(*s);
}

// The bulk erase: the erase pins, the architecture-mode pin and
// program/verify high around one long strobe pulse.
int EraseEntry(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUp(*s, Op::Erase) != kSuccess) return kFailure;
    UsbFlush();
    const ShiftedPins& p = s->pins;
    SetPins(p.erase, kHigh);
    HwFunc.SetPin(p.arch, kHigh);
    if (s->member->style == Style::LV22) {
        ProgramPulseUs(*s, s->eraseUs);
        SetPins(p.erase, kLow);
        HwFunc.SetPin(p.arch, kLow);
        return kSuccess;
    }
    HwFunc.SetPin(p.progVerify, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(p.strobe, kLow);
    HwFunc.DelayMs(kEraseMs);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    SetPins(p.erase, kLow);
    HwFunc.SetPin(p.arch, kLow);
    HwFunc.SetPin(p.progVerify, kLow);
    return kSuccess;
}

int SecurityEntry(int algo) {
    auto s = Begin(algo);
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    if (PowerUp(*s, Op::Security) != kSuccess) return kFailure;
    if (s->member->style == Style::RA20) OpState.ChkAfterSec = 0;
    RowAddress(*s, false, kSecurityRow);
    if (s->member->style == Style::LV22)
        ProgramPulseUs(*s, s->pulseUs);
    else
        ProgramPulse(*s, s->pulseMs);
    return kSuccess;
}

}  // namespace

GalShiftedShape GalShiftedMap(int algo) {
    const ShiftedMember* m = FindMember(algo);
    if (!m) return {};
    return {m->rows, m->bits, m->arch.count};
}
std::uint32_t GalShiftedRowFuse(int algo, int row, int j) { return MemberRowFuse(*FindMember(algo), row, j); }
std::uint32_t GalShiftedArchFuse(int algo, int j) {
    return FindMember(algo)->arch.fuse[static_cast<std::size_t>(j)];
}

int RdGalShifted(int algo, int type) { return ReadEntry(algo, type); }
int PgmGalShifted(int algo) { return ProgramEntry(algo); }
int EraGalShifted(int algo) { return EraseEntry(algo); }
int SecGalShifted(int algo) { return SecurityEntry(algo); }

namespace {

// The records' own entries.
int RdGal_224(int type) { return RdGalShifted(224, type); }
int PgmGal_224() { return PgmGalShifted(224); }
int EraGal_224() { return EraGalShifted(224); }
int SecGal_224() { return SecGalShifted(224); }
int RdGal_221(int type) { return RdGalShifted(221, type); }
int PgmGal_221() { return PgmGalShifted(221); }
int EraGal_221() { return EraGalShifted(221); }
int SecGal_221() { return SecGalShifted(221); }
int RdGal_222(int type) { return RdGalShifted(222, type); }
int PgmGal_222() { return PgmGalShifted(222); }
int EraGal_222() { return EraGalShifted(222); }
int SecGal_222() { return SecGalShifted(222); }
int RdGal_227(int type) { return RdGalShifted(227, type); }
int PgmGal_227() { return PgmGalShifted(227); }
int EraGal_227() { return EraGalShifted(227); }
int SecGal_227() { return SecGalShifted(227); }
int RdGal_226(int type) { return RdGalShifted(226, type); }
int PgmGal_226() { return PgmGalShifted(226); }
int EraGal_226() { return EraGalShifted(226); }
int SecGal_226() { return SecGalShifted(226); }
int RdGal_234(int type) { return RdGalShifted(234, type); }
int PgmGal_234() { return PgmGalShifted(234); }
int EraGal_234() { return EraGalShifted(234); }
int SecGal_234() { return SecGalShifted(234); }

}  // namespace

void RegisterGalShiftedRow() {
    static constexpr FuseMapRecord kEntries[] = {
        {224, RdGal_224, PgmGal_224, EraGal_224, SecGal_224}, {221, RdGal_221, PgmGal_221, EraGal_221, SecGal_221},
        {222, RdGal_222, PgmGal_222, EraGal_222, SecGal_222}, {227, RdGal_227, PgmGal_227, EraGal_227, SecGal_227},
        {234, RdGal_234, PgmGal_234, EraGal_234, SecGal_234}, {226, RdGal_226, PgmGal_226, EraGal_226, SecGal_226},
    };
    AddFuseMapRecords(kEntries);
}

}  // namespace fennick
