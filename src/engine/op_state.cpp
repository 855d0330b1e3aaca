#include "engine/op_state.h"

#include <algorithm>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_fields.h"
#include "engine/own_address.h"
#include "engine/power_scope.h"
#include "engine/socket_chip.h"
#include "hw/hw_func.h"

namespace fennick {

OpStateData OpState;
int IdRd = 0, IdRd2 = 0;
int RunOnceFlag = 0;
int FailRptOff = 0;

namespace {

constexpr int kModelGang8 = 3;
constexpr int kModel0 = 0;
constexpr int kRegModel0Setup = 25;
constexpr int kModel0SetupValue = 15;

// Buffer step and lane of each split setting: byte, even, odd, word 0..3.
struct SplitRow {
    int inc, ofs;
};
constexpr SplitRow kSplit[7] = {{1, 0}, {2, 0}, {2, 1}, {4, 0}, {4, 1}, {4, 2}, {4, 3}};

// The model-3 adapters 5 and 7 keep their socket powered between steps.
bool KeepsPowerBetweenSteps() { return HwModel == kModelGang8 && (CurDev.Adt3No == 5 || CurDev.Adt3No == 7); }

}  // namespace

int BankSizeFor(int dataWidth) {
    if (dataWidth <= 8) return 0x10000;
    if (dataWidth <= 16) return 0x8000;
    return 0x4000;
}

std::uint32_t DataMaskFor(int dataWidth) {
    if (dataWidth <= 0) dataWidth = 8;
    if (dataWidth >= 32) return 0xFFFFFFFFu;
    return (1u << dataWidth) - 1;
}

int SocketCount() { return std::clamp(GangIdx, 0, kMaxSockets - 1) + 1; }

void ClearOpResults() { OpState.OpResult.fill(-1); }

int BufStartCell() {
    const int cellBytes = CurDev.DataWidth > 16 ? 4 : CurDev.DataWidth > 8 ? 2 : 1;
    return static_cast<int>((BufStart % 65536) / static_cast<std::uint32_t>(cellBytes)) + OpState.BuffOfs;
}

namespace {
bool cellsAtOwnAddress = false;
}  // namespace

void AtOwnAddress(std::uint32_t a) {
    OpState.CurAddr = a;
    OpState.Cur = static_cast<int>(a);
    cellsAtOwnAddress = true;
}

bool CellsAtOwnAddress() { return cellsAtOwnAddress; }

void InitOpState(int&) { InitOpState(); }

void InitOpState() {
    auto& s = OpState;
    if (!KeepsPowerBetweenSteps()) PowerDownSocket();

    const SplitRow split = kSplit[SplitMode >= 0 && SplitMode < 7 ? SplitMode : 0];
    s.BuffInc = split.inc;
    s.BuffOfs = split.ofs;

    s.AddrMod = 256;
    s.Page = 0;
    s.FailAddr = 0;
    s.MismatchAt = -1;
    s.CellsBehindRange = false;
    cellsAtOwnAddress = false;
    s.SocketNo = 0;
    s.SocketsFailed = 0;
    s.BankNo = 0;
    s.ErrFlag = 0;
    s.read_d = 0;
    s.pgm_d = 0;
    s.BlankChkAfterEra = 0;
    s.ChkAfterSec = 0;
    s.FuseProgress = 1;

    s.BankSize = BankSizeFor(CurDev.DataWidth);
    s.DataMask = DataMaskFor(CurDev.DataWidth);

    if (DevType == kKindFuseMap) {
        if (GangIdx != 0 && HwModel != kModelGang8) LogLine("Cannot support Gang Socket!");
        s.blankchar = 1;
        s.secchar = 1;
        s.BlankChkAfterEra = 1;
        s.ChkAfterSec = 1;
    } else {
        s.blankchar32 = 0xFFFFFFFF;
        s.blankcharxx = 0xFFFF;
        s.blankchar = 255;
    }
    s.VCCV = pg.VccN;

    if (AutoMode) {
        if (svGangSetPgm.Get() != 0) {
            const auto socket = static_cast<std::uint32_t>(std::clamp(RunNo, 0, kMaxSockets - 1));
            BufStart = svGangSetStart[socket].Get();
            LogPrintf("Set program on! Bs:%X", BufStart);
        } else {
            BufStart = 0;
            LogPrintf("Set program off! Bs:%X", BufStart);
        }
    }

    s.Cur = BufStartCell();
    SetBufPage(BufStart);

    if (HwModel == kModel0) HwFunc.WrReg(kRegModel0Setup, kModel0SetupValue);
    ResetStatus();
    FailRptOff = 0;
}

void ResetOpState() {
    OpState = OpStateData{};
    IdRd = IdRd2 = 0;
    RunOnceFlag = 0;
    FailRptOff = 0;
    SocketChip::Clear();
}

}  // namespace fennick
