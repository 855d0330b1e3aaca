// Records 280 and 211: parallel array PLDs.
//
// Record 280 (24 pins): D0-D3 on pins 26-29, the column code on 23 down to
// 18, the row code on 25, 30-33. VPP (12.8 V) sits on pin 15 from power-up
// to power-down; a cell is programmed by driving the fuses to program low
// and a 10 ms low pulse on pin 16, and read with pin 17 (output enable) low.
// The cells are only programmed; a blank fuse reads 0.
//
// Record 211: three mode pins, a strobe, six column and three row address
// pins that double as data lines D5-D13, twenty data lines, 9.2 V on pin 12.
// The address is latched first (mode 7), then the cell is read (mode 1,
// strobe high) or its word loaded (mode 3); a mode 2 pulse programs the
// eight words loaded into a column. The PT and T60-T63 tables come from the
// data file.
#include "algo/cpld/parallel_array_pld.h"

#include <optional>

#include "algo/cpld/cell_records.h"
#include "algo/cpld/epld_cell_steps.h"
#include "algo/cpld/fuse_map_item.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/algo_registry.h"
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

constexpr int kTypeBlank = 0, kTypeProgram = 1, kTypeRead = 2, kTypeCompareFile = 4;
constexpr int kUsbQueueBound = 31767;  // bytes queued before a cell flushes first

// A per-fuse step on bit (word >> shift) & 1: a data compare writes one
// compare line for a fuse that differs and goes on (the shared step would
// accept every fuse); every other type is PldFuseBitPack's.
int FuseStep(std::uint32_t fuse, int shift, std::uint32_t word, int type) {
    if (type != kTypeCompareFile) return PldFuseBitPack(fuse, shift, word, type);
    const int bit = static_cast<int>((word >> shift) & 1);
    if (fuse < kBufWindowFuses && bit != GetBufBit(fuse)) WriteFuseCmpLine(fuse, GetBufBit(fuse), bit);
    return kSuccess;
}

// ---- Record 280 ----

constexpr int kGroupData_280 = 0, kGroupColumn_280 = 1, kGroupRow_280 = 2;
constexpr int kVpp_280 = 15, kStrobe_280 = 16, kOutputEnable_280 = 17;
constexpr int kVppLevel_280 = 128;  // 12.8 V
constexpr int kRest = 50;
constexpr std::uint32_t kPulseUs_280 = 10000;
constexpr int kCellFuses_280 = 4;
constexpr std::uint32_t kSecurityRow_280 = 25, kSecurityColumn_280 = 47, kSecurityData_280 = 7;

constexpr std::array<std::uint8_t, 37> ColumnCodes_280 = {
    0x13, 0x12, 0x0F, 0x0E, 0x15, 0x14, 0x0D, 0x0C, 0x17, 0x16, 0x0B, 0x0A, 0x19, 0x18, 0x09, 0x08, 0x1B, 0x1A, 0x07,
    0x06, 0x1D, 0x1C, 0x05, 0x04, 0x1F, 0x1E, 0x03, 0x02, 0x21, 0x20, 0x01, 0x00, 0x11, 0x10, 0x23, 0x22, 0x2D};
constexpr std::array<std::uint8_t, 18> RowCodesA_280 = {0x06, 0x11, 0x10, 0x0F, 0x0E, 0x0D, 0x0C, 0x08, 0x07,
                                                        0x12, 0x09, 0x15, 0x0B, 0x0A, 0x17, 0x16, 0x14, 0x13};
