// The row-array PLDs, in a 20-pin (record 311) and a 24-pin package (record
// 312). A cell of eight fuses is selected by a 4-bit row address and a
// 6-bit column address; the column lines are data lines D1-D6 as well, so
// the address is taken while the strobe pin goes high, and the data lines
// then carry the cell. Every action is a high-voltage pulse on one pin
// (ramped to 16.0 V on channel 2): held while the cell is read, 10 ms to
// write it, 10 ms with the strobe pin raised too to erase the part. The
// programming supply (12.5 V on channel 1) stays on for the operation.
//
// The array has up to four parts: the main array (six rows of product-term
// cells), the per-term extra fuses (rows 10 down to 8), two cells of row 11
// (written and read complemented) and, on the larger array of each record,
// two signature cells in rows 12 and 13.
#include "algo/cpld/row_array_pld.h"

#include <array>
#include <span>

#include "algo/pld/ee_cell_bus.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/result.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/main_records.h"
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

constexpr int k311 = 311, k312 = 312;
constexpr int kLow = 0, kHigh = 1;
constexpr int kGroupBus = 0, kGroupMode = 1, kGroupHeld = 2;

// Mode pin codes.
constexpr int kModeErase = 0, kModeRead = 1, kModeProgram = 3;

// Levels in 0.1 V.
constexpr int kVcc5 = 50;
constexpr int kVppRest = 50, kVppLevel = 125;  // channel 1, ramped in 0.1 V steps
constexpr std::uint32_t kVppStepUs = 266;
constexpr int kPulseBase = 20, kPulseTop = 160, kPulseStep = 20;  // channel 2
constexpr int kVppChannel = 1, kPulseChannel = 2;
constexpr std::uint32_t kPulseMs = 10;

// Operation types.
constexpr int kTypeBlank = 0, kTypeProgram = 1, kTypeSecured = 6;

// The security cell: row 11, column 44 (entries 0-7 = 88), written with 3.
constexpr int kSecurityRow = 11, kSecurityColumnLines = 88;
constexpr std::uint32_t kSecurityWord = 3;

// Parts of the array.
constexpr int kPartMain = 0, kPartExtra = 1, kPartRow11 = 2, kPartSignature = 3;

struct RowArrayPins {
    std::array<int, 8> data;     // group 0 entries 0-7 (column lines on 1-6)
    std::array<int, 4> row;      // group 0 entries 8-11
    std::array<int, 2> mode;     // group 1
    std::array<int, 4> heldLow;  // group 2 (0: the record has none)
    int vppSupply, pulse, strobe, further;
};

// Per-record cell routines: each record's own named steps, thin entries into
// the shared ones below.
struct RowArrayEntries {
    void (*powerUp)(int type);
    void (*powerDown)();
    void (*setCellAddr)(int row, int column, int part);
    int (*rdCell)(int row, int column, int part, int index);
    int (*pgmCell)(int row, int column, int part);
    int (*wordStep)(int row, int column, int part, int type);
    void (*prePgm)();
    std::uint32_t (*getData)();
};

struct RowArrayRecord {
    int algo;
    int packagePins;
    RowArrayPins pins;
    bool secondPulse;         // each cell written twice
    bool settleAfterPowerUp;  // 10 Delay units after the programming supply
    RowArrayEntries entries;
};

// One array size of a record (SubAlgo 0, or any other value).
struct RowArrayVariant {
    int stride;        // fuses a product term of the first rows takes
    int rows45Base;    // SubAlgo 0: rows 4-5 of the main array start here (else 0)
    int row11Base;     // first fuse of the row 11 cells
    int signatureTop;  // fuse of signature row 0 bit 0, counted down (-1 none)
    int extraColumns;  // loop columns of the per-term extra fuses
    std::uint32_t fuses;
};

constexpr RowArrayVariant kVariants311[2] = {{46, 1472, 1832, -1, 32, 1842}, {56, 0, 2352, 2377, 42, 2378}};
constexpr RowArrayVariant kVariants312[2] = {{54, 1728, 2168, -1, 32, 2178}, {64, 0, 2688, 2713, 42, 2714}};

// Masks of the bits that carry fuses, and the first fuse (offset) of each row.
struct RowArrayMasks {
    std::array<std::uint8_t, 3> extra;
    std::array<int, 3> extraBase;
    std::array<std::uint8_t, 2> row11;
};
constexpr RowArrayMasks kMasks[2] = {{{0x05, 0x55, 0x55}, {0, 2, 6}, {0x03, 0xFF}},
                                     {{0x0F, 0xFF, 0xFF}, {0, 4, 12}, {0x03, 0xFF}}};

