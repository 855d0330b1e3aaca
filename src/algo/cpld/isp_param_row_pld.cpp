// The four-wire ISP PLD with an identifier and a parameter row. Its port
// walks like a test access port: MODE is TMS, SDI TDI, SCLK TCK, SDO TDO.
// Each entry powers the part, resets the port, compares the identifier
// with its sub-algorithm's, reads the parameter row (shown in the debug
// trace only: the waits below are fixed), does its work and powers down.
#include "algo/cpld/isp_param_row_pld.h"

#include <array>
#include <span>

#include "algo/pld/pld_fuse_steps.h"
#include "algo/pld/row_tap_port.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"

namespace fennick {
namespace {

constexpr int kMsgIncorrectId = 208;  // "Incorrect device ID."
constexpr int kPowerDownA = 21, kPowerDownB = 30;

constexpr std::array<IspParamRowVariant, kIspParamRowVariants> kVariants{{
    {102, 40, kPowerDownA, 2, 0x00301043},
    {102, 80, kPowerDownB, 1, 0x00527043},
    {102, 80, kPowerDownB, 1, 0x10301043},
    {158, 480, kPowerDownB, 1, 0x00309043},
    {110, 160, kPowerDownB, 1, 0x0032C043},
}};
// Wait before a row is shifted out (us), and the hardware delay after each
// clock of a shift out, by sub-algorithm.
constexpr std::array<std::uint32_t, kIspParamRowVariants> kReadWaitUs{25, 25, 50, 50, 25};
constexpr std::array<std::uint32_t, kIspParamRowVariants> kOutClockDelayQ{0, 0, 0, 0, 3};

struct IspPins {
    int sdi, sdo, mode, sclk, enable;
};
constexpr KeyedPinMap<IspPins> kPins44[] = {{44, {16, 26, 38, 35, 15}}};
constexpr IspPins kPinsOther{12, 25, 13, 11, 14};

// Parameter-row fields: bit offset and width.
struct Field {
    int offset, bits;
};
constexpr Field kAlgoOverlay{0, 8}, kIspPrgm{8, 1}, kVerifyId{9, 2}, kEraseId{11, 3}, kProgramId{14, 4},
    kViepVoltageId{18, 5}, kVievVoltageId{23, 5};
constexpr std::array<std::uint32_t, 4> kVerifyUs{5, 10, 50, 100};
constexpr std::array<std::uint32_t, 7> kEraseUs{10000, 25000, 50000, 100000, 200000, 400000, 800000};
constexpr std::array<std::uint32_t, 14> kProgramUs{500,   1000,  5000,  10000, 20000, 30000,  40000,
                                                   50000, 60000, 70000, 80000, 90000, 100000, 200000};

template <std::size_t N>
std::uint32_t TableValue(const std::array<std::uint32_t, N>& table, int code) {
    return code >= 0 && static_cast<std::size_t>(code) < N ? table[static_cast<std::size_t>(code)] : 0;
}

IspPins pins;
IspParamRowVariant variant;

// The sub-algorithm's row and the package's pins; false (and a log line)
// before any supply for a sub-algorithm outside the table.
bool Begin() {
    const auto v = IspParamRowVariantOf(SubAlgo);
    if (!v) {
        LogPrintf(" No such variant of this device.");
        return false;
    }
    variant = *v;
    pins = PinMapFor(std::span<const KeyedPinMap<IspPins>>(kPins44), PackagePinCount()).value_or(kPinsOther);
    RowPortTransport t;
    t.port = {pins.mode, pins.sclk, pins.sdi};
    t.tdo = pins.sdo;
    t.slowIdle = true;
    t.waitPulseUs = true;
    t.flushes = true;
    const auto sub = static_cast<std::size_t>(SubAlgo);
    RowPortUse(t, {.rows = v->rows,
                   .length = v->bits,
                   .segments = v->segments,
                   .exitInstr = v->powerDownInstr,
                   .id = v->id,
                   .readWaitUs = kReadWaitUs[sub],
                   .outClockDelayQ = kOutClockDelayQ[sub]});
    return true;
}

void PowerDownIsp_293() { RowPortExit(); }

// The parameter row (from 82000) in the debug trace.
void TraceParamRow() {
    DbgPrintf("%x", GetFuseBits(kRowPortKeptArea, 32));
    const IspParamFields f = IspParamFieldsAt(kRowPortKeptArea);
    DbgPrintf("AlgoOverlay   = %02x", f.algoOverlay);
    DbgPrintf("ispPrgm       = %d", f.ispPrgm);
    DbgPrintf("VerifyId      = %02d %ldus", f.verifyId, static_cast<long>(IspVerifyUs_293(f.verifyId)));
    DbgPrintf("EraseId       = %02d %ldus", f.eraseId, static_cast<long>(IspEraseUs_293(f.eraseId)));
    DbgPrintf("ProgramId     = %02d %ldus", f.programId, static_cast<long>(IspProgramUs_293(f.programId)));
    DbgPrintf("ViepVoltageId = %02d %dv", f.viepVoltageId, IspVoltageTenths_293(f.viepVoltageId));
    DbgPrintf("VievVoltageId = %02d %dv", f.vievVoltageId, IspVoltageTenths_293(f.vievVoltageId));
}

constexpr RowPortRecord kRecord{Begin, PowerUpIsp_293, PowerDownIsp_293, RowIsp_293};

}  // namespace

std::optional<IspParamRowVariant> IspParamRowVariantOf(int subAlgo) {
    if (subAlgo < 0 || subAlgo >= kIspParamRowVariants) return std::nullopt;
    return kVariants[static_cast<std::size_t>(subAlgo)];
}

std::uint32_t IspParamRowFuse(const IspParamRowVariant& v, int row, int segment, int bit) {
    return static_cast<std::uint32_t>(v.bits * (segment + row * v.segments) + bit);
}

IspParamFields IspParamFieldsAt(std::uint32_t first) {
    auto get = [first](Field f) {
        return static_cast<int>(GetFuseBits(first + static_cast<std::uint32_t>(f.offset), f.bits));
    };
    return {get(kAlgoOverlay), get(kIspPrgm),       get(kVerifyId),     get(kEraseId),
            get(kProgramId),   get(kViepVoltageId), get(kVievVoltageId)};
}

std::uint32_t IspVerifyUs_293(int code) { return TableValue(kVerifyUs, code); }
std::uint32_t IspEraseUs_293(int code) { return TableValue(kEraseUs, code); }
std::uint32_t IspProgramUs_293(int code) { return TableValue(kProgramUs, code); }
int IspVoltageTenths_293(int code) { return 50 + 5 * code; }

void IspClk_293(int mode, int sdi) { RowPortClock(mode, sdi); }
void IspClkSlow_293(int mode, int sdi) { RowPortClockSlow(mode, sdi); }
void ShiftInsIsp_293(int ins) { RowPortShiftIr(ins); }
void InsIsp_293(int ins) { RowPortIr(ins, RowPortEnd::ShiftDr); }
void InsIsp2_293(int ins) { RowPortIr(ins, RowPortEnd::ShiftIr); }
void InsRunIsp_293(int ins) { RowPortIr(ins, RowPortEnd::Idle); }
void ShiftInIsp_293(std::uint32_t bitAddress, int n) { RowPortShiftIn(bitAddress, n); }
int ShiftOutIsp_293(std::uint32_t bitAddress, int n) { return RowPortShiftOut(bitAddress, n); }
void WaitIsp_293(std::uint32_t us) { RowPortWait(us); }
void LoadAddrIsp_293(int row) { RowPortLoadAddress(row); }
int RowBitIsp_293(std::uint32_t fuse, std::uint32_t position, int type) { return RowPortRowBit(fuse, position, type); }
int RowBitsIsp_293(int row, int type) { return RowPortRowBits(row, type); }
int RowIsp_293(int row, int type) { return RowPortRow(row, type, RowBitsIsp_293); }

int PowerUpIsp_293() {
    OpState.ChkAfterSec = 0;
    OpState.blankchar = 1;
    OpState.VCCP = OpState.VCCV;
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetPin(pins.sclk, 0);
    HwFunc.SetPin(pins.mode, 0);
    HwFunc.SetPin(pins.sdi, 0);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.SetPin(pins.enable, 0);
    HwFunc.Delay(10);

    RowPortReset();
    std::uint32_t id = 0;
    if (RowPortReadId(id) != kSuccess) {
        PowerDownIsp_293();
        return kFailure;
    }
    DbgPrintf(" org:%08lx", static_cast<unsigned long>(variant.id));
    DbgPrintf("read:%08lx", static_cast<unsigned long>(id));
    if (id != variant.id) {
        PowerDownIsp_293();
        LogMsgNo(kMsgIncorrectId);
        return kFailure;
    }
    // Three enables, an all-zero address, then the parameter row kept at 82000.
    if (RowPortOpen() != kSuccess) {
        PowerDownIsp_293();
        return kFailure;
    }
    TraceParamRow();
    return kSuccess;
}

int RdIsp_293(int type) { return RowPortWalk(kRecord, type); }
int PgmIsp_293() { return RowPortWalk(kRecord, kFuseProgram); }
// The parameter row read at this power-up goes back after the bulk erase.
int EraIsp_293() { return RowPortCommand(kRecord, RowPortEraseKeepingRow); }
int SecIsp_293() { return RowPortCommand(kRecord, RowPortSecure); }

void RegisterIspParamRowPld() {
    AlgoRecord r;
    r.Group = 99;
    r.Kind = 0;
    r.Read = RdIsp_293;
    r.Program = PgmIsp_293;
    r.Erase = EraIsp_293;
    r.Security = SecIsp_293;
    AddAlgoRecord(AlgoTableId::Main, kAlgoIspParamRow, r);
}

}  // namespace fennick