constexpr std::array<std::uint8_t, 6> RowCodesB_280 = {5, 4, 1, 3, 2, 0};
constexpr std::uint32_t kFixedRowCode_280 = 24;
// Array part 0: fuse bases of bits 0-3 for rows 0-8 and rows 9-17.
constexpr std::array<std::uint32_t, 4> BaseLow_280 = {2268, 1296, 972, 0};
constexpr std::array<std::uint32_t, 4> BaseHigh_280 = {1944, 1620, 648, 324};
// Array part 1: entry 4 row + bit.
constexpr std::array<std::uint16_t, 24> Part1Fuses_280 = {2614, 2608, 2606, 2600, 2615, 2609, 2607, 2601,
                                                          2599, 2596, 2595, 2592, 2612, 2610, 2604, 2602,
                                                          2613, 2611, 2605, 2603, 2598, 2597, 2594, 2593};
constexpr std::uint32_t kPart2Fuse_280 = 2616, kPart3Bit1_280 = 2617, kPart3Bit2_280 = 2653;

constexpr std::array<ParPldPart280, kParPldParts280> Parts_280 = {{
    {0, 18, 0, 36, 0xF},
    {0, 6, 36, 37, 0xF},
    {0, 1, 36, 37, 0x8},
    {24, 25, 0, 36, 0x6},
}};

void DefineGroups_280() {
    SetPinGroup(kGroupData_280, {26, 27, 28, 29});
    SetPinGroup(kGroupColumn_280, {23, 22, 21, 20, 19, 18});
    SetPinGroup(kGroupRow_280, {25, 30, 31, 32, 33});
}

void FlushGuard() {
    if (!LptDirect && UsbQueueLen > kUsbQueueBound) UsbFlush();
}

std::uint32_t ReadData_280() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData_280, 0, 3)) & 0xF; }

// Output enable low, the data lines read (queued on the USB models), output
// enable high; the value as read on the direct models.
std::uint32_t ReadCell_280() {
    HwFunc.SetPin(kOutputEnable_280, 0);
    HwFunc.DelayQ(10);
    const auto v = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData_280, 0, 3)) & 0xF;
    OpState.read_d = v;
    HwFunc.SetPin(kOutputEnable_280, 1);
    return v;
}

PowerScope Hold_280() {
    return PowerScope([] {
        PowerDownParPld_280();
        PowerDownSocket();
    });
}

// The first fuse of a cell whose bit differs between the two words.
std::uint32_t FirstDiffering_280(int row, int column, int part, std::uint32_t a, std::uint32_t b) {
    for (int bit = 0; bit < 4; ++bit)
        if (((a ^ b) >> bit) & 1) {
            const int f = FuseOfParPld_280(part, row, column, bit);
            if (f >= 0) return static_cast<std::uint32_t>(f);
        }
    return OpState.FailAddr;
}

int RunRead_280(int part, int type) {
    const ParPldPart280& p = Parts_280[static_cast<std::size_t>(part)];
    ReserveCmpBuf(static_cast<std::size_t>(2 * (p.rowEnd - p.row0) * (p.colEnd - p.col0)));
    const FuseCell cell = [](int r, int c, int section, int t, int index) {
        return RdCellParPld_280(r, c, section, t, index);
    };
    const FuseCheck check = [](int r, int c, int section, int t) { return WordStepParPld_280(r, c, section, t); };
    switch (part) {
        case 0:
            return PldRowColLoop(p.row0, p.rowEnd, p.col0, p.colEnd, cell, check, part, type);
        case 1:
            return PldRowLoop(p.row0, p.rowEnd, p.col0, cell, check, part, type);
        default:
            return PldColLoop(p.row0, p.col0, p.colEnd, cell, check, part, type);
    }
}

int RunProgram_280(int part) {
    const ParPldPart280& p = Parts_280[static_cast<std::size_t>(part)];
    const FuseCell1 cell = [](int r, int c, int section) { return PgmCellParPld_280(r, c, section); };
    switch (part) {
        case 0:
            return PldRowColLoop1(p.row0, p.rowEnd, p.col0, p.colEnd, cell, part);
        case 1:
            return PldRowLoop1(p.row0, p.rowEnd, p.col0, cell, part);
        default:
            return PldColLoop1(p.row0, p.col0, p.colEnd, cell, part);
    }
}