int VariantIndex(int subAlgo) { return subAlgo == 0 ? 0 : 1; }
const RowArrayVariant& VariantOf(int algo, int subAlgo) {
    return algo == k311 ? kVariants311[VariantIndex(subAlgo)] : kVariants312[VariantIndex(subAlgo)];
}

// ---- Geometry ----

RowArrayCell CellOf(int algo, int subAlgo, int part, int row, int column) {
    const RowArrayVariant& v = VariantOf(algo, subAlgo);
    const RowArrayMasks& m = kMasks[VariantIndex(subAlgo)];
    const int columns = algo == k311 ? 36 : 44;
    RowArrayCell cell;
    // Bits of a mask from the most significant down: the k-th carries fuse first + k.
    auto masked = [&cell](std::uint8_t mask, int first) {
        int k = 0;
        for (int b = 7; b >= 0; --b)
            if ((mask >> b) & 1) cell.fuse[b] = first + k++;
    };
    switch (part) {
        case kPartMain: {
            cell.row = row;
            cell.column = algo == k311 && subAlgo == 0 && column >= 28 ? column + 8 : column;
            const int bits = row == 5 ? 2 : 8;
            for (int i = 0; i < bits; ++i) {
                if (subAlgo == 0 && row >= 4)
                    cell.fuse[i] = ((row - 4) * 8 + i) * columns + column + v.rows45Base;
                else
                    cell.fuse[i] = (row * 8 + i) * v.stride + column;
            }
            break;
        }
        case kPartExtra:
            cell.row = 10 - row;
            cell.column = column;
            masked(m.extra[static_cast<std::size_t>(row)],
                   m.extraBase[static_cast<std::size_t>(row)] + column * v.stride + columns);
            break;
        case kPartRow11:
            cell.row = 11;
            cell.column = 44 - row;
            masked(m.row11[static_cast<std::size_t>(row)], row * 2 + v.row11Base);
            break;
        default:
            cell.row = row + 12;
            cell.column = 42;
            for (int i = 0; i < 8; ++i) cell.fuse[i] = v.signatureTop - row * 8 - i;
            break;
    }
    return cell;
}

int PartRows(int subAlgo, int part) {
    switch (part) {
        case kPartMain:
            return 6;
        case kPartExtra:
            return 3;
        case kPartRow11:
            return 2;
        default:
            return subAlgo == 0 ? 0 : 2;
    }
}
int PartColumns(int algo, int subAlgo, int part) {
    if (part == kPartMain) return algo == k311 ? 36 : 44;
    if (part == kPartExtra) return VariantOf(algo, subAlgo).extraColumns;
    return 1;
}

// ---- The records' own steps ----

void PowerUpPld_311(int type);
void PowerUpPld_312(int type);
void PowerDownPld_311();
void PowerDownPld_312();
void SetCellAddrPld_311(int row, int column, int part);
void SetCellAddrPld_312(int row, int column, int part);
int RdCellPld_311(int row, int column, int part, int index);
int RdCellPld_312(int row, int column, int part, int index);
int PgmCellPld_311(int row, int column, int part);
int PgmCellPld_312(int row, int column, int part);
int WordStepPld_311(int row, int column, int part, int type);
int WordStepPld_312(int row, int column, int part, int type);
void PrePgmPld_311();
void PrePgmPld_312();
std::uint32_t GetDataPld_311();
std::uint32_t GetDataPld_312();

// Socket pins.
constexpr RowArrayPins kPins311{
    {26, 27, 28, 29, 30, 31, 32, 33}, {21, 22, 23, 25}, {16, 17}, {0, 0, 0, 0}, 15, 18, 20, 19};
constexpr RowArrayPins kPins312{
    {27, 29, 30, 31, 32, 33, 34, 35}, {21, 22, 23, 26}, {14, 15}, {19, 20, 25, 28}, 13, 16, 18, 17};

const RowArrayRecord kRecord311{k311,
                                20,
                                kPins311,
                                false,
                                true,
                                {PowerUpPld_311, PowerDownPld_311, SetCellAddrPld_311, RdCellPld_311, PgmCellPld_311,
                                 WordStepPld_311, PrePgmPld_311, GetDataPld_311}};
const RowArrayRecord kRecord312{k312,
                                24,
                                kPins312,
                                true,
                                false,
                                {PowerUpPld_312, PowerDownPld_312, SetCellAddrPld_312, RdCellPld_312, PgmCellPld_312,
                                 WordStepPld_312, PrePgmPld_312, GetDataPld_312}};

