// 20RA10-class parts programmed through the serial register of the 20V8
// class: six pins address a row, the row's bits are shifted in and written
// by one strobe pulse with program/verify high. No signature is read; the
// programming voltage (15.7 V) and pulse (50 ms) are fixed. In each group of
// eight bits of an array row the product terms run downward: bit 8g + k
// belongs to term 8g + 7 - k, and the fuse is term x 40 + column.
#include "algo/pld/gal_20ra10.h"

#include <array>
#include <optional>

#include "algo/pld/fuse_map_records.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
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

constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kGroupLow = 0, kGroupOutputs = 1, kGroupRow = 2;
constexpr int kSecurityRow = 61, kBulkEraseRow = 63;
constexpr int kArrayRows = 40, kArchRow = 40, kUesRow = 41, kRows = 42;
constexpr int kArrayBits = 80, kArchBits = 10;
constexpr std::uint32_t kArchFuse = 3200, kUesFuse = 3210, kLastFuse = 3273;

// Levels in 0.1 V; waits in hardware delay units, pulses in us and ms.
constexpr int kVcc5 = 50, kEditVpp = 120, kRestVpp = 50;
constexpr int kProgramVpp = 157;
constexpr std::uint32_t kProgramPulseMs = 50, kEraseMs = 50;
constexpr std::uint32_t kLoadStrobeUs = 10, kEdgeQ = 5, kSettle = 100;
constexpr int kQueueFlushBytes = 32567;

struct Ra10Pins {
    std::array<int, 3> lowGroup;
    int vpp;
    std::array<int, 6> row;  // address bits 0 .. 5
    int clock, dataIn, strobe, dataOut;
    std::array<int, 7> outputs;
    int progVerify;
};

constexpr Ra10Pins kPins24{{13, 18, 19}, 14, {33, 15, 16, 17, 20, 21},     22, 23,
                           25,           27, {26, 28, 29, 30, 31, 32, 35}, 34};
constexpr Ra10Pins kPins28{{12, 17, 19}, 13, {35, 14, 15, 16, 20, 21},     22, 23,
                           26,           28, {27, 29, 30, 31, 33, 34, 37}, 36};
constexpr KeyedPinMap<Ra10Pins> kMaps[] = {{24, kPins24}, {28, kPins28}};

// Module values: the programming supply's level and the pulse width.
struct Session {
    Ra10Pins pins{};
    int vppChannel = 2;
    int vccp = kVcc5;
    int vppLevel = kEditVpp;
    std::uint32_t pulseMs = kProgramPulseMs;
};

int RowBits(int row) { return row == kArchRow ? kArchBits : kArrayBits; }

// The fuse of bit j of row r; -1 past the map (row 41 ends at fuse 3273).
std::int64_t RowFuse(int row, int j) {
    if (row < kArrayRows) return (j / 8) * 320 + 280 - (j % 8) * 40 + row;
    if (row == kArchRow) return kArchFuse + static_cast<std::uint32_t>(j);
    const std::uint32_t f = kUesFuse + static_cast<std::uint32_t>(j);
    return f <= kLastFuse ? static_cast<std::int64_t>(f) : -1;
}

