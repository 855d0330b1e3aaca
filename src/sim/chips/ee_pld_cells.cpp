// Electrically erasable PLDs whose array is reached one 8-bit cell at a time
// over parallel pins: an operation code, a cell address (column, row and, on
// the largest parts, plane bits), eight data lines (on some parts the low
// address lines themselves), a latch and a strobe.
//
// With VCC up and the programming voltage on its pin, the part is in its
// programming mode: the rising edge of the latch takes the address; while
// the latch is high, the strobe high with the read code (1) drives the
// addressed cell on the data lines; a strobe pulse of at least 5 ms with the
// program code (3) clears the cell's bits that the data lines hold low
// (bits only go from 1 to 0); a strobe pulse of at least 50 ms with the
// erase code (2) sets every cell to FFh and opens the security cell. The
// pulses with code 0 that the erase sequence frames it with change nothing
// that can be read. Clearing the part's security bit makes every cell read
// 00h until the next erase. Without the programming voltage the outputs stay
// off, except on the PEEL22CV10, whose cells hold the 22V10 map (5808 array
// fuses and the S0/S1 pairs of the ten output cells): powered with every pin
// below 7 V it works as the 22V10 logic of its cells. The logic of the other
// parts is not modelled.
//
// The programming windows and limits (programming 13.5 V to 16 V, harm above
// 17 V on the programming pin and above 7 V on VCC) are the simulator's
// choice for these parts; they are not checked against the data sheets.
//
// The array persists as one byte per address value (the address lines as an
// integer, bit 0 first), then one byte for the security cell (FFh open).
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "sim/chip_model.h"
#include "sim/chips/parallel_cells.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4500, kVccMaxMv = 7000;
constexpr int kProgModeMv = 12000;                     // programming mode entered
constexpr int kProgMinMv = 13500, kProgMaxMv = 16000;  // programming and erase work
constexpr int kHarmMv = 17000;
constexpr std::uint64_t kWriteUs = 5000, kEraseUs = 50000;
constexpr int kOpErase = 2, kOpRead = 1, kOpProgram = 3;

// Package pins.
struct CellLayout {
    int pins;
    int vcc, gnd;
    int vpp;
    std::vector<int> op;    // operation code, bit 0 first
    std::vector<int> addr;  // address, bit 0 first
    std::vector<int> data;  // data, bit 0 first
    int strobe, latch;
    int secAddr;           // the cell that holds the security bit
    std::uint8_t secMask;  // its bit: cleared, the part is secured
};

// The 24-pin parts (also the same die in PLCC28, whose pins 1, 8, 15 and 22
// are unused) and the 20-pin part.
const CellLayout kRc24{24,
                       24,
                       12,
                       1,
                       {2, 3, 5},
                       {16, 17, 18, 19, 20, 21, 7, 8, 9, 10, 11},
                       {16, 17, 18, 19, 20, 21, 22, 23},
                       4,
                       6,
                       (27 << 6) | 44,
                       0x01};
const CellLayout kRc28{28,
                       28,
                       14,
                       2,
                       {3, 4, 6},
                       {19, 20, 21, 23, 24, 25, 9, 10, 11, 12, 13},
                       {19, 20, 21, 23, 24, 25, 26, 27},
                       5,
                       7,
                       (27 << 6) | 44,
                       0x01};
const CellLayout kRc20{20,
                       20,
                       10,
                       1,
                       {2, 3},
                       {12, 13, 14, 15, 16, 17, 6, 7, 8, 9, 11},
                       {12, 13, 14, 15, 16, 17, 18, 19},
                       4,
                       5,
                       (27 << 6) | 44,
                       0x01};
// The programmable arrays: data on the low address lines, or (the 28-pin
// part) on lines of their own.
const CellLayout kPa24{24,
                       24,
                       12,
                       1,
                       {2, 3, 5, 6},
                       {16, 17, 18, 19, 20, 21, 22, 23, 7, 8, 9, 10},
                       {16, 17, 18, 19, 20, 21, 22, 23},
                       4,
                       13,
                       (2 << 8) | 218,
                       0x01};
const CellLayout kPa24Plcc{28,
                           28,
                           14,
                           2,
                           {3, 4, 6, 7},
                           {19, 20, 21, 23, 24, 25, 26, 27, 9, 10, 11, 12},
                           {19, 20, 21, 23, 24, 25, 26, 27},
                           5,
                           16,
                           (2 << 8) | 218,
                           0x01};
