// Record 259. The fuse numbers: the product-term sections take the lane
// bases of the table by rows (section 0 the first, 2 the second, 3 the
// third, 1 the fourth, 4 the fifth), over 68 columns, so that the map is
// fuses 0 to 13712, each once; the lane-4 sections follow their own
// formulas.
#include "algo/cpld/mode_pin_epld.h"

#include <functional>

#include "algo/cpld/cell_records.h"
#include "algo/cpld/epld_cell_steps.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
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
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kGroupRow = 0, kGroupData = 1;
constexpr int kModeA = 16, kModeB = 17, kStrobe = 15, kVpp = 13, kLowAtPowerDown = 36;
constexpr int kRest = 50, kVcc = 50, kVppLevel = 127;
constexpr int kLowVcc = 45, kLowVpp = 135;  // the set-up of the dies that answer only there
constexpr std::uint8_t kPattern1 = 0x34, kPattern2 = 0x2B;
constexpr int kIdRow = 16, kIdColumn = 66;
constexpr std::uint32_t kPulseUs = 200, kOverprogramStepUs = 100;
constexpr int kPulseLimit = 25;
constexpr int kCellFuses = 6;
constexpr int kMsgWrongId = 208;
constexpr int kTypeProgram = 1;
constexpr int kPackagePins = 28;
constexpr int kSecuritySection = 7;

std::uint16_t CellMask_259 = 0;

void DefineGroups() {
    SetPinGroup(kGroupRow, {18, 19, 20, 21, 22, 25});
    SetPinGroup(kGroupData, {14, 23, 27, 29, 30, 32, 34});
}

// ---- Sections ----
using Cell = ModeEpldCell;

// The product-term lanes and their bases, by table row.
constexpr int kTermLanes[] = {0, 1, 2, 3, 5, 6};
constexpr std::int32_t kTermBase[5][6] = {
    {10880, 0, 2176, 4352, 6528, 8704},         {9792, 5440, 1088, 3264, 11968, 7616},
    {12240, 1360, 3536, 5712, 7888, 10064},     {13680, 13600, 13616, 13632, 13648, 13664},
    {13688, 13608, 13624, 13640, 13656, 13672},
};
constexpr int kColumns = 68;

struct Section {
    int index, pattern;
    int rows, columns;  // a single row walks its columns (PldColLoop)
    std::function<Cell(int row, int column)> at;
};

Cell MakeCell(int section, int pattern, int row, int column, std::uint16_t mask) {
    Cell c;
    c.section = section;
    c.pattern = pattern;
    c.row = row;
    c.column = column;
    c.fuse.fill(-1);
    c.mask = mask;
    return c;
}

Cell Terms(int section, int pattern, int row, int column, int baseRow, std::int32_t offset) {
    Cell c = MakeCell(section, pattern, row, column, 0x6F);
    for (int k = 0; k < 6; ++k) c.fuse[static_cast<std::size_t>(kTermLanes[k])] = kTermBase[baseRow][k] + offset;
    return c;
}
Cell Lane4(int section, int row, int column, std::int32_t fuse) {
    Cell c = MakeCell(section, 1, row, column, 0x10);
    c.fuse[4] = fuse;
    return c;
}

// In walk order: pattern 1 with sections 0, 1, 5, 6; pattern 2 with 2, 3, 4.
const std::vector<Section>& Sections() {
    static const std::vector<Section> s = {
        {0, 1, 16, kColumns, [](int r, int c) { return Terms(0, 1, r, c, 0, kColumns * r + c); }},
        {1, 1, 1, 8, [](int, int c) { return Terms(1, 1, 16, c + 11, 3, c); }},
        {5, 1, 1, 17, [](int, int c) { return Lane4(5, 16, c + 1, 13696 + c); }},
        {6, 1, 8, kColumns, [](int r, int c) { return Lane4(6, r + 8, c, 13056 + kColumns * r + c); }},
        {2, 2, 4, kColumns, [](int r, int c) { return Terms(2, 2, r + 32, c, 1, kColumns * r + c); }},
        {3, 2, 12, kColumns, [](int r, int c) { return Terms(3, 2, r + 36, c, 2, kColumns * r + c); }},
        {4, 2, 1, 8, [](int, int c) { return Terms(4, 2, 48, c + 11, 4, c); }},
    };
    return s;
}

