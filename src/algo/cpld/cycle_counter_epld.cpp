// EEPLDs with a signature row and a program/erase cycle counter.
//
// Two mode pins say what the serial data pin carries (0 a command, 1 a
// column address, 2 a row address, 3 cell data); each clock takes one bit.
// Commands: 1 erase, 2 program, 3 read. A read raises the strobe to load the
// addressed cell, then each clock brings its next bit to data out, top bit
// first; a program shifts the cell's word in and holds the strobe high for
// 2 ms; an erase holds it for a second and clears every cell, the signature
// row with them. So every operation reads the signature at power-up, and the
// erase writes it back with the cycle counter advanced.
//
// The parts differ by constants, held in one table a part: cell width,
// command and row-address widths, pins, the signature's columns and counter
// words, the identifier rule, the ready check after a program pulse, and
// their cell maps. The 16V8- and 20V8-map parts are walked in the
// physical-order copy of the fuse map (fuses from 10000), the 22V10-map part
// in JEDEC numbers.
#include "algo/cpld/cycle_counter_epld.h"

#include <array>
#include <cstddef>
#include <span>

#include "algo/pld/ee_cell_bus.h"
#include "buffer/data_files.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/current_file_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/result.h"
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

constexpr int kMsgIncorrectId = 208, kMsgCycleExceeded = 296;

// Operation types.
constexpr int kBlank = 0, kProgram = 1, kRead = 2, kVerify = 3;

// Port modes and commands.
constexpr int kModeCommand = 0, kModeColumn = 1, kModeRow = 2, kModeData = 3;
constexpr int kCmdErase = 1, kCmdProgram = 2, kCmdRead = 3;
constexpr int kModeGroup = 0;

// Levels in 0.1 V; pulses in microseconds.
constexpr int kVcc5 = 50, kVpp = 120, kVppRest = 50;
constexpr std::uint32_t kProgramPulseUs = 2000, kErasePulseUs = 1000000;
constexpr std::uint32_t kPhysBase = 10000;
constexpr int kSecurityColumn = 56;

// Socket pins of one package.
struct PortPins {
    int pinCount = 0;
    int dataIn = 0, clock = 0, strobe = 0, mode0 = 0, mode1 = 0, dataOut = 0, vpp = 0;
    int readyEnable = 0;  // raised for the ready check, 0 none
};

enum class IdRule { None, AOrB, Letter };