const CellLayout kPa28{
    28, 21, 7,   1,   {2, 3, 5, 8}, {17, 18, 19, 20, 22, 23, 24, 14, 9, 10, 11, 12}, {17, 18, 19, 20, 22, 23, 24, 25},
    4,  6,  197, 0x10};
const CellLayout kPa40{40,
                       40,
                       20,
                       1,
                       {2, 3, 5, 6},
                       {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23},
                       {9, 10, 11, 12, 13, 14, 15, 16},
                       4,
                       21,
                       (3 << 11) | 15,
                       0x10};
const CellLayout kPa44{44,
                       44,
                       22,
                       2,
                       {3, 4, 6, 7},
                       {10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 25, 26},
                       {10, 11, 12, 13, 14, 15, 16, 18},
                       5,
                       24,
                       (3 << 11) | 15,
                       0x10};

struct CellRow {
    const char* prefix;
    const CellLayout* layout;
    PldLogicKind logic = PldLogicKind::None;
};

// The cell bit of fuse n of the 22V10 map: eight terms of a column in each
// cell of rows 0-15, the last four terms in row 16, the S0/S1 pair of output
// cell r in bits 0 and 2 of row r + 17, column 44.
std::pair<int, int> Cell22V10(int n) {
    constexpr int kColumns = 44, kArray = 5808, kLastRow = 16;
    if (n >= kArray) return {(kLastRow + 1 + (n - kArray) / 2) << 6 | kColumns, 2 * ((n - kArray) % 2)};
    const int term = n / kColumns, column = n % kColumns;
    return {std::min(term / 8, kLastRow) << 6 | column, term - 8 * std::min(term / 8, kLastRow)};
}

// The longer prefixes first where one starts another: the registry takes the
// longest match.
const CellRow kRows[] = {
    {"PEEL22CV10A(PLCC28)", &kRc28},
    {"PEEL22CV10A", &kRc24},
    {"PEEL22CV10", &kRc24, PldLogicKind::Cells22V10},
    {"PEEL20CG10A", &kRc24},
    {"PEEL18LV8Z", &kRc20},
    {"PA7024(PLCC28)", &kPa24Plcc},
    {"PA7024", &kPa24},
    {"PA7128", &kPa28},
    {"PA7140(PLCC44)", &kPa44},
    {"PA7140", &kPa40},
};

// An open input of these parts reads low.
CellPins EePins(const char* prefix, int pins, int vcc, int gnd) {
    CellPins p{prefix, pins, vcc, gnd};
    p.openReadsHigh = false;
    return p;
}

// The erasable cell bytes: a program clears, cell by cell, the bits that its
// data asks for (each bit taking the pulses it needs); a secured part reads
// 00h everywhere; a fault's stuck bits read 1 and never clear.
class EeCells : public ParallelCellPld {
public:
    EeCells(const CellPins& pins, std::size_t cells) : ParallelCellPld(pins, CellKind::Erasable, cells + 1) {}

protected:
    std::size_t Index(int address) const { return static_cast<std::size_t>(address) % Cells(); }
    void Program(int address, std::uint8_t clear) {
        const std::size_t at = Index(address);
        for (int b = 0; b < 8; ++b)
            if ((clear >> b) & 1) Pulse(static_cast<std::uint32_t>(at * 8 + static_cast<std::size_t>(b)), false);
    }
    std::uint8_t Stored(SocketPins& s, int address) const {
        if (Secured()) return 0;
        std::uint8_t v = array_[Index(address)];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && Index(address) == f.stuckBitAddr % Cells()) v |= f.stuckBitMask;
        return v;
    }
};

class EePldCells : public EeCells {
public:
    explicit EePldCells(const CellRow& row)
        : EeCells(EePins(row.prefix, row.layout->pins, row.layout->vcc, row.layout->gnd),
                  std::size_t{1} << row.layout->addr.size()),
          l_(*row.layout) {
        if (row.logic == PldLogicKind::Cells22V10)
            SetLogic(row.logic, [this](int n) {
                const auto [address, bit] = Cell22V10(n);
                return ((array_[Index(address)] >> bit) & 1) != 0;
            });
    }

