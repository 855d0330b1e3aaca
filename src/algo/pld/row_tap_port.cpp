// The one-hot-row port of record 293: clocks, instructions, shifts, waits
// and the row walk, one routine each for both programmers of the record.
#include "algo/pld/row_tap_port.h"

#include "algo/pld/pld_fuse_steps.h"
#include "buffer/device_buffer.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_sampler.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kIrBits = 5;
constexpr std::uint32_t kSlowSetQ = 10, kSlowEdgeQ = 3, kWaitPulseUs = 200, kWaitPulseUnits = 200;

struct Port {
    RowPortTransport t;
    RowPortVariant v;
};
Port port;

std::uint32_t At(std::uint32_t base, int n) { return base + static_cast<std::uint32_t>(n); }

void IdleClock() {
    if (port.t.slowIdle)
        RowPortClockSlow(0, 0);
    else
        RowPortClock(0, 0);
}

// Update-DR, Select-DR, Select-IR, Capture-IR, Shift-IR.
void DrToShiftIr() {
    RowPortClock(1, 0), RowPortClock(1, 0), RowPortClock(1, 0);
    RowPortClock(0, 0), RowPortClock(0, 0);
}

void ClearShiftArea(int count) {
    for (int k = 0; k < count; ++k) SetBufBit(At(kRowPortShiftArea, k), 0);
}

}  // namespace

void RowPortUse(const RowPortTransport& transport, const RowPortVariant& variant) {
    port.t = transport;
    port.v = variant;
}

const RowPortVariant& RowPortPart() { return port.v; }

void RowPortClock(int tms, int tdi) {
    HwFunc.SetPin(port.t.port.tms, tms);
    HwFunc.SetPin(port.t.port.tdi, tdi);
    PinPulse(port.t.port.tck, kPulseHighLow);
}

void RowPortClockSlow(int tms, int tdi) {
    HwFunc.SetPin(port.t.port.tms, tms);
    HwFunc.SetPin(port.t.port.tdi, tdi);
    HwFunc.DelayQ(kSlowSetQ);
    PinPulseDly2(port.t.port.tck, kPulseHighLow, kSlowEdgeQ, kSlowEdgeQ);
}

void RowPortShiftIr(int code) {
    for (int i = 0; i < kIrBits; ++i) RowPortClock(i == kIrBits - 1 ? 1 : 0, (code >> i) & 1);
    RowPortClock(1, 0);  // Update-IR
}

void RowPortIr(int code, RowPortEnd end) {
    RowPortShiftIr(code);
    switch (end) {
        case RowPortEnd::ShiftDr:
            RowPortClock(1, 0), RowPortClock(0, 0), RowPortClock(0, 0);
            break;
        case RowPortEnd::ShiftIr:
            RowPortClock(1, 0), RowPortClock(1, 0), RowPortClock(0, 0), RowPortClock(0, 0);
            break;
        case RowPortEnd::Idle:
            IdleClock();
            break;
    }
}

void RowPortShiftIn(std::uint32_t first, int count) {
    for (int i = 0; i < count; ++i) RowPortClock(i == count - 1 ? 1 : 0, GetBufBit(At(first, i)));
    DrToShiftIr();
}

int RowPortShiftOut(std::uint32_t first, int count) {
    PinSampler samples;
    for (int i = 0; i < count; ++i) {
        samples.Sample(port.t.tdo);
        if (LptDirect) SetBufBit(At(first, i), samples.Next());
        RowPortClock(i == count - 1 ? 1 : 0, 0);
        if (port.v.outClockDelayQ != 0) HwFunc.DelayQ(port.v.outClockDelayQ);
    }
    DrToShiftIr();
    if (LptDirect) return kSuccess;
    if (samples.Collect() != kSuccess) return kFailure;
    for (int i = 0; i < count; ++i) SetBufBit(At(first, i), samples.Next());
    return kSuccess;
}

void RowPortWait(std::uint32_t us) {
    IdleClock();
    HwFunc.DelayUs(us);
    HwFunc.SetPin(port.t.port.tms, 1);
    if (port.t.waitPulseUs) {
        PinPulseUs(port.t.port.tck, kPulseHighLow, kWaitPulseUs);
    } else {
        HwFunc.SetPin(port.t.port.tck, 1);
        HwFunc.Delay(kWaitPulseUnits);
        HwFunc.SetPin(port.t.port.tck, 0);
    }
    RowPortClock(1, 0), RowPortClock(0, 0), RowPortClock(0, 0);
}

void RowPortReset() {
    PldJtagReset(port.t.port);
    RowPortClock(0, 0), RowPortClock(1, 0), RowPortClock(1, 0);
    RowPortClock(0, 0), RowPortClock(0, 0);  // Shift-IR
}

int RowPortReadId(std::uint32_t& id) {
    RowPortIr(kRowPortIdcode, RowPortEnd::ShiftDr);
    if (RowPortShiftOut(kRowPortReadArea, 32) != kSuccess) return kFailure;
    id = 0;
    for (int i = 0; i < 32; ++i) id |= static_cast<std::uint32_t>(GetBufBit(At(kRowPortReadArea, i))) << i;
    return kSuccess;
}