// A cell to write: the fuse on each bit (-1 none) and the bits that carry
// no fuse.
struct CellWord {
    std::array<std::int32_t, 10> fuse{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::uint32_t fill = 0;
};
using CellFn = CellWord (*)(int kind, int row, int column, std::span<const std::uint32_t> sig);

// A walk of cells: rows row0..rowEnd-1 by columns col0..colEnd-1, one kind.
struct Section {
    int row0, rowEnd, col0, colEnd, kind;
};
struct CellAt {
    int row, column, kind;
};

struct Part {
    int algo;
    int wordBits, commandBits, rowBits;
    std::array<PortPins, 2> packages;
    bool vppOnSupplyChannel;  // switched as supply channel 2, else as the VPP pin
    int idleMode;             // mode of the port while the supplies come up
    std::uint32_t sendSettleQ, readSettleQ, readySettleQ;
    int idColumn;  // -1 none
    IdRule idRule;
    int sigWords, sigRows, sigColumn;  // words, rows a column, first column
    int cycleLow, cycleHigh, limitLow, limitHigh;
    std::uint32_t counterRadix;  // the high word's weight
    std::span<const std::uint16_t> defaults;
    bool physical;                // cells carry physical fuse numbers
    bool rowMask;                 // bits outside the row's mask are written as 1
    bool eraseColumnForA;         // identifier 'A' takes column 56 before an erase
    int readyBelowColumn;         // ready check for columns below this (and column 56)
    std::array<int, 2> sigKinds;  // the kinds written least significant bit first
    int securityKind;
    int (*columnSent)(int column);  // the column as the part is addressed
    CellFn cell;
    std::span<const Section> walk;
    std::span<const CellAt> counterCells;  // written back after an erase
};

// ---- The 16V8-map part (235) ----

constexpr std::array<std::uint32_t, 3> ArchBase_235{2048, 2120, 2192};
constexpr std::array<std::uint16_t, 16> SigDefault_235{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 2};

std::uint32_t Bit(std::uint32_t v, int b) { return (v >> b) & 1u; }

// The 8-bit parts' cells without fuses: the signature bytes (kinds 4 and 5),
// two bits of one signature byte each in two architecture cells (6 and 7),
// and the security cell (8).
std::uint32_t SigCellFill(int kind, std::uint32_t row, std::span<const std::uint32_t> sig, std::size_t archByte) {
    switch (kind) {
        case 4:
            return sig[row];
        case 5:
            return sig[8 + row];
        case 6:
            return Bit(sig[archByte], 4) * 2 + Bit(sig[archByte], 5);
        case 7:
            return Bit(sig[archByte], 6) * 2 + Bit(sig[archByte], 7);
        case 8:
            return 0xFF;
        default:
            return 0;
    }
}

CellWord Cell_235(int kind, int row, int col, std::span<const std::uint32_t> sig) {
    CellWord w;
    const auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(col);
    for (int i = 0; i < 8; ++i) {
        const auto u = static_cast<std::uint32_t>(i);
        auto& f = w.fuse[static_cast<std::size_t>(i)];
        switch (kind) {
            case 0:
                f = static_cast<std::int32_t>(kPhysBase + u * 256 + r * 32 + c);
                break;
            case 1:
                f = static_cast<std::int32_t>(12056 + r * 8 + u);
                break;
            case 2:
                f = static_cast<std::int32_t>(12128 + r + u * 8);
                break;
            case 3:
                if (row < 2) f = static_cast<std::int32_t>(kPhysBase + ArchBase_235[r] + u);
                break;
            default:
                break;
        }
    }
    switch (kind) {
        case 3:
            if (row == 2) {
                w.fuse[0] = 12193, w.fuse[1] = 12192;
                w.fill = 0xFC;
            }
            break;
        default:
            w.fill = SigCellFill(kind, r, sig, 7);
            break;
    }
    return w;
}

constexpr Section kWalk_235[] = {{0, 8, 0, 32, 0}, {0, 8, 40, 41, 1}, {0, 8, 42, 43, 2}, {0, 3, 41, 42, 3}};
constexpr CellAt kCounter_235[] = {{0, 43, 4}, {1, 43, 4}, {2, 43, 4}, {3, 43, 4}, {4, 43, 4}, {5, 43, 4},
                                   {6, 43, 4}, {7, 43, 4}, {0, 44, 5}, {1, 44, 5}, {2, 44, 5}, {3, 44, 5},
                                   {4, 44, 5}, {5, 44, 5}, {6, 44, 5}, {7, 44, 5}, {3, 41, 6}, {4, 41, 7}};

int SameColumn(int column) { return column; }

// ---- The 20V8-map part (236) ----

constexpr std::array<int, 40> kColMap_236{0,  1,  38, 39, 4,  5,  2,  3,  8,  9,  6,  7,  12, 13,
                                          10, 11, 16, 17, 14, 15, 20, 21, 18, 19, 24, 25, 22, 23,
                                          28, 29, 26, 27, 34, 35, 30, 31, 36, 37, 32, 33};
constexpr std::array<std::uint16_t, 16> DefaultSig_236{0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 100, 0, 0, 0, 0, 0};

int ColumnSent_236(int column) {
    return column >= 0 && column < 40 ? kColMap_236[static_cast<std::size_t>(column)] : column;
}

CellWord Cell_236(int kind, int row, int col, std::span<const std::uint32_t> sig) {
    CellWord w;
    const auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(col);
    for (int l = 0; l < 8; ++l) {
        const auto u = static_cast<std::uint32_t>(l);
        auto& f = w.fuse[static_cast<std::size_t>(l)];
        switch (kind) {
            case 0:
                f = static_cast<std::int32_t>(kPhysBase + 320 * u + 40 * r + c);
                break;
            case 1:
                f = static_cast<std::int32_t>(12568 + 8 * r + u);
                break;
            case 2:
                f = static_cast<std::int32_t>(12640 + r + 8 * u);
                break;
            case 3:
                if (row == 0) f = static_cast<std::int32_t>(12560 + u);
                if (row == 1) f = static_cast<std::int32_t>(12632 + u);
                break;
            default:
                break;
        }
    }
    switch (kind) {
        case 3:
            if (row == 2) {
                w.fuse[0] = 12705, w.fuse[1] = 12704;
                w.fill = 0x04;  // lane 2 is written as 1, lanes 2-7 never read
            }
            break;
        default:
            w.fill = SigCellFill(kind, r, sig, 15);
            break;
    }
    return w;
}

constexpr Section kWalk_236[] = {{0, 8, 0, 40, 0}, {0, 8, 40, 41, 1}, {0, 8, 42, 43, 2}, {0, 3, 41, 42, 3}};

// ---- The 22V10-map part (237) ----

constexpr std::array<int, 10> BitRows_237{8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
constexpr std::array<std::uint32_t, 10> BitBase_237{88, 484, 968, 1540, 2200, 2948, 3696, 4356, 4928, 5412};
constexpr std::array<std::uint32_t, 10> BitRow16_237{44, 440, 924, 1496, 2156, 2904, 3652, 4312, 4884, 5368};
constexpr std::array<std::uint16_t, 38> SigDefault_237{
    0, 0, 0,   0, 0, 0, 0, 0, 513, 513, 771, 771, 903, 903, 975, 975, 0, 1022, 511,
    6, 0, 100, 0, 0, 0, 0, 0, 513, 513, 771, 771, 999, 903, 975, 975, 0, 1022, 511};

// The bits of a 10-bit cell at a row that are fuses (for every kind).
std::uint32_t CellMask_237(int row) {
    if (row == 16) return 0x3FF;
    if (row == 17) return 1u << 9;
    if (row == 18) return 1u;
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < BitRows_237.size(); ++i)
        if (row < BitRows_237[i]) m |= 1u << i;
    return m;
}

CellWord Cell_237(int kind, int row, int col, std::span<const std::uint32_t> sig) {
    CellWord w;
    const auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(col);
    for (std::size_t i = 0; i < 10; ++i) {
        const auto u = static_cast<std::uint32_t>(i);
        auto& f = w.fuse[i];
        switch (kind) {
            case 0:
                if (row < BitRows_237[i]) f = static_cast<std::int32_t>(BitBase_237[i] + r * 44 + c);
                break;
            case 1:
                f = static_cast<std::int32_t>(BitRow16_237[i] + c);
                break;
            case 2:
                if (i == 0) f = static_cast<std::int32_t>(c);
                break;
            case 3:
                if (i == 9) f = static_cast<std::int32_t>(5764 + c);
                break;
            case 4:
                f = static_cast<std::int32_t>(5808 + 2 * u);
                break;
            case 5:
                f = static_cast<std::int32_t>(5809 + 2 * u);
                break;
            default:
                break;
        }
    }
    if (kind == 6) w.fill = 0x3FF;
    if (kind == 10) w.fill = sig[r];
    if (kind == 11) w.fill = sig[19 + r];
    return w;
}

constexpr Section kWalk_237[] = {{0, 16, 0, 44, 0},  {16, 17, 0, 44, 1}, {18, 19, 0, 44, 2},
                                 {17, 18, 0, 44, 3}, {0, 1, 44, 45, 4},  {1, 2, 44, 45, 5}};
constexpr CellAt kCounter_237[] = {
    {0, 45, 10},  {0, 46, 11},  {1, 45, 10},  {1, 46, 11},  {2, 45, 10},  {2, 46, 11},  {3, 45, 10},  {3, 46, 11},
    {4, 45, 10},  {4, 46, 11},  {5, 45, 10},  {5, 46, 11},  {6, 45, 10},  {6, 46, 11},  {7, 45, 10},  {7, 46, 11},
    {8, 45, 10},  {8, 46, 11},  {9, 45, 10},  {9, 46, 11},  {10, 45, 10}, {10, 46, 11}, {11, 45, 10}, {11, 46, 11},
    {12, 45, 10}, {12, 46, 11}, {13, 45, 10}, {13, 46, 11}, {14, 45, 10}, {14, 46, 11}, {15, 45, 10}, {15, 46, 11},
    {16, 45, 10}, {16, 46, 11}, {17, 45, 10}, {17, 46, 11}, {18, 45, 10}, {18, 46, 11}};

// ---- The parts ----

// Package pins: 235 the 20-pin package (pin 16 enables the ready output);
// 236 24- and 28-pin; 237 24- and 28-pin (pin 17 / 16 is assigned but never
// driven).
const Part kPart235{235,
                    8,
                    4,
                    3,
                    {{{20, 21, 20, 19, 22, 23, 26, 18, 16}, {}}},
                    true,
                    kModeData,
                    0,
                    0,
                    0,
                    -1,
                    IdRule::None,
                    16,
                    8,
                    43,
                    8,
                    9,
                    10,
                    11,
                    256,
                    SigDefault_235,
                    true,
                    false,
                    false,
                    32,
                    {4, 5},
                    8,
                    SameColumn,
                    Cell_235,
                    kWalk_235,
                    kCounter_235};
const Part kPart236{236,
                    8,
                    4,
                    3,
                    {{{24, 19, 18, 17, 20, 21, 27, 16, 14}, {28, 19, 17, 16, 20, 21, 28, 15, 13}}},
                    false,
                    kModeCommand,
                    0,
                    0,
                    0,
                    63,
                    IdRule::Letter,
                    16,
                    8,
                    43,
                    8,
                    9,
                    10,
                    11,
                    256,
                    DefaultSig_236,
                    true,
                    false,
                    false,
                    40,
                    {4, 5},
                    8,
                    ColumnSent_236,
                    Cell_236,
                    kWalk_236,
                    kCounter_235};
const Part kPart237{237,
                    10,
                    5,
                    5,
                    {{{24, 21, 20, 19, 22, 23, 26, 18, 0}, {28, 21, 20, 19, 22, 23, 27, 17, 0}}},
                    false,
                    kModeData,
                    2,
                    3,
                    3,
                    63,
                    IdRule::AOrB,
                    38,
                    19,
                    45,
                    19,
                    20,
                    21,
                    22,
                    1024,
                    SigDefault_237,
                    false,
                    true,
                    true,
                    64,
                    {10, 11},
                    6,
                    SameColumn,
                    Cell_237,
                    kWalk_237,
                    kCounter_237};

// What one entry read from the part; nothing of it outlives the entry.
struct Session {
    const Part* part = &kPart235;
    PortPins pins;
    int lastRow = -1;
    std::uint32_t id = 0;
    std::array<std::uint32_t, 38> sig{};
    int cycle = 0, limit = 0;
};
Session ses;

std::uint32_t WordMask() { return (1u << ses.part->wordBits) - 1; }

void SetMode(int mode) { HwFunc.SetGroup(kModeGroup, 0, 1, static_cast<std::uint64_t>(mode)); }

void ClkBit(int bit) {
    HwFunc.SetPin(ses.pins.dataIn, bit);
    HwFunc.SetPin(ses.pins.clock, 1);
    HwFunc.DelayQ(3);
    HwFunc.SetPin(ses.pins.clock, 0);
    HwFunc.SetPin(ses.pins.dataIn, 0);
}

// The mode on its pins, then count bits of value.
void Send(int mode, std::uint32_t value, int count, bool lsbFirst) {
    SetMode(mode);
    for (int k = 0; k < count; ++k) {
        const int b = lsbFirst ? k : count - 1 - k;
        ClkBit(static_cast<int>(Bit(value, b)));
    }
    if (ses.part->sendSettleQ) HwFunc.DelayQ(ses.part->sendSettleQ);
}

void Command(int cmd) { Send(kModeCommand, static_cast<std::uint32_t>(cmd), ses.part->commandBits, false); }
void Column(int column) { Send(kModeColumn, static_cast<std::uint32_t>(ses.part->columnSent(column)), 6, false); }

// Column always, the row only when it changed.
void SetAddr(int row, int column) {
    Column(column);
    if (row == ses.lastRow) return;
    Send(kModeRow, static_cast<std::uint32_t>(row), ses.part->rowBits, false);
    ses.lastRow = row;
}

// The addressed cell: the strobe loads it, each clock brings the next bit.
// On the queued models the reads are only queued (0 comes back).
std::uint32_t RdCellWord(bool lsbFirst) {
    const int n = ses.part->wordBits;
    SetMode(kModeData);
    HwFunc.SetPin(ses.pins.strobe, 1);
    if (ses.part->readSettleQ) HwFunc.DelayQ(ses.part->readSettleQ);
    std::uint32_t w = 0;
    for (int k = 0; k < n; ++k) {
        ClkBit(0);
        HwFunc.SetPin(ses.pins.strobe, 0);
        const auto b = static_cast<std::uint32_t>(HwFunc.RdPin(ses.pins.dataOut) & 1);
        w |= b << (lsbFirst ? k : n - 1 - k);
    }
    return LptDirect ? w : 0;
}

// The queued read-back of one cell, in the order it was read.
std::uint32_t QueuedWord(bool lsbFirst) {
    const int n = ses.part->wordBits;
    std::uint32_t w = 0;
    for (int k = 0; k < n; ++k) {
        const auto b = static_cast<std::uint32_t>(HwFunc.GetPin(ses.pins.dataOut) & 1);
        w |= b << (lsbFirst ? k : n - 1 - k);
    }
    return w;
}
// The loops' read-back decoders of the three parts (most significant first).
std::uint32_t RdBackMsbFirst() { return QueuedWord(false); }

bool IsLetter(std::uint32_t id) { return id >= 'A' && id <= 'Z'; }

int CounterOf(int low, int high) {
    return static_cast<int>(ses.sig[static_cast<std::size_t>(low)] +
                            ses.sig[static_cast<std::size_t>(high)] * ses.part->counterRadix);
}

// The identifier and the signature, then the counters. 1, or -1 for a part
// that is not this one.
int RdSig() {
    const Part& p = *ses.part;
    Command(kCmdRead);
    if (p.idColumn >= 0) {
        Column(p.idColumn);
        ses.id = RdCellWord(true);
    }
    for (int i = 0; i < p.sigWords; ++i) {
        if (i % p.sigRows == 0) Column(p.sigColumn + i / p.sigRows);
        Send(kModeRow, static_cast<std::uint32_t>(i % p.sigRows), p.rowBits, false);
        ses.sig[static_cast<std::size_t>(i)] = RdCellWord(true);
    }
    if (!LptDirect) {
        if (UsbExecute() != 1) return kFailure;
        const auto lsbFirst = p.wordBits == 8 ? RdByteUsbLsb_235 : RdWordUsbLsb_237;
        if (p.idColumn >= 0) ses.id = lsbFirst() & 0x7F;  // the queued read keeps seven bits
        for (int i = 0; i < p.sigWords; ++i) ses.sig[static_cast<std::size_t>(i)] = lsbFirst();
    }
    // The 8-bit parts take their identifier as a 7-bit letter; the 10-bit
    // part's whole word must be 'A' or 'B' where the port reads it whole.
    if (p.idRule == IdRule::Letter) ses.id &= 0x7F;
    if (p.idColumn >= 0) {
        if (p.wordBits == 8)
            DbgPrintf("ID:%02x %c", ses.id, static_cast<char>(ses.id & 0x7F));
        else
            DbgPrintf("ID:%03x %c", ses.id, static_cast<char>(ses.id & 0x7F));
    }
    for (int i = 0; i < p.sigWords; ++i)
        DbgPrintf(p.wordBits == 8 ? "Sig[%02d]:%02x" : "Sig[%02d]:%03x", i, ses.sig[static_cast<std::size_t>(i)]);
    ses.cycle = CounterOf(p.cycleLow, p.cycleHigh);
    ses.limit = CounterOf(p.limitLow, p.limitHigh);
    if (ses.limit < ses.cycle) LogMsgNo(kMsgCycleExceeded);  // the operation goes on
    switch (p.idRule) {
        case IdRule::AOrB:
            if (ses.id != 'A' && ses.id != 'B') {
                LogMsgNo(kMsgIncorrectId);
                return kFailure;
            }
            break;
        case IdRule::Letter:
            if (!IsLetter(ses.id)) {
                LogPrintf(" Invalid Chip ID.");
                return kFailure;
            }
            break;
        case IdRule::None:
            break;
    }
    return kSuccess;
}

// The package's pins, or a refusal before any supply is on.
bool PickPins(const Part& p) {
    ses = Session{};
    ses.part = &p;
    const int pins = PackagePinCount();
    for (const PortPins& m : p.packages)
        if (m.pinCount != 0 && m.pinCount == pins) {
            ses.pins = m;
            return true;
        }
    RefusePinMap("cycle-counter EPLD");
    return false;
}

// The part's session for a step called by its own name: kept when it is
// the part's, else started with the package's pins.
bool On(const Part& p) { return (ses.part == &p && ses.pins.pinCount != 0) || PickPins(p); }

void PowerDown() {
    const Part& p = *ses.part;
    if (p.vppOnSupplyChannel)
        SupplyPinSwitch(2, ses.pins.vpp, 0, kVppRest);
    else
        VppPinSwitch(ses.pins.vpp, 0, kVppRest);
    HwFunc.Delay(10);
    HwFunc.VccOnOff(0, OpState.VCCP);
    // The sequencer reports the cell's own number, not the physical one.
    if (p.physical && OpState.FailAddr >= kPhysBase) OpState.FailAddr -= kPhysBase;
    UsbFlush();
}

PowerScope Hold() {
    return PowerScope([] {
        PowerDown();
        PowerDownSocket();
    });
}

// Power-up in program (1) or read mode, and the signature read.
int PowerUp(int mode) {
    const Part& p = *ses.part;
    USB_Func.ReadFunc = p.wordBits == 8 ? RdByteUsb_235 : RdWordUsb_237;
    ses.lastRow = -1;
    OpState.ErrFlag = 0;
    OpState.blankchar = 0;  // erased cells read 0
    OpState.secchar = 1;
    SetPinGroup(kModeGroup, {ses.pins.mode0, ses.pins.mode1});
    if (mode == kProgram) pg.Vccp = kVcc5 * 10;
    OpState.VCCP = mode == kProgram ? kVcc5 : OpState.VCCV;
    HwFunc.SetPull(0, OpState.VCCP);
    HwFunc.SetLevels(0, 0, 0, 0);
    HwFunc.GndOnOff(1);
    HwFunc.DelayMs(100);
    ReleasePins(1, 48);
    if (ses.pins.readyEnable) HwFunc.SetPin(ses.pins.readyEnable, 0);
    HwFunc.SetPin(ses.pins.strobe, 0);
    HwFunc.SetPin(ses.pins.clock, 0);
    HwFunc.SetPin(ses.pins.dataIn, 1);
    SetMode(p.idleMode);
    HwFunc.VccOnOff(1, OpState.VCCP);
    HwFunc.Delay(50);
    if (p.vppOnSupplyChannel)
        SupplyPinSwitch(2, ses.pins.vpp, 1, kVpp);
    else
        VppPinSwitch(ses.pins.vpp, 1, kVpp);
    HwFunc.Delay(50);
    return RdSig();
}

// The fuses of a cell through the per-fuse step: judged from read_d, or
// (type 1) gathered into pgm_d with the bits that carry no fuse. The first
// failing fuse ends the cell with -1 (FailAddr holds it).
int CellStep(int kind, int row, int column, int type) {
    const CellWord w = ses.part->cell(kind, row, column, ses.sig);
    OpState.pgm_d = 0;
    for (std::size_t i = 0; i < w.fuse.size(); ++i) {
        if (w.fuse[i] < 0) continue;
        const int r = PldFuseBitPack(static_cast<std::uint32_t>(w.fuse[i]), static_cast<int>(i), OpState.read_d, type);
        if (r != kSuccess) return r;
    }
    if (type == kProgram) OpState.pgm_d |= w.fill;
    return kSuccess;
}

int RdCell(int row, int column, int index) {
    SetAddr(row, column);
    const std::uint32_t w = RdCellWord(false);
    if (LptDirect) EeKeepWord(index, w);
    return PldProgress(ses.part->wordBits);
}

bool NeedsReadyCheck(int column) { return column < ses.part->readyBelowColumn || column == kSecurityColumn; }

// One cell written: its word, the 2 ms pulse, and on the direct models the
// ready check (data out 1 when the cell took the word). 1, -1 or 3.
int PgmCell(int row, int column, int kind) {
    const Part& p = *ses.part;
    if (const int r = CellStep(kind, row, column, kProgram); r != kSuccess) return r;
    std::uint32_t word = OpState.pgm_d & WordMask();
    if (p.rowMask) word = (~CellMask_237(row) | word) & WordMask();
    SetAddr(row, column);
    Send(kModeData, word, p.wordBits, kind == p.sigKinds[0] || kind == p.sigKinds[1]);
    PinPulseUs(ses.pins.strobe, kPulseHighLow, kProgramPulseUs);
    if (NeedsReadyCheck(column)) {
        if (p.readySettleQ) HwFunc.DelayQ(p.readySettleQ);
        if (ses.pins.readyEnable) HwFunc.SetPin(ses.pins.readyEnable, 1);
        if (LptDirect && (HwFunc.RdPin(ses.pins.dataOut) & 1) == 0) OpState.ErrFlag = 1;
        if (ses.pins.readyEnable) HwFunc.SetPin(ses.pins.readyEnable, 0);
    }
    if (OpState.ErrFlag) return kFailure;
    return PldProgress(p.wordBits);
}

int ReadWalk(int type) {
    for (const Section& s : ses.part->walk) {
        FuseCell cell = [](int r, int c, int, int, int index) { return RdCell(r, c, index); };
        FuseCheck check = [&s](int r, int c, int, int mode) { return CellStep(s.kind, r, c, mode); };
        ReserveCmpBuf(static_cast<std::size_t>(2 * (s.rowEnd - s.row0) * (s.colEnd - s.col0)));
        int res;
        if (s.rowEnd - s.row0 > 1 && s.colEnd - s.col0 > 1)
            res = PldRowColLoop(s.row0, s.rowEnd, s.col0, s.colEnd, cell, check, 0, type);
        else if (s.colEnd - s.col0 == 1)
            res = PldRowLoop(s.row0, s.rowEnd, s.col0, cell, check, 0, type);
        else
            res = PldColLoop(s.row0, s.col0, s.colEnd, cell, check, 0, type);
        if (res != kSuccess) return res;
    }
    return kSuccess;
}

int ProgramWalk() {
    for (const Section& s : ses.part->walk) {
        FuseCell1 cell = [&s](int r, int c, int) { return PgmCell(r, c, s.kind); };
        int res;
        if (s.rowEnd - s.row0 > 1 && s.colEnd - s.col0 > 1)
            res = PldRowColLoop1(s.row0, s.rowEnd, s.col0, s.colEnd, cell, 0);
        else if (s.colEnd - s.col0 == 1)
            res = PldRowLoop1(s.row0, s.rowEnd, s.col0, cell, 0);
        else
            res = PldColLoop1(s.row0, s.col0, s.colEnd, cell, 0);
        if (res != kSuccess) return res;
    }
    return kSuccess;
}

void ConvertMap(int direction) { GalFuseMapConvert(direction, CurFileDevice()); }

int Read(const Part& p, int type) {
    if (!PickPins(p)) return kFailure;
    // A read goes into a physical copy made from the user's map, so that a
    // read broken off brings back only the fuses it really read.
    if (p.physical && (type == kVerify || type == kRead)) ConvertMap(1);
    PowerScope power = Hold();
    if (PowerUp(type) != kSuccess) return kFailure;  // the user's map stays as it was
    if (type == kRead) {
        LogPrintf(" Cycle Counter: %d", ses.cycle);
        LogPrintf(" Limit Counter: %d", ses.limit);
    }
    Command(kCmdRead);
    const int r = ReadWalk(type);
    power.Off();
    if (p.physical && type == kRead) ConvertMap(2);
    return r;
}

int Program(const Part& p) {
    if (!PickPins(p)) return kFailure;
    if (p.physical) ConvertMap(1);
    PowerScope power = Hold();
    if (PowerUp(kProgram) != kSuccess) return kFailure;
    Command(kCmdProgram);
    return ProgramWalk();
}

// The erase counts the cycle: the low part carries into the high part, and
// the count stays at its top once there (a count that wrapped to 0 would
// bring back the defaults at the next erase).
void CountCycle() {
    const Part& p = *ses.part;
    auto& low = ses.sig[static_cast<std::size_t>(p.cycleLow)];
    auto& high = ses.sig[static_cast<std::size_t>(p.cycleHigh)];
    const std::uint32_t top = WordMask();
    if (low < top) {
        ++low;
    } else if (high < top) {
        low = 0;
        ++high;
    }
}

int Erase(const Part& p) {
    if (!PickPins(p)) return kFailure;
    PowerScope power = Hold();
    if (PowerUp(kProgram) != kSuccess) return kFailure;
    if (p.eraseColumnForA && ses.id == 'A') Column(kSecurityColumn);
    Command(kCmdErase);
    SetMode(kModeRow);
    PinPulseUs(ses.pins.strobe, kPulseHighLow, kErasePulseUs);
    if (ses.cycle == 0)
        for (std::size_t i = 0; i < p.defaults.size(); ++i) ses.sig[i] = p.defaults[i];
    CountCycle();
    Command(kCmdProgram);
    for (const CellAt& c : p.counterCells)
        if (const int r = PgmCell(c.row, c.column, c.kind); r != kSuccess) return r;
    return kSuccess;
}

int Secure(const Part& p) {
    OpState.ChkAfterSec = 0;
    if (!PickPins(p)) return kFailure;
    PowerScope power = Hold();
    if (PowerUp(kProgram) != kSuccess) return kFailure;
    Command(kCmdProgram);
    return PgmCell(0, kSecurityColumn, p.securityKind);
}

std::vector<std::int32_t> FusesOf(const Part& p, int kind, int row, int column) {
    const std::array<std::uint32_t, 38> sig{};
    const CellWord w = p.cell(kind, row, column, sig);
    return std::vector<std::int32_t>(w.fuse.begin(), w.fuse.begin() + p.wordBits);
}

void Register(int algo, int (*rd)(int), int (*pgm)(), int (*era)(), int (*sec)()) {
    AlgoRecord r;
    r.Group = 99;
    r.Read = rd;
    r.Program = pgm;
    r.Erase = era;
    r.Security = sec;
    AddAlgoRecord(AlgoTableId::Main, algo, r);
}

}  // namespace

