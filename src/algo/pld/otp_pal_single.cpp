// Fuse PALs and logic arrays whose cells are single fuses. A fuse reads 0
// while intact and 1 when blown, and a 1 in the map asks for a blown fuse.
// Each fuse is read with the device supply switched on just for it; a blow is
// one pulse of the programming supply followed by a read-back (none on the
// queued models, where the verify judges the fuse).
//
// Record 285 serves seven array variants (SubAlgo 0 to 6) through tables of
// column and row codes and numbers its fuses by walk order; record 288 is one
// such array on ground-switched address pins; records 289 and 290 are 64
// rows of 32 or 40 columns on ground-switched address pins, with a security
// fuse.
#include "algo/pld/otp_pal_single.h"

#include <array>
#include <cstdint>
#include <span>

#include "algo/pld/fuse_map_records.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/algo_helpers.h"
#include "engine/data_steps.h"
#include "engine/loops.h"
#include "engine/op_state.h"
#include "engine/pin_ops.h"
#include "engine/power_scope.h"
#include "hw/hw_func.h"
#include "hw/pin_groups.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr int kGroupRow = 0, kGroupColumn = 1, kGroupThird = 2;
constexpr int kLow = 0, kHigh = 1, kFloat = 2;
constexpr int kProgramCell = 1;  // PldFuseBitPack type 1: the map bit into pgm_d
constexpr int kMaxSubAlgo285 = 6;

// Record 285's tables: column and row codes.
constexpr int Col285A[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 34, 35, 32, 33, 30, 31, 28,
                           29, 26, 27, 24, 25, 22, 23, 20, 21, 18, 19, 16, 17, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57};
constexpr int Pre285A[2][5] = {{49, 51, 53, 55, 57}, {48, 50, 52, 54, 56}};
constexpr int Col285B[] = {15, 14, 13,  12,  11,  10,  9,  8,  37, 36, 39, 38, 41, 40, 43, 42,  7,  6,
                           5,  4,  3,   2,   1,   0,   32, 33, 34, 35, 44, 45, 46, 47, 79, 117, 81, 80,
                           94, 95, 113, 114, 115, 116, 83, 82, 84, 85, 86, 87, 93, 92, 88, 89,  90, 91};
constexpr int Row285B[] = {46, 47, 48, 49, 37, 35, 34, 36, 33, 38};
constexpr int S3Col285B[] = {120, 122, 121, 123, 127, 125, 126, 124};
constexpr int S3Row285B[] = {43, 43, 45, 45, 45, 45, 45, 45};
constexpr int Pre285[] = {117, 84, 85, 86, 87, 88, 89, 90, 91, 82, 92, 83, 93, 81, 80, 94, 95, 113, 114, 115, 116};
constexpr int Col285C[] = {15,  14,  13,  12,  11, 10, 9,  8,  35, 34, 37, 36, 39, 38, 41, 40,  43, 42,
                           45,  44,  7,   6,   5,  4,  3,  2,  1,  0,  32, 33, 46, 47, 79, 117, 81, 95,
                           113, 114, 115, 116, 80, 94, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91,  92, 93};
constexpr int Row285C[] = {33, 46, 47, 48, 49, 37, 35, 36, 38, 34};
constexpr int S3Col285C[] = {112, 118, 127, 125, 122, 120};
constexpr int Col285D[] = {15,  14,  13, 12, 11, 10, 9,  8,  33, 32, 35, 34, 37, 36, 39, 38,  41,  40,
                           43,  42,  45, 44, 47, 46, 7,  6,  5,  4,  3,  2,  1,  0,  79, 117, 113, 114,
                           115, 116, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93,  94,  95};
constexpr int Row285D[] = {46, 47, 48, 49, 37, 38, 35, 33, 36, 34};
constexpr int S4Col285D[] = {127, 125, 122, 120};
constexpr std::int32_t SecRow285[] = {40, 44, 41, 42};
constexpr int Col288[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 36, 37,
                          38, 39, 40, 41, 42, 43, 34, 35, 32, 33, 30, 31, 28, 29, 26, 27, 24, 25,
                          22, 23, 20, 21, 18, 19, 16, 17, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57};

using Cells = std::vector<std::pair<int, int>>;

void Grid(Cells& out, int rows, int cols, int (*row)(int), std::span<const int> colCodes) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) out.emplace_back(row(r), colCodes[static_cast<std::size_t>(c)]);
}

