// A PLD programmed through its test access port, on the eight-socket
// programmer. TMS, TDI and TCK are common to the eight sockets and clocked
// pin by pin; TDO of socket SocketNo is that socket's own line, pin
// SocketNo + 1. The part must answer with the identification code of its
// variant; it is then programmed, read and erased row by row through a
// one-hot address register and a data register, with fixed 5-bit
// instructions and fixed waits in Run-Test/Idle. The signature row is read
// at every power-up and written back after an erase.
//
// The port itself (clocks, instructions, shifts, waits, the row walk) is the
// one of row_tap_port.h, which the four-wire ISP PLD of the same record
// number shares; the routines below are this programmer's entries into it.
#include "algo/pld/gang_jtag_pld.h"

#include <array>
#include <cstdint>
#include <span>

#include "algo/pld/pld_fuse_steps.h"
#include "algo/pld/row_tap_port.h"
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
constexpr int kIrExitB = 30;

constexpr std::array<RowPortVariant, 3> kVariants{{
    {.rows = 102, .length = 40, .segments = 2, .exitInstr = kRowPortEnable, .id = 0x00301043},
    {.rows = 102, .length = 80, .segments = 1, .exitInstr = kIrExitB, .id = 0x00527043},
    {.rows = 102, .length = 80, .segments = 1, .exitInstr = kIrExitB, .id = 0x10301043},
}};

struct GangJtagPins {
    PldJtagPins port;
    std::array<int, 2> heldLow;
};
constexpr KeyedPinMap<GangJtagPins> kPins44[] = {{44, {{38, 35, 16}, {15, 37}}}};
constexpr GangJtagPins kPinsOther{{13, 11, 12}, {40, 14}};

GangJtagPins pins;

// The variant and the package's pins: refused before any supply when the
// variant is not one of the table.
bool Begin() {
    const auto sub = static_cast<std::size_t>(SubAlgo);
    if (sub >= kVariants.size()) {
        LogPrintf(" No such variant of this device.");
        return false;
    }
    pins = PinMapFor(std::span<const KeyedPinMap<GangJtagPins>>(kPins44), PackagePinCount()).value_or(kPinsOther);
    RowPortTransport t;
    t.port = pins.port;
    t.tdo = OpState.SocketNo + 1;
    RowPortUse(t, kVariants[sub]);
    return true;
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
    for (int p : pins.heldLow) HwFunc.SetPin(p, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);

    RowPortReset();
    std::uint32_t id = 0;
    (void)RowPortReadId(id);  // read at once on this programmer
    if (id != RowPortPart().id) {
        ExitGangJtag_293();
        LogPrintf(" Invalid ID");
        return kFailure;
    }
    (void)RowPortOpen();
    return kSuccess;
}

constexpr RowPortRecord kRecord{Begin, SetupGangJtag_293, ExitGangJtag_293, RowGangJtag_293};

}  // namespace

void ClockGangJtag_293(int tms, int tdi) { RowPortClock(tms, tdi); }
void IrGangJtag_293(int code, RowPortEnd end) { RowPortIr(code, end); }
void DrWrGangJtag_293(std::uint32_t first, int count) { RowPortShiftIn(first, count); }
// TDO of the socket is read at once on this programmer: the read cannot fail.
void DrRdGangJtag_293(std::uint32_t first, int count) { (void)RowPortShiftOut(first, count); }
void WaitGangJtag_293(std::uint32_t us) { RowPortWait(us); }
void ExitGangJtag_293() { RowPortExit(); }

// The row's fuses: staged at 81000 for programming, judged from 80000
// otherwise. 1, -1 on a failing fuse, 3 after a confirmed abort.
int RowBitsGangJtag_293(int row, int type) { return RowPortRowBits(row, type); }
int RowGangJtag_293(int row, int type) { return RowPortRow(row, type, RowBitsGangJtag_293); }

void PldJtagReset(const PldJtagPins& pins) {
    for (int i = 0; i < 5; ++i) {
        HwFunc.SetPin(pins.tms, 1);
        HwFunc.SetPin(pins.tdi, 0);
        PinPulse(pins.tck, kPulseHighLow);
    }
}

int RdGangJtag_293(int type) { return RowPortWalk(kRecord, type); }
const RowPortVariant* VariantGangJtag_293(int subAlgo) {
    return subAlgo >= 0 && subAlgo < static_cast<int>(kVariants.size()) ? &kVariants[static_cast<std::size_t>(subAlgo)]
                                                                        : nullptr;
}

int PgmGangJtag_293() { return RowPortWalk(kRecord, kFuseProgram); }
int EraGangJtag_293() { return RowPortCommand(kRecord, RowPortEraseKeepingRow); }
int SecGangJtag_293() { return RowPortCommand(kRecord, RowPortSecure); }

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