int Rd_235(int type) { return Read(kPart235, type); }
int Pgm_235() { return Program(kPart235); }
int Era_235() { return Erase(kPart235); }
int Sec_235() { return Secure(kPart235); }

int RdSerEePld_236(int type) { return Read(kPart236, type); }
int PgmSerEePld_236() { return Program(kPart236); }
int EraSerEePld_236() { return Erase(kPart236); }
int SecSerEePld_236() { return Secure(kPart236); }

int Rd_237(int type) { return Read(kPart237, type); }
int Pgm_237() { return Program(kPart237); }
int Era_237() { return Erase(kPart237); }
int Sec_237() { return Secure(kPart237); }

std::vector<std::int32_t> CellFuses_235(int kind, int row, int column) { return FusesOf(kPart235, kind, row, column); }
std::vector<std::int32_t> CellFuses_236(int kind, int row, int column) { return FusesOf(kPart236, kind, row, column); }
std::vector<std::int32_t> CellFuses_237(int kind, int row, int column) { return FusesOf(kPart237, kind, row, column); }
int ColMap_236(int column) { return ColumnSent_236(column); }

std::uint32_t RdByteUsb_235() { return RdBackMsbFirst(); }
std::uint32_t RdWordUsb_237() { return RdBackMsbFirst(); }
std::uint32_t RdByteUsbLsb_235() { return QueuedWord(true); }
std::uint32_t RdWordUsbLsb_237() { return QueuedWord(true); }