// The common sections 0 to 2 of the B, C and D tables, and the pre-step.
void Sections012(Cells& out, std::span<const int> col, std::span<const int> rowCodes) {
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 54; ++c) out.emplace_back(r, col[static_cast<std::size_t>(c)]);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 33; ++c)
            out.emplace_back(rowCodes[static_cast<std::size_t>(r)], col[static_cast<std::size_t>(c)]);
    for (int c = 0; c < 34; ++c) out.emplace_back(39, col[static_cast<std::size_t>(c)]);
}

void PreStepBcd(Cells& out) {
    for (int row : {50, 32})
        for (int c : Pre285) out.emplace_back(row, c);
}

void SecurityRows(Cells& out, int column) {
    for (std::int32_t r : SecRow285) out.emplace_back(static_cast<int>(r), column);
}

FuseWalk Walk285(int sub) {
    FuseWalk w;
    auto& cells = w.cells;
    switch (sub) {
        case 0:
        case 1:
        case 2:
            if (sub == 2)
                for (int r = 0; r < 2; ++r)
                    for (int c = 0; c < 5; ++c) w.pre.emplace_back(r + 52, Pre285A[r][c]);
            Grid(
                cells, 32, 46, [](int r) { return r; }, Col285A);
            Grid(
                cells, 10, 36, [](int r) { return r + 32; }, Col285A);
            for (int r = 0; r < 10; ++r) cells.emplace_back(51 - r, 58);
            break;
        case 3:
            PreStepBcd(w.pre);
            Sections012(cells, Col285B, Row285B);
            for (int r = 0; r < 8; ++r) cells.emplace_back(S3Row285B[r], S3Col285B[r]);
            for (int c = 0; c < 4; ++c) cells.emplace_back(39, 2 * c + 104);
            SecurityRows(cells, 118);
            break;
        case 4:
            PreStepBcd(w.pre);
            Sections012(cells, Col285C, Row285C);
            // Section 3 takes the row codes 0 to 5, as the tables give them.
            for (int r = 0; r < 6; ++r) cells.emplace_back(r, S3Col285C[r]);
            for (int c = 0; c < 6; ++c) cells.emplace_back(39, c + 97);
            SecurityRows(cells, 124);
            break;
        case 5:
        case 6:
            PreStepBcd(w.pre);
            Sections012(cells, Col285D, Row285D);
            for (int c = 0; c < 8; ++c) cells.emplace_back(39, c + 96);
            for (int c : S4Col285D) cells.emplace_back(45, c);
            SecurityRows(cells, 118);
            break;
        default:
            break;
    }
    return w;
}

FuseWalk Walk288() {
    FuseWalk w;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c) w.pre.emplace_back(r + 52, 2 * c - r + 49);
    Grid(
        w.cells, 32, 54, [](int r) { return r; }, Col288);
    Grid(
        w.cells, 10, 44, [](int r) { return r + 32; }, Col288);
    for (int r = 0; r < 10; ++r) w.cells.emplace_back(51 - r, 58);
    return w;
}

FuseWalk WalkRows(int columns) {
    FuseWalk w;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < columns; ++c) w.cells.emplace_back(r, c);
    return w;
}

// Pins and timings of a record.
struct Member {
    int algo;
    std::array<int, 7> row;  // bit 0 first
    int rowBits;
    std::array<int, 7> column;
    int columnBits;
    bool groundSwitched;  // the address on ground switches (a 0 bit grounds its pin)
    int output, supply, strobe;
    int blowEnable;  // 285: high during a blow (0: none)
    int vpp;         // the pin the programming supply reaches during a blow
    int heldGround;  // grounded except during a blow (0: none)
    int pullLevel;   // SetPull(1, level)
    std::array<int, 4> levels;
    std::uint32_t readSettle, readEnd, programSettle;  // hardware delay units
    int securityVpp;                                   // 289, 290: the pin of the security pulse (0: no security)
    int securitySupplyPin;
};