void SetMode(int code) { HwFunc.SetGroup(kGroupMode, 0, 1, static_cast<std::uint64_t>(code)); }

void PowerUp(const RowArrayRecord& rec, int type) {
    const RowArrayPins& p = rec.pins;
    USB_Func.ReadFunc = rec.entries.getData;
    OpState.secchar = 0;
    SetPinGroup(kGroupBus, {p.data[0], p.data[1], p.data[2], p.data[3], p.data[4], p.data[5], p.data[6], p.data[7],
                            p.row[0], p.row[1], p.row[2], p.row[3]});
    SetPinGroup(kGroupMode, {p.mode[0], p.mode[1]});
    if (p.heldLow[0] != 0) SetPinGroup(kGroupHeld, {p.heldLow[0], p.heldLow[1], p.heldLow[2], p.heldLow[3]});
    if (type == kTypeProgram || type == kTypeSecured) {
        pg.Vccp = kVcc5 * 10;
        OpState.VCCP = kVcc5;
    } else {
        OpState.VCCP = OpState.VCCV;
    }
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kGroupBus, 8, 11, 0);
    SetMode(kModeErase);
    if (p.heldLow[0] != 0) HwFunc.SetGroup(kGroupHeld, 0, 3, 0);
    for (int pin : {p.vppSupply, p.further, p.pulse, p.strobe}) HwFunc.SetPin(pin, kLow);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.DelayMs(1);
    VppPinSwitch(p.vppSupply, 1, kVppRest);
    HwFunc.RampUp(kVppChannel, kVppRest, kVppLevel, 1, kVppStepUs);
    if (rec.settleAfterPowerUp) HwFunc.Delay(10);
}

void PowerDown(const RowArrayRecord& rec) {
    HwFunc.FloatGroup(kGroupBus, 0, 7);
    HwFunc.RampDown(kVppChannel, kVppLevel, kVppRest, 1, kVppStepUs);
    VppPinSwitch(rec.pins.vppSupply, 0, kPulseBase);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
    UsbFlush();
}

PowerScope Hold(const RowArrayRecord& rec) {
    return PowerScope([&rec] {
        rec.entries.powerDown();
        PowerDownSocket();
    });
}

void DriveAddress(const RowArrayRecord& rec, int row, int columnLines) {
    HwFunc.SetGroup(kGroupBus, 8, 11, static_cast<std::uint64_t>(row));
    HwFunc.SetGroup(kGroupBus, 0, 7, 0);
    HwFunc.SetGroup(kGroupBus, 0, 7, static_cast<std::uint64_t>(columnLines));
    HwFunc.SetPin(rec.pins.strobe, kHigh);
}

void SetCellAddr(const RowArrayRecord& rec, int row, int column, int part) {
    const RowArrayCell cell = CellOf(rec.algo, SubAlgo, part, row, column);
    DriveAddress(rec, cell.row, cell.column << 1);
}

void PulseUp(int pin) {
    VppPinSwitch(pin, 1, kPulseBase);
    HwFunc.RampUp(kPulseChannel, kPulseBase, kPulseTop, kPulseStep, 0);
}
void PulseDown(int pin) {
    HwFunc.RampDown(kPulseChannel, kPulseTop, kPulseBase, kPulseStep, 0);
    VppPinSwitch(pin, 0, kPulseBase);
}
void ProgramPulse(const RowArrayRecord& rec) {
    PulseUp(rec.pins.pulse);
    HwFunc.DelayMs(kPulseMs);
    PulseDown(rec.pins.pulse);
}

int RdCell(const RowArrayRecord& rec, int row, int column, int part, int index) {
    SetMode(kModeRead);
    rec.entries.setCellAddr(row, column, part);
    HwFunc.FloatGroup(kGroupBus, 0, 7);
    PulseUp(rec.pins.pulse);
    HwFunc.DelayQ(10);
    // Sampled while the voltage is applied.
    const auto word = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupBus, 0, 7));
    if (LptDirect) EeKeepWord(index, word);
    PulseDown(rec.pins.pulse);
    HwFunc.DelayQ(10);
    HwFunc.SetPin(rec.pins.strobe, kLow);
    return PldProgress(8);
}

// Part 2 in the blank check and the check after security: -1 skip, 0 as
// read, 1 complemented.
int Row11Check(int algo, int type) {
    if (type != kTypeBlank && type != kTypeSecured) return 1;
    if (algo == k311) return -1;
    if (SubAlgo == 0) return type == kTypeBlank ? 0 : -1;
    return 0;
}