void ClkBit_235(int bit) {
    if (On(kPart235)) ClkBit(bit);
}
void Send_235(int mode, std::uint32_t value, int count, bool lsbFirst) {
    if (On(kPart235)) Send(mode, value, count, lsbFirst);
}
void SetAddr_235(int row, int column) {
    if (On(kPart235)) SetAddr(row, column);
}
std::uint32_t RdByte_235(bool lsbFirst) { return On(kPart235) ? RdCellWord(lsbFirst) : 0; }
int CellStep_235(int row, int column, int kind, int type) {
    return On(kPart235) ? CellStep(kind, row, column, type) : kFailure;
}
int RdCell_235(int row, int column, int index) { return On(kPart235) ? RdCell(row, column, index) : kFailure; }
int PgmCell_235(int row, int column, int kind) { return On(kPart235) ? PgmCell(row, column, kind) : kFailure; }
int PowerUp_235(int mode) { return PickPins(kPart235) ? PowerUp(mode) : kFailure; }
void PowerDown_235() {
    if (On(kPart235)) PowerDown();
}

int PowerUpSerEePld_236(int op) { return PickPins(kPart236) ? PowerUp(op) : kFailure; }
void PowerDownSerEePld_236() {
    if (On(kPart236)) PowerDown();
}
void SendSerEePld_236(int mode, std::uint32_t value, int count, bool lsbFirst) {
    if (On(kPart236)) Send(mode, value, count, lsbFirst);
}
std::uint32_t Rd8SerEePld_236(bool lsbFirst) { return On(kPart236) ? RdCellWord(lsbFirst) : 0; }
int RdSigSerEePld_236() { return On(kPart236) ? RdSig() : kFailure; }
void CellAddrSerEePld_236(int row, int column) {
    if (On(kPart236)) SetAddr(row, column);
}
int FuseMapSerEePld_236(int row, int column, int section, int type) {
    return On(kPart236) ? CellStep(section, row, column, type) : kFailure;
}
int PgmCellSerEePld_236(int row, int column, int section) {
    return On(kPart236) ? PgmCell(row, column, section) : kFailure;
}

