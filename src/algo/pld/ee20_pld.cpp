// Records 200 and 431. Pins (socket): 16-17 the operation code (1 read, 3
// program and security, 0 and 2 the erase steps), 19-22 the row code, 26-33
// the column code while addressing and then the cell's eight data bits, 15
// the first high voltage (12.2 V for the whole operation), 18 the second
// (14.7 V to read, ramped from 10.0 V to write, from 5.0 V for the erase and
// security pulses), 23 the read strobe and 25 the address latch; 23 and 25
// also take 14.7 V from the VCC side for security and for the erase steps.
#include "algo/pld/ee20_pld.h"

#include <array>
#include <optional>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_registry.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_map_lookup.h"
#include "engine/pin_power.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/supply_sequences.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int k200 = 200, k431 = 431;
constexpr int kPackagePins = 20;

// Pin groups and pins.
constexpr int kGroupOp = 0, kGroupRow = 1, kGroupData = 2;
constexpr int kHv1 = 15, kHv2 = 18, kStrobe = 23, kLatch = 25;
constexpr int kLow = 0, kHigh = 1;

// Levels in 0.1 V.
constexpr int kVcc5 = 50;
constexpr int kHv1Level = 122;
constexpr int kHv2Read = 147, kHv2WriteFrom = 100, kHv2PulseFrom = 50, kRampStep = 3, kRampStepUs = 10;
constexpr int kControlHv = 147;  // pins 23 and 25 from the VCC side
constexpr int kHvChannel1 = 1, kHvChannel2 = 2, kControlChannel = 3;

// Operation codes.
constexpr int kCodeErase0 = 0, kCodeRead = 1, kCodeErase2 = 2, kCodeProgram = 3;

// Power-up types (OpType) that set the second channel apart.
constexpr int kTypeBlank = 0, kTypeProgram = 1, kTypeErase = 5;

constexpr std::uint32_t kWriteMs = 10, kEraseLongMs = 100, kEraseShortMs = 10, kSecurityMs = 300;

constexpr std::size_t U(int v) { return static_cast<std::size_t>(v); }

// ---- Record 200: the part's own map ----

constexpr std::array<int, 37> ColMap = {1,  3,  2,  4,  5,  7,  33, 35, 9,  11, 29, 31, 13, 15, 25, 27, 17, 19, 21,
                                        23, 18, 20, 24, 22, 14, 16, 28, 26, 10, 12, 32, 30, 6,  8,  36, 34, 37};

EeCell Cell(int row, int col) {
    EeCell e;
    e.rowCode = row;
    e.colCode = col;
    return e;
}

// Rows m 0..7: eight product terms of 36 columns each.
EeCell Ee20Array(int m, int c) {
    EeCell e = Cell(8 - m, ColMap[U(c)]);
    for (int i = 0; i < 8; ++i) e.fuse[U(i)] = 288 * m + 36 * (7 - i) + c;
    return e;
}
EeCell Ee20Row9(int, int c) {
    EeCell e = Cell(9, ColMap[U(c)]);
    for (int j = 0; j < 8; ++j) e.fuse[U(j)] = 2304 + 36 * (7 - j) + c;
    return e;
}
EeCell Ee20Row10(int, int c) {
    EeCell e = Cell(10, ColMap[U(c)]);
    e.fuse[1] = 2592 + c;
    e.fuse[0] = 2628 + c;
    return e;
}
// The configuration column: four bits a macrocell on the odd bits.
EeCell Ee20Config(int m, int) {
    EeCell e = Cell(8 - m, ColMap[36]);
    for (int k = 0; k < 4; ++k) e.fuse[U(2 * k + 1)] = 2664 + 4 * m + k;
    return e;
}

constexpr EeSection kSections200[] = {
    {0, 8, 0, 36, Ee20Array}, {0, 1, 0, 36, Ee20Row9}, {0, 1, 0, 36, Ee20Row10}, {0, 8, 36, 37, Ee20Config}};