int WordStep(const RowArrayRecord& rec, int row, int column, int part, int type) {
    const RowArrayCell cell = CellOf(rec.algo, SubAlgo, part, row, column);
    if (type == kTypeProgram) {
        OpState.pgm_d = 0;
        for (int i = 0; i < 8; ++i)
            if (cell.fuse[i] >= 0) PldFuseBitPack(static_cast<std::uint32_t>(cell.fuse[i]), i, 0, kTypeProgram);
        if (part == kPartExtra && SubAlgo == 0) OpState.pgm_d |= 0xAA;
        if (part == kPartRow11) OpState.pgm_d = ~OpState.pgm_d & 0xFF;
        return kSuccess;
    }
    std::uint32_t word = OpState.read_d & 0xFF;
    if (part == kPartRow11) {
        const int how = Row11Check(rec.algo, type);
        if (how < 0) return kSuccess;
        if (how == 1) word = ~word & 0xFF;
    }
    for (int i = 0; i < 8; ++i) {
        if (cell.fuse[i] < 0) continue;
        const int r = PldFuseBitPack(static_cast<std::uint32_t>(cell.fuse[i]), i, word, type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int PgmCell(const RowArrayRecord& rec, int row, int column, int part) {
    rec.entries.wordStep(row, column, part, kTypeProgram);
    const std::uint32_t word = OpState.pgm_d;
    SetMode(kModeProgram);
    rec.entries.setCellAddr(row, column, part);
    HwFunc.SetGroup(kGroupBus, 0, 7, word);
    ProgramPulse(rec);
    if (rec.secondPulse) {
        HwFunc.SetGroup(kGroupBus, 0, 7, word);
        ProgramPulse(rec);
        HwFunc.Delay(10);
    }
    HwFunc.SetPin(rec.pins.strobe, kLow);
    return PldProgress(8);
}

// SubAlgo 0: ten fixed cells of rows 8-10 written before the array.
void PrePgm(const RowArrayRecord& rec) {
    constexpr int kRows[10] = {8, 8, 8, 8, 9, 9, 9, 9, 10, 10};
    constexpr std::uint32_t kWords[10] = {0xFD, 0xF7, 0xDF, 0x7F, 0xFD, 0xF7, 0xDF, 0x7F, 0x0D, 0x07};
    rec.entries.powerUp(kTypeProgram);
    SetMode(kModeProgram);
    for (int i = 0; i < 10; ++i) {
        DriveAddress(rec, kRows[i], 0x40 + 2 * i);
        HwFunc.SetGroup(kGroupBus, 0, 7, kWords[i]);
        ProgramPulse(rec);
        HwFunc.SetPin(rec.pins.strobe, kLow);
    }
    rec.entries.powerDown();
}

// The variant's parts in walk order; a part that the variant lacks has no rows.
template <typename F>
int ForEachPart(const RowArrayRecord& rec, F f) {
    for (int part = kPartMain; part <= kPartSignature; ++part) {
        const int rows = PartRows(SubAlgo, part);
        if (rows == 0) continue;
        if (const int r = f(part, rows, PartColumns(rec.algo, SubAlgo, part)); r != kSuccess) return r;
    }
    return kSuccess;
}

bool PackageFits(const RowArrayRecord& rec) {
    if (PackagePinCount() == rec.packagePins) return true;
    RefusePinMap("row-array PLD");
    return false;
}

int Read(const RowArrayRecord& rec, int type) {
    if (!PackageFits(rec)) return kFailure;
    PowerScope power = Hold(rec);
    rec.entries.powerUp(type);
    return ForEachPart(rec, [&](int part, int rows, int columns) {
        FuseCell cell = [&rec, part](int r, int c, int, int, int index) {
            return rec.entries.rdCell(r, c, part, index);
        };
        FuseCheck check = [&rec, part](int r, int c, int, int mode) { return rec.entries.wordStep(r, c, part, mode); };
        ReserveCmpBuf(static_cast<std::size_t>(2 * rows * columns));
        if (columns == 1) return PldRowLoop(0, rows, 0, cell, check, 0, type);
        return PldRowColLoop(0, rows, 0, columns, cell, check, 0, type);
    });
}

int Program(const RowArrayRecord& rec) {
    if (!PackageFits(rec)) return kFailure;
    PowerScope power = Hold(rec);
    if (SubAlgo == 0) rec.entries.prePgm();
    rec.entries.powerUp(kTypeProgram);
    return ForEachPart(rec, [&](int part, int rows, int columns) {
        FuseCell1 cell = [&rec, part](int r, int c, int) { return rec.entries.pgmCell(r, c, part); };
        if (columns == 1) return PldRowLoop1(0, rows, 0, cell, 0);
        return PldRowColLoop1(0, rows, 0, columns, cell, 0);
    });
}

int Erase(const RowArrayRecord& rec) {
    if (!PackageFits(rec)) return kFailure;
    PowerScope power = Hold(rec);
    rec.entries.powerUp(kTypeProgram);
    SetMode(kModeErase);
    VppPinSwitch(rec.pins.strobe, 1, kPulseBase);
    HwFunc.RampUp(kPulseChannel, kPulseBase, kPulseTop, kPulseStep, 0);
    HwFunc.VppPin(rec.pins.pulse, 1);
    HwFunc.DelayMs(kPulseMs);
    HwFunc.VppPin(rec.pins.pulse, 0);
    HwFunc.RampDown(kPulseChannel, kPulseTop, kPulseBase, kPulseStep, 0);
    VppPinSwitch(rec.pins.strobe, 0, kPulseBase);
    return kSuccess;
}

int Security(const RowArrayRecord& rec) {
    if (!PackageFits(rec)) return kFailure;
    PowerScope power = Hold(rec);
    rec.entries.powerUp(kTypeProgram);
    SetMode(kModeProgram);
    DriveAddress(rec, kSecurityRow, kSecurityColumnLines);
    HwFunc.SetGroup(kGroupBus, 0, 7, kSecurityWord);
    ProgramPulse(rec);
    HwFunc.SetPin(rec.pins.pulse, kLow);
    HwFunc.SetPin(rec.pins.strobe, kLow);
    return kSuccess;
}

void PowerUpPld_311(int type) { PowerUp(kRecord311, type); }
void PowerUpPld_312(int type) { PowerUp(kRecord312, type); }
void PowerDownPld_311() { PowerDown(kRecord311); }
void PowerDownPld_312() { PowerDown(kRecord312); }
void SetCellAddrPld_311(int row, int column, int part) { SetCellAddr(kRecord311, row, column, part); }
void SetCellAddrPld_312(int row, int column, int part) { SetCellAddr(kRecord312, row, column, part); }
int RdCellPld_311(int row, int column, int part, int index) { return RdCell(kRecord311, row, column, part, index); }
int RdCellPld_312(int row, int column, int part, int index) { return RdCell(kRecord312, row, column, part, index); }
int PgmCellPld_311(int row, int column, int part) { return PgmCell(kRecord311, row, column, part); }
int PgmCellPld_312(int row, int column, int part) { return PgmCell(kRecord312, row, column, part); }
int WordStepPld_311(int row, int column, int part, int type) { return WordStep(kRecord311, row, column, part, type); }
int WordStepPld_312(int row, int column, int part, int type) { return WordStep(kRecord312, row, column, part, type); }
void PrePgmPld_311() { PrePgm(kRecord311); }
void PrePgmPld_312() { PrePgm(kRecord312); }
std::uint32_t GetDataPld_311() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupBus, 0, 7)); }
std::uint32_t GetDataPld_312() { return static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupBus, 0, 7)); }

}  // namespace

RowArrayCell RowArrayCellOf(int algo, int subAlgo, int part, int row, int column) {
    return CellOf(algo, subAlgo, part, row, column);
}
int RowArrayRows(int, int subAlgo, int part) { return PartRows(subAlgo, part); }
int RowArrayColumns(int algo, int subAlgo, int part) { return PartColumns(algo, subAlgo, part); }
std::uint32_t RowArrayFuses(int algo, int subAlgo) { return VariantOf(algo, subAlgo).fuses; }

int RdPld_311(int type) { return Read(kRecord311, type); }
int RdPld_312(int type) { return Read(kRecord312, type); }
int PgmPld_311() { return Program(kRecord311); }
int PgmPld_312() { return Program(kRecord312); }
int EraPld_311() { return Erase(kRecord311); }
int EraPld_312() { return Erase(kRecord312); }
int SecPld_311() { return Security(kRecord311); }
int SecPld_312() { return Security(kRecord312); }

void RegisterRowArrayPld() {
    AddMainRecords(
        {{k311, RdPld_311, PgmPld_311, EraPld_311, SecPld_311}, {k312, RdPld_312, PgmPld_312, EraPld_312, SecPld_312}});
}

}  // namespace fennick