// ---- Record 211 ----

constexpr int kGroupMode_211 = 0, kGroupColumn_211 = 1, kGroupData_211 = 2, kGroupRow_211 = 3;
constexpr int kVpp_211 = 12;
constexpr int kVppLevel_211 = 92;  // 9.2 V
constexpr int kRows_211 = 8;
constexpr int kPart0Columns_211 = 44, kPart1First_211 = 60, kPart1End_211 = 64;
constexpr int kModeIdle = 0, kModeRead = 1, kModeProgram = 2, kModeLoad = 3, kModeSecurity = 4, kModeErase = 5,
              kModeLatch = 7;
constexpr std::uint32_t kLatchUs = 10, kProgramUs = 50000, kSecurityUs = 100000, kEraseUs = 100000;
constexpr int kCellFuses_211 = 20, kColumnFuses_211 = 160;
constexpr int kPtEntries_211 = 140, kTEntries_211 = 88;
constexpr std::uint32_t kPart1FirstFuse_211 = 6160, kFuses_211 = 6504;

struct PinMap_211 {
    int adapter;
    int strobe;
    std::array<int, 3> mode;
    std::array<int, 6> column;
    std::array<int, 3> row;
    std::array<int, 20> data;
};
constexpr std::array<PinMap_211, 2> PinMaps_211 = {{
    {24, 11, {13, 14, 15}, {16, 17, 18, 19, 20, 21}, {25, 26, 27}, {22, 23, 28, 29, 30, 16, 17, 18, 19, 20,
                                                                    21, 25, 26, 27, 31, 32, 33, 34, 35, 36}},
    {82, 15, {13, 34, 35}, {16, 17, 19, 21, 23, 26}, {28, 30, 32}, {4,  6,  8,  10, 11, 16, 17, 19, 21, 23,
                                                                    26, 28, 30, 32, 33, 38, 39, 41, 43, 45}},
}};

constexpr std::array<int, kRows_211> Count0_211 = {20, 20, 20, 20, 16, 16, 16, 12};
constexpr std::array<int, kRows_211> Start0_211 = {0, 20, 40, 60, 80, 96, 112, 128};
constexpr std::array<int, kRows_211> Count1_211 = {20, 20, 4, 4, 16, 16, 4, 4};
constexpr std::array<int, kRows_211> Start1_211 = {0, 20, 40, 44, 48, 64, 80, 84};

// The bits a row's entries carry, in entry order.
constexpr std::array<std::uint8_t, 20> kAllBits = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                   10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
constexpr std::array<std::uint8_t, 16> kSixteenBits = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19};
constexpr std::array<std::uint8_t, 12> kTwelveBits = {1, 2, 3, 6, 7, 8, 11, 12, 13, 16, 17, 18};
constexpr std::array<std::uint8_t, 4> kFourBits = {0, 9, 19, 10};

template <std::size_t N, std::size_t M>
constexpr void Put(std::array<std::uint8_t, N>& out, std::size_t at, const std::array<std::uint8_t, M>& bits) {
    for (std::size_t i = 0; i < M; ++i) out[at + i] = bits[i];
}
constexpr std::array<std::uint8_t, kPtEntries_211> MakeBit0() {
    std::array<std::uint8_t, kPtEntries_211> b{};
    for (std::size_t r = 0; r < 4; ++r) Put(b, 20 * r, kAllBits);
    for (std::size_t r = 0; r < 3; ++r) Put(b, 80 + 16 * r, kSixteenBits);
    Put(b, 128, kTwelveBits);
    return b;
}
constexpr std::array<std::uint8_t, kTEntries_211> MakeBit1() {
    std::array<std::uint8_t, kTEntries_211> b{};
    Put(b, 0, kAllBits);
    Put(b, 20, kAllBits);
    Put(b, 40, kFourBits);
    Put(b, 44, kFourBits);
    Put(b, 48, kSixteenBits);
    Put(b, 64, kSixteenBits);
    Put(b, 80, kFourBits);
    Put(b, 84, kFourBits);
    return b;
}
constexpr std::array<std::uint8_t, kPtEntries_211> Bit0_211 = MakeBit0();
constexpr std::array<std::uint8_t, kTEntries_211> Bit1_211 = MakeBit1();