// ---- Record 431: the GAL16V8 layout ----

constexpr std::uint32_t kXor = 2048, kUes = 2056, kAc1 = 2120, kPtd = 2128, kM0 = 2192, kM1 = 2193;

constexpr std::array<int, 9> RowCode = {8, 7, 6, 5, 4, 3, 2, 1, 9};
constexpr int ColMap16[3][32] = {
    {5,  7,  1,  3,  9,  11, 33, 35, 13, 15, 29, 31, 17, 19, 25, 27,
     18, 20, 28, 26, 14, 16, 32, 30, 10, 12, 36, 34, 6,  8,  2,  4},
    {5,  7,  1,  3,  9,  11, 29, 31, 13, 15, 25, 27, 17, 19, 21, 23,
     18, 20, 24, 22, 14, 16, 28, 26, 10, 12, 32, 30, 6,  8,  2,  4},
    {5,  7,  35, 33, 9,  11, 31, 29, 13, 15, 27, 25, 17, 19, 23, 21,
     18, 20, 22, 24, 14, 16, 26, 28, 10, 12, 30, 32, 6,  8,  34, 36},
};
constexpr int UesCol[3][32] = {
    {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
     17, 18, 19, 20, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36},
    {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32},
    {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
     21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36},
};
// First column code of the product-term-disable cells.
constexpr int kPtdColumn[3] = {21, 33, 1};
constexpr int kModeRow = 9, kModeCol = 37, kConfigCol = 37, kUesRow = 10, kFixedRow = 10;
constexpr int kAc1CopyRow = 9, kAc1CopyCol = 4;
constexpr std::uint8_t kModeBits = 0x50, kConfigBits = 0xAA;

// Written configuration bytes by mode and code (bit 0 XOR, bit 1 AC1), and
// the masked byte each code reads back as.
constexpr std::uint8_t kConfigWrite[3][4] = {
    {0x08, 0x0A, 0x00, 0x02}, {0x08, 0x0A, 0x08, 0x0A}, {0x50, 0x52, 0x08, 0x0A}};
constexpr std::uint8_t kConfigRead[3][4] = {
    {0xA2, 0xA0, 0xAA, 0xA8}, {0xA2, 0xA0, 0xA2, 0xA0}, {0xAA, 0xA8, 0xA2, 0xA0}};

int ModeIdx = 0;

int Ac1(int r) { return GetBufBit(kAc1 + static_cast<std::uint32_t>(r)) & 1; }
int Xor(int r) { return GetBufBit(kXor + static_cast<std::uint32_t>(r)) & 1; }

// Rows in section 0 and, when reading, in section 3.
int RowsOf(int mode) { return mode == 0 ? 8 : 9; }

int ArrayColumn(int mode, int c) {
    if (mode == 2 && c % 4 >= 2 && (Xor(c / 4) || Ac1(c / 4))) return ColMap16[2][c % 2 == 0 ? c + 1 : c - 1];
    return ColMap16[mode][c];
}

// Bit 7 - i carries fuse f(i) for i < n; the bits below at `value`.
template <typename F>
void Terms(EeCell& e, int n, F f, int lowValue) {
    for (int i = 0; i < n; ++i) e.fuse[U(7 - i)] = static_cast<std::int32_t>(f(i));
    for (int b = 0; b < 8 - n; ++b)
        if (lowValue) e.fill = static_cast<std::uint8_t>(e.fill | (1u << b));
}

P16Cell ArrayCell(int mode, int r, int c) {
    P16Cell p{Cell(RowCode[U(r)], ArrayColumn(mode, c)), P16CellKind::Plain, 0, r};
    EeCell& e = p.cell;
    if (r < 8) {
        if (mode == 0 || (mode == 2 && !Ac1(r)))
            Terms(
                e, 8, [&](int i) { return 32 * (8 * r + i) + c; }, 0);
        else
            Terms(
                e, 7, [&](int i) { return 32 * (8 * r + i + 1) + c; }, mode == 1 ? 1 : 0);
        return p;
    }
    // Row 8: the first term of each macrocell.
    for (int i = 0; i < 8; ++i) {
        if (mode == 2 && !Ac1(i))
            e.fill = static_cast<std::uint8_t>(e.fill | (1u << (7 - i)));
        else
            e.fuse[U(7 - i)] = 256 * i + c;
    }
    return p;
}

