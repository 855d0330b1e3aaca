// One-time fuse matrices of up to 64 rows by 32 columns. A cell is selected
// by putting the programming supply on socket pins: the row half by the
// supply pin (15 for rows 0-31, 25 for rows 32-63), row bits 0-2 on three
// address pins, the column by the one column line of pins 16-23 left without
// the supply, the level driven on it and one more supply pin. The four rows
// that share the other bits show on the half's 4-pin output group; a pulse
// of the supply on the output pin of the cell's row blows the cell.
#include "algo/mcu/fuse_matrix.h"

#include <iterator>
#include <string>
#include <vector>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
#include "engine/op_state.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kSetupProgram = 1, kSetupRead = 2;
constexpr int kGroupColumns = 0, kGroupLowOut = 3, kGroupHighOut = 4;
constexpr int kSupplyLow = 15, kSupplyHigh = 25;
constexpr int kFirstSelectPin = 16, kLastSelectPin = 33;
constexpr int kRest = 50;  // 5.0 V

// Programming level (0.1 V) by SubAlgo1 bits 3-2.
constexpr int kLevels[] = {117, 105, 102};

constexpr FuseMatrixMap kMaps[] = {
    {0xF333333F, 0x0303030303030303},
    {0xFF3333FF, 0x000F030303030F00},
    {0xFFF33FFF, 0x00000F0F0F0F0000},
    {0xFFFFFFFF, 0x000000FFFF000000},
    {0xFFFFFFFF, ~std::uint64_t{0}},
};

// The operation's settings from SubAlgo1.
int polarity = 0;
int level = kLevels[0];
const FuseMatrixMap* cells = nullptr;

int SupplyPin(int row) { return row < 32 ? kSupplyLow : kSupplyHigh; }

// Output polarity 0 inverts every output bit, 2 those of rows 32-63.
int Decode(int row, std::uint64_t group) {
    const int bit = static_cast<int>((group >> ((row % 32) / 8)) & 1);
    const bool invert = polarity == 0 || (polarity == 2 && row >= 32);
    return invert ? bit ^ 1 : bit;
}

void ChannelsOneTwo(int l) {
    HwFunc.SetLevel(1, l);
    HwFunc.SetLevel(2, l);
}

void SelectOff() {
    for (int pin = kFirstSelectPin; pin <= kLastSelectPin; ++pin) HwFunc.VppPin(pin, 0);
}

void CellSelect(int row, int column) {
    const int line = column / 4;
    for (int i = 0; i < 8; ++i)
        if (i != line) HwFunc.VppPin(kFirstSelectPin + i, 1);
    HwFunc.SetGroup(kGroupColumns, 0, 7, column % 2 ? 1u << line : 0u);
    const int* pins = nullptr;
    static constexpr int kLow[] = {29, 28, 27, 26}, kHigh[] = {32, 31, 30, 33};
    pins = row < 32 ? kLow : kHigh;
    for (int b = 0; b < 3; ++b)
        if ((row % 8) >> b & 1) HwFunc.VppPin(pins[b], 1);
    if (column & 2) HwFunc.VppPin(pins[3], 1);
}

int OutGroup(int row) { return row < 32 ? kGroupLowOut : kGroupHighOut; }

void IssueRead(int row) { OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(OutGroup(row), 0, 3)); }

// Selects the cell, reads its output group (queued on the USB models) and
// leaves it again.
void ReadCell(int row, int column) {
    UsbFlush();
    SupplyPinSwitch(3, SupplyPin(row), 1, level);
    CellSelect(row, column);
    ChannelsOneTwo(level);
    HwFunc.Delay(15);
    IssueRead(row);
    ChannelsOneTwo(0);
    SelectOff();
    SupplyPinSwitch(3, SupplyPin(row), 0, kRest);
}

void BlowCell(int row) {
    UsbFlush();
    if (HwModel == 4)
        HwFunc.SetLevel(5, level);
    else
        HwFunc.SetLevel(4, level - 15);
    HwFunc.Delay(10);
    const int pulsePin = (row < 32 ? 33 : 29) - (row % 32) / 8;
    HwFunc.VppPin(pulsePin, 1);
    HwFunc.Delay(40);
    HwFunc.VppPin(pulsePin, 0);
    if (HwModel == 4)
        HwFunc.SetLevel(5, 50);
    else
        HwFunc.SetLevel(4, 39);
    HwFunc.Delay(10);
}