// Module state, set at every operation.
const PinMap_211* Pins_211 = nullptr;
std::optional<ParPldTables211> Tables_211;
std::vector<std::uint32_t> Words_211;

const PinMap_211* PinMapOf_211(std::uint32_t adapter) {
    for (const PinMap_211& m : PinMaps_211)
        if (static_cast<std::uint32_t>(m.adapter) == adapter) return &m;
    return nullptr;
}

void DefineGroups_211(const PinMap_211& m) {
    PinGroups = {};
    auto fill = [](int g, auto pins) {
        for (std::size_t i = 0; i < pins.size(); ++i)
            PinGroups[static_cast<std::size_t>(g)][i] = static_cast<std::uint8_t>(pins[i]);
    };
    fill(kGroupMode_211, m.mode);
    fill(kGroupColumn_211, m.column);
    fill(kGroupData_211, m.data);
    fill(kGroupRow_211, m.row);
}

std::vector<std::uint16_t> JoinT(const ParPldTables211& t) {
    std::vector<std::uint16_t> all;
    for (const auto& column : t.t) all.insert(all.end(), column.begin(), column.end());
    return all;
}

// The pin map of the adapter and the two tables; the refusal logged and
// false when either is missing, before any supply.
bool Prepare_211() {
    Pins_211 = PinMapOf_211(CurDev.AdtNo);
    if (!Pins_211) {
        RefusePinMap("parallel array cells");
        return false;
    }
    const auto pt = LoadFuseMapItem(kParPldItemPt211, kPtEntries_211, kPtEntries_211, "product-term table",
                                    [] { return StandInTablesParPld_211().pt; });
    if (!pt) return false;
    const auto t = LoadFuseMapItem(kParPldItemT211, 4 * kTEntries_211, kFuses_211, "column 60-63 fuse table",
                                   [] { return JoinT(StandInTablesParPld_211()); });
    if (!t) return false;
    ParPldTables211 tables;
    tables.pt = pt->entries;
    for (std::size_t x = 0; x < 4; ++x) {
        const auto from = t->entries.begin() + static_cast<std::ptrdiff_t>(x * kTEntries_211);
        tables.t[x].assign(from, from + kTEntries_211);
        for (std::size_t e = 0; e < kTEntries_211; ++e) {
            const std::uint16_t f = tables.t[x][e];
            if (f != kNoFuse && f < kPart1FirstFuse_211) {
                LogPrintf(
                    "The column 60-63 fuse table (data file item %d) names fuse %d at entry %d, outside "
                    "columns 60-63.",
                    kParPldItemT211, f, static_cast<int>(x * kTEntries_211 + e));
                return false;
            }
        }
    }
    Tables_211 = std::move(tables);
    return true;
}

void SetMode_211(int mode) { HwFunc.SetGroup(kGroupMode_211, 0, 2, static_cast<std::uint64_t>(mode)); }

PowerScope Hold_211() {
    return PowerScope([] {
        PowerDownParPld_211();
        PowerDownSocket();
    });
}