    void PinsChanged(SocketPins& s) override {
        const int vcc = Mv(s, l_.vcc), vpp = Mv(s, l_.vpp);
        Harm(s, vcc > kVccMaxMv, "VCC above its limit", 1);
        Harm(s, vpp > kHarmMv, "the programming pin above its limit", 2);
        const bool powered = Powered(s);
        const bool mode = powered && vpp >= kProgModeMv;
        const bool canWrite = mode && vpp >= kProgMinMv && vpp <= kProgMaxMv;
        const int latch = Level(s, l_.latch), strobe = Level(s, l_.strobe);
        const int op = static_cast<int>(Bits(s, l_.op));
        if (mode && latch == 1 && lastLatch_ == 0) address_ = static_cast<int>(Bits(s, l_.addr));
        if (strobe == 1 && lastStrobe_ == 0) {
            strobeFrom_ = s.NowUs();
            strobeOp_ = op;
        }
        if (strobe == 0 && lastStrobe_ == 1) {
            const std::uint64_t width = s.NowUs() - strobeFrom_;
            if (canWrite && op == strobeOp_ && !s.SocketFaults().chipNeverReady) {
                if (op == kOpProgram && latch == 1 && width >= kWriteUs) {
                    Program(address_, static_cast<std::uint8_t>(~Bits(s, l_.data)));
                    if (static_cast<std::uint32_t>(address_) == static_cast<std::uint32_t>(l_.secAddr) &&
                        !(array_[Index(address_)] & l_.secMask))
                        Security() = 0;
                } else if (op == kOpErase && width >= kEraseUs) {
                    Erase(array_.size());
                }
            }
        }
        lastLatch_ = latch;
        lastStrobe_ = strobe;
        if (RunLogicIfIdle(s, powered)) {
            logicOn_ = true;
            return;
        }
        if (logicOn_) {
            // The 22V10 outputs, pins 23 down to 14, let go.
            for (int pin = 14; pin <= 23; ++pin) s.Drive(Sock(pin), -1);
            logicOn_ = false;
        }
        const bool out = mode && latch == 1 && strobe == 1 && op == kOpRead;
        const std::uint8_t v = out ? Stored(s, address_) : 0;
        for (std::size_t i = 0; i < l_.data.size(); ++i) s.Drive(Sock(l_.data[i]), out ? (v >> i) & 1 : -1);
    }

private:
    CellLayout l_;
    int address_ = 0;
    int lastLatch_ = 0, lastStrobe_ = 0, strobeOp_ = -1;
    std::uint64_t strobeFrom_ = 0;
    bool logicOn_ = false;
};

// The 20-pin part of 36 columns (the second protocol here). With VCC up and
// 12 V on pin 1 it is in its programming mode; the rising edge of the latch
// (pin 11) takes the row code (pins 5-8) and the column code (pins 12-19).
// With the read code (1) on pins 2-3, the second high voltage on pin 4 at
// its read level and the latch and then the read strobe (pin 9) low, the
// cell drives pins 12-19. With the program code (3), the latch falling while
// pin 4 holds the programming voltage starts a write of the data lines then
// on pins 12-19; it takes effect when pin 4 falls after at least 5 ms, and
// clears each cell bit whose data line is high (the byte on the lines is the
// complement of the fuse bits; bits only go from 1 to 0). A pulse of pin 4
// of at least 50 ms with the code 2 sets every cell to FFh; one of at least
// 5 ms with the code 0 and the latch at the high voltage opens the security
// cell, once the array is erased. A pulse of at least 100 ms with the code 3
// and the read strobe at the high voltage sets it: every cell then reads
// 00h. The logic of the part is not modelled.
//
// Windows and limits (programming mode from 11.5 V on pin 1, programming and
// reading 13.5 V to 16 V on pin 4, control pins at the high voltage from
// 12 V, harm above 17 V on any of them and above 7 V on VCC) are the
// simulator's choice; they are not checked against the data sheet.
//
// The array persists as one byte per address (row code x 256 + column
// code), then one byte for the security cell (FFh open).
class EePld20 : public EeCells {
public:
    explicit EePld20(const char* prefix) : EeCells(Pins(prefix), kCells) {}