int RowPortOpen() {
    for (int i = 0; i < 3; ++i) RowPortIr(kRowPortEnable, RowPortEnd::ShiftIr);
    ClearShiftArea(port.v.rows);
    RowPortIr(kRowPortAddress, RowPortEnd::ShiftDr);
    RowPortShiftIn(kRowPortShiftArea, port.v.rows);  // no row selected
    RowPortIr(kRowPortLoadKept, RowPortEnd::Idle);
    RowPortWait(kRowPortKeptUs);
    RowPortIr(kRowPortData, RowPortEnd::ShiftDr);
    if (RowPortShiftOut(kRowPortReadArea, port.v.length) != kSuccess) return kFailure;
    for (int n = 0; n < port.v.length; ++n) SetBufBit(At(kRowPortKeptArea, n), GetBufBit(At(kRowPortReadArea, n)));
    return kSuccess;
}

void RowPortExit() {
    RowPortIr(port.v.exitInstr, RowPortEnd::Idle);
    HwFunc.Delay(100);
    HwFunc.SetPin(port.t.port.tms, 1);
    HwFunc.Delay(1);
    for (int i = 0; i < 3; ++i) PinPulse(port.t.port.tck, kPulseHighLow);  // Test-Logic-Reset
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    if (port.t.flushes) UsbFlush();
    HwFunc.DelayMs(50);
}

void RowPortLoadAddress(int row) {
    ClearShiftArea(port.v.rows);
    SetBufBit(At(kRowPortShiftArea, row), 1);
    RowPortIr(kRowPortAddress, RowPortEnd::ShiftDr);
    RowPortShiftIn(kRowPortShiftArea, port.v.rows);
}

std::uint32_t RowPortFuse(int row, int segment, int bit) {
    const RowPortVariant& v = port.v;
    return static_cast<std::uint32_t>(v.length * (segment + row * v.segments) + bit);
}

int RowPortRowBit(std::uint32_t fuse, std::uint32_t position, int type) {
    OpState.read_d = static_cast<std::uint32_t>(GetBufBit(kRowPortReadArea + position));
    if (type == kFuseProgram) {
        // The abort answer is kept: programming stops before the row's pulse.
        OpState.FailAddr = fuse;
        if (UpdateProgress(fuse) != kSuccess) return kUserBreak;
        SetBufBit(kRowPortShiftArea + position, GetBufBit(fuse));
        return kSuccess;
    }
    const int r = PldFuseBit(fuse, 0, OpState.read_d, type);
    if (r == kUserBreak) return r;
    if (r == kFailure) {
        OpState.ErrFlag = 1;
        return kFailure;
    }
    return kSuccess;
}

int RowPortRowBits(int row, int type) {
    const RowPortVariant& v = port.v;
    for (int s = 0; s < v.segments; ++s)
        for (int b = 0; b < v.length; ++b)
            if (const int r = RowPortRowBit(RowPortFuse(row, s, b), static_cast<std::uint32_t>(b + s * v.length), type);
                r != kSuccess)
                return r;
    return kSuccess;
}

int RowPortRow(int row, int type, RowPortBits rowBits) {
    const RowPortVariant& v = port.v;
    RowPortLoadAddress(row);
    if (type == kFuseProgram) {
        if (const int r = rowBits(row, type); r != kSuccess) return r;
        for (int s = 0; s < v.segments; ++s) {
            RowPortIr(kRowPortData, RowPortEnd::ShiftDr);
            RowPortShiftIn(At(kRowPortShiftArea, s * v.length), v.length);
            RowPortIr(kRowPortProgram[s], RowPortEnd::Idle);
            RowPortWait(kRowPortProgramUs);
            if (port.t.flushes) UsbFlush();
        }
        return kSuccess;
    }
    for (int s = 0; s < v.segments; ++s) {
        RowPortIr(kRowPortRead[s], RowPortEnd::Idle);
        RowPortWait(v.readWaitUs);
        RowPortIr(kRowPortData, RowPortEnd::ShiftDr);
        if (RowPortShiftOut(At(kRowPortReadArea, s * v.length), v.length) != kSuccess) return kFailure;
    }
    return rowBits(row, type);
}

void RowPortEraseKeepingRow() {
    RowPortIr(kRowPortErase, RowPortEnd::Idle);
    RowPortWait(kRowPortEraseUs);
    // The row read at this power-up goes back.
    RowPortIr(kRowPortData, RowPortEnd::ShiftDr);
    RowPortShiftIn(kRowPortKeptArea, port.v.length);
    RowPortIr(kRowPortProgramKept, RowPortEnd::Idle);
    RowPortWait(kRowPortProgramUs);
}

void RowPortSecure() {
    RowPortIr(kRowPortSecurity, RowPortEnd::Idle);
    RowPortWait(kRowPortProgramUs);
}

namespace {

PowerScope RowPortHold() {
    return PowerScope([] {
        HwFunc.VccOnOff(0, OpState.VCCP);
        PowerDownSocket();
    });
}

}  // namespace

int RowPortWalk(const RowPortRecord& record, int type) {
    if (!record.begin()) return kFailure;
    OpState.ErrFlag = 0;
    PowerScope power = RowPortHold();
    if (record.powerUp() != kSuccess) return kFailure;
    int r = kSuccess;
    for (int row = 0; row < RowPortPart().rows && r == kSuccess; ++row) r = record.row(row, type);
    record.exit();
    return r;
}

int RowPortCommand(const RowPortRecord& record, void (*step)()) {
    if (!record.begin()) return kFailure;
    PowerScope power = RowPortHold();
    if (record.powerUp() != kSuccess) return kFailure;
    step();
    record.exit();
    return kSuccess;
}

}  // namespace fennick