std::vector<ParPldBit211> CellFuses(const ParPldTables211& tables, int row, int column) {
    std::vector<ParPldBit211> out;
    if (row < 0 || row >= kRows_211) return out;
    const auto r = static_cast<std::size_t>(row);
    if (column >= 0 && column < kPart0Columns_211) {
        for (int k = 0; k < Count0_211[r]; ++k) {
            const auto e = static_cast<std::size_t>(Start0_211[r] + k);
            if (e >= tables.pt.size() || tables.pt[e] == kNoFuse) continue;
            out.push_back({Bit0_211[e], static_cast<std::uint32_t>(tables.pt[e]) * kPart0Columns_211 +
                                            static_cast<std::uint32_t>(column)});
        }
        return out;
    }
    if (column < kPart1First_211 || column >= kPart1End_211) return out;
    // Row 7 has no cells in columns 62 and 63.
    if (row == kRows_211 - 1 && column >= kPart1First_211 + 2) return out;
    const auto& t = tables.t[static_cast<std::size_t>(column - kPart1First_211)];
    for (int k = 0; k < Count1_211[r]; ++k) {
        const auto e = static_cast<std::size_t>(Start1_211[r] + k);
        if (e >= t.size() || t[e] == kNoFuse) continue;
        out.push_back({Bit1_211[e], t[e]});
    }
    return out;
}

int RunRead_211(int part, int type) {
    const int col0 = part == 0 ? 0 : kPart1First_211, colEnd = part == 0 ? kPart0Columns_211 : kPart1End_211;
    return RowColLoop32_211(0, kRows_211, col0, colEnd, RdCellParPld_211, WordStepParPld_211, part, type);
}

// Erase and Security: one mode pulse under the program levels.
int ModeOnly_211(int mode, std::uint32_t us) {
    if (!Prepare_211()) return kFailure;
    PowerScope power = Hold_211();
    if (PowerUpParPld_211(kTypeProgram) != kSuccess) return kFailure;
    UsbFlush();
    ModePulseParPld_211(mode, us);
    return kSuccess;
}

}  // namespace

// ---- Record 280 ----

const ParPldPart280& ParPldPartOf280(int part) { return Parts_280[static_cast<std::size_t>(part)]; }

std::uint32_t RowCodeParPld_280(int part, int row) {
    if (part == 0) return RowCodesA_280[static_cast<std::size_t>(row)];
    if (part == 1) return RowCodesB_280[static_cast<std::size_t>(row)];
    return kFixedRowCode_280;
}

std::uint32_t ColumnCodeParPld_280(int column) { return ColumnCodes_280[static_cast<std::size_t>(column)]; }

int FuseOfParPld_280(int part, int row, int column, int bit) {
    if (part < 0 || part >= kParPldParts280 || bit < 0 || bit > 3) return -1;
    if (!((Parts_280[static_cast<std::size_t>(part)].mask >> bit) & 1)) return -1;
    const auto b = static_cast<std::size_t>(bit);
    const auto c = static_cast<std::uint32_t>(column);
    switch (part) {
        case 0:
            if (row < 9) return static_cast<int>(BaseLow_280[b] + static_cast<std::uint32_t>(row) * 36 + c);
            return static_cast<int>(BaseHigh_280[b] + static_cast<std::uint32_t>(row - 9) * 36 + c);
        case 1:
            return Part1Fuses_280[static_cast<std::size_t>(4 * row + bit)];
        case 2:
            return static_cast<int>(kPart2Fuse_280);
        default:
            return static_cast<int>((bit == 1 ? kPart3Bit1_280 : kPart3Bit2_280) + c);
    }
}

void PowerUpParPld_280(int type) {
    USB_Func.ReadFunc = ReadData_280;
    DefineGroups_280();
    if (type == kTypeProgram) {
        pg.Vccp = 500;
        OpState.VCCP = 50;
    } else if (type == kTypeBlank) {
        pg.Vccp = 450;
        OpState.VCCP = 45;
    } else {
        OpState.VCCP = OpState.VCCV;
    }
    OpState.blankchar = 0;
    OpState.ChkAfterSec = 0;
    HwFunc.SetPull(1, 40);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kGroupColumn_280, 0, 5, 0);
    HwFunc.SetPin(kStrobe_280, 1);
    HwFunc.SetPin(kOutputEnable_280, 1);
    HwFunc.SetPin(kVpp_280, 1);
    HwFunc.SetLevel(1, kRest);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(500);
    HwFunc.VppPin(kVpp_280, 1);
    HwFunc.SetLevel(1, kVppLevel_280);
    HwFunc.Delay(100);
}