// clang-format off
// A row a record: its address pins, then output, supply, strobe, blow enable,
// blow supply, held ground, pull level, levels, delays and security pins.
constexpr Member kMembers[] = {
    {285, {20, 19, 18, 17, 16, 15, 0}, 6, {29, 28, 27, 26, 23, 22, 21}, 7, false,
     30, 34, 25, 31, 32, 0, 33, {0, 175, 0, 85}, 3, 3, 3, 0, 0},
    {288, {13, 14, 15, 16, 17, 18, 19}, 7, {20, 21, 22, 23, 26, 27, 0}, 6, true,
     32, 36, 25, 0, 34, 33, 50, {0, 175, 0, 85}, 3, 2, 3, 0, 0},
    {289, {16, 17, 18, 19, 20, 21, 22}, 7, {23, 26, 27, 28, 29, 30, 0}, 6, true,
     32, 34, 25, 0, 15, 33, 50, {147, 147, 0, 87}, 3, 2, 3, 16, 34},
    {290, {14, 15, 16, 17, 18, 19, 20}, 7, {21, 22, 23, 26, 27, 28, 0}, 6, true,
     34, 36, 25, 0, 13, 35, 50, {147, 147, 0, 87}, 3, 2, 10, 14, 36},
};
// clang-format on

const Member* MemberOf(int algo) {
    for (const Member& m : kMembers)
        if (m.algo == algo) return &m;
    return nullptr;
}

constexpr int kQueueFlush285 = 31767;