P16Cell ModeCell() {
    P16Cell p{Cell(kModeRow, kModeCol), P16CellKind::Mode, 1, 0};
    p.cell.fuse[6] = kM0;
    p.cell.fuse[4] = kM1;
    return p;
}

// The macrocell's code: bit 0 XOR(r), bit 1 AC1(r).
P16Cell ConfigCell(int r) {
    P16Cell p{Cell(RowCode[U(r)], kConfigCol), P16CellKind::Config, 2, r};
    p.cell.fuse[0] = static_cast<std::int32_t>(kXor) + r;
    p.cell.fuse[1] = static_cast<std::int32_t>(kAc1) + r;
    return p;
}

P16Cell PtdCell(int mode, int r, int c) {
    P16Cell p{Cell(RowCode[U(r)], kPtdColumn[mode] + c), P16CellKind::Plain, 3, r};
    EeCell& e = p.cell;
    const auto ptd = [](int t) { return static_cast<int>(kPtd) + t; };
    if (r < 8) {
        if (mode == 0 || (mode == 2 && !Ac1(r)))
            Terms(
                e, 8, [&](int i) { return ptd(8 * r + i); }, 0);
        else
            Terms(
                e, 7, [&](int i) { return ptd(8 * r + 1 + i); }, 0);
        return p;
    }
    // Row 8 as the array's: the first term of each macrocell, in the
    // registered mode only where AC1(i) is 1 (the other macrocells hold it
    // in their own row).
    for (int i = 0; i < 8; ++i) {
        if (mode == 0)
            e.fuse[U(7 - i)] = static_cast<std::int32_t>(kAc1) + i;
        else if (mode == 2 && !Ac1(i))
            e.fill = static_cast<std::uint8_t>(e.fill | (1u << (7 - i)));
        else
            e.fuse[U(7 - i)] = ptd(8 * i);
    }
    if (mode == 0) p.kind = P16CellKind::Direct;
    return p;
}

P16Cell UesCell(int mode, int c) {
    P16Cell p{Cell(kUesRow, UesCol[mode][c]), P16CellKind::Plain, 4, 0};
    p.cell.fuse[1] = static_cast<std::int32_t>(kUes) + 2 * c;
    p.cell.fuse[0] = static_cast<std::int32_t>(kUes) + 2 * c + 1;
    return p;
}

P16Cell Ac1CopyCell() {
    P16Cell p{Cell(kAc1CopyRow, kAc1CopyCol), P16CellKind::Plain, 5, 0};
    for (int i = 0; i < 8; ++i) p.cell.fuse[U(7 - i)] = static_cast<std::int32_t>(kAc1) + i;
    return p;
}

// A section of record 431 as loop bounds and the cell at (row, column).
struct P16Section {
    int section, row0, rowEnd, col0, colEnd;
};

P16Cell P16At(int mode, int section, int r, int c) {
    switch (section) {
        case 0:
            return ArrayCell(mode, r, c);
        case 1:
            return ModeCell();
        case 2:
            return ConfigCell(r);
        case 3:
            return PtdCell(mode, r, c);
        case 4:
            return UesCell(mode, c);
        default:
            return Ac1CopyCell();
    }
}