// The settings of the device, or "Wrong setting!" before any supply: a cell
// map, programming level, package or adapter the matrix has no row for.
bool TakeSettings() {
    const int variant = SubAlgo1 >> 4 & 0x0F;
    const int lvl = SubAlgo1 >> 2 & 3;
    cells = FuseMatrixMapOf(variant);
    if (!cells || lvl >= 3 || CurDev.PinStyle != kFuseMatrixPackage || CurDev.AdtNo != 0) {
        LogLine("Wrong setting!");
        return false;
    }
    polarity = SubAlgo1 & 3;
    level = kLevels[lvl];
    return true;
}

void PowerOff() {
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

PowerScope SetUp(int op) {
    SetPinGroup(kGroupColumns, {16, 17, 18, 19, 20, 21, 22, 23});
    SetPinGroup(1, {29, 28, 27});
    SetPinGroup(2, {32, 31, 30});
    SetPinGroup(kGroupLowOut, {33, 32, 31, 30});
    SetPinGroup(kGroupHighOut, {29, 28, 27, 26});
    if (op == kSetupProgram) {
        pg.Vccp = kRest * 10;  // 5.0 V in the device field's 10 mV
        OpState.VCCP = kRest;
    } else {
        OpState.VCCP = OpState.VCCV;
    }
    OpState.blankchar = 0;
    DbgPrintf("SubAlgo:%d SubAlgo1:%X level:%d cells:%d", SubAlgo, SubAlgo1, level, FuseMatrixCellCount(*cells));
    HwFunc.SetPull(1, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.SetGroup(kGroupColumns, 0, 7, 0);
    HwFunc.SetPin(kSupplyLow, 0);
    HwFunc.SetPin(kSupplyHigh, 0);
    return PowerScope([] {
        PowerOff();
        PowerDownSocket();
    });
}

// Calls f(row, column, fuse) for every existing cell, row by row; stops at
// the first result other than success.
template <typename F>
int ForEachCell(F f) {
    std::uint32_t fuse = 0;
    for (int row = 0; row < kFuseMatrixRows; ++row)
        for (int column = 0; column < kFuseMatrixColumns; ++column) {
            if (!FuseMatrixCellExists(*cells, row, column)) continue;
            const int r = f(row, column, fuse++);
            if (r != kSuccess) return r;
        }
    return kSuccess;
}

struct Cell {
    int row, column;
    std::uint32_t fuse;
};

int FuseStep(std::uint32_t fuse, int bit, int type) {
    const int progress = OpState.FuseProgress;
    OpState.FuseProgress = 0;
    int r = UpdateProgress(fuse) == kSuccess ? kSuccess : kUserBreak;
    if (r == kSuccess) r = PldFuseBit(fuse, 0, static_cast<std::uint32_t>(bit), type) == 1 ? kSuccess : kFailure;
    OpState.FuseProgress = progress;
    return r;
}

// The queued reads of every cell, executed at once and decoded in the order
// they were issued.
int ReadBackQueued(const std::vector<Cell>& batch, int type) {
    if (UsbExecute() != 1) return kFailure;
    for (const Cell& c : batch) {
        const int bit = Decode(c.row, HwFunc.GetGroup(OutGroup(c.row), 0, 3));
        const int r = FuseStep(c.fuse, bit, type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

}  // namespace

const FuseMatrixMap* FuseMatrixMapOf(int variant) {
    return variant >= 0 && variant < static_cast<int>(std::size(kMaps)) ? &kMaps[variant] : nullptr;
}

bool FuseMatrixCellExists(const FuseMatrixMap& m, int row, int column) {
    return (m.rows >> row & 1) && (m.columns >> column & 1);
}

int FuseMatrixCellCount(const FuseMatrixMap& m) {
    return __builtin_popcountll(m.rows) * __builtin_popcount(m.columns);
}

int Rd_FuseMatrix_272(int type) {
    if (!TakeSettings()) return kFailure;
    PowerScope power = SetUp(kSetupRead);
    std::vector<Cell> queued;
    const int r = ForEachCell([&](int row, int column, std::uint32_t fuse) {
        ReadCell(row, column);
        if (LptDirect) return FuseStep(fuse, Decode(row, OpState.read_d), type);
        queued.push_back({row, column, fuse});
        return kSuccess;
    });
    if (r != kSuccess) return r;
    return LptDirect ? kSuccess : ReadBackQueued(queued, type);
}

int Pgm_FuseMatrix_272() {
    if (!TakeSettings()) return kFailure;
    PowerScope power = SetUp(kSetupProgram);
    return ForEachCell([](int row, int column, std::uint32_t fuse) {
        OpState.FailAddr = fuse;
        if (UpdateProgress(fuse) != kSuccess) return kUserBreak;
        if ((GetBufBit(fuse) & 1) == 0) return kSuccess;
        const int supply = SupplyPin(row);
        SupplyPinSwitch(3, supply, 1, level);
        HwFunc.Delay(10);
        CellSelect(row, column);
        ChannelsOneTwo(level);
        HwFunc.Delay(15);
        BlowCell(row);
        int r = kSuccess;
        if (LptDirect) {
            IssueRead(row);
            if (Decode(row, OpState.read_d) != 1) {
                LogLine("Fuse " + std::to_string(fuse) + " (row " + std::to_string(row) + ", column " +
                        std::to_string(column) + ") did not blow.");
                r = kFailure;
            }
        }
        ChannelsOneTwo(0);
        SelectOff();
        SupplyPinSwitch(3, supply, 0, kRest);
        HwFunc.Delay(10);
        return r;
    });
}

int Sec_FuseMatrix_272() {
    if (!TakeSettings()) return kFailure;
    PowerScope power = SetUp(kSetupProgram);
    const bool model4 = HwModel == 4;
    switch (SubAlgo) {
        case 0:
            ReleasePins(1, 48);
            for (int pin : {kSupplyLow, kSupplyHigh}) {
                SupplyPinSwitch(1, pin, 1, 100);
                UsbFlush();
                if (model4)
                    HwFunc.SetLevel(5, 100);
                else
                    HwFunc.SetLevel(4, 93);
                HwFunc.SetLevel(1, 160);
                HwFunc.Delay(30);
                HwFunc.SetLevel(1, 100);
                if (model4)
                    HwFunc.SetLevel(5, 50);
                else
                    HwFunc.SetLevel(4, 43);
                SupplyPinSwitch(1, pin, 0, 100);
                HwFunc.Delay(100);
            }
            break;
        case 3:
            ReleasePins(1, 48);
            for (int pin : {kSupplyLow, kSupplyHigh}) {
                UsbFlush();
                SupplyPinSwitch(1, pin, 1, 175);
                HwFunc.Delay(30);
                SupplyPinSwitch(1, pin, 0, 175);
                HwFunc.Delay(100);
            }
            break;
        default:
            HwFunc.VccOnOff(0, OpState.VCCP);
            ReleasePins(1, 48);
            HwFunc.Delay(100);
            UsbFlush();
            HwFunc.VppPin(kSupplyLow, 1);
            HwFunc.VppPin(kSupplyHigh, 1);
            HwFunc.DelayQ(10);
            HwFunc.SetLevel(1, 140);
            HwFunc.Delay(40);
            HwFunc.SetLevel(1, 50);
            HwFunc.DelayQ(10);
            HwFunc.VppPin(kSupplyLow, 0);
            HwFunc.VppPin(kSupplyHigh, 0);
            break;
    }
    return kSuccess;
}

void RegisterFuseMatrix() {
    AlgoRecord r;
    r.Group = 99;
    r.Read = Rd_FuseMatrix_272;
    r.Program = Pgm_FuseMatrix_272;
    r.Security = Sec_FuseMatrix_272;
    AddAlgoRecord(AlgoTableId::Main, kAlgoFuseMatrix, r);
}

}  // namespace fennick