void DefineGroups(const Member& m) {
    PinGroups = {};
    for (int i = 0; i < m.rowBits; ++i)
        PinGroups[kGroupRow][static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(m.row[static_cast<std::size_t>(i)]);
    for (int i = 0; i < m.columnBits; ++i)
        PinGroups[kGroupColumn][static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(m.column[static_cast<std::size_t>(i)]);
    if (m.algo == 290)
        for (int i = 0; i < 5; ++i)
            PinGroups[kGroupThird][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(29 + i);
}

void PowerUp(const Member& m) {
    DefineGroups(m);
    const int output = m.output;
    USB_Func.ReadFunc = [output] { return static_cast<std::uint32_t>(HwFunc.GetPin(output)); };
    OpState.blankchar = 0;
    if (m.algo == 289 || m.algo == 290) OpState.secchar = 1;
    std::array<int, 4> lv = m.levels;
    if (m.algo == 285 && SubAlgo >= 3 && SubAlgo <= 5) lv[1] = 145;
    HwFunc.SetPull(1, m.pullLevel);
    HwFunc.SetLevels(lv[0], lv[1], lv[2], lv[3]);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    const auto rowAll = (std::uint64_t{1} << m.rowBits) - 1, colAll = (std::uint64_t{1} << m.columnBits) - 1;
    switch (m.algo) {
        case 285:
            HwFunc.SetGroup(kGroupRow, 0, m.rowBits - 1, 0);
            HwFunc.SetGroup(kGroupColumn, 0, m.columnBits - 1, 0);
            HwFunc.SetPin(m.strobe, kHigh);
            HwFunc.SetPin(m.output, kFloat);
            for (int pin : {33, 32, 31}) HwFunc.SetPin(pin, kLow);
            return;
        case 288:
            ReleasePins(1, 48);
            HwFunc.SetGroup(kGroupRow, 0, m.rowBits - 1, rowAll);
            HwFunc.SetGroup(kGroupColumn, 0, m.columnBits - 1, colAll);
            HwFunc.GndPin(m.heldGround, 1);
            HwFunc.SetPin(m.strobe, kHigh);
            return;
        case 289:
            ReleasePins(1, 48);
            for (int pin : {31, 15, 16}) HwFunc.SetPin(pin, kLow);
            break;
        default:  // 290
            ReleasePins(1, 48);
            for (int pin : {13, 14}) HwFunc.SetPin(pin, kLow);
            HwFunc.SetGroup(kGroupThird, 0, 4, 0);
            break;
    }
    HwFunc.SetGroup(kGroupRow, 0, m.rowBits - 1, rowAll);
    HwFunc.SetGroup(kGroupColumn, 0, m.columnBits - 1, colAll);
    HwFunc.SetPin(m.heldGround, kHigh);
    HwFunc.GndPin(m.heldGround, 1);
    HwFunc.SetPin(m.strobe, kHigh);
}

void Address(const Member& m, int row, int col) {
    if (m.groundSwitched) {
        const auto rowMask = (1u << m.rowBits) - 1, colMask = (1u << m.columnBits) - 1;
        SwPinGroupGnd(kGroupRow, 0, m.rowBits - 1, ~static_cast<unsigned>(row) & rowMask);
        SwPinGroupGnd(kGroupColumn, 0, m.columnBits - 1, ~static_cast<unsigned>(col) & colMask);
        return;
    }
    HwFunc.SetGroup(kGroupRow, 0, m.rowBits - 1, static_cast<std::uint64_t>(row));
    HwFunc.SetGroup(kGroupColumn, 0, m.columnBits - 1, static_cast<std::uint64_t>(col));
}

void StrobeOn(const Member& m) {
    if (m.groundSwitched)
        HwFunc.GndPin(m.strobe, 1);
    else
        HwFunc.SetPin(m.strobe, kLow);
}
void StrobeOff(const Member& m) {
    if (m.groundSwitched)
        HwFunc.GndPin(m.strobe, 0);
    else
        HwFunc.SetPin(m.strobe, kHigh);
}

// The fuse's state with the supply already on.
void SenseFuse(const Member& m) {
    StrobeOn(m);
    HwFunc.DelayQ(3);
    OpState.read_d = static_cast<std::uint32_t>(HwFunc.RdPin(m.output));
    HwFunc.DelayQ(3);
    StrobeOff(m);
    HwFunc.DelayQ(3);
}

void SupplyOn(const Member& m, std::uint32_t settle) {
    HwFunc.VccPin(m.supply, 1);
    HwFunc.Delay(settle);
}
void SupplyOff(const Member& m) {
    HwFunc.VccPin(m.supply, 0);
    HwFunc.Delay(m.readEnd);
}

void Blow(const Member& m) {
    if (m.algo == 285) {
        HwFunc.SetPin(m.blowEnable, kHigh);
        HwFunc.DelayQ(3);
        HwFunc.VppPin(m.vpp, 1);
        HwFunc.DelayQ(3);
        PinPulseUs(m.strobe, kPulseLowHigh, 30);
        HwFunc.DelayQ(3);
        HwFunc.VppPin(m.vpp, 0);
        HwFunc.DelayQ(3);
        HwFunc.SetPin(m.blowEnable, kLow);
        HwFunc.DelayQ(3);
        return;
    }
    HwFunc.GndPin(m.heldGround, 0);
    HwFunc.DelayQ(3);
    HwFunc.VppPin(m.vpp, 1);
    HwFunc.DelayQ(3);
    if (m.algo == 288) {
        PinPulseUs(m.strobe, kPulseLowHigh, 30);
    } else {
        HwFunc.GndPin(m.strobe, 1);
        HwFunc.Delay(30);
        HwFunc.GndPin(m.strobe, 0);
    }
    HwFunc.DelayQ(3);
    HwFunc.VppPin(m.vpp, 0);
    HwFunc.DelayQ(3);
    HwFunc.GndPin(m.heldGround, 1);
    HwFunc.DelayQ(3);
}

void QueueCheck() {
    if (!LptDirect && UsbQueueLen > kQueueFlush285) UsbFlush();
}

// A read pass over the cells, then each value judged in order with the fuse
// number. 1, -1 or 3.
int ReadCells(const Member& m, const Cells& cells, std::uint32_t& fuse, int type) {
    std::vector<std::uint32_t> values;
    values.reserve(cells.size());
    for (const auto& [row, col] : cells) {
        QueueCheck();
        Address(m, row, col);
        SupplyOn(m, m.readSettle);
        SenseFuse(m);
        SupplyOff(m);
        if (LptDirect) values.push_back(OpState.read_d);
        if (const int e = PldProgress(1); e != kSuccess) return e;
    }
    if (!LptDirect && UsbExecute() != 1) return kFailure;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        OpState.read_d = LptDirect ? values[i] : USB_Func.ReadFunc();
        if (const int e = PldFuseBitPack(fuse++, 0, OpState.read_d, type); e != kSuccess) return e;
    }
    return kSuccess;
}

// One program cell: 1, -1 when the fuse does not open, 3 on the user's break.
int ProgramCell(const Member& m, int row, int col, bool blowAlways, std::uint32_t& fuse) {
    QueueCheck();
    int want = 1;
    if (!blowAlways) {
        OpState.pgm_d = 0;
        PldFuseBitPack(fuse, 0, 0, kProgramCell);
        want = static_cast<int>(OpState.pgm_d & 1);
        ++fuse;
    }
    if (want) {
        Address(m, row, col);
        SupplyOn(m, m.programSettle);
        if (LptDirect) {
            SenseFuse(m);
            if (OpState.read_d == 0) {
                Blow(m);
                SenseFuse(m);
            }
            // The supply stays switched until the sequencer's power-off.
            if (OpState.read_d == 0) return kFailure;
        } else {
            Blow(m);
        }
        SupplyOff(m);
    }
    return PldProgress(1);
}

// A variant the record does not have: refused before any supply.
int RefuseVariant() {
    LogPrintf("Wrong setting!");
    return kFailure;
}

int ReadEntry(int algo, int type) {
    const Member* m = MemberOf(algo);
    if (!m) return kFailure;
    const FuseWalk walk = SingleFuseWalk(algo, SubAlgo);
    if (walk.cells.empty()) return RefuseVariant();
    PowerScope power;
    PowerUp(*m);
    std::uint32_t fuse = 0;
    return ReadCells(*m, walk.cells, fuse, type);
}

int ProgramEntry(int algo) {
    const Member* m = MemberOf(algo);
    if (!m) return kFailure;
    const FuseWalk walk = SingleFuseWalk(algo, SubAlgo);
    if (walk.cells.empty()) return RefuseVariant();
    PowerScope power;
    PowerUp(*m);
    std::uint32_t fuse = 0;
    for (const auto& [row, col] : walk.pre)
        if (const int e = ProgramCell(*m, row, col, true, fuse); e != kSuccess) return e;
    for (const auto& [row, col] : walk.cells)
        if (const int e = ProgramCell(*m, row, col, false, fuse); e != kSuccess) {
            if (e == kFailure) OpState.FailAddr = fuse - 1;
            return e;
        }
    return kSuccess;
}

// The security fuse: row code 72, 41h on the column pins' ground switches,
// the programming supply on the row's first pin under a strobe pulse.
constexpr int kSecurityRow = 0x48;
constexpr std::uint64_t kSecurityColumnGround = 0x41;

int SecurityEntry(int algo) {
    const Member* m = MemberOf(algo);
    if (!m) return kFailure;
    PowerScope power;
    PowerUp(*m);
    Address(*m, kSecurityRow, 0);
    SwPinGroupGnd(kGroupColumn, 0, m->columnBits - 1, kSecurityColumnGround);
    HwFunc.GndPin(m->securityVpp, 0);
    HwFunc.VccPin(m->securitySupplyPin, 1);
    HwFunc.Delay(10);
    HwFunc.GndPin(m->heldGround, 0);
    HwFunc.DelayQ(3);
    HwFunc.VppPin(m->securityVpp, 1);
    HwFunc.GndPin(m->strobe, 1);
    HwFunc.Delay(30);
    HwFunc.GndPin(m->strobe, 0);
    HwFunc.VppPin(m->securityVpp, 0);
    HwFunc.DelayQ(3);
    HwFunc.GndPin(m->heldGround, 1);
    HwFunc.VccPin(m->securitySupplyPin, 0);
    HwFunc.Delay(10);
    return kSuccess;
}

}  // namespace

FuseWalk SingleFuseWalk(int algo, int subAlgo) {
    switch (algo) {
        case 285:
            return subAlgo >= 0 && subAlgo <= kMaxSubAlgo285 ? Walk285(subAlgo) : FuseWalk{};
        case 288:
            return Walk288();
        case 289:
            return WalkRows(32);
        case 290:
            return WalkRows(40);
        default:
            return {};
    }
}

int RdPal_285(int type) { return ReadEntry(285, type); }
int PgmPal_285() { return ProgramEntry(285); }
int RdPal_288(int type) { return ReadEntry(288, type); }
int PgmPal_288() { return ProgramEntry(288); }
int RdPal_289(int type) { return ReadEntry(289, type); }
int PgmPal_289() { return ProgramEntry(289); }
int SecPal_289() { return SecurityEntry(289); }
int RdPal_290(int type) { return ReadEntry(290, type); }
int PgmPal_290() { return ProgramEntry(290); }
int SecPal_290() { return SecurityEntry(290); }

void RegisterOtpPalSingle() {
    constexpr OneTimeRecord kRecords[] = {{285, RdPal_285, PgmPal_285, nullptr},
                                          {288, RdPal_288, PgmPal_288, nullptr},
                                          {289, RdPal_289, PgmPal_289, SecPal_289},
                                          {290, RdPal_290, PgmPal_290, SecPal_290}};
    AddOneTimeRecords(kRecords);
}

}  // namespace fennick
