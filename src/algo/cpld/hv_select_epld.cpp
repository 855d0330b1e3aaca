// Record 258. Every read of a cell also switches the high-voltage selects
// off again, so each address is set anew before its next use.
#include "algo/cpld/hv_select_epld.h"

#include <functional>

#include "algo/cpld/cell_records.h"
#include "algo/cpld/epld_cell_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/result.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_ops.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kGroupData = 0, kGroupRow = 1, kGroupColumn = 2;
constexpr int kStrobe = 15, kVpp = 25, kHighRowPin = 18, kHighColumnPin = 23;
constexpr int kRest = 50;
constexpr int kTypeProgram = 1, kTypeSecurity = 6, kTypeBlank = 0;
constexpr int kVccProgram = 60;  // 6.0 V for program and security
constexpr int kPulseLimit = 25;
constexpr int kCellFuses = 8;
constexpr int kMsgSecuredOrWrong = 207;
constexpr int kPackagePins = 20;
constexpr int kIdRow = 10, kIdColumn = 47;

// The high level of each layout (0.1 V): VPP and every high-voltage select.
constexpr int HvLevelTab_258[] = {127, 127, 137};
constexpr std::uint32_t kPulseUs[] = {1000, 1000, 100};

constexpr int RowTabA_258[] = {2912, 2910, 2906, 2902, 2898, 2896, 2900, 2904, 2908};
constexpr int RowTabB_258[] = {2914, 2882, 2886, 2890, 2894, 2892, 2888, 2884, 2880};
constexpr int RowTabC_258[] = {2882, 2886, 2890, 2894, 2892, 2888, 2884, 2880};  // rows 1 to 8
constexpr int RowTabD_258[] = {2910, 2906, 2902, 2898, 2896, 2900, 2904, 2908};  // rows 1 to 8

std::uint16_t CellMask_258 = 0;

int High() { return HvLevelTab_258[SubAlgo]; }

void DefineGroups() {
    SetPinGroup(kGroupData, {33, 32, 31, 30, 29, 28, 27, 26});
    SetPinGroup(kGroupRow, {16, 17, 18});
    SetPinGroup(kGroupColumn, {19, 20, 21, 22, 23});
}

// ---- Layouts ----
using Cell = HvEpldCell;

Cell MakeCell(int section, int row, int column) {
    Cell c;
    c.section = section;
    c.row = row;
    c.column = column;
    c.fuse.fill(-1);
    return c;
}
void Lane(Cell& c, int lane, int fuse) {
    c.fuse[static_cast<std::size_t>(lane)] = fuse;
    c.mask = static_cast<std::uint16_t>(c.mask | (1u << lane));
}

// The array of 9 rows by 36 columns every layout starts with; layouts 1
// and 2 put it at column 2.
Cell ArrayCell(int r, int c, int columnOffset) {
    Cell cell = MakeCell(0, r, c + columnOffset);
    for (int l = 0; l < 8; ++l) Lane(cell, l, 36 * r + 324 * l + c);
    return cell;
}

enum class Loop { RowCol, Row };

struct Walk {
    int section;
    Loop loop;
    int row0, rowEnd, col0, colEnd;  // end bounds exclusive
    int blankRowEnd;                 // rows a blank check visits (rowEnd: all)
    std::function<Cell(int row, int column)> at;
};

std::vector<Walk> Walks(int layout) {
    switch (layout) {
        case 0:
            return {
                {0, Loop::RowCol, 0, 10, 0, 36, 10,
                 [](int r, int c) {
                     if (r < 9) return ArrayCell(r, c, 0);
                     Cell cell = MakeCell(0, r, c);
                     Lane(cell, 0, 2592 + c);
                     Lane(cell, 7, 2628 + c);
                     return cell;
                 }},
                {0, Loop::RowCol, 11, 12, 40, 47, 12,
                 [](int r, int c) {
                     Cell cell = MakeCell(0, r, c);
                     for (int l = 0; l < 8; ++l) Lane(cell, l, 2624 + 7 * l + c);
                     return cell;
                 }},
            };
        case 1:
            return {
                {0, Loop::RowCol, 0, 10, 0, 36, 9,
                 [](int r, int c) {
                     if (r < 9) return ArrayCell(r, c, 2);
                     Cell cell = MakeCell(0, r, c + 2);
                     for (int l = 0; l < 8; ++l) Lane(cell, l, 2592 + 36 * l + c);
                     return cell;
                 }},
                {1, Loop::RowCol, 0, 9, 0, 2, 9,
                 [](int r, int c) {
                     Cell cell = MakeCell(1, r, c);
                     Lane(cell, 0, RowTabB_258[r] + c);
                     Lane(cell, 7, RowTabA_258[r] + c);
                     return cell;
                 }},
            };
        case 2:
            return {
                {0, Loop::RowCol, 0, 9, 0, 36, 9, [](int r, int c) { return ArrayCell(r, c, 2); }},
                {1, Loop::Row, 1, 9, 38, 39, 9,
                 [](int r, int) {
                     Cell cell = MakeCell(1, r, 38);
                     Lane(cell, r - 1, RowTabC_258[r - 1]);
                     return cell;
                 }},
                {2, Loop::Row, 1, 9, 41, 42, 9,
                 [](int r, int) {
                     Cell cell = MakeCell(2, r, 41);
                     Lane(cell, r - 1, RowTabD_258[r - 1]);
                     return cell;
                 }},
            };
        default:
            return {};
    }
}