void PowerDownParPld_280() {
    HwFunc.SetLevel(1, kRest);
    HwFunc.Delay(100);
    HwFunc.VppPin(kVpp_280, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.DelayMs(100);
}

void AddrParPld_280(std::uint32_t rowCode, std::uint32_t columnCode) {
    HwFunc.SetGroup(kGroupColumn_280, 0, 5, columnCode);
    HwFunc.SetGroup(kGroupRow_280, 0, 4, rowCode);
    HwFunc.Delay(10);
}

int RdCellParPld_280(int row, int column, int part, int /*type*/, int index) {
    FlushGuard();
    AddrParPld_280(RowCodeParPld_280(part, row), ColumnCodeParPld_280(column));
    KeepEpldCellWord(index, ReadCell_280());
    return PldProgress(kCellFuses_280) == kUserBreak ? kUserBreak : kSuccess;
}

int WordStepParPld_280(int row, int column, int part, int type) {
    if (type == kTypeProgram) OpState.pgm_d = 0;
    for (int bit = 0; bit < 4; ++bit) {
        const int f = FuseOfParPld_280(part, row, column, bit);
        if (f < 0) continue;
        if (const int e = FuseStep(static_cast<std::uint32_t>(f), bit, OpState.read_d, type); e != kSuccess) return e;
    }
    return kSuccess;
}

int PgmCellParPld_280(int row, int column, int part) {
    FlushGuard();
    WordStepParPld_280(row, column, part, kTypeProgram);
    const std::uint32_t want = OpState.pgm_d;
    AddrParPld_280(RowCodeParPld_280(part, row), ColumnCodeParPld_280(column));
    if (want != 0) {
        // A fuse is programmed by its data line driven low.
        HwFunc.SetGroup(kGroupData_280, 0, 3, ~want & 0xF);
        HwFunc.Delay(10);
        PinPulseUs(kStrobe_280, 2, kPulseUs_280);
        HwFunc.FloatGroup(kGroupData_280, 0, 3);
        UsbFlush();
    }
    if (LptDirect) {
        HwFunc.Delay(10);
        const std::uint32_t mask = Parts_280[static_cast<std::size_t>(part)].mask;
        const std::uint32_t got = ReadCell_280();
        if ((want & mask) != (got & mask)) {
            OpState.FailAddr = FirstDiffering_280(row, column, part, want & mask, got & mask);
            return kFailure;
        }
    }
    return PldProgress(kCellFuses_280) == kUserBreak ? kUserBreak : kSuccess;
}

int RdParPld_280(int type) {
    PowerScope power = Hold_280();
    PowerUpParPld_280(type);
    for (int part = 0; part < kParPldParts280; ++part)
        if (const int e = RunRead_280(part, type); e != kSuccess) return e;
    return kSuccess;
}

int PgmParPld_280() {
    PowerScope power = Hold_280();
    PowerUpParPld_280(kTypeProgram);
    for (int part = 0; part < kParPldParts280; ++part)
        if (const int e = RunProgram_280(part); e != kSuccess) return e;
    return kSuccess;
}

int SecParPld_280() {
    PowerScope power = Hold_280();
    PowerUpParPld_280(kTypeProgram);
    AddrParPld_280(kSecurityRow_280, kSecurityColumn_280);
    HwFunc.SetGroup(kGroupData_280, 0, 3, kSecurityData_280);  // bit 3 low: the security fuse
    HwFunc.Delay(10);
    PinPulseUs(kStrobe_280, 2, kPulseUs_280);
    HwFunc.Delay(10);
    // The lines float before the chip drives them.
    HwFunc.FloatGroup(kGroupData_280, 0, 3);
    ReadCell_280();
    UsbRdData(ReadData_280);
    return kSuccess;
}

// ---- Record 211 ----

ParPldTables211 StandInTablesParPld_211() {
    ParPldTables211 t;
    // 13 is prime to 140: a permutation of the product-term numbers.
    t.pt.resize(kPtEntries_211);
    for (int e = 0; e < kPtEntries_211; ++e)
        t.pt[static_cast<std::size_t>(e)] = static_cast<std::uint16_t>((13 * e + 5) % 140);
    // Fuses 6160-6503 in entry order, the four columns side by side.
    std::uint16_t next = kPart1FirstFuse_211;
    for (auto& column : t.t) column.assign(kTEntries_211, kNoFuse);
    for (int e = 0; e < kTEntries_211; ++e)
        for (std::size_t x = 0; x < 4; ++x) {
            if (e >= Start1_211[kRows_211 - 1] && x >= 2) continue;  // row 7, columns 62 and 63
            t.t[x][static_cast<std::size_t>(e)] = next++;
        }
    return t;
}

std::vector<ParPldBit211> CellFusesParPld_211(const ParPldTables211& tables, int row, int column) {
    return CellFuses(tables, row, column);
}

int PowerUpParPld_211(int type) {
    USB_Func.ReadFunc = [] { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData_211, 0, 19)); };
    OpState.secchar = 0;
    DefineGroups_211(*Pins_211);
    if (type == kTypeProgram) pg.Vccp = 500;
    // Strobe low and mode 0 (idle) before VCC.
    std::array<PinLevel, 4> rest{};
    rest[0].pin = static_cast<std::uint8_t>(Pins_211->strobe);
    for (std::size_t i = 0; i < 3; ++i) {
        rest[i + 1].pin = static_cast<std::uint8_t>(Pins_211->mode[i]);
        rest[i + 1].level = static_cast<std::uint8_t>((kModeIdle >> i) & 1);
    }
    PinPowerUp up;
    up.pull = 0;
    up.rest = rest;
    up.vccMs = 1;
    if (PinPowerOn(up, type == kTypeProgram ? kTypeProgram : kTypeRead) != kSuccess) return kFailure;
    SupplyPinSwitch(2, kVpp_211, 1, kVppLevel_211);
    HwFunc.Delay(10);
    HwFunc.SetGroup(kGroupData_211, 0, 19, 0);
    return kSuccess;
}

