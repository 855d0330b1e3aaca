// A PLD programmed through its test access port, on the eight-socket
// programmer. TMS, TDI and TCK are common to the eight sockets and clocked
// pin by pin; TDO of socket SocketNo is that socket's own line, pin
// SocketNo + 1. The part must answer with the identification code of its
// variant; it is then programmed, read and erased row by row through a
// one-hot address register and a data register, with fixed 5-bit
// instructions and fixed waits in Run-Test/Idle. The signature row is read
// at every power-up and written back after an erase.
//
// The port's states: after the power-up and after every wait it stands in
// Shift-IR; an instruction ends in Shift-DR, Shift-IR or Run-Test/Idle as
// the step asks.
#include "algo/pld/gang_jtag_pld.h"

#include <array>
#include <cstdint>
#include <span>

#include "algo/pld/pld_fuse_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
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

constexpr int kAlgo = 293;
constexpr int kIrBits = 5;

// Instructions.
constexpr int kIrIdcode = 22, kIrEnable = 21, kIrExitB = 30, kIrAddress = 1, kIrData = 2, kIrLoadSig = 17,
              kIrProgramSig = 15, kIrSecurity = 9, kIrErase = 16;
constexpr std::array<int, 2> kIrProgram{7, 8}, kIrRead{10, 11};

// Waits in Run-Test/Idle (us).
constexpr std::uint32_t kProgramWaitUs = 40000, kReadWaitUs = 25, kEraseWaitUs = 200000, kSigWaitUs = 100;

// Work areas of the fuse-map view: bits read from the data register, bits
// to shift in, the kept signature row.
constexpr std::uint32_t kReadArea = 80000, kShiftArea = 81000, kSigArea = 82000;

struct Variant {
    int rows, length, chunks, exitKind;
    std::uint32_t idcode;
};
constexpr std::array<Variant, 3> kVariants{{
    {102, 40, 2, 0, 0x00301043},
    {102, 80, 1, 1, 0x00527043},
    {102, 80, 1, 1, 0x10301043},
}};

struct GangJtagPins {
    PldJtagPins port;
    std::array<int, 2> heldLow;
};
constexpr KeyedPinMap<GangJtagPins> kPins44[] = {{44, {{38, 35, 16}, {15, 37}}}};
constexpr GangJtagPins kPinsOther{{13, 11, 12}, {40, 14}};

struct Session {
    Variant v{};
    GangJtagPins pins{};
    int tdo = 1;
};
Session ses;

void ClockGangJtag_293(int tms, int tdi) {
    HwFunc.SetPin(ses.pins.port.tms, tms);
    HwFunc.SetPin(ses.pins.port.tdi, tdi);
    PinPulse(ses.pins.port.tck, kPulseHighLow);
}

enum class IrEnd { ShiftDr, ShiftIr, Idle };

// From Shift-IR: the code least significant bit first, Update-IR, then on
// to the state the step wants.
void IrGangJtag_293(int code, IrEnd end) {
    for (int i = 0; i < kIrBits; ++i) ClockGangJtag_293(i == kIrBits - 1 ? 1 : 0, (code >> i) & 1);
    ClockGangJtag_293(1, 0);  // Update-IR
    switch (end) {
        case IrEnd::ShiftDr:
            ClockGangJtag_293(1, 0), ClockGangJtag_293(0, 0), ClockGangJtag_293(0, 0);
            break;
        case IrEnd::ShiftIr:
            ClockGangJtag_293(1, 0), ClockGangJtag_293(1, 0), ClockGangJtag_293(0, 0), ClockGangJtag_293(0, 0);
            break;
        case IrEnd::Idle:
            ClockGangJtag_293(0, 0);
            break;
    }
}

// Update-DR, Select-DR, Select-IR, Capture-IR, Shift-IR.
void DrToShiftIr() {
    ClockGangJtag_293(1, 0), ClockGangJtag_293(1, 0), ClockGangJtag_293(1, 0);
    ClockGangJtag_293(0, 0), ClockGangJtag_293(0, 0);
}

void DrWrGangJtag_293(std::uint32_t first, int count) {
    for (int i = 0; i < count; ++i)
        ClockGangJtag_293(i == count - 1 ? 1 : 0, GetBufBit(first + static_cast<std::uint32_t>(i)));
    DrToShiftIr();
}