// ---- Steps ----
void CellAddrHvEpld_258(int row, int column) {
    HwFunc.SetGroup(kGroupRow, 0, 2, static_cast<std::uint64_t>(row & 7));
    HwFunc.SetGroup(kGroupColumn, 0, 4, static_cast<std::uint64_t>(column & 31));
    if (row > 7) SupplyPinSwitch(2, kHighRowPin, 1, High());
    if (column > 31) SupplyPinSwitch(3, kHighColumnPin, 1, High());
    HwFunc.DelayQ(5);
}

void SelectsOff() {
    SupplyPinSwitch(2, kHighRowPin, 0, kRest);
    SupplyPinSwitch(3, kHighColumnPin, 0, kRest);
}

// The strobe to the high level, the data group read (queued on the USB
// models), the strobe and both selects off.
std::uint32_t RdCellHvEpld_258() {
    SupplyPinSwitch(3, kStrobe, 1, High());
    HwFunc.DelayQ(5);
    const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, 7));
    SupplyPinSwitch(3, kStrobe, 0, kRest);
    SelectsOff();
    HwFunc.DelayQ(5);
    return v;
}

// A read whose value is needed at once: one exchange on the USB models.
int ReadNow() { return TakeEpldCellWord(RdCellHvEpld_258()); }

void PgmPulseHvEpld_258(std::uint32_t us) {
    HwFunc.SetGroup(kGroupData, 0, 7, OpState.pgm_d);
    HwFunc.Delay(100);
    PinPulseUs(kStrobe, 2, us);
    HwFunc.DelayQ(10);
    HwFunc.FloatGroup(kGroupData, 0, 7);
}

void PowerDownHvEpld_258() {
    VppPinSwitch(kVpp, 0, kRest);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, kRest);
    UsbFlush();
}

PowerScope Hold() {
    return PowerScope([] {
        PowerDownHvEpld_258();
        PowerDownSocket();
    });
}

// Power-up; 1, or -1 when layout 2's identifier is refused.
int Init(int op) {
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, 7)); };
    OpState.blankchar = 0;
    OpState.ChkAfterSec = 0;
    DefineGroups();
    const int vccp = op == kTypeProgram || op == kTypeSecurity ? kVccProgram : OpState.VCCV;
    OpState.VCCP = vccp;
    HwFunc.SetPull(0, vccp);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kGroupRow, 0, 2, 0);
    HwFunc.SetGroup(kGroupColumn, 0, 4, 0);
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.SetPin(kVpp, 0);
    HwFunc.VccOnOff(1, vccp);
    HwFunc.Delay(10);
    VppPinSwitch(kVpp, 1, High());
    HwFunc.Delay(10);
    if (SubAlgo != 2) return kSuccess;
    CellAddrHvEpld_258(kIdRow, kIdColumn);
    if (ReadNow() != kSuccess) return kFailure;
    const std::uint32_t id = OpState.read_d & 0xF0;
    DbgPrintf("Init() ID:%02x", id);
    if (id == 0x80 || id == 0x90) return kSuccess;
    LogMsgNo(kMsgSecuredOrWrong);
    return kFailure;
}

int FuseMapHvEpld_258(const Cell& c, int type) {
    OpState.pgm_d = 0;
    CellMask_258 = 0xFF;
    for (int l = 0; l < 8; ++l) {
        const std::int32_t f = c.fuse[static_cast<std::size_t>(l)];
        if (f < 0) continue;
        if (PldFuseBitPack(static_cast<std::uint32_t>(f), l, OpState.read_d, type) != kSuccess) return kFailure;
    }
    CellMask_258 = c.mask;
    return kSuccess;
}