void PowerDownParPld_211() {
    HwFunc.FloatGroup(kGroupData_211, 0, 19);
    SupplyPinSwitch(2, kVpp_211, 0, kRest);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    UsbFlush();
}

void AddrLatchParPld_211(int row, int column) {
    SetMode_211(kModeLatch);
    HwFunc.SetGroup(kGroupColumn_211, 0, 5, static_cast<std::uint64_t>(column));
    HwFunc.SetGroup(kGroupRow_211, 0, 2, static_cast<std::uint64_t>(row));
    HwFunc.DelayQ(5);
    PinPulseUs(Pins_211->strobe, kPulseHighLow, kLatchUs);
    HwFunc.DelayQ(5);
}

void ModePulseParPld_211(int mode, std::uint32_t us) {
    SetMode_211(mode);
    HwFunc.DelayQ(5);
    PinPulseUs(Pins_211->strobe, kPulseHighLow, us);
    HwFunc.DelayQ(5);
}

int RdCellParPld_211(int row, int column, int /*part*/, int /*type*/, int index) {
    AddrLatchParPld_211(row, column);
    SetMode_211(kModeRead);
    HwFunc.FloatGroup(kGroupData_211, 0, 19);
    HwFunc.DelayQ(5);
    HwFunc.SetPin(Pins_211->strobe, 1);
    HwFunc.DelayQ(5);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData_211, 0, 19));
    HwFunc.SetPin(Pins_211->strobe, 0);
    if (LptDirect) {
        const auto at = static_cast<std::size_t>(index);
        if (Words_211.size() <= at) Words_211.resize(at + 1);
        Words_211[at] = OpState.read_d;
    }
    return PldProgress(kCellFuses_211) == kUserBreak ? kUserBreak : kSuccess;
}