// Sections in walk order.
std::vector<P16Section> P16Walk(int mode, bool program) {
    const int rows = RowsOf(mode);
    const P16Section array{0, 0, rows, 0, 32}, modeCell{1, 0, 1, 0, 1}, config{2, 0, 8, 0, 1};
    const P16Section ptd = program ? P16Section{3, 0, 9, 0, 4} : P16Section{3, 0, rows, 0, 1};
    const P16Section ues{4, 0, 1, 0, 32};
    std::vector<P16Section> walk;
    if (program) {
        walk = {array, modeCell, config, ptd, ues};
        if (mode == 2) walk.push_back({5, 0, 1, 0, 1});
    } else if (mode == 2) {
        // The AC1 fuses first: the array and term cells are decoded with them.
        walk = {config, array, modeCell, ptd, ues};
    } else {
        walk = {array, modeCell, config, ptd, ues};
    }
    return walk;
}

// The byte a cell is written with (the type-1 side of FusePackP16CV8_431).
std::uint8_t WriteByte(int mode, const P16Cell& p) {
    const std::uint8_t bits = EeCellByte(p.cell);
    switch (p.kind) {
        case P16CellKind::Mode:
            return static_cast<std::uint8_t>(~bits & kModeBits);
        case P16CellKind::Config:
            return kConfigWrite[mode][bits & 3];
        case P16CellKind::Direct:
            return bits;
        case P16CellKind::Plain:
        default:
            return static_cast<std::uint8_t>(~bits);
    }
}

// The word read from a cell against the map.
int FusePackP16CV8_431(int mode, const P16Cell& p, std::uint32_t word, int type) {
    if (p.kind != P16CellKind::Config) return EeDecodeCell(p.cell, word, type);
    const auto masked = static_cast<std::uint8_t>(word & kConfigBits);
    std::uint32_t code = masked;  // a value outside the table is used as read
    for (std::uint32_t k = 0; k < 4; ++k)
        if (kConfigRead[mode][k] == masked) {
            code = k;
            break;
        }
    if (mode == 1) code |= 2;  // AC1 is not used in this mode: taken as 1
    return EeDecodeCell(p.cell, code & 3, type);
}

// ---- The cell bus ----

int Count(int group) {
    int n = 0;
    while (n < kPinGroupSize && PinGroups[U(group)][U(n)] != 0) ++n;
    return n;
}

// The queued models' read functions: the next collected data byte.
std::uint32_t RdWordEe20_200() {
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.GetGroup(kGroupData, 0, 7) & 0xFF);
    return OpState.read_d;
}
std::uint32_t RdWordP16CV8_431() { return RdWordEe20_200(); }

void OpCode(int code) { HwFunc.SetGroup(kGroupOp, 0, Count(kGroupOp) - 1, static_cast<std::uint64_t>(code)); }

void Address(int row, int col) {
    HwFunc.SetGroup(kGroupRow, 0, 3, static_cast<std::uint64_t>(row));
    HwFunc.SetGroup(kGroupData, 0, 7, static_cast<std::uint64_t>(col));
    HwFunc.SetPin(kLatch, kHigh);
}

// The word read (direct models) or 0 with the read queued.
std::uint32_t ReadCycle() {
    HwFunc.SetPin(kStrobe, kHigh);
    HwFunc.FloatGroup(kGroupData, 0, 7);
    SupplyPinSwitch(kHvChannel2, kHv2, 1, kHv2Read);
    HwFunc.Delay(10);
    HwFunc.SetPin(kLatch, kLow);
    HwFunc.SetPin(kStrobe, kLow);
    const auto word = static_cast<std::uint32_t>(HwFunc.RdGroup(kGroupData, 0, 7) & 0xFF);
    OpState.read_d = word;
    SupplyPinSwitch(kHvChannel2, kHv2, 0, 0);
    HwFunc.DelayQ(5);
    return word;
}

// One 10 ms pulse; no retry and no read-back.
void WriteCycle(int row, int col, std::uint8_t byte) {
    Address(row, col);
    OpState.pgm_d = byte;
    HwFunc.SetGroup(kGroupData, 0, 7, byte);
    SupplyPinSwitch(kHvChannel2, kHv2, 1, kHv2WriteFrom);
    HwFunc.RampUp(kHvChannel2, kHv2WriteFrom, kHv2Read, kRampStep, kRampStepUs);
    HwFunc.SetPin(kLatch, kLow);
    HwFunc.DelayMs(kWriteMs);
    SupplyPinSwitch(kHvChannel2, kHv2, 0, kHv2WriteFrom);
    HwFunc.DelayQ(5);
}