int PgmCellHvEpld_258(const Cell& c) {
    FuseMapHvEpld_258(c, kTypeProgram);
    const std::uint32_t m = CellMask_258;
    bool held = false;
    for (int n = 0; n < kPulseLimit && !held; ++n) {
        CellAddrHvEpld_258(c.row, c.column);
        PgmPulseHvEpld_258(kPulseUs[SubAlgo]);
        if (ReadNow() != kSuccess) return kFailure;
        held = (OpState.pgm_d & m) == (OpState.read_d & m);
    }
    if (!held) return kFailure;
    return PldProgress(kCellFuses) != kSuccess ? 3 : kSuccess;
}

int RunRead(const Walk& w, int type) {
    const int rowEnd = type == kTypeBlank ? w.blankRowEnd : w.rowEnd;
    ReserveCmpBuf(static_cast<std::size_t>(2 * (w.rowEnd - w.row0) * (w.colEnd - w.col0)));
    FuseCell issue = [&w](int r, int c, int, int, int index) {
        const Cell cell = w.at(r, c);
        CellAddrHvEpld_258(cell.row, cell.column);
        const std::uint32_t v = RdCellHvEpld_258();
        KeepEpldCellWord(index, v);
        return PldProgress(kCellFuses);
    };
    FuseCheck check = [&w](int r, int c, int, int t) { return FuseMapHvEpld_258(w.at(r, c), t); };
    if (w.loop == Loop::Row) return PldRowLoop(w.row0, rowEnd, w.col0, issue, check, 0, type);
    return PldRowColLoop(w.row0, rowEnd, w.col0, w.colEnd, issue, check, 0, type);
}

int RunProgram(const Walk& w) {
    FuseCell1 cell = [&w](int r, int c, int) { return PgmCellHvEpld_258(w.at(r, c)); };
    if (w.loop == Loop::Row) return PldRowLoop1(w.row0, w.rowEnd, w.col0, cell, 0);
    return PldRowColLoop1(w.row0, w.rowEnd, w.col0, w.colEnd, cell, 0);
}

// The layout and package the record serves; the refusal logged otherwise.
bool Served() {
    if (SubAlgo > 2 || PackagePinCount() != kPackagePins) {
        RefusePinMap("EPLD cells");
        return false;
    }
    return true;
}

}  // namespace

std::vector<HvEpldCell> HvEpldCells(int subAlgo) {
    std::vector<HvEpldCell> out;
    for (const Walk& w : Walks(subAlgo))
        for (int r = w.row0; r < w.rowEnd; ++r)
            for (int c = w.col0; c < w.colEnd; ++c) {
                HvEpldCell cell = w.at(r, c);
                cell.skippedByBlankCheck = r >= w.blankRowEnd;
                out.push_back(cell);
            }
    return out;
}

int RdHvEpld_258(int type) {
    if (!Served()) return kFailure;
    PowerScope power = Hold();
    if (Init(type) != kSuccess) return kFailure;
    for (const Walk& w : Walks(SubAlgo))
        if (const int e = RunRead(w, type); e != kSuccess) return e;
    return kSuccess;
}

int PgmHvEpld_258() {
    if (!Served()) return kFailure;
    PowerScope power = Hold();
    if (Init(kTypeProgram) != kSuccess) return kFailure;
    for (const Walk& w : Walks(SubAlgo))
        if (const int e = RunProgram(w); e != kSuccess) return e;
    return kSuccess;
}

int SecHvEpld_258() {
    if (!Served()) return kFailure;
    PowerScope power = Hold();
    if (Init(kTypeSecurity) != kSuccess) return kFailure;
    struct Blow {
        int row, column;
    };
    auto blow = [](std::initializer_list<Blow> cells, std::uint8_t bit, std::uint32_t us) {
        CellMask_258 = bit;
        OpState.pgm_d = bit;
        for (const Blow& b : cells) {
            CellAddrHvEpld_258(b.row, b.column);
            PgmPulseHvEpld_258(us);
        }
    };
    switch (SubAlgo) {
        case 0:
            blow({{11, 47}}, 0x40, 1000);
            break;
        case 1:
            blow({{9, 0}, {9, 1}}, 0x01, 1000);
            break;
        default:
            blow({{9, 38}}, 0x80, 100);
            break;
    }
    SelectsOff();
    return kSuccess;
}

void RegisterHvEpld() { AddCellRecords({{kAlgoHvEpld258, RdHvEpld_258, PgmHvEpld_258, SecHvEpld_258}}); }

}  // namespace fennick