void ShiftBitGal_231(const Session& s, int bit) {
    HwFunc.SetPin(s.pins.dataIn, bit & 1);
    HwFunc.SetPin(s.pins.clock, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(s.pins.clock, kLow);
    HwFunc.SetPin(s.pins.dataIn, kLow);
    HwFunc.DelayQ(kEdgeQ);
}

void RowAddrGal_231(int row) { HwFunc.SetGroup(kGroupRow, 0, 5, static_cast<std::uint64_t>(row)); }

void PgmPulseGal_231(const Session& s, std::uint32_t ms) {
    if (!LptDirect && UsbQueueLen > kQueueFlushBytes) UsbFlush();
    HwFunc.SetPin(s.pins.progVerify, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(s.pins.strobe, kLow);
    HwFunc.DelayMs(ms);
    HwFunc.SetPin(s.pins.strobe, kHigh);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(s.pins.progVerify, kLow);
}

void PowerUpGal_231(Session& s, int mode) {
    const Ra10Pins& p = s.pins;
    OpState.ChkAfterSec = 0;
    const auto& l = p.lowGroup;
    const auto& o = p.outputs;
    const auto& r = p.row;
    SetPinGroup(kGroupLow, {l[0], l[1], l[2]});
    SetPinGroup(kGroupOutputs, {o[0], o[1], o[2], o[3], o[4], o[5], o[6]});
    SetPinGroup(kGroupRow, {r[0], r[1], r[2], r[3], r[4], r[5]});
    if (mode == 1) pg.Vccp = kVcc5 * 10;
    s.vccp = mode == 1 ? kVcc5 : OpState.VCCV;
    OpState.VCCP = s.vccp;
    // The socket pins are not floated first, except data out: a driver
    // left on it from the last operation would be read instead of the part.
    HwFunc.SetPull(1, s.vccp);
    HwFunc.SetLevels(0, kVcc5, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    HwFunc.SetPin(p.dataOut, kFloat);
    HwFunc.SetGroup(kGroupLow, 0, 2, 0);
    HwFunc.SetGroup(kGroupRow, 1, 5, 0);
    for (int pin : {p.vpp, p.clock, p.dataIn, p.strobe}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, s.vccp);
    HwFunc.DelayQ(kEdgeQ);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.VppPin(p.vpp, 1);
    s.vppLevel = kEditVpp;
    HwFunc.SetLevel(s.vppChannel, s.vppLevel);
    if (mode == 1) {
        s.vppLevel = kProgramVpp;
        HwFunc.SetLevel(s.vppChannel, s.vppLevel);
    }
    HwFunc.Delay(kSettle);
    HwFunc.SetGroup(kGroupOutputs, 0, 6, 0);
    HwFunc.SetPin(p.row[0], kLow);
    HwFunc.SetPin(p.progVerify, kLow);
}

void PowerDownGal_231(const Session& s) {
    const Ra10Pins& p = s.pins;
    HwFunc.FloatGroup(kGroupOutputs, 0, 6);
    HwFunc.SetPin(p.progVerify, kFloat);
    HwFunc.SetPin(p.row[0], kFloat);
    HwFunc.SetPin(p.dataIn, kLow);
    HwFunc.SetPin(p.clock, kLow);
    HwFunc.SetPin(p.strobe, kHigh);
    HwFunc.SetLevel(s.vppChannel, kRestVpp);
    HwFunc.VppPin(p.vpp, 0);
    HwFunc.SetPin(p.strobe, kLow);
    HwFunc.VccOnOff(0, s.vccp);
    HwFunc.Delay(kSettle);
    HwFunc.GndOnOff(1);
    UsbFlush();
}

std::optional<Session> Begin() {
    const auto pins = PinMapFor<Ra10Pins>(kMaps, PackagePinCount());
    if (!pins) {
        RefusePinMap("GAL rows");
        return std::nullopt;
    }
    Session s;
    s.pins = *pins;
    s.vppChannel = s.pins.vpp % 2 ? 1 : 2;
    return s;
}

PowerScope Hold(const Session& s) {
    return PowerScope([&s] {
        PowerDownGal_231(s);
        PowerDownSocket();
    });
}

int Step(std::int64_t fuse, int bit, int type) {
    if (fuse < 0) return kSuccess;
    return PldFuseBit(static_cast<std::uint32_t>(fuse), 0, static_cast<std::uint32_t>(bit), type);
}

int RdGal_231(int type) {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUpGal_231(*s, 2);
    PinSampler samples;
    for (int row = 0; row < kRows; ++row) {
        RowAddrGal_231(row);
        PinPulseUs(s->pins.strobe, kPulseLowHigh, kLoadStrobeUs);
        for (int j = 0; j < RowBits(row); ++j) {
            if (LptDirect) {
                // The value just read goes back in behind the row.
                OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(s->pins.dataOut));
                ShiftBitGal_231(*s, static_cast<int>(OpState.read_d));
                if (const int r = Step(RowFuse(row, j), static_cast<int>(OpState.read_d), type); r != kSuccess)
                    return r == kUserBreak ? r : kFailure;
            } else {
                // A queued reading is not known yet: 0 goes back in. Every
                // row is loaded afresh before it is read.
                samples.Sample(s->pins.dataOut);
                ShiftBitGal_231(*s, 0);
            }
        }
    }
    if (LptDirect) return kSuccess;
    if (samples.Collect() != kSuccess) return kFailure;
    for (int row = 0; row < kRows; ++row)
        for (int j = 0; j < RowBits(row); ++j) {
            OpState.read_d = static_cast<std::uint32_t>(samples.Next());
            if (const int r = Step(RowFuse(row, j), static_cast<int>(OpState.read_d), type); r != kSuccess)
                return r == kUserBreak ? r : kFailure;
        }
    return kSuccess;
}

int PgmGal_231() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUpGal_231(*s, 1);
    for (int row = 0; row < kRows; ++row) {
        RowAddrGal_231(row);
        for (int j = 0; j < RowBits(row); ++j) {
            const std::int64_t fuse = RowFuse(row, j);
            OpState.pgm_d = 0;
            if (fuse >= 0) {
                if (UpdateProgress(static_cast<std::uint32_t>(fuse)) != kSuccess) return kUserBreak;
                OpState.pgm_d = static_cast<std::uint32_t>(GetBufBit(static_cast<std::uint32_t>(fuse)));
            }
            ShiftBitGal_231(*s, static_cast<int>(OpState.pgm_d));
        }
        PgmPulseGal_231(*s, s->pulseMs);
    }
    return kSuccess;
}

int EraGal_231() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUpGal_231(*s, 1);
    UsbFlush();
    RowAddrGal_231(kBulkEraseRow);
    HwFunc.SetPin(s->pins.progVerify, kHigh);
    HwFunc.SetPin(s->pins.dataIn, kHigh);
    HwFunc.SetPin(s->pins.strobe, kLow);
    HwFunc.DelayMs(kEraseMs);
    HwFunc.SetPin(s->pins.strobe, kHigh);
    HwFunc.SetPin(s->pins.progVerify, kLow);
    HwFunc.SetPin(s->pins.dataIn, kLow);
    return kSuccess;
}

int SecGal_231() {
    auto s = Begin();
    if (!s) return kFailure;
    PowerScope power = Hold(*s);
    PowerUpGal_231(*s, 1);
    UsbFlush();
    RowAddrGal_231(kSecurityRow);
    PgmPulseGal_231(*s, s->pulseMs);
    return kSuccess;
}

}  // namespace

int RowCountGal_231() { return kRows; }
int RowBitsGal_231(int row) { return RowBits(row); }
std::int64_t RowFuseGal_231(int row, int j) { return RowFuse(row, j); }

void RegisterGal20RA10() {
    constexpr FuseMapRecord kRecord[] = {{231, RdGal_231, PgmGal_231, EraGal_231, SecGal_231}};
    AddFuseMapRecords(kRecord);
}

}  // namespace fennick