void DrRdGangJtag_293(std::uint32_t first, int count) {
    for (int i = 0; i < count; ++i) {
        SetBufBit(first + static_cast<std::uint32_t>(i), HwFunc.RdPin(ses.tdo) & 1);
        ClockGangJtag_293(i == count - 1 ? 1 : 0, 0);
    }
    DrToShiftIr();
}

// From Run-Test/Idle: the wait there, then Select-DR and on to Shift-IR.
void WaitGangJtag_293(std::uint32_t us) {
    ClockGangJtag_293(0, 0);
    HwFunc.DelayUs(us);
    HwFunc.SetPin(ses.pins.port.tms, 1);
    HwFunc.SetPin(ses.pins.port.tck, 1);
    HwFunc.Delay(200);
    HwFunc.SetPin(ses.pins.port.tck, 0);
    ClockGangJtag_293(1, 0), ClockGangJtag_293(0, 0), ClockGangJtag_293(0, 0);
}

void ExitGangJtag_293() {
    IrGangJtag_293(ses.v.exitKind == 0 ? kIrEnable : kIrExitB, IrEnd::Idle);
    HwFunc.Delay(100);
    HwFunc.SetPin(ses.pins.port.tms, 1);
    HwFunc.Delay(1);
    for (int i = 0; i < 3; ++i) PinPulse(ses.pins.port.tck, kPulseHighLow);  // Test-Logic-Reset
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(50);
}

void ClearShiftArea(int count) {
    for (int k = 0; k < count; ++k) SetBufBit(kShiftArea + static_cast<std::uint32_t>(k), 0);
}

// The variant and the package's pins: refused before any supply when the
// variant is not one of the table.
bool Begin() {
    const auto sub = static_cast<std::size_t>(SubAlgo);
    if (sub >= kVariants.size()) {
        LogPrintf(" No such variant of this device.");
        return false;
    }
    ses = Session{};
    ses.v = kVariants[sub];
    ses.pins = PinMapFor(std::span<const KeyedPinMap<GangJtagPins>>(kPins44), PackagePinCount()).value_or(kPinsOther);
    ses.tdo = OpState.SocketNo + 1;
    return true;
}

PowerScope Hold() {
    return PowerScope([] {
        HwFunc.VccOnOff(0, OpState.VCCP);
        PowerDownSocket();
    });
}

// Power-up, identification code, the signature row kept at 82000: 1, or
// -1 after the exit for a part of another code.
int SetupGangJtag_293() {
    OpState.ChkAfterSec = 0;
    OpState.blankchar = 1;
    OpState.VCCP = OpState.VCCV;  // every operation, programming too, at the read supply
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    for (int p : ses.pins.heldLow) HwFunc.SetPin(p, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);

    PldJtagReset(ses.pins.port);
    ClockGangJtag_293(0, 0), ClockGangJtag_293(1, 0), ClockGangJtag_293(1, 0);
    ClockGangJtag_293(0, 0), ClockGangJtag_293(0, 0);  // Shift-IR

    IrGangJtag_293(kIrIdcode, IrEnd::ShiftDr);
    DrRdGangJtag_293(kReadArea, 32);
    std::uint32_t id = 0;
    for (int i = 0; i < 32; ++i)
        id |= static_cast<std::uint32_t>(GetBufBit(kReadArea + static_cast<std::uint32_t>(i))) << i;
    if (id != ses.v.idcode) {
        ExitGangJtag_293();
        LogPrintf(" Invalid ID");
        return kFailure;
    }
    for (int i = 0; i < 3; ++i) IrGangJtag_293(kIrEnable, IrEnd::ShiftIr);
    ClearShiftArea(ses.v.rows);
    IrGangJtag_293(kIrAddress, IrEnd::ShiftDr);
    DrWrGangJtag_293(kShiftArea, ses.v.rows);  // no row selected
    IrGangJtag_293(kIrLoadSig, IrEnd::Idle);
    WaitGangJtag_293(kSigWaitUs);
    IrGangJtag_293(kIrData, IrEnd::ShiftDr);
    DrRdGangJtag_293(kReadArea, ses.v.length);
    for (int n = 0; n < ses.v.length; ++n)
        SetBufBit(kSigArea + static_cast<std::uint32_t>(n), GetBufBit(kReadArea + static_cast<std::uint32_t>(n)));
    return kSuccess;
}