// ---- Steps ----
void LoadPatternModeEpld_259(int n) {
    const std::uint8_t pattern = n == 1 ? kPattern1 : kPattern2;
    HwFunc.SetPin(kModeA, 0);
    HwFunc.SetPin(kModeB, 0);
    for (int i = 0; i < 8; ++i) {
        HwFunc.SetGroup(kGroupData, 0, 6, (pattern >> i) & 1 ? 0x7F : 0);
        PinPulse(kStrobe, 2);
    }
    HwFunc.FloatGroup(kGroupData, 0, 6);
}

void LoadAddrModeEpld_259(int row, int column) {
    HwFunc.SetPin(kModeA, 0);
    HwFunc.SetPin(kModeB, 1);
    HwFunc.SetGroup(kGroupRow, 0, 5, static_cast<std::uint64_t>(row));
    HwFunc.SetGroup(kGroupData, 0, 6, static_cast<std::uint64_t>(column));
    PinPulse(kStrobe, 2);
    HwFunc.FloatGroup(kGroupData, 0, 6);
}

// The word of the addressed cell (queued on the USB models).
std::uint32_t RdWordModeEpld_259() {
    HwFunc.SetPin(kModeA, 1);
    HwFunc.SetPin(kModeB, 0);
    HwFunc.SetPin(kStrobe, 0);
    HwFunc.Delay(100);
    const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, 6));
    HwFunc.SetPin(kStrobe, 1);
    return v;
}

// A read whose value is needed at once: one exchange on the USB models.
int ReadNow() { return TakeEpldCellWord(RdWordModeEpld_259()); }

void PgmPulseModeEpld_259(std::uint32_t us) {
    HwFunc.SetPin(kModeA, 1);
    HwFunc.SetPin(kModeB, 1);
    HwFunc.SetGroup(kGroupData, 0, 6, OpState.pgm_d);
    HwFunc.DelayQ(5);
    PinPulseUs(kStrobe, 2, us);
    HwFunc.DelayQ(5);
    HwFunc.FloatGroup(kGroupData, 0, 6);
}

void PowerDownModeEpld_259() {
    VppPinSwitch(kVpp, 0, kRest);
    HwFunc.SetPin(kVpp, 0);
    HwFunc.DelayMs(1);
    HwFunc.VccOnOff(0, kRest);
    HwFunc.SetPin(kLowAtPowerDown, 0);
    HwFunc.DelayMs(1);
    UsbFlush();
}

PowerScope Hold() {
    return PowerScope([] {
        PowerDownModeEpld_259();
        PowerDownSocket();
    });
}

// Bits 1-0 of the identifier cell.
int ReadId() {
    LoadPatternModeEpld_259(1);
    LoadAddrModeEpld_259(kIdRow, kIdColumn);
    if (ReadNow() != kSuccess) return -1;
    return static_cast<int>(OpState.read_d & 3);
}

// 01 at 5.0 V; else 00 at 4.5 V with 13.5 V on VPP, which then stay for the
// operation.
int IdCheckModeEpld_259() {
    if (ReadId() == 1) return kSuccess;
    PowerDownModeEpld_259();
    HwFunc.DelayMs(1);
    HwFunc.SetPin(kModeA, 0);
    HwFunc.SetPin(kModeB, 0);
    HwFunc.VccOnOff(1, kLowVcc);
    OpState.VCCP = kLowVcc;
    HwFunc.DelayMs(1);
    VppPinSwitch(kVpp, 1, kLowVpp);
    HwFunc.DelayMs(1);
    if (ReadId() == 0) return kSuccess;
    LogMsgNo(kMsgWrongId);
    return kFailure;
}

int PowerUpModeEpld_259() {
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, 6)); };
    OpState.blankchar = 0;
    DefineGroups();
    OpState.VCCP = kVcc;
    HwFunc.SetPull(0, kRest);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kGroupRow, 0, 5, 0);
    HwFunc.SetPin(kModeA, 0);
    HwFunc.SetPin(kModeB, 0);
    HwFunc.SetPin(kStrobe, 1);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, kVcc);
    HwFunc.DelayMs(100);
    VppPinSwitch(kVpp, 1, kVppLevel);
    HwFunc.DelayMs(1);
    return IdCheckModeEpld_259();
}