    void PinsChanged(SocketPins& s) override {
        const int vcc = Mv(s, kVcc), hv1 = Mv(s, kHv1), hv2 = Mv(s, kHv2);
        const int strobeMv = Mv(s, kStrobe), latchMv = Mv(s, kLatch);
        Harm(s, vcc > kVccMaxMv, "VCC above its limit", 1);
        Harm(s, std::max({hv1, hv2, strobeMv, latchMv}) > kHarmMv, "a high-voltage pin above its limit", 2);
        const bool powered = Powered(s);
        const bool mode = powered && hv1 >= kModeMv;
        const bool hv2On = mode && hv2 >= kProgMinMv && hv2 <= kProgMaxMv;
        const int latch = Level(s, kLatch), strobe = Level(s, kStrobe);
        const int op = static_cast<int>(Bits(s, kOp));
        const bool never = s.SocketFaults().chipNeverReady;

        if (mode && latch && !lastLatch_) {
            address_ = static_cast<int>(Bits(s, kRow) * 256 + Bits(s, kData));
            reading_ = false;
        }
        if (!latch && lastLatch_ && mode && op == kOpProgram && hv2On) {
            writing_ = true;
            writeData_ = static_cast<std::uint8_t>(Bits(s, kData));
            writeFrom_ = s.NowUs();
        }
        if (hv2On && !pulsing_) {
            pulsing_ = true;
            pulseFrom_ = s.NowUs();
            pulseOp_ = op;
            pulseLatchHv_ = latchMv >= kControlHvMv;
            pulseStrobeHv_ = strobeMv >= kControlHvMv;
        }
        if (!hv2On && pulsing_) {
            pulsing_ = false;
            const std::uint64_t now = s.NowUs();
            if (mode && !never) EndPulse(now);
            writing_ = false;
        }
        if (!strobe && lastStrobe_ && !latch && mode && op == kOpRead && hv2On) reading_ = true;
        if (!hv2On || op != kOpRead || latch) reading_ = false;
        lastLatch_ = latch;
        lastStrobe_ = strobe;
        const std::uint8_t v = reading_ ? Stored(s, address_) : 0;
        for (int i = 0; i < 8; ++i) s.Drive(Sock(kData[static_cast<std::size_t>(i)]), reading_ ? (v >> i) & 1 : -1);
    }

private:
    static constexpr int kPins = 20, kVcc = 20, kGnd = 10, kHv1 = 1, kHv2 = 4, kStrobe = 9, kLatch = 11;
    static constexpr int kOp[] = {2, 3};
    static constexpr int kRow[] = {5, 6, 7, 8};
    static constexpr int kData[] = {12, 13, 14, 15, 16, 17, 18, 19};
    static constexpr std::size_t kCells = 16 * 256;
    static constexpr int kModeMv = 11500, kControlHvMv = 12000;
    static constexpr std::uint64_t kWriteMinUs = 5000, kEraseMinUs = 50000, kOpenMinUs = 5000, kSecureMinUs = 100000;
    static constexpr int kOpOpen = 0, kOpErase = 2;

    // A pin at the high voltage reads high whatever its driver holds.
    static CellPins Pins(const char* prefix) {
        CellPins p = EePins(prefix, kPins, kVcc, kGnd);
        p.highVoltageMv = kControlHvMv;
        p.highVoltageReadsHigh = true;
        return p;
    }
    void EndPulse(std::uint64_t now) {
        const std::uint64_t width = now - pulseFrom_;
        if (writing_ && pulseOp_ == kOpProgram && now - writeFrom_ >= kWriteMinUs) {
            Program(address_, writeData_);
        } else if (pulseOp_ == kOpErase && width >= kEraseMinUs) {
            Erase(kCells);
        } else if (pulseOp_ == kOpOpen && pulseLatchHv_ && width >= kOpenMinUs) {
            if (std::all_of(array_.begin(), array_.begin() + static_cast<std::ptrdiff_t>(kCells),
                            [](std::uint8_t b) { return b == 0xFF; }))
                Security() = 0xFF;
        } else if (pulseOp_ == kOpProgram && pulseStrobeHv_ && width >= kSecureMinUs) {
            Security() = 0x00;
        }
    }

    int address_ = 0;
    int lastLatch_ = 0, lastStrobe_ = 0;
    bool reading_ = false, writing_ = false, pulsing_ = false;
    bool pulseLatchHv_ = false, pulseStrobeHv_ = false;
    int pulseOp_ = -1;
    std::uint8_t writeData_ = 0;
    std::uint64_t writeFrom_ = 0, pulseFrom_ = 0;
};

// Its own map and the 16V8-layout map of the same die.
constexpr const char* kPld20Rows[] = {"PEEL18CV8", "PEEL16CV8"};

struct Registrars {
    Registrars() {
        for (const CellRow& row : kRows)
            RegisterChipModel(row.prefix, [&row] { return std::make_unique<EePldCells>(row); });
        for (const char* prefix : kPld20Rows)
            RegisterChipModel(prefix, [prefix] { return std::make_unique<EePld20>(prefix); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