// The row's fuses: staged at 81000 for programming, judged from 80000
// otherwise. 1, -1 on a failing fuse, 3 after a confirmed abort.
int RowBitsGangJtag_293(int row, int type) {
    const Variant& v = ses.v;
    for (int c = 0; c < v.chunks; ++c)
        for (int j = 0; j < v.length; ++j) {
            const auto fuse = static_cast<std::uint32_t>(v.length * (c + row * v.chunks) + j);
            const auto n = static_cast<std::uint32_t>(j + c * v.length);
            OpState.read_d = static_cast<std::uint32_t>(GetBufBit(kReadArea + n));
            if (type == kFuseProgram) {
                // The abort answer is kept: programming stops before the row's pulse.
                OpState.FailAddr = fuse;
                if (UpdateProgress(fuse) != kSuccess) return kUserBreak;
                SetBufBit(kShiftArea + n, GetBufBit(fuse));
                continue;
            }
            const int r = PldFuseBit(fuse, 0, OpState.read_d, type);
            if (r == kUserBreak) return r;
            if (r == kFailure) {
                OpState.ErrFlag = 1;
                return kFailure;
            }
        }
    return kSuccess;
}

int RowGangJtag_293(int row, int type) {
    const Variant& v = ses.v;
    ClearShiftArea(v.rows);
    SetBufBit(kShiftArea + static_cast<std::uint32_t>(row), 1);
    IrGangJtag_293(kIrAddress, IrEnd::ShiftDr);
    DrWrGangJtag_293(kShiftArea, v.rows);
    if (type == kFuseProgram) {
        if (const int r = RowBitsGangJtag_293(row, type); r != kSuccess) return r;
        for (int c = 0; c < v.chunks; ++c) {
            IrGangJtag_293(kIrData, IrEnd::ShiftDr);
            DrWrGangJtag_293(kShiftArea + static_cast<std::uint32_t>(c * v.length), v.length);
            IrGangJtag_293(kIrProgram[static_cast<std::size_t>(c)], IrEnd::Idle);
            WaitGangJtag_293(kProgramWaitUs);
        }
        return kSuccess;
    }
    for (int c = 0; c < v.chunks; ++c) {
        IrGangJtag_293(kIrRead[static_cast<std::size_t>(c)], IrEnd::Idle);
        WaitGangJtag_293(kReadWaitUs);
        IrGangJtag_293(kIrData, IrEnd::ShiftDr);
        DrRdGangJtag_293(kReadArea + static_cast<std::uint32_t>(c * v.length), v.length);
    }
    return RowBitsGangJtag_293(row, type);
}

int Walk(int type) {
    if (!Begin()) return kFailure;
    OpState.ErrFlag = 0;
    PowerScope power = Hold();
    if (SetupGangJtag_293() != kSuccess) return kFailure;
    int r = kSuccess;
    for (int row = 0; row < ses.v.rows && r == kSuccess; ++row) r = RowGangJtag_293(row, type);
    ExitGangJtag_293();
    return r;
}

}  // namespace

void PldJtagReset(const PldJtagPins& pins) {
    for (int i = 0; i < 5; ++i) {
        HwFunc.SetPin(pins.tms, 1);
        HwFunc.SetPin(pins.tdi, 0);
        PinPulse(pins.tck, kPulseHighLow);
    }
}

int RdGangJtag_293(int type) { return Walk(type); }
int PgmGangJtag_293() { return Walk(kFuseProgram); }

int EraGangJtag_293() {
    if (!Begin()) return kFailure;
    PowerScope power = Hold();
    if (SetupGangJtag_293() != kSuccess) return kFailure;
    IrGangJtag_293(kIrErase, IrEnd::Idle);
    WaitGangJtag_293(kEraseWaitUs);
    // The signature row read at this power-up goes back.
    IrGangJtag_293(kIrData, IrEnd::ShiftDr);
    DrWrGangJtag_293(kSigArea, ses.v.length);
    IrGangJtag_293(kIrProgramSig, IrEnd::Idle);
    WaitGangJtag_293(kProgramWaitUs);
    ExitGangJtag_293();
    return kSuccess;
}

int SecGangJtag_293() {
    if (!Begin()) return kFailure;
    PowerScope power = Hold();
    if (SetupGangJtag_293() != kSuccess) return kFailure;
    IrGangJtag_293(kIrSecurity, IrEnd::Idle);
    WaitGangJtag_293(kProgramWaitUs);
    ExitGangJtag_293();
    return kSuccess;
}

void RegisterGangJtagPld() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = RdGangJtag_293;
    r.Program = PgmGangJtag_293;
    r.Erase = EraGangJtag_293;
    r.Security = SecGangJtag_293;
    AddAlgoRecord(AlgoTableId::M3, kAlgo, r);
}

}  // namespace fennick