int FuseMapModeEpld_259(const Cell& c, int type) {
    OpState.pgm_d = 0;
    CellMask_259 = c.mask;
    if (c.section == kSecuritySection) {
        OpState.pgm_d = 0x10;
        return kSuccess;
    }
    for (int l = 0; l < 7; ++l) {
        const std::int32_t f = c.fuse[static_cast<std::size_t>(l)];
        if (f < 0) continue;
        if (PldFuseBitPack(static_cast<std::uint32_t>(f), l, OpState.read_d, type) != kSuccess) return kFailure;
    }
    return kSuccess;
}

int PgmCellModeEpld_259(const Cell& c) {
    FuseMapModeEpld_259(c, kTypeProgram);
    LoadAddrModeEpld_259(c.row, c.column);
    const std::uint32_t m = CellMask_259;
    for (int k = 0; k < kPulseLimit; ++k) {
        PgmPulseModeEpld_259(kPulseUs);
        if (ReadNow() != kSuccess) return kFailure;
        if ((OpState.pgm_d & m) != (OpState.read_d & m)) continue;
        if (k > 0) PgmPulseModeEpld_259(kOverprogramStepUs * static_cast<std::uint32_t>(k));
        return PldProgress(kCellFuses) != kSuccess ? 3 : kSuccess;
    }
    return kFailure;
}

int RunRead(const Section& s, int type) {
    ReserveCmpBuf(static_cast<std::size_t>(2 * s.rows * s.columns));
    FuseCell issue = [&s](int r, int c, int, int, int index) {
        const Cell cell = s.at(r, c);
        LoadAddrModeEpld_259(cell.row, cell.column);
        const std::uint32_t v = RdWordModeEpld_259();
        KeepEpldCellWord(index, v);
        return PldProgress(kCellFuses);
    };
    FuseCheck check = [&s](int r, int c, int, int t) { return FuseMapModeEpld_259(s.at(r, c), t); };
    if (s.rows == 1) return PldColLoop(0, 0, s.columns, issue, check, 0, type);
    return PldRowColLoop(0, s.rows, 0, s.columns, issue, check, 0, type);
}

int RunProgram(const Section& s) {
    FuseCell1 cell = [&s](int r, int c, int) { return PgmCellModeEpld_259(s.at(r, c)); };
    if (s.rows == 1) return PldColLoop1(0, 0, s.columns, cell, 0);
    return PldRowColLoop1(0, s.rows, 0, s.columns, cell, 0);
}

// Pattern 1 and its sections, then pattern 2 and its.
template <typename Run>
int WalkSections(Run run) {
    int pattern = 0;
    for (const Section& s : Sections()) {
        if (s.pattern != pattern) {
            pattern = s.pattern;
            LoadPatternModeEpld_259(pattern);
        }
        if (const int e = run(s); e != kSuccess) return e;
    }
    return kSuccess;
}

bool Served() {
    if (PackagePinCount() == kPackagePins) return true;
    RefusePinMap("EPLD mode pins");
    return false;
}

}  // namespace

std::vector<ModeEpldCell> ModeEpldCells() {
    std::vector<ModeEpldCell> out;
    for (const Section& s : Sections())
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.columns; ++c) out.push_back(s.at(r, c));
    return out;
}

int RdModeEpld_259(int type) {
    if (!Served()) return kFailure;
    PowerScope power = Hold();
    if (PowerUpModeEpld_259() != kSuccess) return kFailure;
    return WalkSections([type](const Section& s) { return RunRead(s, type); });
}

int PgmModeEpld_259() {
    if (!Served()) return kFailure;
    PowerScope power = Hold();
    if (PowerUpModeEpld_259() != kSuccess) return kFailure;
    return WalkSections([](const Section& s) { return RunProgram(s); });
}

// The security cell's own result: a cell that did not take its bit fails.
int SecModeEpld_259() {
    OpState.ChkAfterSec = 0;
    if (!Served()) return kFailure;
    PowerScope power = Hold();
    if (PowerUpModeEpld_259() != kSuccess) return kFailure;
    LoadPatternModeEpld_259(1);
    const Cell security = MakeCell(kSecuritySection, 1, 16, 18, 0x10);
    return PgmCellModeEpld_259(security);
}

void RegisterModeEpld() { AddCellRecords({{kAlgoModeEpld259, RdModeEpld_259, PgmModeEpld_259, SecModeEpld_259}}); }

}  // namespace fennick