void ClkBit_237(int bit) {
    if (On(kPart237)) ClkBit(bit);
}
void Send_237(int mode, std::uint32_t value, int count, bool lsbFirst) {
    if (On(kPart237)) Send(mode, value, count, lsbFirst);
}
void SetAddr_237(int row, int column) {
    if (On(kPart237)) SetAddr(row, column);
}
std::uint32_t RdWord_237(bool lsbFirst) { return On(kPart237) ? RdCellWord(lsbFirst) : 0; }
int CellStep_237(int row, int column, int kind, int type) {
    return On(kPart237) ? CellStep(kind, row, column, type) : kFailure;
}
int RdCell_237(int row, int column, int index) { return On(kPart237) ? RdCell(row, column, index) : kFailure; }
int PgmCell_237(int row, int column, int kind) { return On(kPart237) ? PgmCell(row, column, kind) : kFailure; }
int PowerUp_237(int mode) { return PickPins(kPart237) ? PowerUp(mode) : kFailure; }
void PowerDown_237() {
    if (On(kPart237)) PowerDown();
}

void RegisterCycleCounterEplds() {
    Register(235, Rd_235, Pgm_235, Era_235, Sec_235);
    Register(236, RdSerEePld_236, PgmSerEePld_236, EraSerEePld_236, SecSerEePld_236);
    Register(237, Rd_237, Pgm_237, Era_237, Sec_237);
}

}  // namespace fennick