int WordStepParPld_211(int row, int column, int /*part*/, int type) {
    if (type == kTypeProgram) OpState.pgm_d = 0;
    if (!Tables_211) return kFailure;
    for (const ParPldBit211& b : CellFuses(*Tables_211, row, column))
        if (const int e = FuseStep(b.fuse, b.bit, OpState.read_d, type); e != kSuccess) return e;
    return kSuccess;
}

int PgmColParPld_211(int column, int part) {
    for (int row = 0; row < kRows_211; ++row) {
        WordStepParPld_211(row, column, part, kTypeProgram);
        AddrLatchParPld_211(row, column);
        SetMode_211(kModeLoad);
        HwFunc.SetGroup(kGroupData_211, 0, 19, OpState.pgm_d);
        HwFunc.DelayQ(3);
        PinPulseUs(Pins_211->strobe, kPulseHighLow, kLatchUs);
        HwFunc.DelayQ(3);
    }
    ModePulseParPld_211(kModeProgram, kProgramUs);
    UsbFlush();
    return PldProgress(kColumnFuses_211) == kUserBreak ? kUserBreak : kSuccess;
}

int RowColLoop32_211(int row0, int rowEnd, int col0, int colEnd, const ParPldCell211& cell, const ParPldStep211& step,
                     int part, int type) {
    int index = 0;
    for (int r = row0; r < rowEnd; ++r)
        for (int c = col0; c < colEnd; ++c)
            if (const int e = cell(r, c, part, type, index++); e != kSuccess) return e;
    if (!LptDirect && UsbExecute() != 1) return kFailure;
    index = 0;
    for (int r = row0; r < rowEnd; ++r)
        for (int c = col0; c < colEnd; ++c) {
            const auto at = static_cast<std::size_t>(index++);
            if (LptDirect)
                OpState.read_d = at < Words_211.size() ? Words_211[at] : 0;
            else
                OpState.read_d = USB_Func.ReadFunc ? USB_Func.ReadFunc() : 0;
            if (const int e = step(r, c, part, type); e != kSuccess) return e;
        }
    return kSuccess;
}

int RdParPld_211(int type) {
    if (!Prepare_211()) return kFailure;
    PowerScope power = Hold_211();
    if (PowerUpParPld_211(type) != kSuccess) return kFailure;
    for (int part = 0; part < 2; ++part)
        if (const int e = RunRead_211(part, type); e != kSuccess) return e;
    return kSuccess;
}

int PgmParPld_211() {
    if (!Prepare_211()) return kFailure;
    PowerScope power = Hold_211();
    if (PowerUpParPld_211(kTypeProgram) != kSuccess) return kFailure;
    for (int column = 0; column < kPart0Columns_211; ++column)
        if (const int e = PgmColParPld_211(column, 0); e != kSuccess) return e;
    for (int column = kPart1First_211; column < kPart1End_211; ++column)
        if (const int e = PgmColParPld_211(column, 1); e != kSuccess) return e;
    return kSuccess;
}

int EraParPld_211() { return ModeOnly_211(kModeErase, kEraseUs); }
int SecParPld_211() { return ModeOnly_211(kModeSecurity, kSecurityUs); }

void RegisterParallelArrayPlds() {
    AddCellRecords({{280, RdParPld_280, PgmParPld_280, SecParPld_280}});
    AlgoRecord r;
    r.Group = 99;
    r.ReadId = OpNotAvail;
    r.Read = RdParPld_211;
    r.Program = PgmParPld_211;
    r.Erase = EraParPld_211;
    r.Security = SecParPld_211;
    r.Option = OpNotAvail;
    AddAlgoRecord(AlgoTableId::Main, 211, r);
}

}  // namespace fennick