void PulseVpp_200(std::uint32_t ms) {
    HwFunc.VppPin(kHv2, 1);
    HwFunc.RampUp(kHvChannel2, kHv2PulseFrom, kHv2Read, kRampStep, kRampStepUs);
    HwFunc.DelayMs(ms);
    SupplyPinSwitch(kHvChannel2, kHv2, 0, kHv2PulseFrom);
    HwFunc.Delay(10);
}

void EraStep_200(int code, std::uint32_t ms) {
    OpCode(code);
    HwFunc.SetGroup(kGroupData, 0, 7, 0);
    if (code == kCodeErase0) {
        SupplyPinSwitch(kControlChannel, kLatch, 1, kControlHv);
        HwFunc.Delay(10);
    }
    PulseVpp_200(ms);
    if (code == kCodeErase0) SupplyPinSwitch(kControlChannel, kLatch, 0, 0);
}

// ---- Power ----

// Only the 20-pin package has the pins above.
bool PackageFits() {
    if (PackagePinCount() == kPackagePins) return true;
    RefusePinMap("EE 20-pin PLD");
    return false;
}

void PowerUpEe20_200(int type, std::uint32_t (*readWord)() = RdWordEe20_200) {
    USB_Func.ReadFunc = readWord;
    SetPinGroup(kGroupOp, {16, 17});
    SetPinGroup(kGroupRow, {19, 20, 21, 22});
    SetPinGroup(kGroupData, {26, 27, 28, 29, 30, 31, 32, 33});
    OpState.secchar = 0;
    if (type == kTypeProgram) {
        pg.Vccp = kVcc5 * 10;
        OpState.VCCP = kVcc5;
    } else {
        OpState.VCCP = OpState.VCCV;
    }
    const int vccp = OpState.VCCP;
    HwFunc.SetPull(0, vccp);
    HwFunc.SetLevels(0, type == kTypeProgram ? kHv2WriteFrom : type == kTypeErase ? kHv2PulseFrom : kHv2Read, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    HwFunc.SetGroup(kGroupRow, 0, 3, 0);
    OpCode(0);
    HwFunc.SetPin(kLatch, kLow);
    HwFunc.SetPin(kHv2, kLow);
    HwFunc.SetPin(kStrobe, kLow);
    HwFunc.VccOnOff(1, vccp);
    HwFunc.Delay(100);
    SupplyPinSwitch(kHvChannel1, kHv1, 1, kHv1Level);
    HwFunc.Delay(1000);
}

void PowerUpP16CV8_431(int type) {
    PowerUpEe20_200(type, RdWordP16CV8_431);
    ModeIdx = 0;
}

void PowerDown(int algo) {
    HwFunc.FloatGroup(kGroupData, 0, 7);
    SupplyPinSwitch(kHvChannel1, kHv1, 0, 0);
    HwFunc.Delay(100);
    HwFunc.VccOnOff(0, OpState.VCCP);
    HwFunc.Delay(100);
    HwFunc.GndOnOff(0);
    if (algo == k431) UsbFlush();
}

PowerScope Hold(int algo) {
    return PowerScope([algo] {
        PowerDown(algo);
        PowerDownSocket();
    });
}

// ---- Walks ----

// One read section through the loop of its shape: the array by rows and
// columns, a row of cells, a column of cells, or a single cell.
template <typename At, typename Decode>
int ReadSection(int row0, int rowEnd, int col0, int colEnd, At at, Decode decode, int type) {
    FuseCell cell = [&](int r, int c, int, int, int index) {
        const EeCell e = at(r, c);
        Address(e.rowCode, e.colCode);
        const std::uint32_t word = ReadCycle();
        if (LptDirect) EeKeepWord(index, word);
        return PldProgress(8);
    };
    FuseCheck check = [&](int r, int c, int, int mode) { return decode(r, c, OpState.read_d, mode); };
    ReserveCmpBuf(static_cast<std::size_t>(2 * (rowEnd - row0) * (colEnd - col0)));
    if (rowEnd - row0 > 1 && colEnd - col0 > 1) return PldRowColLoop(row0, rowEnd, col0, colEnd, cell, check, 0, type);
    if (colEnd - col0 == 1) return PldRowLoop(row0, rowEnd, col0, cell, check, 0, type);
    return PldColLoop(row0, col0, colEnd, cell, check, 0, type);
}

template <typename Write>
int ProgramSection(int row0, int rowEnd, int col0, int colEnd, Write write) {
    FuseCell1 cell = [&](int r, int c, int) {
        write(r, c);
        return PldProgress(8);
    };
    if (rowEnd - row0 > 1 && colEnd - col0 > 1) return PldRowColLoop1(row0, rowEnd, col0, colEnd, cell, 0);
    if (colEnd - col0 == 1) return PldRowLoop1(row0, rowEnd, col0, cell, 0);
    return PldColLoop1(row0, col0, colEnd, cell, 0);
}

int FusePackEe20_200(const EeCell& cell, std::uint32_t word, int type) { return EeDecodeCell(cell, word, type); }

int ReadMap200(int type) {
    OpCode(kCodeRead);
    for (const EeSection& s : kSections200) {
        const int r = ReadSection(
            s.row0, s.rowEnd, s.col0, s.colEnd, [&](int row, int col) { return s.at(row, col); },
            [&](int row, int col, std::uint32_t word, int mode) {
                return FusePackEe20_200(s.at(row, col), word, mode);
            },
            type);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int Walk431(int mode, bool program, int type) {
    for (const P16Section& s : P16Walk(mode, program)) {
        const auto at = [&](int r, int c) { return P16At(mode, s.section, r, c); };
        int r;
        if (program) {
            r = ProgramSection(s.row0, s.rowEnd, s.col0, s.colEnd, [&](int row, int col) {
                const P16Cell p = at(row, col);
                WriteCycle(p.cell.rowCode, p.cell.colCode, WriteByte(mode, p));
            });
        } else {
            r = ReadSection(
                s.row0, s.rowEnd, s.col0, s.colEnd, [&](int row, int col) { return at(row, col).cell; },
                [&](int row, int col, std::uint32_t word, int t) {
                    return FusePackP16CV8_431(mode, at(row, col), word, t);
                },
                type);
        }
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int ModeOfMap() {
    const int m0 = GetBufBit(kM0) & 1, m1 = GetBufBit(kM1) & 1;
    if (m0 && !m1) return 0;
    if (m0 && m1) return 1;
    if (!m0 && m1) return 2;
    DbgPrintf("Wrong M0/M1");
    return 0;
}

}  // namespace

int RdEe20_200(int type) {
    if (!PackageFits()) return kFailure;
    PowerScope power = Hold(k200);
    PowerUpEe20_200(type);
    return ReadMap200(type);
}

int PgmEe20_200() {
    if (!PackageFits()) return kFailure;
    PowerScope power = Hold(k200);
    PowerUpEe20_200(kTypeProgram);
    OpCode(kCodeProgram);
    for (const EeSection& s : kSections200) {
        const int r = ProgramSection(s.row0, s.rowEnd, s.col0, s.colEnd, [&](int row, int col) {
            const EeCell e = s.at(row, col);
            WriteCycle(e.rowCode, e.colCode, static_cast<std::uint8_t>(~EeCellByte(e)));
        });
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

int EraEe20_200() {
    if (!PackageFits()) return kFailure;
    PowerScope power = Hold(k200);
    PowerUpEe20_200(kTypeErase);
    EraStep_200(kCodeErase0, kEraseLongMs);
    EraStep_200(kCodeErase2, kEraseLongMs);
    EraStep_200(kCodeErase0, kEraseShortMs);
    return kSuccess;
}

int SecEe20_200() {
    if (!PackageFits()) return kFailure;
    PowerScope power = Hold(k200);
    PowerUpEe20_200(kTypeProgram);
    OpCode(kCodeProgram);
    HwFunc.SetGroup(kGroupData, 0, 7, 0);
    HwFunc.SetPin(kLatch, kHigh);
    HwFunc.VccPin(kStrobe, 1);
    HwFunc.SetLevel(kControlChannel, kControlHv);
    HwFunc.Delay(10);
    PulseVpp_200(kSecurityMs);
    HwFunc.SetLevel(kControlChannel, 0);
    HwFunc.VccPin(kStrobe, 0);
    return kSuccess;
}

int RdP16CV8(int type) {
    // The blank check covers the whole array in the part's own numbering.
    if (type == kTypeBlank) return RdEe20_200(type);
    if (!PackageFits()) return kFailure;
    PowerScope power = Hold(k431);
    PowerUpP16CV8_431(type);
    OpCode(kCodeRead);
    Address(kModeRow, kModeCol);
    std::uint32_t word = ReadCycle();
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        word = RdWordP16CV8_431();
    }
    const std::uint32_t masked = word & kModeBits;
    switch (masked) {
        case 0x40:
            ModeIdx = 0;
            break;
        case 0x50:
            ModeIdx = 1;
            break;
        case 0x10:
            ModeIdx = 2;
            break;
        default:
            ModeIdx = 0;
            DbgPrintf("RdP16CV8() Wrong M0/M1");
            break;
    }
    DbgPrintf("RdP16CV8() read_d:%02X ModeIdx:%d", masked, ModeIdx);
    return Walk431(ModeIdx, false, type);
}

int ProProgram() {
    ModeIdx = ModeOfMap();
    DbgPrintf("ProProgram() ModeIdx:%d", ModeIdx);
    const int first = kPtdColumn[ModeIdx];
    const auto fixed = [&](int row, std::uint8_t byte) {
        for (int c = first; c < first + 4; ++c) {
            WriteCycle(row, c, byte);
            if (const int r = PldProgress(0); r != kSuccess) return r;
        }
        return kSuccess;
    };
    for (int r = 0; r < 8; ++r) {
        if (ModeIdx == 2 && !Ac1(r)) continue;
        if (const int e = fixed(RowCode[U(r)], ModeIdx == 0 ? 0x00 : 0x01); e != kSuccess) return e;
    }
    return fixed(kFixedRow, 0x03);
}

int PgmP16CV8_431() {
    if (!PackageFits()) return kFailure;
    PowerScope power = Hold(k431);
    PowerUpP16CV8_431(kTypeProgram);
    OpCode(kCodeProgram);
    if (const int r = ProProgram(); r != kSuccess) return r;
    return Walk431(ModeIdx, true, kTypeProgram);
}

std::span<const EeSection> Ee20Sections() { return kSections200; }

std::vector<P16Cell> P16CV8Cells(int mode, bool program) {
    std::vector<P16Cell> cells;
    for (const P16Section& s : P16Walk(mode, program))
        for (int r = s.row0; r < s.rowEnd; ++r)
            for (int c = s.col0; c < s.colEnd; ++c) cells.push_back(P16At(mode, s.section, r, c));
    return cells;
}

int P16CV8ModeIdx() { return ModeIdx; }

void RegisterEe20Pld() {
    AlgoRecord r200;
    r200.Group = 99;
    r200.Read = RdEe20_200;
    r200.Program = PgmEe20_200;
    r200.Erase = EraEe20_200;
    r200.Security = SecEe20_200;
    AddAlgoRecord(AlgoTableId::Main, k200, r200);
    AlgoRecord r431 = r200;
    r431.Read = RdP16CV8;
    r431.Program = PgmP16CV8_431;
    AddAlgoRecord(AlgoTableId::Main, k431, r431);
}

}  // namespace fennick
